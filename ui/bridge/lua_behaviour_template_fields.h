#pragma once
// How a template's fields set up a LuaBehaviour, and its registration with
// the component factory and the template field readers.
//
//   {"type":"LuaBehaviour", "fields":{"aObjs":[{"name":"BtnOK", "obj":"Panel/BtnOK"},
//                                               {"name":"Root", "obj":""}],
//                                     "cloneGos":[{"name":"Item", "obj":"List/Item"}],
//                                     "poolType":1}}
//
// An entry needs a text "name" and a text "obj" path; an entry of another
// form, or a list field that is not a list, is logged as a warning and skipped.
// Both registrations run when a program that includes this header starts
// (the launcher builds panels by type name before anything names the class),
// and RegisterLuaBehaviourTemplateFields may be called again at any time.

#include <string>

#include <nlohmann/json.hpp>

#include "engine/object/game_object.h"
#include "engine/object/template.h"
#include "engine/runtime/log.h"
#include "ui/bridge/lua_behaviour.h"

namespace Korvane {

inline void ReadLuaBehaviourList(LuaBehaviour& behaviour, const nlohmann::json& fields,
                                 const engine::TemplateContext& ctx, const char* list, bool clone) {
  auto it = fields.find(list);
  if (it == fields.end()) return;
  const std::string where =
      "Template " + std::string(ctx.asset_name) + ": object " +
      (ctx.game_object != nullptr ? ctx.game_object->name() : std::string("?")) +
      ", LuaBehaviour." + list;
  if (!it->is_array()) {
    engine::Debug::LogWarning(where +
                              ": expected a list of {\"name\", \"obj\"}; the field is ignored");
    return;
  }
  for (size_t i = 0; i < it->size(); ++i) {
    const nlohmann::json& entry = (*it)[i];
    const bool valid = entry.is_object() && entry.contains("name") && entry["name"].is_string() &&
                       entry.contains("obj") && entry["obj"].is_string();
    if (!valid) {
      engine::Debug::LogWarning(
          where + "[" + std::to_string(i) +
          "]: expected {\"name\": text, \"obj\": path}; the entry is skipped");
      continue;
    }
    if (clone)
      behaviour.AddCloneByPath(entry["name"].get<std::string>(), entry["obj"].get<std::string>());
    else
      behaviour.AddObjByPath(entry["name"].get<std::string>(), entry["obj"].get<std::string>());
  }
}

inline void ReadLuaBehaviourFields(LuaBehaviour& behaviour, const nlohmann::json& fields,
                                   const engine::TemplateContext& ctx) {
  if (!fields.is_object()) return;
  ReadLuaBehaviourList(behaviour, fields, ctx, "aObjs", false);
  ReadLuaBehaviourList(behaviour, fields, ctx, "cloneGos", true);
  auto pool = fields.find("poolType");
  if (pool != fields.end() && pool->is_number_integer()) behaviour.poolType = pool->get<int>();
}

inline void RegisterLuaBehaviourTemplateFields() {
  engine::ComponentFactory::Register<LuaBehaviour>();
  engine::TemplateFieldReaders::Register<LuaBehaviour>(&ReadLuaBehaviourFields);
}

namespace detail {
inline const bool kLuaBehaviourRegistered [[maybe_unused]] =
    (RegisterLuaBehaviourTemplateFields(), true);
}

}  // namespace Korvane

#pragma once
// How a template's fields set up a LuaBehaviour, and its registration with
// the component factory, the template field readers and the copiers.
//
//   {"type":"LuaBehaviour", "fields":{
//      "aObjs":[{"name":"BtnOK", "obj":"Panel/BtnOK"},                 // a scene object
//               {"name":"Root", "obj":""},                             // the panel itself
//               {"name":"OkButton", "obj":"Panel/BtnOK",               // a component on it
//                "component":"Korvane.LuaButton"},
//               {"name":"Icon", "asset":"Assets/UI/common/icon.png"}], // an asset
//      "cloneGos":[{"name":"Item", "obj":"List/Item"}],
//      "poolType":1}}
//
// Paths are found once the whole tree is built, before the panel wakes; an
// asset is looked up in the open bundles. An entry of another form, a path
// that finds nothing or a missing asset is logged as a warning; the entry
// keeps its name with no object. Template entries (cloneGos) are scene
// objects only. A copy of a panel keeps its entries, pointing into the copy.
// The registrations run when a program that includes this header starts
// (the launcher builds panels by type name before anything names the
// class), and RegisterLuaBehaviourTemplateFields may be called again.

#include <string>

#include <nlohmann/json.hpp>

#include "engine/bundle/asset_bundle.h"
#include "engine/object/field_table.h"
#include "engine/object/game_object.h"
#include "engine/object/template.h"
#include "engine/runtime/log.h"
#include "ui/bridge/lua_behaviour.h"

namespace Korvane {

namespace lua_behaviour_fields {

using json = nlohmann::json;

inline std::vector<LuaObjFeild> LuaBehaviour::*ListOf(bool clone) {
  return clone ? &LuaBehaviour::cloneGos : &LuaBehaviour::aObjs;
}

// An entry's problem: the entry keeps its name or is skipped, the rest of
// the list still applies.
inline void WarnEntry(const engine::TemplateContext& ctx, const std::string& field,
                      const std::string& problem) {
  engine::Debug::LogWarning(
      "Template " + std::string(ctx.asset_name) + ": object " +
      (ctx.game_object != nullptr ? ctx.game_object->name() : std::string("?")) + ", " +
      std::string(LuaBehaviour::StaticTypeName()) + "." + field + ": " + problem);
}

inline void ReadList(LuaBehaviour& behaviour, const json& v, const engine::TemplateContext& ctx,
                     bool clone) {
  const char* key = clone ? "cloneGos" : "aObjs";
  const engine::field_detail::Site site{&ctx, LuaBehaviour::StaticTypeName(), key};
  if (!v.is_array()) {
    engine::field_detail::Warn(site, "expected a list of {\"name\", \"obj\"}");
    return;
  }
  auto& list = behaviour.*ListOf(clone);
  list.clear();
  const engine::Handle<LuaBehaviour> self(&behaviour);
  for (std::size_t i = 0; i < v.size(); ++i) {
    const json& entry = v[i];
    const engine::field_detail::Site at{&ctx, LuaBehaviour::StaticTypeName(),
                                        std::string(key) + "[" + std::to_string(i) + "]"};
    auto text = [&](const char* name) -> const json* {
      auto it = entry.is_object() ? entry.find(name) : entry.end();
      return entry.is_object() && it != entry.end() && it->is_string() ? &*it : nullptr;
    };
    const json* name = text("name");
    const json* path = text("obj");
    const json* asset = text("asset");
    const json* component = text("component");
    if (name == nullptr || (path == nullptr) == (asset == nullptr) ||
        (clone && (asset != nullptr || component != nullptr)) ||
        (component == nullptr && entry.is_object() && entry.contains("component"))) {
      WarnEntry(ctx, at.field,
                std::string(clone ? "expected {\"name\": text, \"obj\": path}"
                                  : "expected {\"name\": text, \"obj\": path(, \"component\": "
                                    "type)} or {\"name\": text, \"asset\": asset name}") +
                    "; the entry is skipped");
      continue;
    }
    list.push_back({name->get<std::string>(), {}});
    if (asset != nullptr) {
      const std::string asset_name = asset->get<std::string>();
      list.back().obj = engine::field_detail::FindAssetByName(asset_name, engine::ObjectType::Any());
      if (!list.back().obj)
        WarnEntry(ctx, at.field, "no asset \"" + asset_name + "\" is loaded; the entry has no object");
      continue;
    }
    const std::size_t index = list.size() - 1;
    const std::string where = path->get<std::string>();
    const std::string type = component != nullptr ? component->get<std::string>() : std::string();
    const std::string asset_name(ctx.asset_name);
    const std::string field = at.field;
    engine::field_detail::AfterBuild(ctx, [self, clone, index, where, type, asset_name, field] {
      if (!self) return;
      auto& entries = (*self).*ListOf(clone);
      if (index >= entries.size()) return;
      engine::Transform* found = engine::field_detail::FindPath(self->transform(), where);
      engine::Handle<engine::Object> obj;
      if (found != nullptr) {
        if (auto go = found->gameObject()) {
          if (type.empty())
            obj = engine::Handle<engine::Object>(go);
          else if (auto c = go->GetComponent(type))
            obj = engine::Handle<engine::Object>(c);
        }
      }
      if (!obj) {
        const engine::TemplateContext later{asset_name, self->gameObject().Get()};
        WarnEntry(later, field,
                  "entry \"" + entries[index].name + "\" finds no " +
                      (type.empty() ? std::string("object") : type) + " at \"" + where +
                      "\"; the entry has no object");
        return;
      }
      entries[index].obj = obj;
    });
  }
}

inline json WriteList(const LuaBehaviour& behaviour, bool clone) {
  json out = json::array();
  for (const auto& entry : behaviour.*ListOf(clone)) {
    json e = {{"name", entry.name}};
    const engine::Object* obj = entry.obj.Get();
    if (const auto* go = dynamic_cast<const engine::GameObject*>(obj)) {
      e["obj"] = engine::field_detail::PathBetween(behaviour.transform(), go->transform());
    } else if (const auto* c = dynamic_cast<const engine::Component*>(obj)) {
      e["obj"] = engine::field_detail::PathBetween(behaviour.transform(), c->transform());
      if (dynamic_cast<const engine::Transform*>(c) == nullptr)
        e["component"] = std::string(c->TypeName());
    } else if (obj != nullptr) {
      e["asset"] = engine::field_detail::AssetNameOf(*obj);
    } else {
      e["obj"] = nullptr;
    }
    out.push_back(std::move(e));
  }
  return out;
}

inline void CopyList(const LuaBehaviour& from, LuaBehaviour& to, const engine::CopyMap& map,
                     bool clone) {
  auto& out = to.*ListOf(clone);
  out.clear();
  for (const auto& entry : from.*ListOf(clone)) out.push_back({entry.name, map.Map(entry.obj)});
}

}  // namespace lua_behaviour_fields

inline void RegisterLuaBehaviourTemplateFields() {
  namespace f = lua_behaviour_fields;
  engine::ComponentFactory::Register<LuaBehaviour>();
  engine::FieldTable<LuaBehaviour>()
      .Custom(
          "aObjs",
          [](LuaBehaviour& b, const f::json& v, const engine::TemplateContext& ctx) {
            f::ReadList(b, v, ctx, false);
          },
          [](const LuaBehaviour& from, LuaBehaviour& to, const engine::CopyMap& map) {
            f::CopyList(from, to, map, false);
          },
          [](const LuaBehaviour& b) { return f::WriteList(b, false); })
      .Custom(
          "cloneGos",
          [](LuaBehaviour& b, const f::json& v, const engine::TemplateContext& ctx) {
            f::ReadList(b, v, ctx, true);
          },
          [](const LuaBehaviour& from, LuaBehaviour& to, const engine::CopyMap& map) {
            f::CopyList(from, to, map, true);
          },
          [](const LuaBehaviour& b) { return f::WriteList(b, true); })
      .Field("poolType", &LuaBehaviour::poolType)
      .Register();
}

namespace detail {
inline const bool kLuaBehaviourRegistered [[maybe_unused]] =
    (RegisterLuaBehaviourTemplateFields(), true);
}

}  // namespace Korvane

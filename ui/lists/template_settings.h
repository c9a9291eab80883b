#pragma once
// How a template's "fields" set up the settings of the list components:
// numbers and flags by field name, 2-vectors as [x, y], and other objects of
// the template by a path of names from the component's own object
// ("Viewport/Content/Cell"; "" or "." for the object itself). Paths are
// found once the whole tree exists (the component resolves them when it
// wakes, or at first use); a path that finds nothing is logged as a warning
// and the setting stays as it was. A value of another kind is ignored.
//
//   {"type":"Korvane.UILoopList",
//    "fields":{"m_ListType":"Flip", "m_Row":2, "m_Spacing":4,
//              "m_ForcedRefreshOffset":[0, 12], "m_CellGameObject":"Viewport/Content/Cell"}}

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/math/math.h"
#include "engine/object/game_object.h"
#include "engine/object/transform.h"
#include "engine/runtime/log.h"

namespace Korvane::TemplateSettings {

template <class T>
void Read(const nlohmann::json& fields, const char* name, T& into) {
  auto it = fields.find(name);
  if (it == fields.end()) return;
  if constexpr (std::is_same_v<T, bool>) {
    if (it->is_boolean()) into = it->get<bool>();
  } else if constexpr (std::is_integral_v<T>) {
    if (it->is_number_integer()) into = it->get<T>();
  } else {
    if (it->is_number()) into = it->get<T>();
  }
}

inline void ReadVector2(const nlohmann::json& fields, const char* name, engine::Vector2& into) {
  auto it = fields.find(name);
  if (it == fields.end() || !it->is_array() || it->size() != 2 || !(*it)[0].is_number() ||
      !(*it)[1].is_number())
    return;
  into = {(*it)[0].get<float>(), (*it)[1].get<float>()};
}

// Object settings named by path, waiting for the tree to exist.
class Paths {
 public:
  using Setter = std::function<void(const engine::Handle<engine::GameObject>&)>;

  // Keeps the path of setting `name` when the fields give one.
  void Read(const nlohmann::json& fields, const char* name, Setter set) {
    auto it = fields.find(name);
    if (it == fields.end() || !it->is_string()) return;
    pending_.push_back({name, it->get<std::string>(), std::move(set)});
  }

  // Finds every waiting path from `own` and forgets them.
  void Resolve(engine::GameObject& own, std::string_view type) {
    std::vector<Pending> pending;
    pending.swap(pending_);
    for (Pending& p : pending) {
      engine::Transform* at =
          p.path.empty() || p.path == "." ? &own.transform() : own.transform().Find(p.path);
      if (at == nullptr) {
        engine::Debug::LogWarning(std::string(type) + " on " + own.name() + ": " + p.name +
                                  ": nothing at \"" + p.path + "\"");
        continue;
      }
      p.set(at->gameObject());
    }
  }

 private:
  struct Pending {
    std::string name;
    std::string path;
    Setter set;
  };
  std::vector<Pending> pending_;
};

}  // namespace Korvane::TemplateSettings

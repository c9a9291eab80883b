#pragma once
// References that templates give as object paths below a component's object
// ("" is the object itself, "Cells/0" a grandchild). Field readers run before
// the object's children are built, so they hand the lookups to DeferredRefs;
// the component runs them when it wakes, or on first use when it is used
// before that.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/log.h"
#include "engine/object/game_object.h"
#include "engine/object/transform.h"

class DeferredRefs {
 public:
  void Add(std::function<void()> resolve) { pending_.push_back(std::move(resolve)); }
  // Runs each pending lookup once.
  void Resolve() {
    auto pending = std::exchange(pending_, {});
    for (auto& resolve : pending) resolve();
  }

 private:
  std::vector<std::function<void()>> pending_;
};

// The T at the path below owner's object; null, with an error logged, when
// there is no such object or it carries no T.
template <class T>
engine::Handle<T> ComponentAtPath(const engine::Component& owner, const std::string& path) {
  engine::Transform* at = path.empty() ? &owner.transform() : owner.transform().Find(path);
  engine::Handle<T> found = at ? at->GetComponent<T>() : engine::Handle<T>{};
  if (!found)
    Korvane::Log::e(std::string(owner.TypeName()) + " on " + owner.name() + ": no " +
                    std::string(T::StaticTypeName()) + " at \"" + path + "\"");
  return found;
}

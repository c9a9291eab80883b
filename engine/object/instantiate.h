#pragma once
// Copies of live scene objects (what Object.Instantiate gives for a scene
// object or a component; assets are copied by InstantiateAsset).
//
//   auto copy = engine::Instantiate(*panel, &canvas->transform(), false);
//
// The copy is the original's tree: names (the root's with "(Clone)"
// appended), active flags, layers, tags, transforms and, on each object, a
// component of each type the original has, made by the component factory.
// Behaviours keep their enabled flag; the rest of a component's values are
// copied by the copiers registered for its type and its bases (base first),
// and a component type without one keeps its defaults. References a copier
// takes over that point into the copied tree are pointed at the copy's
// objects (CopyMap). The tree is built inactive and activated once complete,
// so components wake with their values in place.

#include <functional>
#include <map>
#include <typeindex>

#include "engine/object/game_object.h"
#include "engine/object/transform.h"

namespace engine {

// Original objects of the copied tree to their copies.
class CopyMap {
 public:
  void Add(const Object& original, Object& copy) {
    map_[original.GetInstanceID()] = Handle<Object>(&copy);
  }
  // The copy of an object of the tree; any other object as it is.
  template <class T>
  Handle<T> Map(const Handle<T>& original) const {
    auto it = map_.find(original.InstanceId());
    if (!original || it == map_.end()) return original;
    return it->second.template As<T>();
  }

 private:
  std::map<int, Handle<Object>> map_;
};

class ComponentCopiers {
 public:
  using Copier = std::function<void(const Component& from, Component& to, const CopyMap& map)>;
  // Replaces any copier of that type.
  static void Register(std::type_index type, Copier copier);
  // A copier of T's own values; it runs for every component that is a T.
  template <class T>
  static void Register(std::function<void(const T&, T&, const CopyMap&)> copier) {
    Register(
        std::type_index(typeid(T)),
        [copier = std::move(copier)](const Component& from, Component& to, const CopyMap& map) {
          const auto* f = dynamic_cast<const T*>(&from);
          auto* t = dynamic_cast<T*>(&to);
          if (f != nullptr && t != nullptr) copier(*f, *t, map);
        });
  }
  // Runs the copiers of every registered type that `from` is, in the order
  // they were registered (register a base before the types derived from it).
  static void Apply(const Component& from, Component& to, const CopyMap& map);
};

// Under `parent` (null: at the root of the active scene). With
// world_position_stays the copy keeps the original's world placement,
// otherwise its local values.
Handle<GameObject> Instantiate(const GameObject& original, Transform* parent = nullptr,
                               bool world_position_stays = false);
// Copies the component's object and answers the copy's component at the
// same place.
Handle<Component> Instantiate(const Component& original, Transform* parent = nullptr,
                              bool world_position_stays = false);

}  // namespace engine

/*
 * Copies a live object tree in three passes. CopyTree first builds the objects and components,
 * recording each original and its copy in a CopyMap and listing the component pairs. The
 * registered copiers then fill in values, using the map to redirect references. Last, the root is
 * placed and activated, so components wake only after their values are set. The component overload
 * copies the owning object and then finds the matching component in the result.
 */
#include "engine/object/instantiate.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/runtime/log.h"

namespace engine {
namespace {

struct CopierEntry {
  std::type_index type;
  ComponentCopiers::Copier copier;
};

// A vector, not a map, because Apply runs the copiers in the order they were registered.
struct CopierRegistry {
  std::mutex mutex;
  std::vector<CopierEntry> entries;
};

CopierRegistry& copiers() {
  // Built on first use, so copiers can be registered during static initialisation in any order.
  static CopierRegistry r;
  return r;
}

struct Pending {
  const Component* from;
  Component* to;
};

// Builds the copy of `original` (and its children) below `parent`, with
// local values as they are; components are collected and copied once the
// whole tree exists, so references across it can be mapped.
GameObject& CopyTree(const GameObject& original, Transform* parent, std::string name, CopyMap& map,
                     std::vector<Pending>& pending) {
  Handle<GameObject> copy = GameObject::Create(std::move(name));
  GameObject& go = *copy;
  if (parent == nullptr) go.SetActive(false);  // the root wakes once complete
  go.set_layer(original.layer());
  go.set_tag(original.tag());
  map.Add(original, go);
  Transform& from = original.transform();
  Transform& to = go.transform();
  // Attaching before components are added puts them under the inactive root, so they do not wake
  // while the tree is half built.
  if (parent != nullptr) to.SetParent(parent, false);
  to.set_localPosition(from.localPosition());
  to.set_localRotation(from.localRotation());
  to.set_localScale(from.localScale());
  map.Add(from, to);
  for (const auto& h : original.GetAllComponents()) {
    Component* c = h.Get();
    // Create has already given the copy its Transform, handled above; adding another here would
    // duplicate it.
    if (c == nullptr || c == &from) continue;
    // typeid of the dereferenced pointer gives the dynamic type, so a derived component is made as
    // itself and not as its base.
    Handle<Component> made = go.AddComponent(std::type_index(typeid(*c)));
    if (!made) {
      Debug::LogWarning("Instantiate: '" + original.name() + "' has a " +
                        std::string(c->TypeName()) +
                        " that cannot be copied; the copy goes without it");
      // The component is not entered in the map, so a mapped reference to it keeps pointing at the
      // original.
      continue;
    }
    if (auto* b = dynamic_cast<const Behaviour*>(c))
      made.As<Behaviour>()->set_enabled(b->enabled());
    map.Add(*c, *made);
    pending.push_back({c, made.Get()});
  }
  // The root stays inactive here whatever the original's flag; Instantiate sets it at the end.
  if (parent != nullptr) go.SetActive(original.activeSelf());
  for (int i = 0; i < from.childCount(); ++i) {
    Transform& child = from.GetChild(i);
    GameObject& child_go = *child.gameObject();
    CopyTree(child_go, &to, child_go.name(), map, pending);
  }
  return go;
}

}  // namespace

void ComponentCopiers::Register(std::type_index type, Copier copier) {
  auto& r = copiers();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (auto& e : r.entries) {
    if (e.type == type) {
      // Replacing in place keeps the type's position, so a base copier registered again still runs
      // before those of its derived types.
      e.copier = std::move(copier);
      return;
    }
  }
  r.entries.push_back({type, std::move(copier)});
}

void ComponentCopiers::Apply(const Component& from, Component& to, const CopyMap& map) {
  std::vector<Copier> chain;
  {
    auto& r = copiers();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Copied under the lock but run after it is released, so a copier may itself call Register
    // without deadlocking. No filtering by type happens here: the wrapper made by the templated
    // Register does it, and a copier registered directly is called for every component.
    for (const auto& e : r.entries) chain.push_back(e.copier);
  }
  for (const auto& c : chain) c(from, to, map);
}

Handle<GameObject> Instantiate(const GameObject& original, Transform* parent,
                               bool world_position_stays) {
  if (!original.IsAlive()) throw MissingReferenceError("the object to copy has been destroyed");
  CopyMap map;
  std::vector<Pending> pending;
  GameObject& root = CopyTree(original, nullptr, original.name() + "(Clone)", map, pending);
  for (const Pending& p : pending) ComponentCopiers::Apply(*p.from, *p.to, map);
  Transform& t = root.transform();
  if (parent != nullptr && !world_position_stays) {
    t.SetParent(parent, false);
  } else {
    const Transform& from = original.transform();
    // Without a parent the copy takes the original's world placement even when
    // world_position_stays is false. With a parent, this must come before SetParent, which then
    // preserves that placement.
    t.SetPositionAndRotation(from.position(), from.rotation());
    if (parent != nullptr) t.SetParent(parent, true);
  }
  // Must stay last: this is what wakes the components.
  root.SetActive(original.activeSelf());
  return Handle<GameObject>(&root);
}

Handle<Component> Instantiate(const Component& original, Transform* parent,
                              bool world_position_stays) {
  const GameObject& owner = detail::OwnerOf(original);
  const auto components = owner.GetAllComponents();
  std::size_t index = 0;
  while (index < components.size() && components[index].Get() != &original) ++index;
  Handle<GameObject> copy = Instantiate(owner, parent, world_position_stays);
  // Components wake inside the call above and may destroy the copy, which leaves the handle null.
  if (!copy) return {};
  // Components that could not be copied are missing in the copy: find the
  // counterpart by type among those of the same type, in order.
  const std::type_index type(typeid(original));
  // Counts earlier components of exactly the same type. For Transform, A, X, A with the second A
  // as original, nth is 1; if X could not be copied, the loop below passes the first A and returns
  // the second.
  int nth = 0;
  for (std::size_t i = 0; i < index; ++i)
    if (Component* c = components[i].Get(); c != nullptr && std::type_index(typeid(*c)) == type)
      ++nth;
  for (const auto& h : copy->GetAllComponents()) {
    Component* c = h.Get();
    if (c != nullptr && std::type_index(typeid(*c)) == type && nth-- == 0) return h;
  }
  return {};
}

}  // namespace engine

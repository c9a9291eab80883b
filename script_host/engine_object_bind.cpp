// Objects, scene objects, components, behaviours and transforms for scripts.
//
//   local go = engine.GameObject.New("Panel")
//   go:SetActive(false)
//   go.transform:SetParent(root.transform, false)
//   local text = go:AddComponent(typeof(engine.UI.Text))
//   engine.Object.Destroy(go)

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <vector>

#include "binding/binding.h"
#include "engine/graphics/assets.h"
#include "engine/object/game_object.h"
#include "engine/object/instantiate.h"
#include "engine/object/transform.h"
#include "script_host/engine_bind.h"

namespace Korvane::EngineBind {
namespace {

using engine::Behaviour;
using engine::Component;
using engine::GameObject;
using engine::Handle;
using engine::Object;
using engine::Quaternion;
using engine::Transform;
using engine::Vector3;

// The component class that typeof(Class) names.
const Lua::ClassInfo& ComponentClass(const Lua::TypeObject& type) {
  // The registry entry behind the type object. The finders and AddByClass work from this entry,
  // not from the script's object.
  const Lua::ClassInfo* c = type.Info();
  // Two things must hold: the class is marked as an engine class, and Component is found in its
  // ancestor list. For a class without the mark the list is not searched at all.
  const bool component =
      c->engine &&
      std::any_of(c->ancestors.begin(), c->ancestors.end(), [](const Lua::ClassInfo* a) {
        // Compared by C++ type identity and not by name, so the script-side name of a class plays
        // no part.
        return a->type == std::type_index(typeid(Component));
      });
  // Every type a script hands to a finder or to AddComponent passes through here, so a wrong one
  // fails with its full name instead of giving an empty result that looks like "not found".
  if (!component) throw std::invalid_argument(type.FullName() + " is not a component type");
  return *c;
}

// Runs any of the walks below until one component matches. The walk calls the visitor for one
// component at a time, and the visitor's return value steers it: false asks for the next, true
// ends the walk. With no match the returned handle is empty, and no error is raised.
Handle<Component> FirstOfClass(
    const Lua::ClassInfo& cls,
    const std::function<void(const engine::detail::ComponentVisitor&)>& walk) {
  Handle<Component> found;
  walk([&](Component& c) {
    // The test is made on the live component through the class entry, since the wanted class is
    // known only at run time and no template argument can carry it.
    if (!cls.engine_is(&c)) return false;
    found = Handle<Component>(&c);
    return true;
  });
  return found;
}

// Shares the walks with FirstOfClass but collects every match, in the order the walk visits them.
// No match gives an empty vector.
std::vector<Handle<Component>> AllOfClass(
    const Lua::ClassInfo& cls,
    const std::function<void(const engine::detail::ComponentVisitor&)>& walk) {
  std::vector<Handle<Component>> found;
  walk([&](Component& c) {
    if (cls.engine_is(&c)) found.emplace_back(&c);
    // False even after a match, or the walk would end at the first one and the list would hold at
    // most one entry.
    return false;
  });
  return found;
}

// Makes a walk over the components of one object alone. The closure keeps a reference to the
// object, so it must be used while that object lives; the finders build and use it within a single
// expression.
auto OwnWalk(const GameObject& go) {
  return [&go](const engine::detail::ComponentVisitor& visit) {
    // The list holds handles, and one may no longer lead to a component, so a null is stepped over
    // before the visitor sees it. The return leaves the whole walk as soon as the visitor answers
    // true.
    for (const auto& h : go.GetAllComponents())
      if (Component* c = h.Get(); c != nullptr && visit(*c)) return;
  };
}
// Same shape as OwnWalk, so FirstOfClass and AllOfClass can take either, but the traversal is left
// to the engine. The flag is captured by value, the object by reference, with the same lifetime
// rule.
auto ChildrenWalk(const GameObject& go, bool include_inactive) {
  return [&go, include_inactive](const engine::detail::ComponentVisitor& visit) {
    engine::detail::VisitComponentsInChildren(go, include_inactive, visit);
  };
}
// The upward counterpart of ChildrenWalk, with the same captures and the same stop on true.
auto ParentsWalk(const GameObject& go, bool include_inactive) {
  return [&go, include_inactive](const engine::detail::ComponentVisitor& visit) {
    engine::detail::VisitComponentsInParents(go, include_inactive, visit);
  };
}

// Gives the component side of BindFinders its GameObject as a plain reference, which is what the
// walks take.
GameObject& OwnerOf(const Component& c) { return engine::detail::OwnerOf(c); }

// Adds a component by its class entry. All three checks throw before AddComponent is reached, so a
// refused call leaves the object as it was.
Handle<Component> AddByClass(GameObject& go, const Lua::TypeObject& type) {
  const Lua::ClassInfo& cls = ComponentClass(type);
  // An exact type comparison: it stops Transform itself and says nothing about other classes.
  if (cls.type == std::type_index(typeid(Transform)))
    throw std::invalid_argument("a GameObject has exactly one Transform");
  // Asked before adding, so a class the factory cannot make is reported to the script under its
  // own name.
  if (!engine::ComponentFactory::IsMakeable(cls.type))
    throw std::invalid_argument(
        type.FullName() +
        " cannot be added by type: it is abstract or not known to the component factory");
  return go.AddComponent(cls.type);
}

// Adds a component by name. Resolve serves only as the test that the name is known; its result is
// not kept, and the name itself is passed on.
Handle<Component> AddByName(GameObject& go, const std::string& name) {
  if (!engine::ComponentFactory::Resolve(name))
    throw std::invalid_argument("unknown component type '" + name + "'");
  // The view picks the overload that takes a name. It points into the caller's string, which
  // outlives this call.
  return go.AddComponent(std::string_view(name));
}

// The finders scene objects and components share, bound on both classes.
template <class Self, class B, class Owner>
void BindFinders(B& b, Owner owner) {
  // The owner function turns a Self into the GameObject to search, so one body serves both
  // classes. Each lambda keeps its own copy of it, because the bindings live on after this
  // function has returned. GetComponent is registered twice, once for a type object and once for a
  // string.
  b.Method("GetComponent",
           [owner](const Self& self, const Lua::TypeObject& type) {
             return FirstOfClass(ComponentClass(type), OwnWalk(owner(self)));
           })
      .Method("GetComponent",
              [owner](const Self& self, const std::string& name) {
                // A name goes directly to the object's own lookup and skips ComponentClass, so the
                // "not a component type" error belongs to the type form only.
                return owner(self).GetComponent(name);
              })
      .Method("GetComponents",
              [owner](const Self& self, const Lua::TypeObject& type) {
                return AllOfClass(ComponentClass(type), OwnWalk(owner(self)));
              })
      .Method("GetComponentInChildren",
              [owner](const Self& self, const Lua::TypeObject& type,
                      std::optional<bool> include_inactive) {
                // Leaving the flag out means false, so inactive objects are searched only when the
                // script asks for them. The plural finder and the parent finder use the same
                // default.
                return FirstOfClass(ComponentClass(type),
                                    ChildrenWalk(owner(self), include_inactive.value_or(false)));
              })
      .Method("GetComponentsInChildren",
              [owner](const Self& self, const Lua::TypeObject& type,
                      std::optional<bool> include_inactive) {
                return AllOfClass(ComponentClass(type),
                                  ChildrenWalk(owner(self), include_inactive.value_or(false)));
              })
      .Method("GetComponentInParent",
              [owner](const Self& self, const Lua::TypeObject& type,
                      std::optional<bool> include_inactive) {
                return FirstOfClass(ComponentClass(type),
                                    ParentsWalk(owner(self), include_inactive.value_or(false)));
              })
      .Method("CompareTag", [owner](const Self& self, const std::string& tag) {
        return owner(self).CompareTag(tag);
      });
}

// Where a copy goes: under `parent` (keeping its world placement when asked),
// or at the root of the active scene.
Handle<Object> InstantiateUnder(Object& original, Transform* parent, bool world_position_stays) {
  // The kind of object is found at run time, as scripts pass a plain Object. Scene objects and
  // components have engine overloads that take the parent directly; whatever is neither falls
  // through to the asset path.
  if (const auto* go = dynamic_cast<const GameObject*>(&original)) {
    return engine::Instantiate(*go, parent, world_position_stays);
  }
  if (const auto* c = dynamic_cast<const Component*>(&original)) {
    return engine::Instantiate(*c, parent, world_position_stays);
  }
  // This call takes no parent, so the parent has to be applied afterwards.
  Handle<Object> copy = engine::InstantiateAsset(Handle<Object>(&original));
  // An empty handle means the engine made no copy. It becomes an error with the type's name, so
  // the code below can count on a live copy.
  if (!copy)
    throw std::invalid_argument("a " + std::string(original.TypeName()) + " cannot be copied");
  if (parent != nullptr) {
    // Only a copy that is a GameObject has a transform to attach. For any other asset the parent
    // is ignored and the copy is returned as it is.
    if (auto go = copy.As<GameObject>()) go->transform().SetParent(parent, world_position_stays);
  }
  return copy;
}

void BindObject(Lua::Registry& r) {
  r.Class<Object>()
      .Property(
          "name", [](const Object& o) -> const std::string& { return o.name(); },
          [](Object& o, std::string name) { o.set_name(std::move(name)); })
      .Property("hideFlags", &Object::hideFlags, &Object::set_hideFlags)
      .Method("GetInstanceID", &Object::GetInstanceID)
      // Scripts cannot make `obj == nil` true for a userdata, so a destroyed
      // object answers this instead: equal to nil and to nothing else.
      .NullableMethod("Equals", [](const Handle<Object>& self,
                                   const Handle<Object>& other) { return self == other; })
      .Static("Destroy",
              [](const Handle<Object>& obj, std::optional<float> delay) {
                // Without a delay the engine gets 0. The object is taken as a handle and not as a
                // reference, as in the other static calls on handles here.
                Object::Destroy(obj, delay.value_or(0.0f));
              })
      .Static("DestroyImmediate", [](const Handle<Object>& obj) { Object::DestroyImmediate(obj); })
      .Static("DontDestroyOnLoad",
              [](const Handle<Object>& obj) { Object::DontDestroyOnLoad(obj); })
      .Static("IsNull", [](const Handle<Object>& obj) { return !obj; })
      .Static("Instantiate",
              [](Object& original, Transform* parent, std::optional<bool> world_position_stays) {
                // The flag defaults to false here, while Transform.SetParent below defaults to
                // true. A script that needs the world placement kept must pass true.
                return InstantiateUnder(original, parent, world_position_stays.value_or(false));
              })
      .Static("Instantiate",
              [](Object& original, Vector3 position, Quaternion rotation, Transform* parent) {
                // The flag can be false whatever the script wants, because the placement is
                // overwritten below.
                Handle<Object> copy = InstantiateUnder(original, parent, false);
                Handle<GameObject> go = copy.As<GameObject>();
                // A copied component has no placement of its own, so its GameObject is the one to
                // move. If the copy is neither, the handle stays empty and position and rotation
                // are not used.
                if (!go)
                  if (auto c = copy.As<Component>()) go = c->gameObject();
                // Done last, once the parent is set, so the given position and rotation replace
                // the placement the copy arrived with.
                if (go) go->transform().SetPositionAndRotation(position, rotation);
                // Returns the copy itself and not the object that was moved: copying a component
                // gives the script a component back.
                return copy;
              });
}

void BindGameObject(Lua::Registry& r) {
  // Kept in a variable because the shared finders are added to this same class entry at the end.
  auto b = r.Class<GameObject, Object>();
  b.Static("New",
           [](std::optional<std::string> name) {
             // No name calls the engine's own default, which is a different request from passing
             // an empty string.
             return name ? GameObject::Create(std::move(*name)) : GameObject::Create();
           })
      .Property("activeSelf", &GameObject::activeSelf)
      .Property("activeInHierarchy", &GameObject::activeInHierarchy)
      .Method("SetActive", &GameObject::SetActive)
      .Property("layer", &GameObject::layer,
                [](GameObject& go, int layer) {
                  // Layers 0 and 31 pass; -1 and 32 throw before anything is stored.
                  if (layer < 0 || layer > 31)
                    throw std::out_of_range("a layer is 0 to 31, not " + std::to_string(layer));
                  go.set_layer(layer);
                })
      .Property(
          "tag", [](const GameObject& go) -> const std::string& { return go.tag(); },
          [](GameObject& go, std::string tag) { go.set_tag(std::move(tag)); })
      .Property("transform", [](const GameObject& go) -> Transform& { return go.transform(); })
      .Property("gameObject", [](GameObject& go) -> GameObject& { return go; })
      .Method("AddComponent", &AddByClass)
      .Method("AddComponent", &AddByName)
      .Method("SendMessage",
              [](GameObject& go, const std::string& method, std::optional<std::string> argument) {
                // A missing argument is sent as an empty string, so the receiver cannot tell the
                // two cases apart.
                go.SendMessage(method, argument.value_or(std::string()));
              })
      .Static("Find",
              [](const std::string& name_or_path) { return GameObject::Find(name_or_path); })
      .Static("FindWithTag", [](const std::string& tag) { return GameObject::FindWithTag(tag); })
      .Static("FindGameObjectsWithTag",
              [](const std::string& tag) { return GameObject::FindGameObjectsWithTag(tag); });
  // The object is its own owner. The written return type matters: without it the lambda would
  // return a copy, and the walks would hold a reference to that temporary.
  BindFinders<GameObject>(b, [](const GameObject& go) -> const GameObject& { return go; });
}

void BindComponents(Lua::Registry& r) {
  auto c = r.Class<Component, Object>();
  c.Property("gameObject", &Component::gameObject)
      .Property("transform", [](const Component& self) -> Transform& { return self.transform(); })
      .Property("tag", [](const Component& self) -> const std::string& { return self.tag(); });
  // A component searches from the object it sits on, so GetComponent on any component of an object
  // gives the same result as on the object itself.
  BindFinders<Component>(c,
                         [](const Component& self) -> const GameObject& { return OwnerOf(self); });

  // enabled is the switch a script sets; isActiveAndEnabled has no setter and can only be read.
  r.Class<Behaviour, Component>()
      .Property("enabled", &Behaviour::enabled, &Behaviour::set_enabled)
      .Property("isActiveAndEnabled", &Behaviour::isActiveAndEnabled);
}

// The engine only logs a parent below the child; a script learns it at the call.
void SetParentChecked(Transform& t, Transform* parent, bool world_position_stays) {
  // Asks whether the new parent already lies below this transform. If B is a child of A, making B
  // the parent of A throws here and the tree stays as it was. A null parent has nothing to ask and
  // skips the test.
  if (parent != nullptr && parent->IsChildOf(t))
    throw std::invalid_argument("a transform cannot be parented to itself or below itself");
  t.SetParent(parent, world_position_stays);
}

void BindTransform(Lua::Registry& r) {
  using T = Transform;
  // Both ways to change the parent, the property and SetParent, go through SetParentChecked.
  // Assigning the property always keeps the world placement; SetParent lets the script choose. The
  // scale in world terms, the three axes, the root and the child count have no setter.
  r.Class<T, Component>()
      .Property("position", &T::position, &T::set_position)
      .Property("localPosition", &T::localPosition, &T::set_localPosition)
      .Property("rotation", &T::rotation, &T::set_rotation)
      .Property("localRotation", &T::localRotation, &T::set_localRotation)
      .Property("eulerAngles", &T::eulerAngles, &T::set_eulerAngles)
      .Property("localEulerAngles", &T::localEulerAngles, &T::set_localEulerAngles)
      .Property("localScale", &T::localScale, &T::set_localScale)
      .Property("lossyScale", &T::lossyScale)
      .Property("forward", &T::forward)
      .Property("right", &T::right)
      .Property("up", &T::up)
      .Property("parent", &T::parent, [](T& t, T* parent) { SetParentChecked(t, parent, true); })
      .Property("root", [](const T& t) -> T& { return t.root(); })
      .Property("childCount", &T::childCount)
      .Method("SetParent",
              [](T& t, T* parent, std::optional<bool> world_position_stays) {
                SetParentChecked(t, parent, world_position_stays.value_or(true));
              })
      .Method("GetChild",
              [](const T& t, int index) -> T& {
                // Indexes start at 0. With three children 0 to 2 pass and 3 throws, naming the
                // index and the count; with no children every index throws.
                if (index < 0 || index >= t.childCount())
                  throw std::out_of_range("no child at index " + std::to_string(index) + " (" +
                                          std::to_string(t.childCount()) + " children)");
                return t.GetChild(index);
              })
      .Method("Find", [](const T& t, const std::string& path) { return t.Find(path); })
      .Method("GetSiblingIndex", &T::GetSiblingIndex)
      .Method("SetSiblingIndex", &T::SetSiblingIndex)
      .Method("SetAsFirstSibling", &T::SetAsFirstSibling)
      .Method("SetAsLastSibling", &T::SetAsLastSibling)
      .Method("IsChildOf", &T::IsChildOf)
      .Method("DetachChildren", &T::DetachChildren)
      .Method("TransformPoint", &T::TransformPoint)
      .Method("InverseTransformPoint", &T::InverseTransformPoint)
      .Method("TransformDirection", &T::TransformDirection)
      .Method("InverseTransformDirection", &T::InverseTransformDirection)
      .Method("TransformVector", &T::TransformVector)
      .Method("InverseTransformVector", &T::InverseTransformVector)
      .Method("Translate",
              [](T& t, Vector3 delta, std::optional<bool> world) {
                // Left out, the flag is false and the move follows the transform's own axes.
                // Rotate uses the same default.
                t.Translate(delta, world.value_or(false));
              })
      .Method("Rotate", [](T& t, Vector3 euler,
                           std::optional<bool> world) { t.Rotate(euler, world.value_or(false)); })
      .Method("LookAt",
              [](T& t, const T& target, std::optional<Vector3> up) {
                // The target may be a transform or, in the overload below, a point. Both fall back
                // to the world's up direction.
                t.LookAt(target, up.value_or(Vector3::up));
              })
      .Method("LookAt",
              [](T& t, Vector3 target, std::optional<Vector3> up) {
                t.LookAt(target, up.value_or(Vector3::up));
              })
      .Method("SetPositionAndRotation", &T::SetPositionAndRotation);
}

}  // namespace

// Bases come before the classes built on them: Object first, then GameObject and Component, with
// Behaviour and Transform after Component. Property types do not follow that order, as GameObject
// already names Transform.
void BindObjects(Lua::Registry& r) {
  BindObject(r);
  BindGameObject(r);
  BindComponents(r);
  BindTransform(r);
}

}  // namespace Korvane::EngineBind

#pragma once
// Scene objects, components and behaviours.
//
//   auto go = engine::GameObject::Create("Player");        // in the active scene
//   auto mover = go->AddComponent<Mover>();                 // Handle<Mover>
//   auto any = go->AddComponent("Korvane.Core.Runtime.FrameCollector");  // by name
//   go->transform().SetParent(&other->transform(), false);  // see transform.h
//
// A behaviour receives the engine's callbacks (all optional overrides):
//
//   class Mover : public engine::Behaviour {
//     ENGINE_TYPE(Mover, "Demo.Mover")
//    protected:
//     void Awake() override;   // when added to an active object, or first activation
//     void OnEnable() override;
//     void Start() override;   // before the first Update of this component
//     void Update() override;
//     void LateUpdate() override;
//     void FixedUpdate() override;  // once per elapsed fixed step of game time
//     void OnApplicationPause(bool paused) override;
//     void OnApplicationFocus(bool focused) override;
//     void OnApplicationQuit() override;
//     void OnDisable() override;
//     void OnDestroy() override;  // only for components that were awoken
//   };
//
// An exception that leaves a callback is logged on the engine log as an
// exception; the frame goes on. Pause, focus and quit reach the behaviours of
// active objects whether or not they are enabled; the other per-frame
// callbacks need the behaviour enabled on an active object.
//
// Component types are made by name through ComponentFactory: AddComponent<T>()
// registers T on first use; types that must be makeable by name before that
// (from a script or a template) register with ENGINE_REGISTER_COMPONENT(T)
// beside the class's own members, or through ComponentFactory::Register<T>()
// in a registration function that such a registrar calls. Abstract bases,
// whose names resolve but which are never made, use
// ENGINE_REGISTER_ABSTRACT_COMPONENT(T) or RegisterAbstract<T>(). The
// executables link every folder library whole, so no registrar is dropped by
// the linker and every one has run before main.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/object/object.h"
#include "engine/object/scene.h"
#include "engine/runtime/routine.h"

namespace engine {

class GameObject;
class Transform;
class Scene;
class Component;

// Makes components by full type name ("Korvane.Core.Runtime.FrameCollector")
// or by short name ("FrameCollector", when no two registered types share it).
class ComponentFactory {
 public:
  using Maker = std::function<std::shared_ptr<Component>()>;

  // T can be made by name.
  template <class T>
  static void Register();
  // T's names resolve, but T is not made by name: an abstract base, or a type
  // without a default constructor.
  template <class T>
  static void RegisterAbstract();
  // Returns false (and logs an error) when the name is already registered for
  // another type. A null maker registers a type that cannot be made by name
  // (abstract or without a default constructor), which still resolves names.
  static bool Register(std::string_view full_name, std::type_index type, Maker maker);
  // The full type name for a full or short name; nothing when unknown or when
  // the short name is ambiguous.
  static std::optional<std::string> Resolve(std::string_view name);
  // A new, unattached component; null when the name is unknown or not makeable.
  static std::shared_ptr<Component> Make(std::string_view name);
  // The same by C++ type, for callers that hold a type rather than a name (a
  // script's typeof).
  static std::shared_ptr<Component> Make(std::type_index type);
  // Whether Make(type) would make one.
  static bool IsMakeable(std::type_index type);
  static std::vector<std::string> RegisteredNames();

 private:
  friend class GameObject;
  // Either, as T allows; what AddComponent<T> uses.
  template <class T>
  static void RegisterType();
};

#define ENGINE_CONCAT_INNER(a, b) a##b
#define ENGINE_CONCAT(a, b) ENGINE_CONCAT_INNER(a, b)
#define ENGINE_REGISTER_COMPONENT(Class)                                                        \
  static const bool ENGINE_CONCAT(engine_component_registered_, __COUNTER__) [[maybe_unused]] = \
      (::engine::ComponentFactory::Register<Class>(), true)
#define ENGINE_REGISTER_ABSTRACT_COMPONENT(Class)                                               \
  static const bool ENGINE_CONCAT(engine_component_registered_, __COUNTER__) [[maybe_unused]] = \
      (::engine::ComponentFactory::RegisterAbstract<Class>(), true)

class Component : public Object {
  ENGINE_TYPE(Component, "engine.Component")

  ~Component() override;

  // The object this component is on; null once that object is gone.
  Handle<GameObject> gameObject() const;
  // The object's transform. Throws MissingReferenceError when the object is gone.
  Transform& transform() const;

  const std::string& name() const override;
  void set_name(std::string name) override;
  const std::string& tag() const;
  bool CompareTag(std::string_view tag) const;

  template <class T>
  Handle<T> GetComponent() const;
  template <class T>
  std::vector<Handle<T>> GetComponents() const;
  template <class T>
  Handle<T> GetComponentInChildren(bool include_inactive = false) const;
  template <class T>
  std::vector<Handle<T>> GetComponentsInChildren(bool include_inactive = false) const;
  template <class T>
  Handle<T> GetComponentInParent(bool include_inactive = false) const;

 protected:
  Component();

 private:
  friend class GameObject;
  friend class Behaviour;
  friend class detail::World;
  std::weak_ptr<GameObject> owner_;
  GameObject* owner_raw_ = nullptr;
  bool awoken_ = false;
};

// A component with an enabled flag, the engine's callbacks, delayed calls and
// routines.
class Behaviour : public Component {
  ENGINE_TYPE(Behaviour, "engine.Behaviour")

  ~Behaviour() override;

  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  // Enabled, awoken and on an object that is active in the hierarchy.
  bool isActiveAndEnabled() const;

  // Routines (see engine/runtime/routine.h). Starting on an inactive object logs an error and
  // returns an empty handle.
  RoutineHandle StartCoroutine(Routine routine);
  template <class F>
  requires std::is_invocable_r_v<Routine, F> RoutineHandle StartCoroutine(F make) {
    return StartCoroutine(Routine::Holding(std::move(make)));
  }
  void StopCoroutine(const RoutineHandle& routine);
  void StopAllCoroutines();

  // Delayed calls by name. A name is bound to a callable once (RegisterInvoke)
  // or at the call (the overloads taking a callable). Times are scaled game
  // time; a call is due at the earliest in the next frame. Delayed calls run
  // after Update while the behaviour exists, enabled or not.
  void RegisterInvoke(std::string name, std::function<void()> fn);
  void Invoke(std::string_view name, float seconds);
  void Invoke(std::string name, float seconds, std::function<void()> fn);
  void InvokeRepeating(std::string_view name, float seconds, float repeat_rate);
  void InvokeRepeating(std::string name, float seconds, float repeat_rate,
                       std::function<void()> fn);
  void CancelInvoke();
  void CancelInvoke(std::string_view name);
  bool IsInvoking() const;
  bool IsInvoking(std::string_view name) const;

  // One-string messages by method name, as GameObject::SendMessage delivers them.
  void RegisterMessage(std::string method, std::function<void(const std::string&)> fn);

 protected:
  Behaviour();

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void FixedUpdate() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationFocus(bool /*focused*/) {}
  virtual void OnApplicationQuit() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

 private:
  friend class detail::World;
  friend class GameObject;
  bool enabled_ = true;
  bool started_ = false;
  bool on_enable_called_ = false;  // the behaviour is in its enabled state
  std::map<std::string, std::function<void()>, std::less<>> invokables_;
  std::map<std::string, std::function<void(const std::string&)>, std::less<>> messages_;
};

class GameObject final : public Object {
  ENGINE_TYPE(GameObject, "engine.GameObject")

  // Use GameObject::Create; public only for the engine's shared-pointer maker.
  explicit GameObject(std::string name);
  ~GameObject() override;

  // A new, active scene object with a transform, at the root of the active
  // scene (or of the scene being built by a scene builder).
  static Handle<GameObject> Create(std::string name = "New Game Object");

  Transform& transform() const;

  bool activeSelf() const { return active_self_; }
  bool activeInHierarchy() const;
  void SetActive(bool active);

  int layer() const { return layer_; }
  // 0 to 31; other values are logged as an error and ignored.
  void set_layer(int layer);
  const std::string& tag() const { return tag_; }
  void set_tag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  // The scene that holds this object's root.
  Scene scene() const;

  template <class T, class... Args>
  Handle<T> AddComponent(Args&&... args);
  // By full or short type name; a null handle (and an error log) when unknown.
  Handle<Component> AddComponent(std::string_view type_name);
  // By registered C++ type; a null handle (and an error log) when the type is
  // not registered or cannot be made.
  Handle<Component> AddComponent(std::type_index type);

  template <class T>
  Handle<T> GetComponent() const;
  // By full or short type name.
  Handle<Component> GetComponent(std::string_view type_name) const;
  template <class T>
  std::vector<Handle<T>> GetComponents() const;
  // This object first, then its descendants depth-first in child order.
  template <class T>
  Handle<T> GetComponentInChildren(bool include_inactive = false) const;
  template <class T>
  std::vector<Handle<T>> GetComponentsInChildren(bool include_inactive = false) const;
  // This object first, then its parents up to the root.
  template <class T>
  Handle<T> GetComponentInParent(bool include_inactive = false) const;
  template <class T>
  std::vector<Handle<T>> GetComponentsInParent(bool include_inactive = false) const;

  // Every component in order, the transform first.
  std::vector<Handle<Component>> GetAllComponents() const;

  // Calls the handler registered under `method` on every behaviour of this
  // object; true when at least one handled it. With require_receiver, no
  // handler at all is logged as an error.
  bool SendMessage(std::string_view method, const std::string& argument = {},
                   bool require_receiver = false);

  // An active object by name (the first in scene order) or by path of names
  // from a root ("Canvas/Panel/Button").
  static Handle<GameObject> Find(std::string_view name_or_path);
  static Handle<GameObject> FindWithTag(std::string_view tag);
  static std::vector<Handle<GameObject>> FindGameObjectsWithTag(std::string_view tag);

 private:
  friend class Transform;
  friend class Component;
  friend class detail::World;

  Handle<Component> Attach(std::shared_ptr<Component> component);

  bool active_self_ = true;
  int layer_ = 0;
  std::string tag_ = "Untagged";
  int scene_handle_ = 0;  // meaningful on roots; children follow their root
  std::vector<std::shared_ptr<Component>> components_;
  std::weak_ptr<GameObject> parent_;
  std::vector<std::weak_ptr<GameObject>> children_;
};

// Finds across the loaded scenes, in scene load order (the kept scene last),
// roots in order, each hierarchy depth-first, components in order. Only objects
// active in the hierarchy unless include_inactive.
template <class T>
Handle<T> FindObjectOfType(bool include_inactive = false);
template <class T>
std::vector<Handle<T>> FindObjectsOfType(bool include_inactive = false);

namespace detail {
using ComponentVisitor = std::function<bool(Component&)>;  // true stops the walk
void VisitComponentsInChildren(const GameObject& root, bool include_inactive,
                               const ComponentVisitor& visit);
void VisitComponentsInParents(const GameObject& start, bool include_inactive,
                              const ComponentVisitor& visit);
void VisitComponentsInScenes(bool include_inactive, const ComponentVisitor& visit);
GameObject& OwnerOf(const Component& c);

template <class T>
Handle<T> FirstOf(const std::function<void(const ComponentVisitor&)>& walk) {
  Handle<T> found;
  walk([&](Component& c) {
    if (auto* t = dynamic_cast<T*>(&c)) {
      found = Handle<T>(t);
      return true;
    }
    return false;
  });
  return found;
}

template <class T>
std::vector<Handle<T>> AllOf(const std::function<void(const ComponentVisitor&)>& walk) {
  std::vector<Handle<T>> found;
  walk([&](Component& c) {
    if (auto* t = dynamic_cast<T*>(&c)) found.emplace_back(t);
    return false;
  });
  return found;
}
}  // namespace detail

// ---- templates ----

template <class T>
void ComponentFactory::RegisterType() {
  static_assert(std::is_base_of_v<Component, T>, "only component types are registered");
  static_assert(std::is_same_v<typename T::EngineSelf, T>,
                "the component type needs its own ENGINE_TYPE(Class, \"Full.Name\")");
  Maker maker;
  if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
    maker = [] { return std::static_pointer_cast<Component>(std::make_shared<T>()); };
  }
  Register(T::StaticTypeName(), std::type_index(typeid(T)), std::move(maker));
}

template <class T>
void ComponentFactory::Register() {
  static_assert(!std::is_abstract_v<T> && std::is_default_constructible_v<T>,
                "a type that cannot be made by name registers with RegisterAbstract");
  RegisterType<T>();
}

template <class T>
void ComponentFactory::RegisterAbstract() {
  static_assert(std::is_abstract_v<T> || !std::is_default_constructible_v<T>,
                "a type that can be made by name registers with Register");
  RegisterType<T>();
}

template <class T, class... Args>
Handle<T> GameObject::AddComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>, "AddComponent<T> needs a component type");
  static_assert(std::is_same_v<typename T::EngineSelf, T>,
                "the component type needs its own ENGINE_TYPE(Class, \"Full.Name\")");
  ComponentFactory::RegisterType<T>();
  auto component = std::make_shared<T>(std::forward<Args>(args)...);
  return Attach(component).template As<T>();
}

template <class T>
Handle<T> GameObject::GetComponent() const {
  for (const auto& c : components_)
    if (c->IsAlive())
      if (auto* t = dynamic_cast<T*>(c.get())) return Handle<T>(t);
  return {};
}

template <class T>
std::vector<Handle<T>> GameObject::GetComponents() const {
  std::vector<Handle<T>> out;
  for (const auto& c : components_)
    if (c->IsAlive())
      if (auto* t = dynamic_cast<T*>(c.get())) out.emplace_back(t);
  return out;
}

template <class T>
Handle<T> GameObject::GetComponentInChildren(bool include_inactive) const {
  return detail::FirstOf<T>([&](const detail::ComponentVisitor& v) {
    detail::VisitComponentsInChildren(*this, include_inactive, v);
  });
}

template <class T>
std::vector<Handle<T>> GameObject::GetComponentsInChildren(bool include_inactive) const {
  return detail::AllOf<T>([&](const detail::ComponentVisitor& v) {
    detail::VisitComponentsInChildren(*this, include_inactive, v);
  });
}

template <class T>
Handle<T> GameObject::GetComponentInParent(bool include_inactive) const {
  return detail::FirstOf<T>([&](const detail::ComponentVisitor& v) {
    detail::VisitComponentsInParents(*this, include_inactive, v);
  });
}

template <class T>
std::vector<Handle<T>> GameObject::GetComponentsInParent(bool include_inactive) const {
  return detail::AllOf<T>([&](const detail::ComponentVisitor& v) {
    detail::VisitComponentsInParents(*this, include_inactive, v);
  });
}

template <class T>
Handle<T> Component::GetComponent() const {
  return detail::OwnerOf(*this).GetComponent<T>();
}
template <class T>
std::vector<Handle<T>> Component::GetComponents() const {
  return detail::OwnerOf(*this).GetComponents<T>();
}
template <class T>
Handle<T> Component::GetComponentInChildren(bool include_inactive) const {
  return detail::OwnerOf(*this).GetComponentInChildren<T>(include_inactive);
}
template <class T>
std::vector<Handle<T>> Component::GetComponentsInChildren(bool include_inactive) const {
  return detail::OwnerOf(*this).GetComponentsInChildren<T>(include_inactive);
}
template <class T>
Handle<T> Component::GetComponentInParent(bool include_inactive) const {
  return detail::OwnerOf(*this).GetComponentInParent<T>(include_inactive);
}

template <class T>
Handle<T> FindObjectOfType(bool include_inactive) {
  return detail::FirstOf<T>([&](const detail::ComponentVisitor& v) {
    detail::VisitComponentsInScenes(include_inactive, v);
  });
}

template <class T>
std::vector<Handle<T>> FindObjectsOfType(bool include_inactive) {
  return detail::AllOf<T>([&](const detail::ComponentVisitor& v) {
    detail::VisitComponentsInScenes(include_inactive, v);
  });
}

}  // namespace engine

// Every user of scene objects works with their transforms.
#include "engine/object/transform.h"

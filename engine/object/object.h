#pragma once
// Engine objects and weak handles.
//
// Every engine object has a unique, non-zero instance id and a name. The engine
// owns every object (a registry of shared pointers); framework code and scripts
// hold them through `Handle<T>`, a weak handle that compares equal to null once
// the object is destroyed or gone, so nothing can dangle.
//
// Destroying is deferred: `Object::Destroy(obj)` marks the object and the frame
// loop destroys it at the end of the current frame (with a delay, at the end of
// the first frame whose game time reached it); until then the object is still
// present. `Object::DestroyImmediate(obj)` destroys at once.
//
// Type names: every engine class names itself with its full type name (namespace
// included) through ENGINE_TYPE, placed at the start of the class body:
//
//   class FrameCollector : public engine::Behaviour {
//     ENGINE_TYPE(FrameCollector, "Korvane.Core.Runtime.FrameCollector")
//     ...
//   };
//
// The macro opens a `public:` section. It gives `T::StaticTypeName()` (the
// static name, used by templates such as the scene singleton base) and the
// virtual `TypeName()` (the dynamic name). `T::EngineBase` is the nearest base
// class that has its own ENGINE_TYPE (Object for the first level); it is
// looked up before the class's own `EngineSelf` is declared, so it names the
// base's. The short name is the part after the
// last '.'. Component types are also made by name through the factory in
// game_object.h.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace engine {

class Object;

namespace detail {
inline std::uint64_t state_epoch = 1;
}  // namespace detail

// A process-wide counter that changes whenever an object is destroyed, the
// world is reset or a renderer's seen state changes (culling, a new
// visibility pass). An answer derived only from objects' liveness and
// visibility may be kept while the counter stays the same. Main thread only.
inline std::uint64_t StateEpoch() { return detail::state_epoch; }
inline void BumpStateEpoch() { ++detail::state_epoch; }
template <class T>
class Handle;

namespace detail {
class World;
}

// Thrown when code goes through a handle whose object is destroyed or gone.
class MissingReferenceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

#define ENGINE_TYPE(Class, FullName)                                         \
 public:                                                                     \
  using EngineBase [[maybe_unused]] = typename Class::EngineSelf;            \
  using EngineSelf [[maybe_unused]] = Class;                                 \
  static constexpr std::string_view StaticTypeName() { return FullName; }    \
  std::string_view TypeName() const override { return StaticTypeName(); }

// The short name of a full type name: the text after the last '.'.
std::string_view ShortTypeName(std::string_view full_name);

// Bits of `Object::hideFlags`, numbered as the original engine numbers them.
enum HideFlags : int {
  kHideNone = 0,
  kHideInHierarchy = 1,
  kHideInInspector = 2,
  kDontSaveInEditor = 4,
  kNotEditable = 8,
  kDontSaveInBuild = 16,
  kDontUnloadUnusedAsset = 32,
  kDontSave = 52,
  kHideAndDontSave = 61,
};

class Object : public std::enable_shared_from_this<Object> {
 public:
  using EngineBase = void;
  using EngineSelf = Object;
  static constexpr std::string_view StaticTypeName() { return "engine.Object"; }
  virtual std::string_view TypeName() const { return StaticTypeName(); }

  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  int GetInstanceID() const { return id_; }

  // A component's name is its scene object's name.
  virtual const std::string& name() const { return name_; }
  virtual void set_name(std::string name) { name_ = std::move(name); }

  int hideFlags() const { return hide_flags_; }
  void set_hideFlags(int flags) { hide_flags_ = flags; }

  // False once the object has been destroyed (it then counts as absent).
  bool IsAlive() const { return !destroyed_; }
  // True between Destroy and the end of the frame that destroys it.
  bool IsDestroyPending() const { return destroy_pending_; }

  // Looks up a live object by instance id; a null handle when there is none.
  static Handle<Object> FindById(int instance_id);

  // Makes a non-scene object (an asset, a plain engine object) owned by the
  // engine. Scene objects are made with GameObject::Create.
  template <class T, class... Args>
  static Handle<T> Create(Args&&... args);

  // Deferred destruction (see the header comment). Destroying a scene object
  // destroys its components and children; destroying a component removes only
  // it. A null or already destroyed object is ignored. A negative or zero delay
  // means the end of this frame.
  static void Destroy(const Handle<Object>& obj, float delay_seconds = 0.0f);
  static void DestroyImmediate(const Handle<Object>& obj);

  // Keeps a scene object (or a component's object) across scene loads: its root
  // moves into the kept scene "DontDestroyOnLoad".
  static void DontDestroyOnLoad(const Handle<Object>& obj);

 protected:
  Object();
  explicit Object(std::string name);

 private:
  friend class detail::World;
  int id_;
  std::string name_;
  int hide_flags_ = 0;
  bool destroyed_ = false;
  bool destroy_pending_ = false;
};

// A weak handle to an engine object of type T (or a type derived from it).
// It compares equal to null once the object is destroyed or gone; two handles
// compare equal when they name the same live object. `operator->` throws
// MissingReferenceError on a dead handle rather than crashing. `Lock()` pins
// the object for the length of a call.
// T may be incomplete where a Handle<T> is declared (a member naming its own
// class, a forward-declared type); it must be complete where the handle is used.
template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  // From a raw object the engine owns, e.g. `this` inside a callback. An object
  // that the engine does not own gives a null handle.
  Handle(T* raw) {
    if (raw != nullptr) {
      ptr_ = std::const_pointer_cast<Object>(static_cast<const Object*>(raw)->weak_from_this().lock());
      if (!ptr_.expired()) {
        raw_ = raw;
        id_ = static_cast<const Object*>(raw)->GetInstanceID();
      }
    }
  }
  template <class U>
    requires std::is_base_of_v<T, U>
  Handle(const std::shared_ptr<U>& sp) {
    if (sp) {
      ptr_ = sp;
      raw_ = sp.get();
      id_ = static_cast<const Object*>(sp.get())->GetInstanceID();
    }
  }
  template <class U>
    requires(std::is_base_of_v<T, U> && !std::is_same_v<T, U>)
  Handle(const Handle<U>& other) : ptr_(other.ptr_), raw_(other.raw_), id_(other.id_) {}

  // Null when the object is destroyed or gone. The pointer is not pinned (use
  // Lock() for that), so a look at the use count is enough: taking and
  // dropping a reference here would cost two atomic writes on every access.
  T* Get() const {
    static_assert(std::is_base_of_v<Object, T>, "Handle<T> needs an engine::Object type");
    if (raw_ == nullptr || ptr_.expired()) return nullptr;
    if (!static_cast<const Object*>(raw_)->IsAlive()) return nullptr;
    return raw_;
  }
  std::shared_ptr<T> Lock() const {
    auto sp = ptr_.lock();
    if (!sp || !sp->IsAlive()) return nullptr;
    return std::shared_ptr<T>(std::move(sp), raw_);
  }
  T* operator->() const { return &Checked(); }
  T& operator*() const { return Checked(); }
  explicit operator bool() const { return Get() != nullptr; }

  // The object's instance id, kept after it is destroyed; 0 for a handle that
  // never named an object.
  int InstanceId() const { return id_; }

  // Checked downcast: a null handle when the object is not a U.
  template <class U>
  Handle<U> As() const {
    static_assert(std::is_base_of_v<Object, U>, "As<U> needs an engine::Object type");
    Handle<U> out;
    if (T* p = Get()) {
      if (U* u = dynamic_cast<U*>(p)) {
        out.ptr_ = ptr_;
        out.raw_ = u;
        out.id_ = id_;
      }
    }
    return out;
  }

  void Reset() {
    ptr_.reset();
    raw_ = nullptr;
    id_ = 0;
  }

  friend bool operator==(const Handle& a, std::nullptr_t) { return a.Get() == nullptr; }
  template <class U>
  friend bool operator==(const Handle& a, const Handle<U>& b) {
    const Object* pa = a.Get();
    const Object* pb = b.Get();
    return pa == pb;
  }

 private:
  template <class U>
  friend class Handle;

  T& Checked() const {
    T* p = Get();
    if (p == nullptr) throw MissingReferenceError("the object has been destroyed or was never set");
    return *p;
  }

  std::weak_ptr<Object> ptr_;
  T* raw_ = nullptr;
  int id_ = 0;
};

template <class T>
Handle<T> HandleOf(T* raw) {
  return Handle<T>(raw);
}

namespace detail {
// Registers a newly made object with the engine's registry (gives it its owner).
void RegisterObject(std::shared_ptr<Object> obj);
}  // namespace detail

template <class T, class... Args>
Handle<T> Object::Create(Args&&... args) {
  static_assert(std::is_base_of_v<Object, T>, "Create<T> needs an engine::Object type");
  auto sp = std::make_shared<T>(std::forward<Args>(args)...);
  detail::RegisterObject(sp);
  return Handle<T>(sp);
}

}  // namespace engine

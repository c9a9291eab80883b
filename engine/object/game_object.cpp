/*
 * Turns type names into components, builds scene objects around a list of components, and searches
 * the loaded scenes for objects and components. An added component goes from a maker in the
 * mutex-guarded registry through GameObject::Attach to the world, which does the actual attaching.
 * Components reach their object through a weak link, so each accessor has to cope with an owner
 * that is gone. The searches share a few depth-first walkers that take a visitor and stop as soon
 * as it returns true. GameObject::Create must attach the Transform before anything else, because
 * transform() relies on it being first in the list.
 */
#include "engine/object/game_object.h"

#include <algorithm>
#include <mutex>

#include "engine/detail/world.h"
#include "engine/object/scene.h"
#include "engine/object/transform.h"
#include "engine/runtime/log.h"

namespace engine {
namespace {

// An entry with an empty maker still resolves names, but Make returns null for it.
struct FactoryEntry {
  std::string full_name;
  std::type_index type;
  ComponentFactory::Maker maker;
};

struct FactoryRegistry {
  std::mutex mutex;
  std::vector<FactoryEntry> entries;
};

FactoryRegistry& factory() {
  // Built on first use, so registrars that run during static initialisation can call in from any
  // translation unit, whatever the order.
  static FactoryRegistry r;
  return r;
}

// Caller holds the registry lock.
const FactoryEntry* ResolveLocked(std::string_view name) {
  auto& entries = factory().entries;
  // Full names are tried first, so they win over short ones. With "Demo.Mover" and "Game.Mover"
  // registered, "Demo.Mover" resolves here, while "Mover" matches both below and gives null.
  for (const auto& e : entries)
    if (e.full_name == name) return &e;
  const FactoryEntry* found = nullptr;
  for (const auto& e : entries) {
    if (ShortTypeName(e.full_name) == name) {
      if (found != nullptr) return nullptr;  // ambiguous short name
      found = &e;
    }
  }
  return found;
}

}  // namespace

// ---------------------------------------------------------------------------
// ComponentFactory

bool ComponentFactory::Register(std::string_view full_name, std::type_index type, Maker maker) {
  bool conflict = false;
  {
    auto& r = factory();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = std::find_if(r.entries.begin(), r.entries.end(),
                           [&](const FactoryEntry& e) { return e.full_name == full_name; });
    // A new name is added, and a name held by another type is a conflict that leaves the first
    // entry in place. The same name and type again is harmless, which matters because
    // AddComponent<T> registers on every call.
    if (it == r.entries.end()) {
      r.entries.push_back({std::string(full_name), type, std::move(maker)});
    } else if (it->type != type) {
      conflict = true;
    } else if (!it->maker && maker) {
      // Fills in a maker for a type first registered without one; an existing maker is not
      // replaced.
      it->maker = std::move(maker);
    }
  }
  // Logged outside the lock: a log listener may use the factory.
  if (conflict)
    Debug::LogError("Component type name '" + std::string(full_name) +
                    "' is already registered for another type");
  return !conflict;
}

std::optional<std::string> ComponentFactory::Resolve(std::string_view name) {
  auto& r = factory();
  std::lock_guard<std::mutex> lock(r.mutex);
  // The name is copied out while the lock is held, so the caller keeps nothing that points into
  // the registry.
  if (const FactoryEntry* e = ResolveLocked(name)) return e->full_name;
  return std::nullopt;
}

std::shared_ptr<Component> ComponentFactory::Make(std::string_view name) {
  // The maker is copied under the lock and run after it is released. It runs a component
  // constructor, and one that used the factory would otherwise lock the same non-recursive mutex
  // twice.
  Maker maker;
  {
    auto& r = factory();
    std::lock_guard<std::mutex> lock(r.mutex);
    const FactoryEntry* e = ResolveLocked(name);
    if (e == nullptr || !e->maker) return nullptr;
    maker = e->maker;
  }
  return maker();
}

std::shared_ptr<Component> ComponentFactory::Make(std::type_index type) {
  Maker maker;
  {
    auto& r = factory();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = std::find_if(r.entries.begin(), r.entries.end(),
                           [&](const FactoryEntry& e) { return e.type == type; });
    if (it == r.entries.end() || !it->maker) return nullptr;
    maker = it->maker;
  }
  return maker();
}

bool ComponentFactory::IsMakeable(std::type_index type) {
  auto& r = factory();
  std::lock_guard<std::mutex> lock(r.mutex);
  return std::any_of(r.entries.begin(), r.entries.end(),
                     [&](const FactoryEntry& e) { return e.type == type && e.maker; });
}

std::vector<std::string> ComponentFactory::RegisteredNames() {
  auto& r = factory();
  std::lock_guard<std::mutex> lock(r.mutex);
  std::vector<std::string> out;
  for (const auto& e : r.entries) out.push_back(e.full_name);
  return out;
}

// ---------------------------------------------------------------------------
// Component

Component::Component() = default;
Component::~Component() = default;

Handle<GameObject> Component::gameObject() const { return Handle<GameObject>(owner_.lock()); }

Transform& Component::transform() const { return detail::OwnerOf(*this).transform(); }

// A component has no name of its own: it reads and, through set_name, changes the name of its
// object. The static string gives the returned reference something to bind to once the owner is
// gone.
const std::string& Component::name() const {
  static const std::string empty;
  auto owner = owner_.lock();
  return owner ? owner->name() : empty;
}

void Component::set_name(std::string name) {
  if (auto owner = owner_.lock()) owner->set_name(std::move(name));
}

// The reference points into the owner's tag_ and does not keep the owner alive, so copy the tag if
// it must outlast the object or a set_tag call.
const std::string& Component::tag() const {
  static const std::string untagged = "Untagged";
  auto owner = owner_.lock();
  return owner ? owner->tag() : untagged;
}

bool Component::CompareTag(std::string_view tag) const { return this->tag() == tag; }

namespace detail {
// Turns the weak owner link into a reference or throws. The component's transform() and its
// GetComponent family all go through here, so they throw on a lost owner, whereas name() and tag()
// fall back to a default.
GameObject& OwnerOf(const Component& c) {
  GameObject* go = c.gameObject().Get();
  if (go == nullptr) throw MissingReferenceError("the component's GameObject has been destroyed");
  return *go;
}
}  // namespace detail

// ---------------------------------------------------------------------------
// Behaviour (routines are in engine/runtime/routine.cpp)

Behaviour::Behaviour() = default;
Behaviour::~Behaviour() = default;

void Behaviour::set_enabled(bool enabled) {
  if (enabled_ == enabled) return;
  // Stored before the world is called, so the world sees the new value. When the check below
  // fails, only the flag changes.
  enabled_ = enabled;
  if (IsAlive() && HandleOf(this)) detail::World::Get().UpdateEnabledState(*this);
}

bool Behaviour::isActiveAndEnabled() const {
  auto go = gameObject();
  // The awoken_ test keeps this false before the behaviour has been awoken, even if it is enabled
  // on an active object.
  return IsAlive() && enabled_ && awoken_ && go && go->activeInHierarchy();
}

void Behaviour::RegisterInvoke(std::string name, std::function<void()> fn) {
  // Rebinding a name replaces its callable for later calls; calls already queued hold their own
  // copy and keep the old one.
  invokables_[std::move(name)] = std::move(fn);
}

void Behaviour::Invoke(std::string_view name, float seconds) {
  // A repeat rate of zero makes the entry a one-shot.
  InvokeRepeating(name, seconds, 0.0f);
}

void Behaviour::Invoke(std::string name, float seconds, std::function<void()> fn) {
  // The name is passed as a copy, so it is still intact for the lookup that follows. The binding
  // stays, and later calls can use the name alone.
  RegisterInvoke(name, std::move(fn));
  Invoke(std::string_view(name), seconds);
}

void Behaviour::InvokeRepeating(std::string_view name, float seconds, float repeat_rate) {
  auto it = invokables_.find(name);
  if (it == invokables_.end() || !it->second) {
    Debug::LogError("Invoke: no method '" + std::string(name) + "' is registered on '" +
                    std::string(TypeName()) + "'");
    return;
  }
  if (!IsAlive()) return;
  auto& world = detail::World::Get();
  detail::InvokeEntry e;
  // A weak link, so a queued call does not by itself keep the behaviour alive.
  e.owner = weak_from_this();
  e.name = std::string(name);
  e.fn = it->second;
  // Negative delays count as zero: at time 12.0, a delay of 2.5 is due at 14.5 and one of -3 at
  // 12.0. A zero delay is thus due at once by time alone, so the frame is recorded too.
  e.due = world.time.time + std::max(0.0f, seconds);
  e.scheduled_frame = world.time.frame;
  e.rate = repeat_rate;
  // Zero and negative rates both mean a single call.
  e.repeating = repeat_rate > 0.0f;
  world.invokes.push_back(std::move(e));
}

void Behaviour::InvokeRepeating(std::string name, float seconds, float repeat_rate,
                                std::function<void()> fn) {
  RegisterInvoke(name, std::move(fn));
  InvokeRepeating(std::string_view(name), seconds, repeat_rate);
}

void Behaviour::CancelInvoke() { detail::World::Get().CancelInvokes(*this, {}, true); }
void Behaviour::CancelInvoke(std::string_view name) {
  detail::World::Get().CancelInvokes(*this, name, false);
}
bool Behaviour::IsInvoking() const { return detail::World::Get().IsInvoking(*this, {}, true); }
bool Behaviour::IsInvoking(std::string_view name) const {
  return detail::World::Get().IsInvoking(*this, name, false);
}

void Behaviour::RegisterMessage(std::string method, std::function<void(const std::string&)> fn) {
  // One handler per method name; registering again replaces the earlier one.
  messages_[std::move(method)] = std::move(fn);
}

// ---------------------------------------------------------------------------
// GameObject

GameObject::GameObject(std::string name) : Object(std::move(name)) {}
GameObject::~GameObject() = default;

Handle<GameObject> GameObject::Create(std::string name) {
  auto& world = detail::World::Get();
  auto go = std::make_shared<GameObject>(std::move(name));
  world.Register(go);
  world.AddRoot(*go, world.CreationScene().handle);
  auto transform = std::make_shared<Transform>();
  // Goes straight to the world because GameObject::Attach refuses a Transform.
  world.Attach(*go, transform);
  return Handle<GameObject>(go);
}

Transform& GameObject::transform() const {
  if (components_.empty()) throw MissingReferenceError("the GameObject has no transform");
  // The unchecked cast holds because Create attaches the Transform first and Attach rejects later
  // ones. Keep it at the front if the list is ever reordered.
  return static_cast<Transform&>(*components_.front());
}

bool GameObject::activeInHierarchy() const {
  // Computed on each call by climbing the parents, so one inactive ancestor is enough for false.
  // An expired parent link ends the climb like a root.
  for (const GameObject* g = this; g != nullptr;) {
    if (!g->active_self_) return false;
    auto parent = g->parent_.lock();
    g = parent.get();
  }
  return true;
}

void GameObject::SetActive(bool active) {
  if (active_self_ == active || !IsAlive()) return;
  // The world is told only when the effective state changes. Under an inactive parent,
  // SetActive(true) on a child gives false before and false after, so just the flag is stored.
  const bool was = activeInHierarchy();
  active_self_ = active;
  const bool now = activeInHierarchy();
  if (was != now) detail::World::Get().OnActiveChanged(*this, now);
}

void GameObject::set_layer(int layer) {
  if (layer < 0 || layer > 31) {
    Debug::LogError("A layer must be in the range 0 to 31; '" + name() + "' was given " +
                    std::to_string(layer));
    return;
  }
  layer_ = layer;
}

Scene GameObject::scene() const {
  const GameObject* g = this;
  // Climbs to the root, since a child's own scene_handle_ is not meaningful.
  for (auto parent = g->parent_.lock(); parent; parent = parent->parent_.lock()) g = parent.get();
  return Scene(g->scene_handle_);
}

Handle<Component> GameObject::Attach(std::shared_ptr<Component> component) {
  if (!IsAlive()) {
    Debug::LogError("Cannot add a component to a destroyed GameObject");
    return {};
  }
  // The cast also catches types derived from Transform.
  if (dynamic_cast<Transform*>(component.get()) != nullptr) {
    Debug::LogError("'" + name() + "' already has a Transform; a GameObject has exactly one");
    return {};
  }
  detail::World::Get().Attach(*this, component);
  return Handle<Component>(component);
}

Handle<Component> GameObject::AddComponent(std::string_view type_name) {
  auto component = ComponentFactory::Make(type_name);
  if (!component) {
    Debug::LogError("AddComponent: unknown component type '" + std::string(type_name) + "'");
    return {};
  }
  return Attach(std::move(component));
}

Handle<Component> GameObject::AddComponent(std::type_index type) {
  auto component = ComponentFactory::Make(type);
  if (!component) {
    Debug::LogError(std::string("AddComponent: the component type '") + type.name() +
                    "' cannot be made");
    return {};
  }
  return Attach(std::move(component));
}

Handle<Component> GameObject::GetComponent(std::string_view type_name) const {
  auto full = ComponentFactory::Resolve(type_name);
  for (const auto& c : components_) {
    if (!c->IsAlive()) continue;
    const std::string_view t = c->TypeName();
    // Compares names exactly, so a base type's name does not find a derived component as the
    // template GetComponent<T> does. The second test lets an unregistered type be found by its
    // full name; an ambiguous short name resolves to nothing and fails both.
    if ((full && t == *full) || t == type_name) return Handle<Component>(c);
  }
  return {};
}

std::vector<Handle<Component>> GameObject::GetAllComponents() const {
  std::vector<Handle<Component>> out;
  for (const auto& c : components_)
    if (c->IsAlive()) out.emplace_back(c);
  return out;
}

bool GameObject::SendMessage(std::string_view method, const std::string& argument,
                             bool require_receiver) {
  bool received = false;
  // Iterates over a copy because a handler may add or remove components. The copy also keeps them
  // alive, and the IsAlive test skips those destroyed by an earlier handler.
  const auto components = components_;
  for (const auto& c : components) {
    auto* b = dynamic_cast<Behaviour*>(c.get());
    if (b == nullptr || !b->IsAlive()) continue;
    auto it = b->messages_.find(method);
    if (it == b->messages_.end() || !it->second) continue;
    received = true;
    // Copied so that a handler which re-registers its own method does not destroy the callable
    // while it runs.
    auto fn = it->second;
    detail::Guarded([&] { fn(argument); });
  }
  if (!received && require_receiver)
    Debug::LogError("SendMessage " + std::string(method) + " has no receiver on '" + name() + "'");
  return received;
}

namespace {

void SplitPath(std::string_view path, std::vector<std::string_view>& parts) {
  size_t start = 0;
  // The <= keeps empty parts: "A/" gives "A" and "", and an empty path gives one empty part. For
  // "Canvas/Panel" (12 characters) the slash is at 6, the second part starts at 7, and start then
  // becomes 13 and ends the loop. The parts are views into the caller's text.
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
}

// Depth-first over every object of the loaded scenes (the kept scene last).
template <class F>
bool VisitObjects(bool include_inactive, F&& visit) {
  std::function<bool(const std::shared_ptr<GameObject>&)> walk =
      [&](const std::shared_ptr<GameObject>& go) -> bool {
    if (!go->IsAlive()) return false;
    // The object's own flag is enough here, because an inactive parent ends its branch before its
    // children are reached.
    if (!include_inactive && !go->activeSelf()) return false;
    if (visit(*go)) return true;
    for (const auto& child : go->transform().LiveChildren())
      if (walk(child)) return true;
    return false;
  };
  for (detail::SceneData* s : detail::World::Get().LoadedScenesForSearch()) {
    // Roots are copied first, so a visitor that creates or destroys objects does not disturb the
    // iteration; expired entries drop out.
    std::vector<std::shared_ptr<GameObject>> roots;
    for (const auto& w : s->roots)
      if (auto r = w.lock()) roots.push_back(r);
    for (const auto& r : roots)
      if (walk(r)) return true;
  }
  return false;
}

}  // namespace

Handle<GameObject> GameObject::Find(std::string_view name_or_path) {
  if (name_or_path.empty()) return {};
  const bool rooted = name_or_path.front() == '/';
  if (rooted) name_or_path.remove_prefix(1);
  std::vector<std::string_view> parts;
  SplitPath(name_or_path, parts);
  Handle<GameObject> found;
  VisitObjects(false, [&](GameObject& go) {
    // Match the path upwards from this object.
    const GameObject* g = &go;
    // Runs from the last name to the first. For "Canvas/Panel/Button" the object must be Button,
    // its parent Panel and the next one up Canvas. Without a leading slash, whatever lies above
    // Canvas is not checked, so the path can match at any depth.
    for (size_t i = parts.size(); i-- > 0;) {
      if (g == nullptr || g->name() != parts[i]) return false;
      auto parent = g->parent_.lock();
      g = parent.get();
      // After the first name has matched, g is the parent of that object; a leading slash requires
      // that there is none.
      if (i == 0 && rooted && g != nullptr) return false;
    }
    found = Handle<GameObject>(&go);
    return true;
  });
  return found;
}

Handle<GameObject> GameObject::FindWithTag(std::string_view tag) {
  Handle<GameObject> found;
  VisitObjects(false, [&](GameObject& go) {
    if (go.tag() != tag) return false;
    found = Handle<GameObject>(&go);
    return true;
  });
  return found;
}

std::vector<Handle<GameObject>> GameObject::FindGameObjectsWithTag(std::string_view tag) {
  std::vector<Handle<GameObject>> out;
  VisitObjects(false, [&](GameObject& go) {
    if (go.tag() == tag) out.emplace_back(&go);
    // Returning false even on a match keeps the walk going, so all matches are collected.
    return false;
  });
  return out;
}

// ---------------------------------------------------------------------------
// Component searches

namespace detail {

namespace {
bool VisitOwn(const GameObject& go, const ComponentVisitor& visit) {
  // Works on a snapshot of handles; a component that a visitor destroys meanwhile yields null and
  // is skipped.
  for (const auto& h : go.GetAllComponents())
    if (Component* c = h.Get(); c != nullptr && visit(*c)) return true;
  return false;
}

bool VisitTree(const GameObject& go, bool include_inactive, const ComponentVisitor& visit) {
  if (!go.IsAlive()) return false;
  // Takes ancestors into account, so a search started below an inactive parent finds nothing
  // unless inactive objects are included.
  if (!include_inactive && !go.activeInHierarchy()) return false;
  if (VisitOwn(go, visit)) return true;
  Transform& t = go.transform();
  // The child count is read again on each pass because a visitor may change the hierarchy, and the
  // locked pointer holds the child during the recursion.
  for (int i = 0; i < t.childCount(); ++i) {
    auto child = t.GetChild(i).gameObject().Lock();
    if (child && VisitTree(*child, include_inactive, visit)) return true;
  }
  return false;
}
}  // namespace

void VisitComponentsInChildren(const GameObject& root, bool include_inactive,
                               const ComponentVisitor& visit) {
  VisitTree(root, include_inactive, visit);
}

void VisitComponentsInParents(const GameObject& start, bool include_inactive,
                              const ComponentVisitor& visit) {
  for (Transform* t = &start.transform(); t != nullptr; t = t->parent()) {
    auto go = t->gameObject().Lock();
    if (!go) return;
    // Skips the object but keeps climbing: an inactive start object can still have active parents.
    if (!include_inactive && !go->activeInHierarchy()) continue;
    if (VisitOwn(*go, visit)) return;
  }
}

void VisitComponentsInScenes(bool include_inactive, const ComponentVisitor& visit) {
  VisitObjects(include_inactive, [&](GameObject& go) {
    // The walk tests only the object's own flag, so this also catches an ancestor that a visitor
    // deactivated after the walk had passed it.
    if (!include_inactive && !go.activeInHierarchy()) return false;
    return VisitOwn(go, visit);
  });
}

}  // namespace detail

}  // namespace engine

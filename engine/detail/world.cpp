/*
 * Keeps every object of the running world and drives its life: attaching and waking components,
 * frame callbacks, delayed calls, scene loading and destruction. Objects are owned through
 * objects_, while scenes, parents and the behaviour list hold weak references. Because callbacks
 * may add, disable or destroy objects, passes run over copies and test the state again before each
 * call. The destroying_ set marks objects whose destruction has begun, so that nested requests
 * leave them alone. Scenes appear on first use through EnsureInitialScene, and Reset returns
 * everything to an empty state under a new generation.
 */
#include "engine/detail/world.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/object/transform.h"

namespace engine::detail {
namespace {

// Tolerance for comparing accumulated game times (sums of float frame times).
constexpr double kTimeEpsilon = 1e-6;

// Cuts the folders and then the scene extension, so "Assets/Scenes/Start" plus the extension gives
// "Start". A file name that consists of the extension alone is kept whole.
std::string SceneNameFromPath(std::string_view path) {
  std::string_view s = path;
  if (auto slash = s.find_last_of('/'); slash != std::string_view::npos) s = s.substr(slash + 1);
  if (s.size() > kSceneFileExtension.size() &&
      s.substr(s.size() - kSceneFileExtension.size()) == kSceneFileExtension)
    s = s.substr(0, s.size() - kSceneFileExtension.size());
  return std::string(s);
}

}  // namespace

World& World::Get() {
  static World world;
  return world;
}

void World::Register(std::shared_ptr<Object> obj) {
  const int id = obj->GetInstanceID();
  objects_[id] = std::move(obj);
}

// Answers null for an unknown id as well as for an object that is still listed but no longer
// alive, so callers need only one test.
std::shared_ptr<Object> World::Find(int id) const {
  auto it = objects_.find(id);
  if (it == objects_.end() || !it->second->IsAlive()) return nullptr;
  return it->second;
}

// ---------------------------------------------------------------------------
// Components and behaviour state

void World::Attach(GameObject& go, const std::shared_ptr<Component>& c) {
  // The owner links and the registration have to be in place before any callback, since
  // EnsureAwake refuses a component without an owner. On an inactive object the component stays
  // asleep until OnActiveChanged wakes it.
  c->owner_ = std::static_pointer_cast<GameObject>(go.shared_from_this());
  c->owner_raw_ = &go;
  go.components_.push_back(c);
  Register(c);
  if (auto b = std::dynamic_pointer_cast<Behaviour>(c)) behaviours_.push_back(b);
  if (go.activeInHierarchy()) {
    EnsureAwake(*c);
    // Decided afresh after Awake, so a behaviour that switched itself or its object off in Awake
    // gets no OnEnable.
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) UpdateEnabledState(*b);
  }
}

void World::EnsureAwake(Component& c) {
  // Waking happens once at most, and not at all for something dead or being destroyed.
  if (c.awoken_ || !c.IsAlive() || destroying_.contains(c.GetInstanceID())) return;
  GameObject* go = c.owner_raw_;
  // The raw pointer is followed only after owner_ proves that the object still exists.
  if (go == nullptr || c.owner_.expired() || !go->activeInHierarchy()) return;
  // Set before the callback so that a nested call during Awake does not run Awake again.
  c.awoken_ = true;
  if (auto* b = dynamic_cast<Behaviour*>(&c)) {
    auto pin = b->shared_from_this();
    Guarded([&] { b->Awake(); });
  }
}

// Compares what the behaviour's state should be with the last callback it got and sends OnEnable
// or OnDisable only on a difference. Calling it again without a change does nothing, so callers
// can use it after any event that might matter.
void World::UpdateEnabledState(Behaviour& b) {
  auto pin = b.shared_from_this();
  GameObject* go = b.owner_raw_;
  const bool want = b.IsAlive() && !destroying_.contains(b.GetInstanceID()) && b.enabled_ &&
                    b.awoken_ && go != nullptr && !b.owner_.expired() && go->activeInHierarchy();
  if (want && !b.on_enable_called_) {
    // Flipped before the callback, so a nested call made from OnEnable sees the behaviour as
    // enabled and can answer with a matching OnDisable.
    b.on_enable_called_ = true;
    Guarded([&] { b.OnEnable(); });
  } else if (!want && b.on_enable_called_) {
    b.on_enable_called_ = false;
    Guarded([&] { b.OnDisable(); });
  }
}

// Carries a switch of the object's active state to its components first and then down to its
// children. Components and children are copied before their loops because callbacks may add or
// remove some; pin keeps the object itself in memory meanwhile.
void World::OnActiveChanged(GameObject& go, bool now_active) {
  auto pin = go.shared_from_this();
  const std::vector<std::shared_ptr<Component>> components = go.components_;
  for (const auto& c : components) {
    if (!c->IsAlive()) continue;
    // A callback switched the object back; that switch handled the rest.
    if (go.activeInHierarchy() != now_active) return;
    if (now_active) EnsureAwake(*c);
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) UpdateEnabledState(*b);
  }
  // Routines end only on deactivation and after the OnDisable calls, so routines started inside
  // OnDisable are stopped as well.
  if (!now_active)
    for (const auto& c : components) StopRoutinesOf(*c);
  std::vector<std::shared_ptr<GameObject>> children;
  for (const auto& w : go.children_)
    if (auto child = w.lock()) children.push_back(child);
  for (const auto& child : children) {
    // A child that is switched off itself was inactive before and stays so, whatever its parent
    // does; its whole subtree is skipped.
    if (!child->IsAlive() || !child->active_self_) continue;
    if (child->activeInHierarchy() != now_active) continue;
    OnActiveChanged(*child, now_active);
  }
}

// The strong references keep each behaviour in memory while a pass runs, even if a callback
// destroys it. Passes must still check IsAlive before each call, and behaviours attached during a
// pass are not in its list.
std::vector<std::shared_ptr<Behaviour>> World::LiveBehaviours() {
  std::vector<std::shared_ptr<Behaviour>> out;
  out.reserve(behaviours_.size());
  for (const auto& w : behaviours_)
    if (auto b = w.lock(); b && b->IsAlive()) out.push_back(std::move(b));
  return out;
}

void World::CompactBehaviours() {
  std::erase_if(behaviours_, [](const std::weak_ptr<Behaviour>& w) {
    auto b = w.lock();
    return !b || !b->IsAlive();
  });
}

// ---------------------------------------------------------------------------
// Destruction

void World::ScheduleDestroy(const std::shared_ptr<Object>& obj, float delay) {
  // Only queues the object. Repeated requests are harmless: the earliest one due destroys it and
  // the others are dropped once it is no longer alive.
  if (!obj || !obj->IsAlive()) return;
  obj->destroy_pending_ = true;
  // Minus infinity makes a request without delay due at the next run, whatever the clock says.
  const double due = delay > 0 ? time.time + delay : -std::numeric_limits<double>::infinity();
  deferred_.push_back({obj, due});
}

void World::RunDeferredDestruction() {
  // Destroy calls made by OnDestroy callbacks are served in the same frame;
  // the bound only guards against objects that keep destroying new ones.
  for (int round = 0; round < 16; ++round) {
    std::vector<std::shared_ptr<Object>> due;
    std::vector<DeferredDestroy> keep;
    for (auto& d : deferred_) {
      auto obj = d.obj.lock();
      if (!obj || !obj->IsAlive()) continue;
      if (d.due <= time.time + kTimeEpsilon)
        due.push_back(std::move(obj));
      else
        keep.push_back(std::move(d));
    }
    // Stored back before anything is destroyed, so requests made by callbacks land in the new list
    // and are picked up by the next round. Requests left after the last round wait for the next
    // call.
    deferred_ = std::move(keep);
    if (due.empty()) return;
    for (const auto& obj : due) DestroyNow(obj);
  }
}

// Lists parents before their children and leaves out subtrees whose destruction has already begun,
// which gives a nested request for the same object an empty tree.
void World::CollectTree(const std::shared_ptr<GameObject>& go,
                        std::vector<std::shared_ptr<GameObject>>& out) {
  if (!go->IsAlive() || destroying_.contains(go->GetInstanceID())) return;
  out.push_back(go);
  for (const auto& w : go->children_)
    if (auto child = w.lock()) CollectTree(child, out);
}

// The last step for every destroyed object. The graveyard takes a reference before objects_ lets
// go, so raw pointers such as owner_raw_ do not dangle here. The id leaves destroying_ too,
// because the destroyed flag now takes over its role.
void World::FinishDestroy(const std::shared_ptr<Object>& obj) {
  const int id = obj->GetInstanceID();
  obj->destroyed_ = true;
  obj->destroy_pending_ = false;
  BumpStateEpoch();
  graveyard_.push_back(obj);
  objects_.erase(id);
  destroying_.erase(id);
}

// Works in phases over the whole tree: mark, disable, stop routines and delayed calls, announce
// the end, take in late children, unlink, finish. The tree vector holds strong references
// throughout.
void World::DestroyGameObjectTree(const std::shared_ptr<GameObject>& root) {
  std::vector<std::shared_ptr<GameObject>> tree;
  CollectTree(root, tree);
  if (tree.empty()) return;
  // Marked before the first callback, so a DestroyNow on any member returns at once and none of
  // them can be woken or enabled again.
  for (const auto& g : tree) {
    destroying_.insert(g->GetInstanceID());
    for (const auto& c : g->components_) destroying_.insert(c->GetInstanceID());
  }
  // Every behaviour of the tree is disabled before any is told of its end.
  for (const auto& g : tree) {
    const auto components = g->components_;
    for (const auto& c : components) {
      auto* b = dynamic_cast<Behaviour*>(c.get());
      if (b != nullptr && b->on_enable_called_) {
        b->on_enable_called_ = false;
        Guarded([&] { b->OnDisable(); });
      }
    }
  }
  for (const auto& g : tree)
    for (const auto& c : std::vector<std::shared_ptr<Component>>(g->components_)) {
      StopRoutinesOf(*c);
      CancelInvokes(*c, {}, true);
    }
  for (const auto& g : tree) {
    const auto components = g->components_;
    for (const auto& c : components) {
      auto* b = dynamic_cast<Behaviour*>(c.get());
      // A behaviour that never woke gets no OnDestroy, so each OnDestroy has an Awake before it.
      if (b != nullptr && b->awoken_) Guarded([&] { b->OnDestroy(); });
    }
  }
  // Children that callbacks created under the dying objects go with them.
  for (const auto& g : tree) {
    std::vector<std::shared_ptr<GameObject>> late;
    for (const auto& w : g->children_)
      if (auto child = w.lock(); child && !destroying_.contains(child->GetInstanceID()))
        late.push_back(child);
    for (const auto& child : late) DestroyGameObjectTree(child);
  }
  // Only the root needs unlinking from outside the tree; it sits either in its parent's child list
  // or in its scene's root list. Expired entries are swept out on the way.
  if (auto parent = root->parent_.lock()) {
    std::erase_if(parent->children_, [&](const std::weak_ptr<GameObject>& w) {
      auto p = w.lock();
      return !p || p == root;
    });
  } else {
    RemoveRoot(*root);
  }
  // Goes backwards through the parents-first list, so children are finished before their parents.
  // Routines and delayed calls are ended a second time because OnDestroy may have started new
  // ones.
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
    const auto& g = *it;
    for (const auto& c : g->components_) {
      StopRoutinesOf(*c);
      CancelInvokes(*c, {}, true);
      FinishDestroy(c);
    }
    g->children_.clear();
    FinishDestroy(g);
  }
}

// Destroys at once, by type: a GameObject takes its tree along, a component leaves its owner, and
// other objects are just finished. Dead objects and those already being destroyed are ignored.
void World::DestroyNow(const std::shared_ptr<Object>& obj) {
  if (!obj || !obj->IsAlive() || destroying_.contains(obj->GetInstanceID())) return;
  if (auto go = std::dynamic_pointer_cast<GameObject>(obj)) {
    DestroyGameObjectTree(go);
    return;
  }
  if (auto c = std::dynamic_pointer_cast<Component>(obj)) {
    if (dynamic_cast<Transform*>(c.get()) != nullptr) {
      Debug::LogError("Destroying the Transform of '" + c->name() +
                      "' is not allowed; destroy its GameObject instead");
      // The object lives on, so the mark left by ScheduleDestroy has to be taken back.
      obj->destroy_pending_ = false;
      return;
    }
    destroying_.insert(c->GetInstanceID());
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
      if (b->on_enable_called_) {
        b->on_enable_called_ = false;
        Guarded([&] { b->OnDisable(); });
      }
      StopRoutinesOf(*b);
      if (b->awoken_) Guarded([&] { b->OnDestroy(); });
      // Repeated for routines that OnDestroy itself started.
      StopRoutinesOf(*b);
    }
    CancelInvokes(*c, {}, true);
    if (auto owner = c->owner_.lock()) std::erase(owner->components_, c);
    FinishDestroy(c);
    return;
  }
  destroying_.insert(obj->GetInstanceID());
  FinishDestroy(obj);
}

// ---------------------------------------------------------------------------
// Scenes

void World::EnsureInitialScene() {
  // Builds the two scenes a world begins with, once, as scenes_ is no longer empty afterwards. The
  // kept scene stays out of load_order_, so it neither counts as loaded nor can become active when
  // another scene is unloaded.
  if (!scenes_.empty()) return;
  auto& kept = NewScene(std::string(kDontDestroyOnLoadSceneName),
                        std::string(kDontDestroyOnLoadSceneName), -1);
  kept.kept = true;
  kept_scene_ = kept.handle;
  auto& start = NewScene("Start", "Assets/Scenes/Start" + std::string(kSceneFileExtension), 0);
  load_order_.push_back(start.handle);
  active_scene_ = start.handle;
}

SceneData& World::NewScene(std::string name, std::string path, int build_index) {
  auto data = std::make_unique<SceneData>();
  // Handles only count up and Reset does not rewind them, so a handle from before a reset does not
  // match a new scene.
  data->handle = next_scene_handle_++;
  data->name = std::move(name);
  data->path = std::move(path);
  data->build_index = build_index;
  // The scene lives behind a unique_ptr, so this reference stays valid when scenes_ grows later.
  auto& ref = *data;
  scenes_[ref.handle] = std::move(data);
  return ref;
}

SceneData* World::SceneByHandle(int handle) {
  EnsureInitialScene();
  auto it = scenes_.find(handle);
  return it == scenes_.end() ? nullptr : it->second.get();
}

SceneData& World::ActiveScene() {
  EnsureInitialScene();
  return *scenes_.at(active_scene_);
}

SceneData& World::KeptScene() {
  EnsureInitialScene();
  return *scenes_.at(kept_scene_);
}

// While a scene builder runs, new objects belong to the scene being built even if another scene is
// active, as in an additive load. Builders can nest, hence the last entry of the stack counts.
SceneData& World::CreationScene() {
  EnsureInitialScene();
  if (!build_targets_.empty()) return *scenes_.at(build_targets_.back());
  return ActiveScene();
}

void World::AddRoot(GameObject& go, int scene_handle) {
  SceneData* s = SceneByHandle(scene_handle);
  // An unknown or unloaded scene is replaced by the active one, and the object records the scene
  // that really took it.
  if (s == nullptr || !s->loaded) s = &ActiveScene();
  go.scene_handle_ = s->handle;
  s->roots.push_back(std::static_pointer_cast<GameObject>(go.shared_from_this()));
}

void World::RemoveRoot(GameObject& go) {
  SceneData* s = SceneByHandle(go.scene_handle_);
  if (s == nullptr) return;
  std::erase_if(s->roots, [&](const std::weak_ptr<GameObject>& w) {
    auto p = w.lock();
    return !p || p.get() == &go;
  });
}

std::vector<SceneData*> World::LoadedScenes() {
  EnsureInitialScene();
  std::vector<SceneData*> out;
  for (int h : load_order_) out.push_back(scenes_.at(h).get());
  return out;
}

std::vector<SceneData*> World::LoadedScenesForSearch() {
  auto out = LoadedScenes();
  out.push_back(&KeptScene());
  return out;
}

// Unloaded scenes stay in scenes_ with loaded set to false, so their handles still resolve for the
// events below and for later lookups.
void World::UnloadSceneNow(SceneData& scene) {
  if (!scene.loaded || scene.kept) return;
  // Copied because destroying a root edits scene.roots through RemoveRoot.
  std::vector<std::shared_ptr<GameObject>> roots;
  for (const auto& w : scene.roots)
    if (auto r = w.lock()) roots.push_back(r);
  for (const auto& r : roots) DestroyNow(r);
  scene.roots.clear();
  scene.loaded = false;
  scene.unloading = false;
  std::erase(load_order_, scene.handle);
  // The scene has already left load_order_, so the last entry is the most recently loaded of the
  // others.
  if (active_scene_ == scene.handle && !load_order_.empty()) {
    const int previous = active_scene_;
    active_scene_ = load_order_.back();
    SceneManager::activeSceneChanged().InvokeEach(
        [&](const auto& fn) { Guarded([&] { fn(Scene(previous), Scene(active_scene_)); }); });
  }
  SceneManager::sceneUnloaded().InvokeEach(
      [&](const auto& fn) { Guarded([&] { fn(Scene(scene.handle)); }); });
}

void World::LoadSceneNow(const std::string& path, const SceneManager::SceneBuilder& builder,
                         LoadSceneMode mode, std::shared_ptr<AsyncOperation> op) {
  EnsureInitialScene();
  int build_index = -1;
  // A path that is not registered keeps the build index -1.
  for (const auto& r : registered_scenes)
    if (r.path == path) build_index = r.build_index;
  auto& scene = NewScene(SceneNameFromPath(path), path, build_index);
  load_order_.push_back(scene.handle);
  if (mode == LoadSceneMode::Single) {
    const int previous = active_scene_;
    // Switched before the old scenes go, so UnloadSceneNow does not pick a substitute and raise
    // its own change event. With scene 2 loaded and 3 arriving, load_order_ goes from [2, 3] to
    // [3], and the single event reports 2 to 3.
    active_scene_ = scene.handle;
    // Iterates over a copy, since each unload erases from load_order_.
    for (int h : std::vector<int>(load_order_))
      if (h != scene.handle) UnloadSceneNow(*scenes_.at(h));
    SceneManager::activeSceneChanged().InvokeEach(
        [&](const auto& fn) { Guarded([&] { fn(Scene(previous), Scene(scene.handle)); }); });
  }
  if (builder) {
    build_targets_.push_back(scene.handle);
    Guarded([&] { builder(Scene(scene.handle)); });
    build_targets_.pop_back();
  }
  SceneManager::sceneLoaded().InvokeEach(
      [&](const auto& fn) { Guarded([&] { fn(Scene(scene.handle), mode); }); });
  // Completed after the builder and the sceneLoaded handlers, so whoever waits on the operation
  // finds a populated scene.
  if (op) op->Complete();
}

bool World::ResolveScene(std::string_view key, std::string& path,
                         SceneManager::SceneBuilder& builder) {
  // A registered scene matches by full path, by name or by its path below "Assets/" without the
  // extension: the key "Scenes/Start" finds "Assets/Scenes/Start" plus the extension. Resolvers
  // are asked only when none matches, and the first to return a builder wins.
  const std::string as_path = "Assets/" + std::string(key) + std::string(kSceneFileExtension);
  for (const auto& r : registered_scenes) {
    if (r.path == key || r.name == key || r.path == as_path) {
      path = r.path;
      builder = r.builder;
      return true;
    }
  }
  // A plain element rather than a structured binding: clang before 16 cannot
  // capture a structured binding in a lambda.
  for (const auto& entry : resolvers) {
    const auto& resolver = entry.second;
    SceneManager::SceneBuilder b;
    Guarded([&] { b = resolver(key); });
    if (b) {
      path = std::string(key);
      builder = std::move(b);
      return true;
    }
  }
  return false;
}

void World::RunSceneOperations() {
  std::vector<PendingSceneOp> due;
  std::vector<PendingSceneOp> later;
  // An operation requested in frame 10 first runs in frame 11. The rest is stored back before any
  // runs, so operations queued by scene callbacks wait for a later call.
  for (auto& op : scene_ops) (op.frame < time.frame ? due : later).push_back(std::move(op));
  scene_ops = std::move(later);
  for (auto& op : due) {
    if (op.load) {
      LoadSceneNow(op.path, op.builder, op.mode, op.op);
    } else {
      if (SceneData* s = SceneByHandle(op.scene_handle); s != nullptr && s->loaded) {
        // One scene must stay loaded, because ActiveScene needs a valid scene to return. The
        // refused operation is still completed so that its waiters go on.
        if (LoadedScenes().size() > 1) {
          UnloadSceneNow(*s);
        } else {
          s->unloading = false;
          Debug::LogError("Unloading the last loaded scene '" + s->name + "' is not supported");
        }
      }
      op.op->Complete();
    }
  }
}

// ---------------------------------------------------------------------------
// Delayed calls

void World::RunInvokes() {
  // The count is fixed up front, so calls scheduled by a running call are not visited in this
  // pass. Entries are reached by index because the vector may move while a call runs.
  const size_t count = invokes.size();
  for (size_t i = 0; i < count; ++i) {
    if (invokes[i].cancelled) continue;
    auto owner = invokes[i].owner.lock();
    if (!owner || !owner->IsAlive()) {
      invokes[i].cancelled = true;
      continue;
    }
    if (time.frame <= invokes[i].scheduled_frame || time.time + kTimeEpsilon < invokes[i].due)
      continue;
    // Copied so that the function survives if its entry moves during the call.
    const auto fn = invokes[i].fn;
    // Cancelled before the call, so IsInvoking no longer reports a one-shot call while it runs.
    if (!invokes[i].repeating) invokes[i].cancelled = true;
    Guarded([&] { fn(); });
    // The vector may have grown (and moved) during the call.
    auto& entry = invokes[i];
    if (entry.repeating && !entry.cancelled) {
      // Counts on from the due time, not from the present, so the rhythm does not drift. With due
      // 1.0, rate 0.5 and time 1.7 the call runs once and is next due at 1.5, so a late entry
      // catches up by one call per frame.
      entry.due += entry.rate;
      entry.scheduled_frame = time.frame;
    }
  }
  std::erase_if(invokes, [](const InvokeEntry& e) { return e.cancelled; });
}

// Only marks entries, which makes it usable from inside a running call; RunInvokes removes them at
// the end of its pass.
void World::CancelInvokes(const Object& owner, std::string_view name, bool all) {
  for (auto& e : invokes) {
    auto o = e.owner.lock();
    if (o.get() == &owner && (all || e.name == name)) e.cancelled = true;
  }
}

bool World::IsInvoking(const Object& owner, std::string_view name, bool any) const {
  for (const auto& e : invokes) {
    // Cancelled entries linger until the next sweep and must not count.
    if (e.cancelled) continue;
    auto o = e.owner.lock();
    if (o.get() == &owner && (any || e.name == name)) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Frame passes

void World::RunStartPass() {
  // Behaviours made by another's Start start in the same frame.
  for (int round = 0; round < 100; ++round) {
    bool any = false;
    for (const auto& b : LiveBehaviours()) {
      // A disabled behaviour is passed over and gets its Start in a later pass, once it has been
      // enabled.
      if (b->started_ || !b->on_enable_called_ || !b->IsAlive()) continue;
      // Set before the call, so that Start runs once even if it leads back here.
      b->started_ = true;
      any = true;
      Guarded([&] { b->Start(); });
    }
    if (!any) break;
  }
}

void World::RunFixedUpdates() {
  const double step = time.fixed_delta;
  // The small subtraction absorbs rounding: 0.1 / 0.02 in float values comes to about 5.0000002,
  // which would round up to 6 steps instead of 5. At least one step is always allowed.
  const int max_steps = std::max(1, static_cast<int>(std::ceil(time.maximum_delta / step - 1e-6)));
  int steps = 0;
  time.in_fixed = true;
  // With a step of 0.02, an allowance of 5 and a clock 0.5 ahead, five steps run and fixed_time
  // then jumps to the clock, dropping the remaining 0.4.
  while (time.fixed_time + time.fixed_delta <= time.time + kTimeEpsilon) {
    if (steps == max_steps) {
      // A frame far longer than the catch-up allowance drops the backlog
      // instead of running an unbounded number of steps.
      time.fixed_time = time.time;
      break;
    }
    time.fixed_time += time.fixed_delta;
    ++steps;
    for (const auto& b : LiveBehaviours())
      if (b->started_ && b->on_enable_called_ && b->IsAlive()) Guarded([&] { b->FixedUpdate(); });
  }
  time.in_fixed = false;
}

void World::RunUpdatePass() {
  // The flags are read right before each call, so a behaviour that an earlier one disabled or
  // destroyed in this pass is skipped.
  for (const auto& b : LiveBehaviours())
    if (b->started_ && b->on_enable_called_ && b->IsAlive()) Guarded([&] { b->Update(); });
}

void World::RunLateUpdatePass() {
  for (const auto& b : LiveBehaviours())
    if (b->started_ && b->on_enable_called_ && b->IsAlive()) Guarded([&] { b->LateUpdate(); });
}

namespace {
// Asks about the object, not the enabled flag, so disabled behaviours on active objects still hear
// about pause, focus and quit.
bool OnActiveObject(const Behaviour& b) {
  auto go = b.gameObject();
  return b.IsAlive() && go && go->activeInHierarchy();
}
}  // namespace

void World::SendPause(bool paused) {
  for (const auto& b : LiveBehaviours())
    if (b->awoken_ && OnActiveObject(*b)) Guarded([&] { b->OnApplicationPause(paused); });
}

void World::SendFocus(bool focused) {
  for (const auto& b : LiveBehaviours())
    if (b->awoken_ && OnActiveObject(*b)) Guarded([&] { b->OnApplicationFocus(focused); });
}

void World::SendQuit() {
  for (const auto& b : LiveBehaviours())
    if (b->awoken_ && OnActiveObject(*b)) Guarded([&] { b->OnApplicationQuit(); });
}

void World::DestroyEverything() {
  // Goes through the hierarchies first, including the kept scene, so that objects end tree by tree
  // with their callbacks in the usual order.
  for (SceneData* s : LoadedScenesForSearch()) {
    std::vector<std::shared_ptr<GameObject>> roots;
    for (const auto& w : s->roots)
      if (auto r = w.lock()) roots.push_back(r);
    for (const auto& r : roots) DestroyNow(r);
  }
  std::vector<std::shared_ptr<Object>> rest;
  // Copied because DestroyNow erases from objects_, and sorted by id so that the leftovers are
  // destroyed in a fixed order.
  for (const auto& [id, obj] : objects_) rest.push_back(obj);
  std::sort(rest.begin(), rest.end(),
            [](const auto& a, const auto& b) { return a->GetInstanceID() < b->GetInstanceID(); });
  for (const auto& obj : rest) DestroyNow(obj);
  deferred_.clear();
}

// Drops the world without sending OnDisable or OnDestroy; DestroyEverything is the path that runs
// those callbacks.
void World::Reset() {
  ResetRoutines();
  // Everything is moved out first, so that destructors of the released
  // objects find a fresh, empty world if they call into the engine.
  auto objects = std::move(objects_);
  auto graveyard = std::move(graveyard_);
  auto behaviours = std::move(behaviours_);
  auto old_invokes = std::move(invokes);
  auto old_ops = std::move(scene_ops);
  auto old_scenes = std::move(scenes_);
  auto old_registered = std::move(registered_scenes);
  auto old_resolvers = std::move(resolvers);
  // A moved-from container may still hold elements, so each one is emptied explicitly.
  objects_.clear();
  graveyard_.clear();
  behaviours_.clear();
  invokes.clear();
  scene_ops.clear();
  scenes_.clear();
  registered_scenes.clear();
  resolvers.clear();
  deferred_.clear();
  destroying_.clear();
  load_order_.clear();
  build_targets_.clear();
  active_scene_ = 0;
  kept_scene_ = 0;
  time = TimeState{};
  in_frame = false;
  // Makes PerWorldState rebuild its objects on their next use.
  ++generation;
  // Marks objects that someone outside still holds as destroyed. The moved-out containers are
  // released when the function returns, after all members have been reset.
  for (auto& [id, obj] : objects) obj->destroyed_ = true;
  BumpStateEpoch();
}

}  // namespace engine::detail

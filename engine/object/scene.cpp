/*
 * Implements scene handles, asynchronous operations and the scene manager on top of detail::World,
 * which holds the scene records, registrations, resolvers and pending operations. A Scene carries
 * just an integer that is looked up at each query, so it can outlive what it names. LoadScene
 * resolves a name and loads inside the call. The asynchronous calls make their checks at once,
 * then queue an entry in world.scene_ops and return the operation object they share with it.
 */
#include "engine/object/scene.h"

#include "engine/detail/world.h"
#include "engine/object/game_object.h"
#include "engine/runtime/log.h"

namespace engine {
namespace {

// Handle 0, the value in a default Scene, is never looked up. Callers test the result for null, so
// a Scene without a record answers with empty values.
detail::SceneData* Data(int handle) {
  if (handle == 0) return nullptr;
  return detail::World::Get().SceneByHandle(handle);
}

// Accepts a path, a name, or a path without its "Assets/" prefix and extension: "Scenes/Menu"
// finds "Assets/Scenes/Menu.scene". When several scenes match, the first in the order of
// LoadedScenes() wins.
detail::SceneData* FindLoaded(std::string_view key) {
  auto& world = detail::World::Get();
  const std::string as_path = "Assets/" + std::string(key) + std::string(kSceneFileExtension);
  for (detail::SceneData* s : world.LoadedScenes())
    if (s->path == key || s->name == key || s->path == as_path) return s;
  return nullptr;
}

}  // namespace

// ---- Scene ----

bool Scene::IsValid() const { return Data(handle_) != nullptr; }
// Stricter than IsValid(): the record must exist and also be marked as loaded.
bool Scene::isLoaded() const {
  auto* d = Data(handle_);
  return d != nullptr && d->loaded;
}
std::string Scene::name() const {
  auto* d = Data(handle_);
  return d != nullptr ? d->name : std::string();
}
std::string Scene::path() const {
  auto* d = Data(handle_);
  return d != nullptr ? d->path : std::string();
}
int Scene::buildIndex() const {
  auto* d = Data(handle_);
  return d != nullptr ? d->build_index : -1;
}
// Builds the whole root list to count it, so keep the result rather than calling this in a loop.
int Scene::rootCount() const { return static_cast<int>(GetRootGameObjects().size()); }
// Roots are held weakly. An entry whose memory is gone fails to lock, and one that is destroyed
// but still pinned fails IsAlive(); both are left out, and the stored list is not changed.
std::vector<Handle<GameObject>> Scene::GetRootGameObjects() const {
  std::vector<Handle<GameObject>> out;
  if (auto* d = Data(handle_))
    for (const auto& w : d->roots)
      if (auto go = w.lock(); go && go->IsAlive()) out.emplace_back(go);
  return out;
}

// ---- AsyncOperation ----

void AsyncOperation::OnCompleted(std::function<void(AsyncOperation&)> callback) {
  // Empty callbacks are dropped here, so Complete() can call each stored one without a test.
  if (!callback) return;
  // Complete() returns early once done, so a callback stored now would never run; it is called
  // here instead.
  if (done_) {
    detail::Guarded([&] { callback(*this); });
    return;
  }
  callbacks_.push_back(std::move(callback));
}

void AsyncOperation::Complete() {
  if (done_) return;
  // Set before the callbacks run, so they see isDone() as true, and a callback that calls
  // Complete() again returns at once.
  done_ = true;
  // Taken out of the member, so the callbacks and whatever they captured are released when this
  // call ends.
  auto callbacks = std::move(callbacks_);
  callbacks_.clear();
  for (auto& cb : callbacks) detail::Guarded([&] { cb(*this); });
}

std::shared_ptr<AsyncOperation> AsyncOperation::Completed() {
  auto op = std::make_shared<AsyncOperation>();
  // A new operation has no callbacks to run, so setting the flag is enough; any added later run at
  // once.
  op->done_ = true;
  return op;
}

// ---- SceneManager ----

int SceneManager::sceneCount() {
  return static_cast<int>(detail::World::Get().LoadedScenes().size());
}

Scene SceneManager::GetSceneAt(int index) {
  auto scenes = detail::World::Get().LoadedScenes();
  // Valid indices run from 0 to sceneCount() - 1; others give the default Scene, whose IsValid()
  // is false.
  if (index < 0 || index >= static_cast<int>(scenes.size())) return Scene();
  return Scene(scenes[index]->handle);
}

Scene SceneManager::GetActiveScene() { return Scene(detail::World::Get().ActiveScene().handle); }

bool SceneManager::SetActiveScene(Scene scene) {
  auto& world = detail::World::Get();
  auto* d = Data(scene.handle());
  // The kept scene may be loaded, but it can never be made active.
  if (d == nullptr || !d->loaded || d->kept) return false;
  const int previous = world.active_scene_;
  // Choosing the scene that is already active succeeds without raising the event.
  if (previous == d->handle) return true;
  world.active_scene_ = d->handle;
  activeSceneChanged().InvokeEach(
      [&](const auto& fn) { detail::Guarded([&] { fn(Scene(previous), scene); }); });
  return true;
}

Scene SceneManager::GetSceneByName(std::string_view name) {
  for (detail::SceneData* s : detail::World::Get().LoadedScenes())
    if (s->name == name) return Scene(s->handle);
  return Scene();
}

Scene SceneManager::GetSceneByPath(std::string_view path) {
  for (detail::SceneData* s : detail::World::Get().LoadedScenes())
    if (s->path == path) return Scene(s->handle);
  return Scene();
}

Scene SceneManager::CreateScene(std::string_view name) {
  auto& world = detail::World::Get();
  // Comes first, so that the start scene is in place before the new one joins the load order.
  world.EnsureInitialScene();
  // The name doubles as the path, so GetSceneByPath finds the scene by its bare name too.
  auto& s = world.NewScene(std::string(name), std::string(name), -1);
  world.load_order_.push_back(s.handle);
  return Scene(s.handle);
}

void SceneManager::RegisterScene(std::string path, SceneBuilder builder) {
  auto& world = detail::World::Get();
  // "Assets/Scenes/World/Map01.scene" is cut after its last slash to "Map01.scene", then loses the
  // extension and becomes "Map01".
  std::string name = path;
  if (auto slash = name.find_last_of('/'); slash != std::string::npos)
    name = name.substr(slash + 1);
  // The size test is strict, so a name made of the extension alone is kept instead of becoming
  // empty.
  if (name.size() > kSceneFileExtension.size() && name.ends_with(kSceneFileExtension))
    name.resize(name.size() - kSceneFileExtension.size());
  for (auto& r : world.registered_scenes) {
    if (r.path == path) {
      // Registering a path again swaps the builder and keeps the entry, so no build index shifts.
      r.builder = std::move(builder);
      return;
    }
  }
  const int index = static_cast<int>(world.registered_scenes.size()) + 1;  // 0 is the start scene
  world.registered_scenes.push_back({std::move(path), std::move(name), index, std::move(builder)});
}

int SceneManager::AddSceneResolver(SceneResolver resolver) {
  auto& world = detail::World::Get();
  // Ids come from a counter and not from the position in the list, so removing one resolver leaves
  // the ids of the others good.
  const int id = world.next_resolver_id++;
  world.resolvers.emplace_back(id, std::move(resolver));
  return id;
}

void SceneManager::RemoveSceneResolver(int id) {
  std::erase_if(detail::World::Get().resolvers, [id](const auto& p) { return p.first == id; });
}

bool SceneManager::CanLoad(std::string_view name_or_path) {
  std::string path;
  SceneBuilder builder;
  // Runs the same lookup as a load and drops what it finds, so the answer holds only until
  // registrations or resolvers change.
  return detail::World::Get().ResolveScene(name_or_path, path, builder);
}

namespace {
void LogUnknownScene(std::string_view key) {
  Debug::LogError("Scene '" + std::string(key) +
                  "' cannot be loaded: it is neither registered nor provided by a loaded bundle");
}
}  // namespace

bool SceneManager::LoadScene(std::string_view name_or_path, LoadSceneMode mode) {
  auto& world = detail::World::Get();
  std::string path;
  SceneBuilder builder;
  if (!world.ResolveScene(name_or_path, path, builder)) {
    LogUnknownScene(name_or_path);
    return false;
  }
  world.LoadSceneNow(path, builder, mode, nullptr);
  return true;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name_or_path,
                                                             LoadSceneMode mode) {
  auto& world = detail::World::Get();
  detail::PendingSceneOp op;
  // Resolved at the call, so the caller learns of an unknown scene at once through the null
  // result.
  if (!world.ResolveScene(name_or_path, op.path, op.builder)) {
    LogUnknownScene(name_or_path);
    return nullptr;
  }
  op.op = std::make_shared<AsyncOperation>();
  op.load = true;
  op.key = std::string(name_or_path);
  op.mode = mode;
  op.frame = world.time.frame;
  // Copied out before op is moved into the queue, since the move leaves op.op empty.
  auto result = op.op;
  world.scene_ops.push_back(std::move(op));
  return result;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(std::string_view name_or_path) {
  detail::SceneData* s = FindLoaded(name_or_path);
  if (s == nullptr) {
    Debug::LogError("Scene '" + std::string(name_or_path) +
                    "' cannot be unloaded: it is not loaded");
    return nullptr;
  }
  return UnloadSceneAsync(Scene(s->handle));
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(Scene scene) {
  auto& world = detail::World::Get();
  auto* s = Data(scene.handle());
  // The kept scene is refused with the same message as one that is not loaded.
  if (s == nullptr || !s->loaded || s->kept) {
    Debug::LogError("Scene '" + scene.name() + "' cannot be unloaded: it is not loaded");
    return nullptr;
  }
  if (s->unloading) {
    Debug::LogError("Scene '" + s->name + "' is already being unloaded");
    return nullptr;
  }
  if (world.LoadedScenes().size() <= 1) {
    Debug::LogError("Unloading the last loaded scene '" + s->name + "' is not supported");
    return nullptr;
  }
  // Set now, although the unload itself waits in the queue, so a second request in the meantime is
  // refused.
  s->unloading = true;
  detail::PendingSceneOp op;
  op.op = std::make_shared<AsyncOperation>();
  op.load = false;
  op.key = s->path;
  op.scene_handle = s->handle;
  op.frame = world.time.frame;
  auto result = op.op;
  world.scene_ops.push_back(std::move(op));
  return result;
}

Event<Scene, LoadSceneMode>& SceneManager::sceneLoaded() {
  // Built on first use, so code that subscribes early finds the event ready.
  static Event<Scene, LoadSceneMode> e;
  return e;
}
Event<Scene>& SceneManager::sceneUnloaded() {
  static Event<Scene> e;
  return e;
}
Event<Scene, Scene>& SceneManager::activeSceneChanged() {
  static Event<Scene, Scene> e;
  return e;
}

}  // namespace engine

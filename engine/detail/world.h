#pragma once
// Engine-internal: the one engine world (objects, scenes, time, routines,
// delayed calls). Not for use outside engine/.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/object/game_object.h"
#include "engine/object/scene.h"
#include "engine/runtime/log.h"

namespace engine::detail {

// Runs one engine callback; an exception that leaves it is logged as an
// exception on the engine log and does not travel further.
template <class F>
void Guarded(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    Debug::LogException(e);
  }
}

struct SceneData {
  int handle = 0;
  std::string name;
  std::string path;
  int build_index = -1;
  bool loaded = true;
  bool kept = false;       // the DontDestroyOnLoad scene
  bool unloading = false;  // an asynchronous unload is on its way
  std::vector<std::weak_ptr<GameObject>> roots;
};

struct TimeState {
  double time = 0;
  double unscaled_time = 0;
  float delta = 0;
  float unscaled_delta = 0;
  float scale = 1.0f;
  float fixed_delta = 0.02f;
  float maximum_delta = 1.0f / 3.0f;
  double fixed_time = 0;
  int frame = 0;
  bool in_fixed = false;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  // Answers realtimeSinceStartup instead of the wall clock when set.
  std::function<double()> realtime_source;
};

struct InvokeEntry {
  std::weak_ptr<Object> owner;
  std::string name;
  std::function<void()> fn;
  double due = 0;
  float rate = 0;
  bool repeating = false;
  int scheduled_frame = 0;
  bool cancelled = false;
};

struct DeferredDestroy {
  std::weak_ptr<Object> obj;
  double due = 0;  // game time; <= now: the end of this frame
};

struct PendingSceneOp {
  std::shared_ptr<AsyncOperation> op;
  bool load = true;
  std::string key;  // name or path asked for
  SceneManager::SceneBuilder builder;
  std::string path;  // the scene's path for a load
  LoadSceneMode mode = LoadSceneMode::Single;
  int scene_handle = 0;  // for an unload
  int frame = 0;         // the frame it was asked in
};

struct RegisteredScene {
  std::string path;
  std::string name;
  int build_index = -1;
  SceneManager::SceneBuilder builder;
};

class World {
 public:
  static World& Get();

  // ---- objects ----
  int NextId() { return next_id_++; }
  void Register(std::shared_ptr<Object> obj);
  std::shared_ptr<Object> Find(int id) const;
  void Attach(GameObject& go, const std::shared_ptr<Component>& c);
  void DestroyNow(const std::shared_ptr<Object>& obj);
  void ScheduleDestroy(const std::shared_ptr<Object>& obj, float delay);
  void RunDeferredDestruction();
  void ReleaseGraveyard() { graveyard_.clear(); }
  static std::vector<std::weak_ptr<GameObject>>& ChildrenOf(GameObject& go) { return go.children_; }

  // ---- behaviour state ----
  void EnsureAwake(Component& c);
  void UpdateEnabledState(Behaviour& b);
  void OnActiveChanged(GameObject& go, bool now_active);
  std::vector<std::shared_ptr<Behaviour>> LiveBehaviours();
  void CompactBehaviours();

  // ---- scenes ----
  SceneData* SceneByHandle(int handle);
  SceneData& ActiveScene();
  SceneData& KeptScene();
  SceneData& CreationScene();  // where GameObject::Create puts new roots
  SceneData& NewScene(std::string name, std::string path, int build_index);
  void AddRoot(GameObject& go, int scene_handle);
  void RemoveRoot(GameObject& go);
  // Loaded scenes in load order, the kept scene last.
  std::vector<SceneData*> LoadedScenesForSearch();
  std::vector<SceneData*> LoadedScenes();  // without the kept scene
  void UnloadSceneNow(SceneData& scene);
  void LoadSceneNow(const std::string& path, const SceneManager::SceneBuilder& builder,
                    LoadSceneMode mode, std::shared_ptr<AsyncOperation> op);
  void RunSceneOperations();
  // Resolves a scene for loading: its path and builder; false when unknown.
  bool ResolveScene(std::string_view key, std::string& path, SceneManager::SceneBuilder& builder);
  void EnsureInitialScene();

  // ---- delayed calls ----
  void RunInvokes();
  void CancelInvokes(const Object& owner, std::string_view name, bool all);
  bool IsInvoking(const Object& owner, std::string_view name, bool any) const;

  // ---- frame passes ----
  void RunStartPass();
  void RunFixedUpdates();
  void RunUpdatePass();
  void RunLateUpdatePass();
  void SendPause(bool paused);
  void SendFocus(bool focused);
  void SendQuit();
  void DestroyEverything();

  // Drops every state; destructors of released objects see a fresh world.
  void Reset();

  TimeState time;
  std::vector<InvokeEntry> invokes;
  std::vector<PendingSceneOp> scene_ops;
  std::vector<RegisteredScene> registered_scenes;
  std::vector<std::pair<int, SceneManager::SceneResolver>> resolvers;
  int next_resolver_id = 1;
  int generation = 1;  // bumped by Reset; late work of an old world checks it
  bool in_frame = false;

 private:
  void DestroyGameObjectTree(const std::shared_ptr<GameObject>& go);
  void FinishDestroy(const std::shared_ptr<Object>& obj);
  void CollectTree(const std::shared_ptr<GameObject>& go,
                   std::vector<std::shared_ptr<GameObject>>& out);

  int next_id_ = 1;
  std::unordered_map<int, std::shared_ptr<Object>> objects_;
  std::vector<std::weak_ptr<Behaviour>> behaviours_;  // creation order
  std::vector<DeferredDestroy> deferred_;
  std::unordered_set<int> destroying_;
  std::vector<std::shared_ptr<Object>> graveyard_;  // freed at a safe point

  std::map<int, std::unique_ptr<SceneData>> scenes_;
  std::vector<int> load_order_;
  int next_scene_handle_ = 1;
  int active_scene_ = 0;
  int kept_scene_ = 0;
  std::vector<int> build_targets_;  // scenes being filled by builders (innermost last)

  friend class engine::SceneManager;
};

// Parts of other engine files that the loop and the world reset.
void ResetTimeClock();
void ResetApplicationState();
void ResetPlayerPrefsState();
void SavePlayerPrefsIfChanged();
void ResetResourcesState();
void ResetRoutines();
void RunRoutinePass();
void RunEndOfFramePass();
void StopRoutinesOf(const Object& owner);
void MarkEndOfFrameStarted(int frame);
void SetQuitRequested(bool on);
void SetPlaying(bool on);

}  // namespace engine::detail

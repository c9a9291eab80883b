/*
 * Loads and unloads scenes asynchronously through the engine and keeps a status record per scene
 * path. LoadScene and UnloadScene start an engine operation and park the record beside it in
 * AsyncSceneMap; loadFinish or unloadFinish takes the pair out when the engine reports completion,
 * updates the record and calls the waiting callbacks. GameSceneMaps keeps a record after its
 * unload so that it can be reused, while GameSceneList holds the scenes that finished loading,
 * oldest first. Removing a pair early makes the manager deaf to that operation, because its
 * completion then finds no record.
 */
#include "assets/game_scene_manager.h"

#include <algorithm>

#include "assets/game_loader.h"
#include "core/logman.h"
#include "core/text_format.h"
#include "engine/bundle/format.h"
#include "engine/runtime/resources.h"
#include "update/path_helper.h"

namespace Korvane::Asset::Scenes::Runtime {

using AssetBundle::AssetBundleManager;

namespace {

// The path of the application's first scene (build index 0), remembered once
// seen so that it is known after that scene has been unloaded.
std::string& StartScenePathCache() {
  static std::string path;
  return path;
}

// Rescans the engine's scenes on each call and refreshes the cache when build index 0 is among
// them; otherwise the last known path is returned, which is empty if that scene was never seen.
const std::string& StartScenePath() {
  std::string& cached = StartScenePathCache();
  for (int i = 0; i < engine::SceneManager::sceneCount(); ++i) {
    engine::Scene s = engine::SceneManager::GetSceneAt(i);
    if (s.buildIndex() == 0) {
      cached = s.path();
      break;
    }
  }
  return cached;
}

// Erases every occurrence, not just a prefix or suffix. The search resumes at the erase position,
// since the following text has moved there. An empty pattern would match forever, hence the early
// return.
void ReplaceAll(std::string& text, std::string_view what) {
  if (what.empty()) return;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
}

void ReleaseCallback(const std::shared_ptr<Callbacker>& callback) {
  if (callback) callback->Release();
}

void CallCallback(const std::shared_ptr<Callbacker>& callback) {
  if (callback) callback->Call(true);
}

}  // namespace

// ---- ActionCallbacker ----

std::shared_ptr<ActionCallbacker> ActionCallbacker::Make(std::function<void()> action) {
  auto callback = Core::Runtime::CachePool::Instance().GetCache<ActionCallbacker>();
  callback->Init(std::move(action));
  return callback;
}

// With andRelease false the action is kept and can run again; after a Release mAction is empty, so
// a further Call runs nothing.
void ActionCallbacker::Call(bool andRelease) {
  // A copy: the action may release this very callback.
  auto action = mAction;
  if (action) action();
  if (andRelease) Release();
}

void ActionCallbacker::Release() { Reset(); }

// ---- GameScene ----

GameScene::GameScene(std::string sceneName, std::string scenePath)
    : SceneName(std::move(sceneName)), ScenePath(std::move(scenePath)) {
  // The empty check matters because StartScenePath is itself empty until the first scene has been
  // seen, and two empty strings would compare equal.
  IsStart = !ScenePath.empty() && ScenePath == StartScenePath();
  Callbacks.reserve(5);
}

GameScene::GameScene(engine::Scene scene) {
  Callbacks.reserve(5);
  if (!scene.isLoaded()) {
    Logman::LogError("Scene not loaded!");
    Status = EGameSceneStatus::Error;
    return;
  }
  ScenePath = scene.path();
  // Derives the name by stripping the path: "Assets/Scenes/Start.scene" becomes "Scenes/Start",
  // the form ScenePathOf turns back into the same path.
  SceneName = ScenePath;
  ReplaceAll(SceneName, "Assets/");
  ReplaceAll(SceneName, engine::kSceneFileExtension);
  Status = EGameSceneStatus::Loaded;
  // The engine already has this scene, so the record is treated as a start scene and GetBundle
  // will never ask for a bundle for it.
  IsStart = true;
}

bool GameScene::GetBundle() {
  // A start scene succeeds with ABUnit left null, which is why Release tests ABUnit before giving
  // anything back.
  if (IsStart) return true;
  const std::string bundleName = PathHelper::GetBundleNameByAssetPath(engine::AsciiLower(SceneName), true);
  auto& abm = AssetBundleManager::Instance();
  ABUnit = abm.GetABUnitByBundleName(bundleName, true);
  if (!ABUnit) return false;
  if (ABUnit->Bundle) return true;
  // A unit can come back without its Bundle; it is handed back at once so that a failed record
  // holds nothing.
  abm.UnloadAssetBundle(ABUnit);
  ABUnit.reset();
  return false;
}

bool GameScene::Prepare() {
  const bool ok = GetBundle();
  Status = ok ? EGameSceneStatus::NotLoaded : EGameSceneStatus::Error;
  return ok;
}

engine::Scene GameScene::GetScene() const { return engine::SceneManager::GetSceneByPath(ScenePath); }

void GameScene::InvokeCallbacks() {
  // A callback may start another operation on this record; it waits in the
  // fresh list.
  auto waiting = std::move(Callbacks);
  Callbacks.clear();
  for (const auto& callback : waiting) CallCallback(callback);
}

// Drops what the record holds but does not ask the engine to unload the scene. Calling it twice is
// harmless: the first call leaves ABUnit null and the callback list empty.
void GameScene::Release() {
  if (ABUnit) AssetBundleManager::Instance().UnloadAssetBundle(ABUnit);
  Status = EGameSceneStatus::None;
  ABUnit.reset();
  auto waiting = std::move(Callbacks);
  Callbacks.clear();
  for (const auto& callback : waiting) ReleaseCallback(callback);
  AO.reset();
}

// ---- GameSceneManager ----

std::string GameSceneManager::ScenePathOf(std::string_view sceneName) {
  return "Assets/" + std::string(sceneName) + std::string(engine::kSceneFileExtension);
}

void GameSceneManager::Init() {
  if (mInit) return;
  GameSceneMaps.clear();
  GameSceneList.clear();
  AsyncSceneMap.clear();
  AsyncSceneMap.reserve(5);
  auto record = std::make_shared<GameScene>(engine::SceneManager::GetActiveScene());
  GameSceneMaps[record->ScenePath] = record;
  GameSceneList.push_back(record);
  mInit = true;
}

void GameSceneManager::EnsureInit() {
  if (mInit) return;
  Logman::LogError("GameSceneManager not init yet, now init!");
  Init();
}

// Operations still running in the engine are not stopped; with AsyncSceneMap empty, their
// completions find no record. Clearing mInit lets Init run again. LightSettingsAction is left as
// it is.
void GameSceneManager::Clear() {
  for (auto& [path, record] : GameSceneMaps) record->Release();
  for (auto& [op, record] : AsyncSceneMap) record->Release();
  GameSceneMaps.clear();
  GameSceneList.clear();
  AsyncSceneMap.clear();
  mHierarchySB.clear();
  mInit = false;
}

GameSceneManager::SceneRecord GameSceneManager::Find(std::string_view sceneName) const {
  auto it = GameSceneMaps.find(ScenePathOf(sceneName));
  return it == GameSceneMaps.end() ? nullptr : it->second;
}

// Removes the pair and returns its record, or null when the operation was dropped earlier. It
// matches on the raw pointer because completion handlers receive a reference, not the shared
// pointer. The record is copied out first, as erase destroys the pair.
GameSceneManager::SceneRecord GameSceneManager::TakeAsync(const engine::AsyncOperation* operation) {
  auto it = std::find_if(AsyncSceneMap.begin(), AsyncSceneMap.end(),
                         [operation](const auto& p) { return p.first.get() == operation; });
  if (it == AsyncSceneMap.end()) return nullptr;
  SceneRecord record = it->second;
  AsyncSceneMap.erase(it);
  return record;
}

void GameSceneManager::DropAsync(const std::shared_ptr<engine::AsyncOperation>& operation) {
  if (operation) TakeAsync(operation.get());
}

std::shared_ptr<engine::AsyncOperation> GameSceneManager::LoadScene(std::string_view sceneName,
                                                                    engine::LoadSceneMode loadMode,
                                                                    std::shared_ptr<Callbacker> callback) {
  EnsureInit();
  const std::string name(sceneName);
  const std::string path = ScenePathOf(sceneName);
  SceneRecord record;
  if (auto it = GameSceneMaps.find(path); it != GameSceneMaps.end()) record = it->second;

  // Null is also the answer for a scene already loaded, so callers tell success from failure by
  // whether the callback was called, not by the return value.
  if (record && record->Status == EGameSceneStatus::Loaded) {
    CallCallback(callback);
    return nullptr;
  }
  // Later callers join the running load: their callbacks queue on the same record and they get the
  // same operation.
  if (record && record->Status == EGameSceneStatus::Loading) {
    if (callback) record->Callbacks.push_back(std::move(callback));
    return record->AO;
  }
  if (record && record->Status == EGameSceneStatus::Unloading) {
    if (!record->AO) {
      Logman::LogErrorFormat("GameSceneManager.LoadScene->{0} AsyncOperation is null!", {name});
      ReleaseCallback(callback);
      return nullptr;
    }
    // The unload's completion is no longer heard.
    DropAsync(record->AO);
    // Must follow DropAsync, because Release resets AO. It also sets the status to None, so the
    // check below runs Prepare and fetches the bundle that UnloadScene gave back.
    record->Release();
  }
  if (!record) record = std::make_shared<GameScene>(name, path);
  if (record->Status == EGameSceneStatus::None && !record->Prepare()) {
    ReleaseCallback(callback);
    return nullptr;
  }

  // The new record has its bundle by now, so a bundle failure returns before any existing scene is
  // touched. The record is in neither list at this point, so these releases do not reach it.
  // Loaded scenes are released newest first.
  if (loadMode == engine::LoadSceneMode::Single) {
    for (auto it = GameSceneList.rbegin(); it != GameSceneList.rend(); ++it) (*it)->Release();
    GameSceneList.clear();
    auto pending = std::move(AsyncSceneMap);
    AsyncSceneMap.clear();
    for (auto& [op, pendingRecord] : pending)
      if (pendingRecord->Status != EGameSceneStatus::Unloading) pendingRecord->Release();
    engine::Resources::UnloadUnusedAssets();
    engine::GC::Collect();
  }

  auto operation = engine::SceneManager::LoadSceneAsync(path, loadMode);
  if (!operation) {
    record->Release();
    Logman::LogErrorFormat("GameSceneManager.LoadScene->load faild {0}", {name});
    ReleaseCallback(callback);
    return nullptr;
  }
  record->AO = operation;
  if (callback) record->Callbacks.push_back(std::move(callback));
  record->Status = EGameSceneStatus::Loading;
  // Stored once the engine has accepted the load, so a scene whose first load fails leaves no
  // record for Find to return.
  GameSceneMaps[path] = record;
  // The pair goes in before the handler is attached, so loadFinish can find it whenever it runs.
  AsyncSceneMap.emplace_back(operation, record);
  operation->OnCompleted([](engine::AsyncOperation& op) { GameSceneManager::Instance().loadFinish(op); });
  return operation;
}

void GameSceneManager::loadFinish(engine::AsyncOperation& operation) {
  SceneRecord record = TakeAsync(&operation);
  if (!record) return;
  GameSceneList.push_back(record);
  engine::SceneManager::SetActiveScene(record->GetScene());
  // One remaining scene means the others are gone, as after a Single load, so the loader is told
  // the level changed.
  if (engine::SceneManager::sceneCount() == 1)
    if (auto loader = Korvane::Asset::Runtime::GameLoader::Instance()) loader->OnLevelChanged();
  // Status and AO are settled before the callbacks run, so a callback that loads this scene again
  // is answered at once and one that unloads it is accepted.
  record->Status = EGameSceneStatus::Loaded;
  record->AO.reset();
  record->InvokeCallbacks();
}

std::shared_ptr<engine::AsyncOperation> GameSceneManager::UnloadScene(std::string_view sceneName,
                                                                      std::shared_ptr<Callbacker> callback) {
  EnsureInit();
  const std::string name(sceneName);
  const std::string path = ScenePathOf(sceneName);
  auto it = GameSceneMaps.find(path);
  if (it == GameSceneMaps.end()) {
    Logman::LogErrorFormat("GameSceneManager.UnloadScene->{0} not found!", {name});
    ReleaseCallback(callback);
    return nullptr;
  }
  SceneRecord record = it->second;
  switch (record->Status) {
    case EGameSceneStatus::Unloading:
      if (callback) record->Callbacks.push_back(std::move(callback));
      return record->AO;
    case EGameSceneStatus::Loading:
      if (!record->AO) {
        Logman::LogErrorFormat("GameSceneManager.UnloadScene->{0} AsyncOperation is null!", {name});
        ReleaseCallback(callback);
        return nullptr;
      }
      break;
    case EGameSceneStatus::Loaded:
      break;
    // The record exists but its scene is not loaded, so the caller is told it is done; an unknown
    // path above releases the callback uncalled instead.
    default:
      Logman::LogErrorFormat("GameSceneManager.UnloadScene->{0} not found!", {name});
      CallCallback(callback);
      return nullptr;
  }

  // The engine is asked before the record is changed, so a refusal leaves a loaded scene's status,
  // bundle and list position intact.
  auto operation = engine::SceneManager::UnloadSceneAsync(path);
  if (!operation) {
    Logman::LogErrorFormat("GameSceneManager.UnloadScene->Unload faild {0}", {name});
    ReleaseCallback(callback);
    return nullptr;
  }
  // Unloading during a load: the load's pair is dropped while AO still points to it, and the
  // Release below then discards the load's waiting callbacks uncalled.
  if (record->Status == EGameSceneStatus::Loading) DropAsync(record->AO);
  // Release wipes status, AO and callbacks, so the unload's own values have to be set after it.
  record->Release();
  record->AO = operation;
  if (callback) record->Callbacks.push_back(std::move(callback));
  record->Status = EGameSceneStatus::Unloading;
  GameSceneList.remove(record);
  AsyncSceneMap.emplace_back(operation, record);
  operation->OnCompleted([](engine::AsyncOperation& op) { GameSceneManager::Instance().unloadFinish(op); });
  return operation;
}

// Asset cleanup runs even when the record was dropped. Otherwise the newest remaining scene
// becomes active, and its roots are offered to LightSettingsAction until one answers true.
void GameSceneManager::unloadFinish(engine::AsyncOperation& operation) {
  engine::Resources::UnloadUnusedAssets();
  engine::GC::Collect();
  SceneRecord record = TakeAsync(&operation);
  if (!record) return;
  if (!GameSceneList.empty()) {
    engine::Scene active = GameSceneList.back()->GetScene();
    engine::SceneManager::SetActiveScene(active);
    if (LightSettingsAction)
      for (const auto& root : active.GetRootGameObjects())
        if (root && LightSettingsAction(root)) break;
  }
  record->Status = EGameSceneStatus::None;
  record->AO.reset();
  record->InvokeCallbacks();
}

// Returns a reference to a buffer that the next call or Clear overwrites; copy it to keep it.
const std::string& GameSceneManager::Hierarchy() {
  mHierarchySB.clear();
  for (auto it = GameSceneList.rbegin(); it != GameSceneList.rend(); ++it) {
    if (!mHierarchySB.empty()) mHierarchySB += "->";
    mHierarchySB += (*it)->SceneName;
  }
  return mHierarchySB;
}

}  // namespace Korvane::Asset::Scenes::Runtime

#pragma once
// Scenes by name: asynchronous loads and unloads, one record per scene path,
// the scene's bundle held while the scene is loaded, and the callers told
// through a one-shot callback when an operation has finished.
//
//   auto& scenes = GameSceneManager::Instance();
//   scenes.Init();
//   scenes.LoadScene("Scenes/World/Map01", engine::LoadSceneMode::Additive,
//                    ActionCallbacker::Make([] { /* loaded */ }));
//   scenes.UnloadScene("Scenes/World/Map01", nullptr);
//   std::string h = scenes.Hierarchy();                // "Scenes/World/Map01->Scenes/Start"
//
// A scene named Scenes/World/Map01 has the path
// "Assets/Scenes/World/Map01.scene" and lives in the bundle of its lower-cased
// folder, "scenes/world.pavrel.bytes" (packed from
// Assets/Scenes/World/Map01.scene.json). Main thread only.

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/asset_bundle_manager.h"
#include "core/cache_pool.h"
#include "core/singleton.h"
#include "engine/object/game_object.h"
#include "engine/object/scene.h"

namespace Korvane::Asset::Scenes::Runtime {

// A pooled one-shot callback for an asynchronous operation: Call(true) calls
// it and gives it back, Release gives it back uncalled. Whoever is handed one
// does exactly one of the two.
class Callbacker : public Core::Runtime::ICache {
 public:
  virtual void Call(bool andRelease) = 0;
  virtual void Release() = 0;
};

// A Callbacker over a plain function, for framework callers.
class ActionCallbacker final : public Callbacker {
 public:
  static std::shared_ptr<ActionCallbacker> Make(std::function<void()> action);
  void Init(std::function<void()> action) { mAction = std::move(action); }
  void Call(bool andRelease) override;
  void Release() override;
  void Reset() override { mAction = nullptr; }

 private:
  std::function<void()> mAction;
};

enum class EGameSceneStatus : std::int32_t {
  Error = -1,  // the bundle was not available, or the record was made for a scene not loaded
  None = 0,
  NotLoaded = 1,  // bundle ready, scene not loaded
  Loading = 2,
  Loaded = 3,
  Unloading = 4,
};

class GameScene {
 public:
  GameScene(std::string sceneName, std::string scenePath);
  // A record of a scene the engine has already loaded.
  explicit GameScene(engine::Scene scene);

  std::string SceneName;
  std::string ScenePath;
  bool IsStart = false;
  EGameSceneStatus Status = EGameSceneStatus::None;
  std::shared_ptr<AssetBundle::AssetBundleUnit> ABUnit;
  std::vector<std::shared_ptr<Callbacker>> Callbacks;
  std::shared_ptr<engine::AsyncOperation> AO;

  // Gets the scene's bundle: NotLoaded on success, Error on failure.
  bool Prepare();
  engine::Scene GetScene() const;
  // Calls every waiting callback in order (with release) and empties the list.
  void InvokeCallbacks();
  // Gives the bundle back, status None, releases every waiting callback uncalled.
  void Release();

 private:
  bool GetBundle();
};

class GameSceneManager : public Core::Runtime::Singleton<GameSceneManager> {
 public:
  using SceneRecord = std::shared_ptr<GameScene>;

  GameSceneManager() = default;

  // Once; later calls do nothing.
  void Init();
  // mode Single replaces every loaded scene, Additive adds the scene. The
  // callback may be null. Returns the engine's operation, or null.
  std::shared_ptr<engine::AsyncOperation> LoadScene(std::string_view sceneName, engine::LoadSceneMode loadMode,
                                                    std::shared_ptr<Callbacker> callback);
  std::shared_ptr<engine::AsyncOperation> UnloadScene(std::string_view sceneName,
                                                      std::shared_ptr<Callbacker> callback);
  // The loaded scenes' names from the newest to the oldest, joined with "->".
  const std::string& Hierarchy();

  // Re-applies the light settings after an unload: called with the root
  // objects of the scene that is active again, in order, until it answers
  // true (the object carried light settings). Set by the quality layer;
  // nothing happens while it is empty.
  std::function<bool(const engine::Handle<engine::GameObject>&)> LightSettingsAction;

  // Forgets every record (bundles given back, callbacks released), as before
  // Init: for a new engine world.
  void Clear();

  // For inspection.
  SceneRecord Find(std::string_view sceneName) const;
  const std::list<SceneRecord>& LoadedScenes() const { return GameSceneList; }
  bool IsInit() const { return mInit; }

  static std::string ScenePathOf(std::string_view sceneName);

 private:
  void EnsureInit();
  void loadFinish(engine::AsyncOperation& operation);
  void unloadFinish(engine::AsyncOperation& operation);
  SceneRecord TakeAsync(const engine::AsyncOperation* operation);
  void DropAsync(const std::shared_ptr<engine::AsyncOperation>& operation);

  std::map<std::string, SceneRecord> GameSceneMaps;
  std::list<SceneRecord> GameSceneList;
  std::vector<std::pair<std::shared_ptr<engine::AsyncOperation>, SceneRecord>> AsyncSceneMap;
  bool mInit = false;
  std::string mHierarchySB;
};

}  // namespace Korvane::Asset::Scenes::Runtime

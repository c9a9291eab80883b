#pragma once
// The asset loader: the one door through which the framework gets assets by
// path. GameLoader is the abstract component reached through
// GameLoader::Instance(); MobileLoader is the implementation over the bundle
// layer.
//
//   auto loader = go->AddComponent<MobileLoader>();
//   loader->Initialize();                                   // opens the bundle layer
//   auto panel = GameLoader::Instance()->LoadAssetSync(
//       "UI/Login/Login.prefab.json", engine::ObjectType::Of<engine::GameObject>(), true);
//   GameLoader::Instance()->LoadAssetASync("UI/Icons/a.png", engine::ObjectType::Of<engine::Texture2D>(),
//       [](const engine::Handle<engine::Object>& obj, const std::any& param) { ... });
//   GameLoader::Instance()->UnLoadGameObject(panel);        // once per object handed out
//   std::string text = GameLoader::Instance()->LoadTextSync("Lua/VantorStart.lua.bytes");
//
// Every object handed out carries one reference on its asset unit and is given
// back once with UnLoadGameObject; copies that are scene objects or materials
// are destroyed when given back. Asynchronous requests are served one platform
// load at a time; at most MAX_INST_COUNT copies a frame are made for them.
// Main thread only.

#include <any>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "assets/asset_bundle_manager.h"
#include "core/cache_pool.h"
#include "core/countor.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/object/game_object.h"

namespace Korvane::Asset::Runtime {

class GameLoader : public engine::Behaviour {
  ENGINE_TYPE(GameLoader, "Korvane.Asset.Runtime.GameLoader")

  // The loaded object (null when nothing was loaded) and the caller's parameter.
  using Callback = std::function<void(const engine::Handle<engine::Object>&, const std::any&)>;

  // The active loader; null until Initialize ran.
  static engine::Handle<GameLoader> Instance() { return sInstance; }
  static void SetInstance(engine::Handle<GameLoader> loader) { sInstance = std::move(loader); }

  bool ResetFlag() const { return bResetFlag; }
  void SetResetFlag(bool flag) { bResetFlag = flag; }

  // Applies the localised texts of interface templates to an asset before it
  // is handed out (path, asset). Set by the language layer; nothing happens
  // while it is empty.
  static inline std::function<void(const std::string&, const engine::Handle<engine::Object>&)> StaticTextAction;

  virtual void Init() = 0;
  virtual engine::Handle<engine::Object> LoadAssetSync(std::string_view assetPath, engine::ObjectType type = {},
                                                       bool inst = false, bool byFolder = false) = 0;
  virtual void LoadAssetASync(std::string_view assetPath, engine::ObjectType type, Callback callback,
                              bool inst = false, std::any param = {}, bool byFolder = false) = 0;
  virtual void UnLoadGameObject(const engine::Handle<engine::Object>& obj) = 0;
  virtual void DumpAssetMap() = 0;
  virtual void OnLevelChanged() = 0;
  virtual void Reset() = 0;
  virtual void UnLoadAssetUnit(std::string_view assetPath) = 0;

  // Makes this the active loader, keeps its object across scene loads, calls
  // Init and clears the reset flag.
  void Initialize();
  // The text of the text asset at path, loaded and given back at once; empty
  // when it is missing or not a text asset.
  std::string LoadTextSync(std::string_view path);

 protected:
  GameLoader() = default;

 private:
  static inline engine::Handle<GameLoader> sInstance;
  bool bResetFlag = false;
};

// One object handed out by the loader, counted by how often it was handed out
// and not yet given back.
class ReferenceContainer : public Core::Runtime::Countor, public Core::Runtime::ICache {
 public:
  engine::Handle<engine::Object> Asset;
  std::shared_ptr<AssetBundle::AssetUnit> Unit;

  void Reset() override {
    Asset.Reset();
    Unit.reset();
  }
};

class MobileLoader final : public GameLoader {
  ENGINE_TYPE(MobileLoader, "Korvane.Asset.Runtime.MobileLoader")

  static constexpr std::int32_t MAX_INST_COUNT = 5;

  MobileLoader();

  void Init() override;
  engine::Handle<engine::Object> LoadAssetSync(std::string_view assetPath, engine::ObjectType type = {},
                                               bool inst = false, bool byFolder = false) override;
  void LoadAssetASync(std::string_view assetPath, engine::ObjectType type, Callback callback, bool inst = false,
                      std::any param = {}, bool byFolder = false) override;
  void UnLoadGameObject(const engine::Handle<engine::Object>& obj) override;
  void DumpAssetMap() override;
  void OnLevelChanged() override;
  void Reset() override;
  void UnLoadAssetUnit(std::string_view assetPath) override;

  // For inspection.
  const std::list<std::shared_ptr<AssetBundle::AssetUnit>>& LoadQueue() const { return mLoadQueue; }
  const std::unordered_map<int, std::shared_ptr<ReferenceContainer>>& RefMap() const { return mRefMap; }
  bool IsLoading() const { return mCurrentLoading != nullptr; }

 protected:
  // The per-frame pass: serves the requests of loaded units.
  void Update() override;

 private:
  engine::Handle<engine::Object> takeAsset(const std::shared_ptr<AssetBundle::AssetUnit>& unit, bool inst);
  void beginLoad();
  void loadRequestCompleted(engine::AssetBundleRequest& operation);
  void handleAutoDestroy();
  void removeFromQueue(const std::shared_ptr<AssetBundle::AssetUnit>& unit);
  bool inQueue(const std::shared_ptr<AssetBundle::AssetUnit>& unit) const;
  // Answers every waiting request of a unit with null; each gives back the
  // reference it took.
  void failRequests(const std::shared_ptr<AssetBundle::AssetUnit>& unit);

  std::list<std::shared_ptr<AssetBundle::AssetUnit>> mLoadQueue;
  // The unit whose platform load is in flight, and that load.
  std::shared_ptr<AssetBundle::AssetUnit> mCurrentLoading;
  std::shared_ptr<engine::AssetBundleRequest> mCurrentRequest;
  std::unordered_map<int, std::shared_ptr<ReferenceContainer>> mRefMap;
};

}  // namespace Korvane::Asset::Runtime

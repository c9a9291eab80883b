#pragma once
// Script asset loaders: scripts ask AssetsLoaderManager for a named loader
// (one per panel, scene or feature), load through it, and release it when
// they are done, which gives back everything loaded through it that the
// scripts have not given back themselves.
//
//   local loader = Korvane.AssetsLoaderManager.Instance:GetLoader("login")
//   local icon = loader:LoadSpriteSync("UI/Icons/Gold.png")
//   local id = loader:LoadAssetASync("UI/Login/Login.prefab", self, self.OnLoaded, extra, true)
//   loader:StopAsyncLoad(id)             -- no callback; the object is given back on arrival
//   loader:UnLoadAsset(icon)
//   Korvane.AssetsLoaderManager.Instance:ReleaseLoader("login")
//
// Each loader counts how often it handed out each object and numbers its
// asynchronous requests 0, 1, 2, ... (again from 0 after Reset). A callback is
// called as callback(table, object or nil, param). A loader that has been
// reset or released is dead: every operation logs "加载器 : {0} 已经被释放!!"
// and does nothing. All of it works through the asset loader
// (GameLoader::Instance()). Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "assets/game_loader.h"
#include "core/cache_pool.h"
#include "core/singleton.h"
#include "engine/bundle/asset_bundle.h"
#include "binding/ref.h"

namespace Korvane {

// One asynchronous request waiting for its object.
class AssetsLoaderRequest : public Core::Runtime::ICache {
 public:
  void Init(std::string path, Lua::LuaTable luaDelegate, Lua::LuaFunction callback, Lua::LuaRef param);
  // Empties the path and releases the three references.
  void Reset() override;

  std::string AssetPath;
  Lua::LuaTable LuaDelegate;
  Lua::LuaFunction Callback;
  Lua::LuaRef Param;
};

class AssetsLoader : public Core::Runtime::ICache, public std::enable_shared_from_this<AssetsLoader> {
 public:
  // How often one object was handed out and not yet given back.
  class AssetRefCount : public Core::Runtime::ICache {
   public:
    std::int32_t Count = 0;
    void Reset() override { Count = 0; }
  };

  AssetsLoader();
  ~AssetsLoader() override;
  AssetsLoader(const AssetsLoader&) = delete;
  AssetsLoader& operator=(const AssetsLoader&) = delete;

  // Sets the name and takes the active asset loader.
  void Init(std::string loaderName);

  engine::Handle<engine::Object> LoadAssetSync(std::string_view assetPath, bool inst = false, bool byFolder = false);
  engine::Handle<engine::Object> LoadSpriteSync(std::string_view assetPath, bool byFolder = false);
  engine::Handle<engine::Object> LoadMeshSync(std::string_view assetPath, bool byFolder = false);
  engine::Handle<engine::Object> LoadAudioClipSync(std::string_view assetPath, bool byFolder = false);
  engine::Handle<engine::Object> LoadAssetSyncByType(std::string_view assetPath, engine::ObjectType type,
                                                     bool inst = false, bool byFolder = false);

  // Answer the request id; -1 from a dead loader (its callback is answered at
  // once with two arguments, nil and param), -2 for an empty path (no
  // callback).
  std::int32_t LoadAssetASync(std::string_view assetPath, Lua::LuaTable luaDelegate, Lua::LuaFunction luaFunc,
                              Lua::LuaRef param, bool inst = false, bool byFolder = false);
  std::int32_t LoadSpriteASync(std::string_view assetPath, Lua::LuaTable luaDelegate, Lua::LuaFunction luaFunc,
                               Lua::LuaRef param, bool byFolder = false);
  std::int32_t LoadMeshASync(std::string_view assetPath, Lua::LuaTable luaDelegate, Lua::LuaFunction luaFunc,
                             Lua::LuaRef param, bool byFolder = false);
  std::int32_t LoadAudioClipASync(std::string_view assetPath, Lua::LuaTable luaDelegate, Lua::LuaFunction luaFunc,
                                  Lua::LuaRef param, bool byFolder = false);
  std::int32_t LoadAssetASyncByType(std::string_view assetPath, engine::ObjectType type, Lua::LuaTable luaDelegate,
                                    Lua::LuaFunction luaFunc, Lua::LuaRef param, bool inst = false,
                                    bool byFolder = false);

  void UnLoadAsset(const engine::Handle<engine::Object>& obj);
  void StopAsyncLoad(std::int32_t identity);
  // Makes the loader dead and gives back every waiting request and every
  // counted object.
  void Reset() override;
  void PrintInfo();

  // How often this loader handed out obj and has it still out (0 when never).
  std::int32_t CountOf(const engine::Handle<engine::Object>& obj) const;
  std::size_t LoadedCount() const { return m_LoadedAssets.size(); }
  std::size_t WaitingCount() const { return m_Callbacks.size(); }
  bool IsWaiting(std::int32_t identity) const { return m_Callbacks.contains(identity); }

  std::string LoaderName;
  bool LoaderAlive = true;

 private:
  struct Loaded {
    engine::Handle<engine::Object> obj;
    std::shared_ptr<AssetRefCount> count;
  };

  bool Verify() const;
  std::int32_t LoadAsync(std::string_view assetPath, std::optional<engine::ObjectType> type,
                         Lua::LuaTable luaDelegate, Lua::LuaFunction luaFunc, Lua::LuaRef param, bool inst,
                         bool byFolder);
  Asset::Runtime::GameLoader* Loader() const;
  void Count(const engine::Handle<engine::Object>& obj);
  void loadedCallback(const engine::Handle<engine::Object>& obj, std::int32_t identity, std::uint32_t generation);

  std::int32_t mLoaderIdentity = 0;
  // Told apart from requests of before a Reset, whose ids start again at 0.
  std::uint32_t mGeneration = 0;
  std::vector<Loaded> m_LoadedAssets;
  std::map<std::int32_t, std::shared_ptr<AssetsLoaderRequest>> m_Callbacks;
  static inline std::string m_SB;
  engine::Handle<Asset::Runtime::GameLoader> m_GameLoader;
};

class AssetsLoaderManager : public Core::Runtime::Singleton<AssetsLoaderManager> {
 public:
  AssetsLoaderManager() { mLoaderMap.reserve(40); }

  // The loader of that name, made on first request; null for an empty name.
  std::shared_ptr<AssetsLoader> GetLoader(const std::string& loaderName);
  bool HasLoader(const std::string& loaderName) const;
  bool ReleaseLoader(const std::string& loaderName);
  bool ReleaseLoader(const std::shared_ptr<AssetsLoader>& loader);
  // Debug builds: the info of every loader.
  void PrintInfo();

 private:
  std::unordered_map<std::string, std::shared_ptr<AssetsLoader>> mLoaderMap;
};

}  // namespace Korvane

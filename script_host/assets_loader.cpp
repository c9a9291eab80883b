/*
 * Script loads pass through a named loader to the active GameLoader, and the loader counts what it
 * hands out so that a release can give back exactly what is still outstanding. Synchronous loads
 * meet in LoadAssetSyncByType, asynchronous ones in LoadAsync, which parks a pooled request in
 * m_Callbacks until loadedCallback takes it out and answers the script. Both routes end in Count,
 * whose entries UnLoadAsset takes down one at a time and Reset clears in one go. Init has to come
 * before the first load, since it fetches the GameLoader. The manager keeps loaders by name and
 * drops one once it has been reset through ReleaseLoader.
 */
#include "script_host/assets_loader.h"

#include <algorithm>
#include <utility>

#include "core/logman.h"
#include "core/runtime_util.h"
#include "engine/runtime/application.h"
#include "engine/graphics/assets.h"
#include "binding/stack.h"

namespace Korvane {

using Asset::Runtime::GameLoader;
using Core::Runtime::CachePool;
using engine::Handle;
using engine::Object;
using engine::ObjectType;

namespace {

// The engine has no audio clip type of its own yet; a type registered under
// this name is taken when it exists.
constexpr std::string_view kAudioClipType = Core::Runtime::TypeUtil::TypeAudioClip;

}  // namespace

// ---- AssetsLoaderRequest ----

void AssetsLoaderRequest::Init(std::string path, Lua::LuaTable luaDelegate, Lua::LuaFunction callback,
                               Lua::LuaRef param) {
  AssetPath = std::move(path);
  LuaDelegate = std::move(luaDelegate);
  Callback = std::move(callback);
  Param = std::move(param);
}

void AssetsLoaderRequest::Reset() {
  AssetPath.clear();
  LuaDelegate.Dispose();
  Callback.Dispose();
  Param.Dispose();
}

// ---- AssetsLoader ----

AssetsLoader::AssetsLoader() { m_LoadedAssets.reserve(50); }

AssetsLoader::~AssetsLoader() {
  // A loader that scripts dropped without releasing: its requests' script
  // references go with it; what it handed out stays counted in the asset
  // loader, as it would have for a loader the scripts still held.
  for (auto& [id, request] : m_Callbacks) request->Reset();
}

// Leaves LoaderAlive and the counts alone, so calling it on a reset loader gives it a name again
// but does not revive it.
void AssetsLoader::Init(std::string loaderName) {
  LoaderName = std::move(loaderName);
  m_GameLoader = GameLoader::Instance();
}

// Reset clears LoaderName, so the message for a dead loader normally shows an empty name.
bool AssetsLoader::Verify() const {
  if (!LoaderAlive) Logman::LogErrorFormat("加载器 : {0} 已经被释放!!", {LoaderName});
  return LoaderAlive;
}

// The handle is resolved anew at each use, and a null result has already been logged here, so
// callers only need to stop.
GameLoader* AssetsLoader::Loader() const {
  GameLoader* loader = m_GameLoader.Get();
  if (loader == nullptr) {
    Logman::LogErrorFormat("使用加载器 : {0} 时发生错误，资源加载器不存在!!", {LoaderName});
  }
  return loader;
}

// Adds one handout to the object's entry, matched by instance id, and makes the entry on the first
// one. Loading the same text twice gives one entry with a count of 2. An empty handle is ignored,
// so a load that found nothing leaves no entry.
void AssetsLoader::Count(const Handle<Object>& obj) {
  if (!obj) return;
  const int id = obj.InstanceId();
  auto it = std::find_if(m_LoadedAssets.begin(), m_LoadedAssets.end(),
                         [id](const Loaded& l) { return l.obj.InstanceId() == id; });
  if (it == m_LoadedAssets.end()) {
    // The pooled counter has to arrive at zero, the value AssetRefCount::Reset restores; a
    // leftover value would make Reset give back too many references.
    m_LoadedAssets.push_back({obj, CachePool::Instance().GetCache<AssetRefCount>()});
    // push_back may move the whole vector, so the old iterator is replaced before it is used.
    it = std::prev(m_LoadedAssets.end());
  }
  ++it->count->Count;
}

std::int32_t AssetsLoader::CountOf(const Handle<Object>& obj) const {
  const int id = obj.InstanceId();
  auto it = std::find_if(m_LoadedAssets.begin(), m_LoadedAssets.end(),
                         [id](const Loaded& l) { return l.obj.InstanceId() == id; });
  return it == m_LoadedAssets.end() ? 0 : it->count->Count;
}

Handle<Object> AssetsLoader::LoadAssetSync(std::string_view assetPath, bool inst, bool byFolder) {
  return LoadAssetSyncByType(assetPath, ObjectType::Any(), inst, byFolder);
}

// inst is fixed at false: scripts get the sprite itself, not a copy of it.
Handle<Object> AssetsLoader::LoadSpriteSync(std::string_view assetPath, bool byFolder) {
  return LoadAssetSyncByType(assetPath, ObjectType::Of<engine::Sprite>(), false, byFolder);
}

Handle<Object> AssetsLoader::LoadMeshSync(std::string_view assetPath, bool byFolder) {
  return LoadAssetSyncByType(assetPath, ObjectType::Of<engine::Mesh>(), false, byFolder);
}

// The type is looked up by name on each call. Without it the loader is verified first, so a dead
// loader reports only that it is dead, not an unsupported type as well.
Handle<Object> AssetsLoader::LoadAudioClipSync(std::string_view assetPath, bool byFolder) {
  if (auto type = ObjectType::FromName(kAudioClipType)) return LoadAssetSyncByType(assetPath, *type, false, byFolder);
  if (!Verify()) return {};
  Logman::LogErrorFormat("使用加载器 : {0} 同步加载时发生错误，不支持的资源类型 {1}!! ", {LoaderName, kAudioClipType});
  return {};
}

// Every synchronous load ends here. Each non-empty result is one reference that the script gives
// back with UnLoadAsset or leaves for Reset; the failing paths return an empty handle and count
// nothing.
Handle<Object> AssetsLoader::LoadAssetSyncByType(std::string_view assetPath, ObjectType type, bool inst,
                                                 bool byFolder) {
  if (!Verify()) return {};
  if (assetPath.empty()) {
    Logman::LogErrorFormat("使用加载器 : {0} 同步加载时发生错误，资源路径为空!! ", {LoaderName});
    return {};
  }
  GameLoader* loader = Loader();
  if (loader == nullptr) return {};
  Handle<Object> obj = loader->LoadAssetSync(assetPath, type, inst, byFolder);
  if (!obj) return {};
  Count(obj);
  return obj;
}

std::int32_t AssetsLoader::LoadAssetASync(std::string_view assetPath, Lua::LuaTable luaDelegate,
                                          Lua::LuaFunction luaFunc, Lua::LuaRef param, bool inst, bool byFolder) {
  return LoadAssetASyncByType(assetPath, ObjectType::Any(), std::move(luaDelegate), std::move(luaFunc),
                              std::move(param), inst, byFolder);
}

std::int32_t AssetsLoader::LoadSpriteASync(std::string_view assetPath, Lua::LuaTable luaDelegate,
                                           Lua::LuaFunction luaFunc, Lua::LuaRef param, bool byFolder) {
  return LoadAssetASyncByType(assetPath, ObjectType::Of<engine::Sprite>(), std::move(luaDelegate),
                              std::move(luaFunc), std::move(param), false, byFolder);
}

std::int32_t AssetsLoader::LoadMeshASync(std::string_view assetPath, Lua::LuaTable luaDelegate,
                                         Lua::LuaFunction luaFunc, Lua::LuaRef param, bool byFolder) {
  return LoadAssetASyncByType(assetPath, ObjectType::Of<engine::Mesh>(), std::move(luaDelegate), std::move(luaFunc),
                              std::move(param), false, byFolder);
}

std::int32_t AssetsLoader::LoadAudioClipASync(std::string_view assetPath, Lua::LuaTable luaDelegate,
                                              Lua::LuaFunction luaFunc, Lua::LuaRef param, bool byFolder) {
  return LoadAsync(assetPath, ObjectType::FromName(kAudioClipType), std::move(luaDelegate), std::move(luaFunc),
                   std::move(param), false, byFolder);
}

std::int32_t AssetsLoader::LoadAssetASyncByType(std::string_view assetPath, ObjectType type,
                                                Lua::LuaTable luaDelegate, Lua::LuaFunction luaFunc,
                                                Lua::LuaRef param, bool inst, bool byFolder) {
  return LoadAsync(assetPath, type, std::move(luaDelegate), std::move(luaFunc), std::move(param), inst, byFolder);
}

// Every asynchronous load ends here. An empty type means the engine lacks the requested one; that
// request still gets an id and an answer, unlike the early returns, which use up no id.
std::int32_t AssetsLoader::LoadAsync(std::string_view assetPath, std::optional<ObjectType> type,
                                     Lua::LuaTable luaDelegate, Lua::LuaFunction luaFunc, Lua::LuaRef param,
                                     bool inst, bool byFolder) {
  if (!Verify()) {
    // Answered at once with two arguments, nothing and param: scripts of a
    // dead loader read param second.
    if (luaFunc) {
      const Lua::LuaFunction func = std::move(luaFunc);
      const Lua::LuaRef p = std::move(param);
      func.Call(nullptr, p);
    }
    return -1;
  }
  if (assetPath.empty()) {
    Logman::LogErrorFormat("使用加载器 : {0} 异步加载时发生错误，资源路径为空!! ", {LoaderName});
    return -2;
  }
  GameLoader* loader = Loader();
  if (loader == nullptr) {
    // Here the callback gets the usual three arguments, with nil for the object, whereas a dead
    // loader passes two; both return -1.
    if (luaFunc) luaFunc.Call(luaDelegate, nullptr, param);
    return -1;
  }
  auto request = CachePool::Instance().GetCache<AssetsLoaderRequest>();
  const std::int32_t id = mLoaderIdentity++;
  request->Init(std::string(assetPath), std::move(luaDelegate), std::move(luaFunc), std::move(param));
  // The request is registered before the load starts, so an answer that arrives while
  // LoadAssetASync is still running finds it.
  m_Callbacks.emplace(id, request);

  // This needs a loader owned by a shared_ptr. Without one the weak pointer is empty, and an
  // arriving object would be handed back instead of reaching the script.
  const std::weak_ptr<AssetsLoader> weak = weak_from_this();
  const Handle<GameLoader> gameLoader = m_GameLoader;
  // The id alone does not identify a request: id 0 from before a Reset and id 0 from after it
  // differ only in this number.
  const std::uint32_t generation = mGeneration;
  // The answer comes before this function returns, so the script's callback runs before the script
  // knows the id.
  if (!type) {
    // A type the engine does not have: nothing can be found.
    loadedCallback({}, id, generation);
    return id;
  }
  // The callback holds the loader weakly, so a pending load does not keep it alive. If the loader
  // is gone on arrival, the object is returned through the captured GameLoader handle. The id also
  // travels as user data, but the callback uses its captured copy.
  loader->LoadAssetASync(
      assetPath, *type,
      [weak, gameLoader, id, generation](const Handle<Object>& obj, const std::any&) {
        if (auto self = weak.lock()) {
          self->loadedCallback(obj, id, generation);
        } else if (GameLoader* l = gameLoader.Get(); l != nullptr && obj) {
          l->UnLoadGameObject(obj);
        }
      },
      inst, std::any(id), byFolder);
  return id;
}

// Finishes one asynchronous load: either the request is still waiting and the script is answered,
// or the object goes straight back. Stopped requests and those from before a Reset take the second
// way, even if a script has set LoaderAlive to true again, because the generation no longer
// matches.
void AssetsLoader::loadedCallback(const Handle<Object>& obj, std::int32_t identity, std::uint32_t generation) {
  auto it = generation == mGeneration && LoaderAlive ? m_Callbacks.find(identity) : m_Callbacks.end();
  if (it == m_Callbacks.end()) {
    // Nobody waits for it any more: the reference it carries goes back.
    if (GameLoader* loader = m_GameLoader.Get(); loader != nullptr && obj) loader->UnLoadGameObject(obj);
    return;
  }
  // The request leaves the map before the script runs. A callback that stops its own id or resets
  // the loader therefore cannot put the same request into the pool twice.
  const std::shared_ptr<AssetsLoaderRequest> request = std::move(it->second);
  m_Callbacks.erase(it);
  // Counted before the callback, so the script may unload the object from inside it. A null object
  // adds nothing but is still reported to the script.
  Count(obj);
  // The request goes back to the pool whether or not the callback fails.
  struct GiveBack {
    const std::shared_ptr<AssetsLoaderRequest>& request;
    ~GiveBack() { CachePool::Instance().SetCache(request); }
  } giveBack{request};
  if (request->Callback) request->Callback.Call(request->LuaDelegate, obj, request->Param);
}

// Gives back one handout. With a count of 2, the first call leaves the entry at 1 and the second
// brings it to 0, which removes the entry and pools its counter.
void AssetsLoader::UnLoadAsset(const Handle<Object>& obj) {
  if (!Verify()) return;
  if (!obj) {
    Logman::LogErrorFormat("使用加载器 : {0} 卸载资源时发生错误，资源为空!!", {LoaderName});
    return;
  }
  const int id = obj.InstanceId();
  auto it = std::find_if(m_LoadedAssets.begin(), m_LoadedAssets.end(),
                         [id](const Loaded& l) { return l.obj.InstanceId() == id; });
  // An object that came from another loader is refused, so one loader cannot use up a reference
  // that another one holds.
  if (it == m_LoadedAssets.end()) {
    Logman::LogErrorFormat("使用加载器 : {0} 卸载资源时发生错误，资源 {1}({2}) 不是该加载器加载的!!",
                           {LoaderName, obj->name(), id});
    return;
  }
  // The iterator is not used past UnLoadGameObject. The shared counter stays valid and identifies
  // the entry afterwards, even if the list changed during that call.
  const std::shared_ptr<AssetRefCount> count = it->count;
  if (GameLoader* loader = Loader()) loader->UnLoadGameObject(obj);
  --count->Count;
  if (count->Count <= 0) {
    auto again = std::find_if(m_LoadedAssets.begin(), m_LoadedAssets.end(),
                              [&](const Loaded& l) { return l.count == count; });
    if (again != m_LoadedAssets.end()) m_LoadedAssets.erase(again);
    CachePool::Instance().SetCache(count);
  }
}

// Only the waiting request is dropped; the load itself runs on, and loadedCallback returns the
// object when it arrives. The negative results of a refused load are not ids and are rejected
// here.
void AssetsLoader::StopAsyncLoad(std::int32_t identity) {
  if (!Verify()) return;
  if (identity < 0) {
    Logman::LogErrorFormat("使用加载器 : {0} 停止异步加载时发生错误，异步加载过程ID {1} 非法!! ", {LoaderName, identity});
    return;
  }
  auto it = m_Callbacks.find(identity);
  if (it == m_Callbacks.end()) {
    Logman::LogErrorFormat("使用加载器 : {0} 停止异步加载时发生错误，异步加载过程ID {1} 不存在!! ", {LoaderName, identity});
    return;
  }
  const std::shared_ptr<AssetsLoaderRequest> request = std::move(it->second);
  m_Callbacks.erase(it);
  CachePool::Instance().SetCache(request);
}

// The loader is marked dead and the generation raised before anything is given back, so a load
// that completes in the meantime finds no request. The object stays usable as a C++ object, and
// setting LoaderAlive lets it load again with ids from 0.
void AssetsLoader::Reset() {
  LoaderAlive = false;
  mLoaderIdentity = 0;
  ++mGeneration;
  LoaderName.clear();

  GameLoader* loader = m_GameLoader.Get();
  // Working on a local copy leaves the member empty during the calls below. The clear is needed
  // because a moved-from container has no guaranteed content.
  auto waiting = std::move(m_Callbacks);
  m_Callbacks.clear();
  for (auto& [id, request] : waiting) {
    // A waiting request has no object yet, so it is given back by its path.
    if (loader != nullptr) loader->UnLoadAssetUnit(request->AssetPath);
    CachePool::Instance().SetCache(request);
  }

  auto loaded = std::move(m_LoadedAssets);
  m_LoadedAssets.clear();
  for (Loaded& l : loaded) {
    if (Object* obj = l.obj.Get()) {
      // Game objects are detached first, so they no longer hang below whatever parent the scripts
      // gave them when they are given back.
      if (auto* go = dynamic_cast<engine::GameObject*>(obj)) go->transform().SetParent(nullptr);
      // One call for each outstanding handout: a count of 2 needs two, since each call returns a
      // single reference. Objects that no longer exist are skipped and only their counter is
      // pooled.
      if (loader != nullptr)
        for (std::int32_t i = 0; i < l.count->Count; ++i) loader->UnLoadGameObject(l.obj);
    }
    CachePool::Instance().SetCache(l.count);
  }
}

// The text is built in a buffer shared by all loaders and logged as one message, so it has to be
// empty again at the end.
void AssetsLoader::PrintInfo() {
  if (!Verify()) return;
  m_SB += "------------------Assets Loader Info------------------\n";
  m_SB += LoaderName + "\n";
  m_SB += "---------------------------------------\n";
  if (!m_LoadedAssets.empty()) {
    m_SB += "Already loaded assets : \n";
    for (const Loaded& l : m_LoadedAssets) {
      if (const Object* obj = l.obj.Get()) {
        m_SB += obj->name() + ", " + std::to_string(l.count->Count) + "\n";
      } else {
        // The object was destroyed while still counted; its entry stays until Reset.
        m_SB += "Null\n";
      }
    }
    m_SB += "---------------------------------------\n";
  }
  if (!m_Callbacks.empty()) {
    m_SB += "Loading assets : \n";
    for (const auto& [id, request] : m_Callbacks) m_SB += request->AssetPath + "\n";
  }
  const std::string text = std::move(m_SB);
  m_SB.clear();
  Logman::Log(text);
}

// ---- AssetsLoaderManager ----

std::shared_ptr<AssetsLoader> AssetsLoaderManager::GetLoader(const std::string& loaderName) {
  if (loaderName.empty()) {
    Logman::LogError("Loader name can't be empty!!");
    return nullptr;
  }
  // A loader that was reset but not released is still registered, so it is returned dead rather
  // than replaced by a new one.
  if (auto it = mLoaderMap.find(loaderName); it != mLoaderMap.end()) return it->second;
  auto loader = std::make_shared<AssetsLoader>();
  loader->Init(loaderName);
  mLoaderMap.emplace(loaderName, loader);
  if (engine::Application::isDebugBuild())
    Logman::LogFormat("------------------Create Assets Loader {0}------------------", {loaderName});
  return loader;
}

bool AssetsLoaderManager::HasLoader(const std::string& loaderName) const { return mLoaderMap.contains(loaderName); }

// An unknown name goes on as null, so the other overload logs it and returns false.
bool AssetsLoaderManager::ReleaseLoader(const std::string& loaderName) {
  if (loaderName.empty()) {
    Logman::LogError("Loader name can't be empty!!");
    return false;
  }
  auto it = mLoaderMap.find(loaderName);
  return ReleaseLoader(it == mLoaderMap.end() ? nullptr : it->second);
}

// True means that the loader was both reset and removed from the map. A false result can still
// leave it dead: one that a script created itself is reset here but has no registration to remove.
bool AssetsLoaderManager::ReleaseLoader(const std::shared_ptr<AssetsLoader>& loader) {
  if (!loader) {
    Logman::LogError("Loader is null!!");
    return false;
  }
  // A dead loader is refused before the map is touched, so one that was reset directly keeps its
  // registration.
  if (!loader->LoaderAlive) {
    Logman::LogFormat("------------------Loader already release------------------", {});
    return false;
  }
  // This owner keeps the loader alive when the map entry is erased, whatever the caller's
  // reference points to.
  const std::shared_ptr<AssetsLoader> keep = loader;
  // Copied before Reset clears it, since both the log and the map lookup need it.
  const std::string name = keep->LoaderName;
  keep->Reset();
  if (engine::Application::isDebugBuild())
    Logman::LogFormat("------------------Release Assets Loader {0}------------------", {name});
  // Only the registration under its name goes: a loader a script made itself
  // may share its name with a registered one.
  auto it = mLoaderMap.find(name);
  if (it == mLoaderMap.end() || it->second != keep) return false;
  mLoaderMap.erase(it);
  return true;
}

// A registered loader that is dead logs its error here instead of its contents.
void AssetsLoaderManager::PrintInfo() {
  if (!engine::Application::isDebugBuild()) return;
  for (auto& [name, loader] : mLoaderMap) loader->PrintInfo();
}

}  // namespace Korvane

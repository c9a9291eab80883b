// AssetsLoaderManager and AssetsLoader for scripts. The flags inst and
// byFolder may be left out (false); a typed load takes typeof(Class) of an
// engine asset class.

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "script_host/assets_loader.h"
#include "binding/binding.h"
#include "script_host/bind.h"

namespace Korvane {
namespace {

using Lua::LuaFunction;
using Lua::LuaRef;
using Lua::LuaTable;
using OptTable = std::optional<LuaTable>;
using OptFunction = std::optional<LuaFunction>;
using OptRef = std::optional<LuaRef>;
using OptBool = std::optional<bool>;

// Turns a script class into the engine type to load. The base class engine.Object is tested first
// and accepts an asset of whatever type; other classes are looked up by full name. An unknown one
// throws, so the script sees an error instead of a nil result.
engine::ObjectType AssetType(const Lua::TypeObject& type) {
  if (type.Is<engine::Object>()) return engine::ObjectType::Any();
  if (auto known = engine::ObjectType::FromName(type.FullName())) return *known;
  throw std::invalid_argument(type.FullName() + " is not an asset type");
}

// Moves an optional script argument out, or gives a default-constructed value when the script left
// it out. A missing callback thus becomes an empty LuaFunction, which LoadAsync and loadedCallback
// test before calling. The optional still holds its moved-from value afterwards, so each argument
// is taken once.
template <class T>
T Take(std::optional<T>& v) {
  return v ? std::move(*v) : T();
}

}  // namespace

// Registers both classes for scripts. The lambdas exist to fill in arguments that scripts leave
// out, because the C++ default arguments are not part of a method pointer; methods without
// optional arguments are bound directly.
void BindAssetsLoader(Lua::Registry& r) {
  // A loader made with New has no name and no GameLoader until the script calls Init, and the
  // manager does not know it. LoaderName and LoaderAlive are bound as fields, so a script can
  // revive a loader that it has reset.
  r.Class<AssetsLoader>("Korvane.AssetsLoader")
      .Constructor<>()
      .Method("Init", [](AssetsLoader& l, std::string name) { l.Init(std::move(name)); })
      .Method("LoadAssetSync",
              [](AssetsLoader& l, const std::string& path, OptBool inst, OptBool byFolder) {
                return l.LoadAssetSync(path, inst.value_or(false), byFolder.value_or(false));
              })
      .Method("LoadSpriteSync", [](AssetsLoader& l, const std::string& path,
                                   OptBool byFolder) { return l.LoadSpriteSync(path, byFolder.value_or(false)); })
      .Method("LoadMeshSync", [](AssetsLoader& l, const std::string& path,
                                 OptBool byFolder) { return l.LoadMeshSync(path, byFolder.value_or(false)); })
      .Method("LoadAudioClipSync", [](AssetsLoader& l, const std::string& path,
                                      OptBool byFolder) { return l.LoadAudioClipSync(path, byFolder.value_or(false)); })
      .Method("LoadAssetSyncByType",
              [](AssetsLoader& l, const std::string& path, const Lua::TypeObject& type, OptBool inst,
                 OptBool byFolder) {
                // The type is converted before the loader is entered, so an unsuitable class
                // raises an error even on a dead loader.
                return l.LoadAssetSyncByType(path, AssetType(type), inst.value_or(false), byFolder.value_or(false));
              })
      .Method("LoadAssetASync",
              [](AssetsLoader& l, const std::string& path, OptTable self, OptFunction fn, OptRef param, OptBool inst,
                 OptBool byFolder) {
                // Table, function and param may each be missing. A load without a function is
                // still counted when it arrives, so its object can be given back later.
                return l.LoadAssetASync(path, Take(self), Take(fn), Take(param), inst.value_or(false),
                                        byFolder.value_or(false));
              })
      .Method("LoadSpriteASync",
              [](AssetsLoader& l, const std::string& path, OptTable self, OptFunction fn, OptRef param,
                 OptBool byFolder) {
                return l.LoadSpriteASync(path, Take(self), Take(fn), Take(param), byFolder.value_or(false));
              })
      .Method("LoadMeshASync",
              [](AssetsLoader& l, const std::string& path, OptTable self, OptFunction fn, OptRef param,
                 OptBool byFolder) {
                return l.LoadMeshASync(path, Take(self), Take(fn), Take(param), byFolder.value_or(false));
              })
      .Method("LoadAudioClipASync",
              [](AssetsLoader& l, const std::string& path, OptTable self, OptFunction fn, OptRef param,
                 OptBool byFolder) {
                // An engine without the audio type raises no error here: the request gets an id
                // and its callback is answered with nil, while the synchronous version logs an
                // error.
                return l.LoadAudioClipASync(path, Take(self), Take(fn), Take(param), byFolder.value_or(false));
              })
      .Method("LoadAssetASyncByType",
              [](AssetsLoader& l, const std::string& path, const Lua::TypeObject& type, OptTable self, OptFunction fn,
                 OptRef param, OptBool inst, OptBool byFolder) {
                // An unsuitable class raises an error instead of returning an id, and no request
                // is made, so the callback is not called.
                return l.LoadAssetASyncByType(path, AssetType(type), Take(self), Take(fn), Take(param),
                                              inst.value_or(false), byFolder.value_or(false));
              })
      .Method("UnLoadAsset", [](AssetsLoader& l, engine::Handle<engine::Object> obj) { l.UnLoadAsset(obj); })
      .Method("StopAsyncLoad", &AssetsLoader::StopAsyncLoad)
      .Method("Reset", &AssetsLoader::Reset)
      .Method("PrintInfo", &AssetsLoader::PrintInfo)
      .Field("LoaderName", &AssetsLoader::LoaderName)
      .Field("LoaderAlive", &AssetsLoader::LoaderAlive);

  using Manager = AssetsLoaderManager;
  // Instance is passed as unowned because the singleton's lifetime is not the script's to end. A
  // nil name is treated as empty by GetLoader, which logs it, while HasLoader quietly answers
  // false. ReleaseLoader has two overloads, for a name and for a loader object; nil reaches the
  // one for objects and is logged as a null loader.
  r.Class<Manager>("Korvane.AssetsLoaderManager")
      .StaticProperty("Instance", [] { return Lua::Unowned(Manager::Instance()); })
      .Method("GetLoader",
              [](Manager& m, std::optional<std::string> name) { return m.GetLoader(name.value_or(std::string())); })
      .Method("HasLoader",
              [](const Manager& m, std::optional<std::string> name) { return name && m.HasLoader(*name); })
      .Method("ReleaseLoader", [](Manager& m, const std::string& name) { return m.ReleaseLoader(name); })
      .Method("ReleaseLoader", [](Manager& m, std::shared_ptr<AssetsLoader> loader) { return m.ReleaseLoader(loader); })
      .Method("PrintInfo", &Manager::PrintInfo);
}

}  // namespace Korvane

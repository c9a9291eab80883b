#pragma once
// Asset bundles: open bundle files (format in format.h) and the
// assets loaded from them.
//
//   auto bundle = engine::AssetBundle::LoadFromFile(path);       // null on failure
//   auto text = bundle->LoadAsset<engine::TextAsset>("Assets/Lua/VantorStart.lua.bytes");
//   auto req = bundle->LoadAssetAsync("Assets/UI/Login.prefab.json",
//                                     engine::ObjectType::Of<engine::GameObject>());
//   req->OnCompleted([](engine::AssetBundleRequest& r) { /* r.asset() */ });
//   bundle->Unload(true);   // also destroys what was loaded from it
//
// Only the entries a caller asks for are read, by name, straight from the
// archive; nothing is extracted to disk. The last few unloaded bundles keep
// their archive open with its index read, and a bundle opened again from the
// same unchanged file (same inode, size, times and central directory) takes
// it back instead of reading the archive anew. Asset names ignore ASCII letter case,
// and may leave out a final ".json" ("Assets/UI/Login.prefab"). A texture asked
// for as a Sprite gives a sprite over the whole texture.
// Loading one asset twice gives the same object while it lives. Asynchronous
// requests complete in a later frame (through the main-thread dispatcher that
// the frame loop drains); their completion handlers run on the main thread.
// Failures are logged on the engine log as errors and answered with null.
//
// Scenes: while a bundle with scene assets is open, the engine's scene manager
// can load them by their scene path (SceneAsset::scenePath).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bundle/format.h"
#include "engine/object/object.h"

namespace engine {

class GameObject;
class Template;
class AssetBundle;
class AssetBundleCreateRequest;

// The type an asset is asked for: an engine class and its subclasses. The
// default is any object. Asking for GameObject accepts a template, since
// copies of a template are scene objects.
class ObjectType {
 public:
  constexpr ObjectType() = default;
  template <class T>
  static ObjectType Of() {
    static_assert(std::is_base_of_v<Object, T>, "ObjectType::Of<T> needs an engine::Object type");
    return ObjectType(T::StaticTypeName(),
                      [](const Object& o) { return dynamic_cast<const T*>(&o) != nullptr; });
  }
  // The engine's base object type (any object).
  static ObjectType Any() { return {}; }
  // The type of a full type name, for callers that only have the name (type
  // names handed over by scripts): the asset types, GameObject, Object and
  // whatever was registered; nothing for another name.
  static std::optional<ObjectType> FromName(std::string_view full_name);
  static void Register(ObjectType type);

  std::string_view name() const { return name_; }
  bool IsAny() const { return is_ == nullptr; }
  bool Accepts(const Object& object) const;

  friend bool operator==(const ObjectType& a, const ObjectType& b) { return a.name_ == b.name_; }

 private:
  using Test = bool (*)(const Object&);
  constexpr ObjectType(std::string_view name, Test is) : name_(name), is_(is) {}
  std::string_view name_ = "engine.Object";
  Test is_ = nullptr;
};

// An asynchronous asset load. Done in a later frame; asset() is null when
// nothing was loaded.
class AssetBundleRequest {
 public:
  bool isDone() const { return done_; }
  float progress() const { return done_ ? 1.0f : 0.0f; }
  const Handle<Object>& asset() const { return asset_; }
  // Called once when the request completes; added after completion it runs at
  // once.
  void OnCompleted(std::function<void(AssetBundleRequest&)> callback);

  // For the bundle that serves the request.
  void Complete(Handle<Object> asset);

 private:
  bool done_ = false;
  Handle<Object> asset_;
  std::vector<std::function<void(AssetBundleRequest&)>> callbacks_;
};

// The main bundle's list of bundles: for each, every bundle it needs in load
// order, and its content hash.
class AssetBundleManifest final : public Object {
  ENGINE_TYPE(AssetBundleManifest, "engine.AssetBundleManifest")

  explicit AssetBundleManifest(ManifestData data);
  // Every bundle name, in name order.
  std::vector<std::string> GetAllAssetBundles() const;
  // Empty for an unknown bundle.
  std::vector<std::string> GetAllDependencies(std::string_view bundle_name) const;
  std::string GetAssetBundleHash(std::string_view bundle_name) const;
  bool Contains(std::string_view bundle_name) const;
  const ManifestData& data() const { return data_; }

 private:
  ManifestData data_;
};

class AssetBundle final : public Object {
  ENGINE_TYPE(AssetBundle, "engine.AssetBundle")

  struct State;  // the open archive and what was loaded from it
  // Use LoadFromFile; public for the engine's object maker.
  explicit AssetBundle(std::shared_ptr<State> state);
  ~AssetBundle() override;

  // Opens a bundle file. Null (logged, the reason also in *error) when the
  // file is missing, not a zip archive, truncated, or has no valid
  // bundle.json.
  static Handle<AssetBundle> LoadFromFile(const std::string& path, std::string* error = nullptr);
  static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(const std::string& path);
  // The bundles open now, in the order they were opened.
  static std::vector<Handle<AssetBundle>> GetAllLoadedAssetBundles();

  const std::string& path() const;
  bool Contains(std::string_view asset_name) const;
  std::optional<AssetKind> KindOf(std::string_view asset_name) const;
  // Every asset name, in the bundle's (name) order.
  std::vector<std::string> GetAllAssetNames() const;

  // Null (logged) for an unsafe or unknown name, an asset of another type, an
  // asset whose bytes are not valid, or a closed bundle.
  Handle<Object> LoadAsset(std::string_view asset_name, ObjectType type = {});
  template <class T>
  Handle<T> LoadAsset(std::string_view asset_name) {
    return LoadAsset(asset_name, ObjectType::Of<T>()).template As<T>();
  }
  // Null (logged) at once for an unsafe name or a closed bundle; otherwise a
  // request that completes in a later frame (with null when the asset cannot
  // be loaded then).
  std::shared_ptr<AssetBundleRequest> LoadAssetAsync(std::string_view asset_name,
                                                     ObjectType type = {});
  // Every asset of that type, in the bundle's order; assets that fail to load
  // are logged and left out.
  std::vector<Handle<Object>> LoadAllAssets(ObjectType type = {});

  // Closes the bundle and destroys this bundle object; with
  // unloadAllLoadedObjects also every object loaded from it.
  void Unload(bool unloadAllLoadedObjects);

  // An asset by name from whichever open bundle holds it (first opened
  // first); null when none does. Used to resolve references between assets.
  static Handle<Object> FindAsset(std::string_view asset_name, ObjectType type = {});

 private:
  // Makes the bundle object of an archive whose index is read.
  static Handle<AssetBundle> Opened(std::shared_ptr<State> state);

  std::shared_ptr<State> state_;
};

// An asynchronous bundle open. Done in a later frame; assetBundle() is null
// when the file could not be opened.
class AssetBundleCreateRequest {
 public:
  bool isDone() const { return done_; }
  const Handle<AssetBundle>& assetBundle() const { return bundle_; }
  void OnCompleted(std::function<void(AssetBundleCreateRequest&)> callback);
  void Complete(Handle<AssetBundle> bundle);

 private:
  bool done_ = false;
  Handle<AssetBundle> bundle_;
  std::vector<std::function<void(AssetBundleCreateRequest&)>> callbacks_;
};

// For the start of main, before any other thread runs. Opening a bundle turns
// the time stamp of each of its entries into local time, and while TZ is
// unset the C library looks at /etc/localtime again for every one of those
// conversions (a file system call per entry). Naming that same zone file in
// TZ has it read once; a TZ that is set already is left as it is.
void ReadLocalTimeZoneOnce();

}  // namespace engine

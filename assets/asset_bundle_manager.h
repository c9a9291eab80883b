#pragma once
// The bundle layer: one reference-counted unit per bundle (keyed by bundle
// name) and one per asset (keyed by asset path), over the engine's bundles.
//
//   auto& abm = AssetBundleManager::Instance();
//   abm.Init();                                        // opens "AssetBundles"
//   auto ab = abm.GetABUnitByBundleName("lua.pavrel.bytes", true);   // +1, opened
//   auto text = ab->Bundle->LoadAsset<engine::TextAsset>("Assets/Lua/VantorStart.lua.bytes");
//   abm.UnloadAssetBundle(ab);                         // -1; at 0 the bundle closes
//
//   auto unit = abm.GetAssetUnitByAssetPath("UI/Login/Login.prefab.json",
//                                           engine::ObjectType::Of<engine::GameObject>(), false);
//   if (abm.LoadAssetSync(unit)) { /* unit->Asset */ }
//   abm.UnloadAsset(unit);                             // -1; at 0 the unit goes
//
// An asset path names an asset below "Assets/" ("UI/Login/Login.prefab.json");
// its bundle is the lower-cased folder plus ".pavrel.bytes"
// ("ui/login.pavrel.bytes") and its name inside the bundle "Assets/" + path.
// A bundle unit at count 0 closes its bundle (destroying what was loaded from
// it) but stays registered and reopens on its next reference; Reset drops
// every unit. Main thread only.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <any>

#include "core/cache_pool.h"
#include "core/singleton.h"
#include "engine/bundle/asset_bundle.h"

enum class EUnitStatus : std::int32_t {
  None = 0,           // not loaded; a closed bundle unit returns here
  Loading = 1,        // an asynchronous asset load is running
  LoadingDepend = 2,  // not entered by any operation
  Finish = 3,         // bundle open, or asset loaded
  Unload = 4,         // reset for good
};

namespace Korvane::Asset::AssetBundle {

class UnitBase : public Core::Runtime::ICache {
 public:
  UnitBase() = default;
  UnitBase(const UnitBase&) = delete;
  UnitBase& operator=(const UnitBase&) = delete;
  ~UnitBase() override = default;

  const std::string& Path() const { return mPath; }
  void SetPath(std::string path) { mPath = std::move(path); }
  std::int32_t ReferenceCount() const { return mReferenceCount; }
  void SetReferenceCount(std::int32_t count) { mReferenceCount = count; }

  EUnitStatus Status = EUnitStatus::None;

  // Path empty, status Unload, count 0.
  void Reset() override;
  virtual void OnReleaseZero(bool recurse);

  // A unit in Unload logs "unit already unload" and keeps its count.
  void Reference();
  // True when the count reached zero (then OnReleaseZero ran). A count that
  // would go below zero is set to 0 with "mReferenceCount less then zero".
  bool Release(bool recurse);

 protected:
  std::string mPath;
  std::int32_t mReferenceCount = 0;
};

class AssetBundleUnit : public UnitBase {
 public:
  // The units of every bundle this one needs, in load order; empty when none.
  std::vector<std::shared_ptr<AssetBundleUnit>> Dependencies;
  // The open bundle; null while closed.
  engine::Handle<engine::AssetBundle> Bundle;
  std::string BundleName;

  void Create(std::string bundleName, std::string path);
  void Init(std::vector<std::shared_ptr<AssetBundleUnit>> dependencies);
  // Adds one reference and opens the bundle when closed. With recurse, the
  // dependencies are referenced and opened first (each without recursion: the
  // list already holds every bundle needed); when the file fails, they are
  // given back again.
  void InitBundle(bool recurse);
  // Closes an open bundle with every object loaded from it, then gives back
  // the references it took on its dependencies when it opened.
  void OnReleaseZero(bool recurse) override;
  // Drops the bundle without closing it; then the base reset.
  void Reset() override;

  // Whether this unit holds one reference on each of its dependencies.
  bool HoldsDependencies() const { return mHoldsDependencies; }

 private:
  void ReferenceDependencies();
  void ReleaseDependencies();
  bool mHoldsDependencies = false;
};

// One asynchronous request waiting for an asset.
class LoadRequest : public Core::Runtime::ICache {
 public:
  // The loaded object (null when nothing was loaded) and the caller's parameter.
  using Callback = std::function<void(const engine::Handle<engine::Object>&, const std::any&)>;

  Callback FinishCallback;
  bool Instantiate = false;
  std::any Param;

  void Init(Callback finishCallback, bool instantiate, std::any param);
  void Reset() override;
};

class AssetUnit : public UnitBase {
 public:
  engine::ObjectType ObjectType;
  engine::Handle<engine::Object> Asset;
  std::deque<std::shared_ptr<LoadRequest>> LoadRequests;

  const std::shared_ptr<AssetBundleUnit>& BundleUnit() const { return mBundleUnit; }
  void SetBundleUnit(std::shared_ptr<AssetBundleUnit> unit) { mBundleUnit = std::move(unit); }

  void Init(std::string assetPath, engine::ObjectType type, std::shared_ptr<AssetBundleUnit> bundleUnit);
  void AddRequest(LoadRequest::Callback callback, bool inst, std::any param);
  // Hands every queued request to the pool unanswered.
  void ClearLoadRequest();
  void Reset() override;

 private:
  std::shared_ptr<AssetBundleUnit> mBundleUnit;
};

class AssetBundleManager : public Core::Runtime::Singleton<AssetBundleManager> {
 public:
  AssetBundleManager();

  // Opens the main bundle "AssetBundles" and takes its manifest.
  void Init();
  // The unit of a bundle, made on first request (with the units of its
  // dependencies); with init it is also referenced and opened. Null for an
  // empty or unsafe name, without a manifest, or when the file has no local
  // copy (MissResAction then hears the path looked up: empty).
  std::shared_ptr<AssetBundleUnit> GetABUnitByBundleName(std::string_view bundleName, bool init);
  // The unit of an asset, made on first request; always one more reference.
  // byFolder has no effect: an asset's bundle is always found by its folder.
  std::shared_ptr<AssetUnit> GetAssetUnitByAssetPath(std::string_view assetPath,
                                                     engine::ObjectType type = {}, bool byFolder = true);
  bool LoadAssetSync(const std::shared_ptr<AssetUnit>& assetUnit);
  std::shared_ptr<engine::AssetBundleRequest> LoadAssetASync(const std::shared_ptr<AssetUnit>& assetUnit);
  // One reference back; true when the unit reached zero and left the map.
  bool UnloadAsset(const std::shared_ptr<AssetUnit>& assetUnit);
  void UnloadAssetBundle(const std::shared_ptr<AssetBundleUnit>& abUnit);
  void Reset();
  // Logs every unit (debug builds, while the plain log is on).
  void Dump();

  // Raised when a bundle's file cannot be located, with the path that was
  // looked up (empty in that case).
  std::function<void(const std::string&)> MissResAction;

  // The name an asset path has inside its bundle.
  static std::string AssetNameInBundle(std::string_view assetPath);

  // For inspection.
  const std::map<std::string, std::shared_ptr<AssetBundleUnit>>* ABUnitMap() const {
    return mHasABUnitMap ? &mABUnitMap : nullptr;
  }
  const std::map<std::string, std::shared_ptr<AssetUnit>>& AssetUnitMap() const { return mAssetUnitMap; }
  const engine::Handle<engine::AssetBundle>& MainBundle() const { return mMainAb; }
  const engine::Handle<engine::AssetBundleManifest>& Manifest() const { return mABManifest; }

 private:
  bool CheckBeforeLoad(std::string_view operation, const std::shared_ptr<AssetUnit>& assetUnit);

  std::map<std::string, std::shared_ptr<AssetBundleUnit>> mABUnitMap;
  bool mHasABUnitMap = false;
  std::map<std::string, std::shared_ptr<AssetUnit>> mAssetUnitMap;
  engine::Handle<engine::AssetBundle> mMainAb;
  engine::Handle<engine::AssetBundleManifest> mABManifest;
};

}  // namespace Korvane::Asset::AssetBundle

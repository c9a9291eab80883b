/*
 * Opens bundles and the assets inside them by reference count. GetAssetUnitByAssetPath finds or
 * makes the unit of a path, and a new one takes a reference on its bundle's unit, which may in
 * turn open the bundle's dependencies. LoadAssetSync or LoadAssetASync then reads the asset, and
 * UnloadAsset gives one reference back, passing the release on to the bundle at zero. Init has to
 * load the manifest first, since both lookups refuse to work without it. Asset units leave their
 * map at zero, while bundle units stay in theirs, closed, and can be opened again until Reset.
 */
#include "assets/asset_bundle_manager.h"

#include "core/logman.h"
#include "core/string_expansion.h"
#include "core/text_format.h"
#include "engine/runtime/application.h"
#include "engine/runtime/log.h"
#include "engine/runtime/resources.h"
#include "update/path_helper.h"

namespace Korvane::Asset::AssetBundle {

using Core::Runtime::CachePool;
using Core::Runtime::StringExpansion;

// ---- UnitBase ----

void UnitBase::Reset() {
  mPath.clear();
  // Unload is the state of a unit that has been wiped. It differs from None, which a closed bundle
  // unit gets and can be reopened from.
  Status = EUnitStatus::Unload;
  mReferenceCount = 0;
}

// Nothing to give back by default; AssetBundleUnit closes its bundle here.
void UnitBase::OnReleaseZero(bool) {}

// Refuses a wiped unit without counting it, so a holder of an old pointer cannot bring the unit
// back to life.
void UnitBase::Reference() {
  if (Status == EUnitStatus::Unload) {
    Logman::LogError("unit already unload");
    return;
  }
  ++mReferenceCount;
}

// Returns true when the count is at zero afterwards, which is how UnloadAsset knows to drop the
// unit. One release too many is logged and the count put back to 0, but it still takes the zero
// branch, so OnReleaseZero has to cope with being called again.
bool UnitBase::Release(bool recurse) {
  --mReferenceCount;
  if (mReferenceCount < 0) {
    mReferenceCount = 0;
    Logman::LogError("mReferenceCount less then zero");
  }
  if (mReferenceCount == 0) {
    OnReleaseZero(recurse);
    return true;
  }
  return false;
}

// ---- AssetBundleUnit ----

void AssetBundleUnit::Create(std::string bundleName, std::string path) {
  BundleName = std::move(bundleName);
  mPath = std::move(path);
}

// Set apart from Create because the unit must already be in the manager's map while its
// dependencies are being looked up.
void AssetBundleUnit::Init(std::vector<std::shared_ptr<AssetBundleUnit>> dependencies) {
  Dependencies = std::move(dependencies);
}

// Each dependency is opened without recursion, so it takes none of its own. The flag records that
// this unit owes one release to each of them.
void AssetBundleUnit::ReferenceDependencies() {
  for (const auto& dep : Dependencies)
    if (dep) dep->InitBundle(false);
  mHoldsDependencies = true;
}

void AssetBundleUnit::ReleaseDependencies() {
  // Cleared before the walk, so a release that leads back to this unit does not give the same
  // references back twice.
  mHoldsDependencies = false;
  // A copy: a dependency reaching zero must not disturb the walk.
  auto deps = Dependencies;
  for (const auto& dep : deps)
    if (dep) dep->Release(false);
}

// Counts the caller first and opens the file only if it is not open yet. For example, two asset
// units of one bundle leave its count at 2 after a single LoadFromFile. The count stays raised
// when the load fails, so the caller still owes a release.
void AssetBundleUnit::InitBundle(bool recurse) {
  Reference();
  // Reference has logged the error and counted nothing, so there is nothing to undo.
  if (Status == EUnitStatus::Unload) return;
  if (Status == EUnitStatus::Finish || Bundle) return;
  // Dependencies first, so that a bundle never sits open without them.
  const bool tookDependencies = recurse && !mHoldsDependencies;
  // Remembers whether this very call took the references, so the failure path below returns those
  // and no others.
  if (tookDependencies) ReferenceDependencies();
  engine::Handle<engine::AssetBundle> bundle = engine::AssetBundle::LoadFromFile(mPath);
  if (!bundle) {
    engine::Debug::LogError(FormatComposite("Bundle path : {0}, load failed!!", {mPath}));
    // The unit stays closed, so nothing would give these back at zero.
    if (tookDependencies) ReleaseDependencies();
    return;
  }
  Bundle = bundle;
  Status = EUnitStatus::Finish;
}

void AssetBundleUnit::OnReleaseZero(bool) {
  // A unit that never opened, or is closed already, has nothing to unload. This also makes a
  // repeated call at zero harmless.
  if (Status != EUnitStatus::Finish || !Bundle) return;
  Bundle->Unload(true);
  // The handle goes before the dependencies are released, so a release that comes back to this
  // unit stops at the check above.
  Bundle.Reset();
  // Exactly the references this unit took when it opened: a unit opened as a
  // dependency took none, and one opened with recurse gives its back however
  // its own count reached zero.
  if (mHoldsDependencies) ReleaseDependencies();
  // None rather than Unload, so that Reference accepts the unit again and InitBundle can reopen
  // the file.
  Status = EUnitStatus::None;
}

// Drops the handle without unloading the bundle or releasing the dependencies; both belong to
// OnReleaseZero. Clearing Dependencies also breaks the ownership cycle between bundles that need
// each other.
void AssetBundleUnit::Reset() {
  Dependencies.clear();
  Bundle.Reset();
  BundleName.clear();
  mHoldsDependencies = false;
  UnitBase::Reset();
}

// ---- LoadRequest ----

void LoadRequest::Init(Callback finishCallback, bool instantiate, std::any param) {
  FinishCallback = std::move(finishCallback);
  Instantiate = instantiate;
  Param = std::move(param);
}

// Empties the callback and the parameter so that a pooled request keeps nothing alive that they
// had captured.
void LoadRequest::Reset() {
  FinishCallback = nullptr;
  Instantiate = false;
  Param.reset();
}

// ---- AssetUnit ----

void AssetUnit::Init(std::string assetPath, engine::ObjectType type, std::shared_ptr<AssetBundleUnit> bundleUnit) {
  // The path is stored as the caller gave it, because it is also the unit's key in the map.
  // AssetNameInBundle adds the prefix at load time.
  mPath = std::move(assetPath);
  ObjectType = type;
  mBundleUnit = std::move(bundleUnit);
}

void AssetUnit::AddRequest(LoadRequest::Callback callback, bool inst, std::any param) {
  auto request = CachePool::Instance().GetCache<LoadRequest>();
  request->Init(std::move(callback), inst, std::move(param));
  LoadRequests.push_back(std::move(request));
}

// Sends waiting requests back to the pool without running their callbacks. Each is taken off the
// queue first, so the queue does not keep a pointer to a pooled request.
void AssetUnit::ClearLoadRequest() {
  while (!LoadRequests.empty()) {
    auto request = std::move(LoadRequests.front());
    LoadRequests.pop_front();
    CachePool::Instance().SetCache(request);
  }
}

void AssetUnit::Reset() {
  ObjectType = engine::ObjectType::Any();
  Asset.Reset();
  // Lets go of the pointer only. The bundle's count is not touched here, so UnloadAsset has to
  // release it separately.
  mBundleUnit.reset();
  ClearLoadRequest();
  UnitBase::Reset();
}

// ---- AssetBundleManager ----

AssetBundleManager::AssetBundleManager() = default;

// Names inside a bundle start at "Assets/". A path that already does is used as it is;
// "Textures/Main.png" is combined with "Assets" first.
std::string AssetBundleManager::AssetNameInBundle(std::string_view assetPath) {
  if (StringExpansion::BetterStartsWith(assetPath, "Assets/")) return std::string(assetPath);
  return PathHelper::Combine("Assets", assetPath);
}

// Can be called again: the main bundle that is open is unloaded first. If any step fails, the
// manifest stays null and the lookups report that and return null.
void AssetBundleManager::Init() {
  if (mMainAb) {
    mMainAb->Unload(true);
    mMainAb.Reset();
  }
  mABManifest.Reset();
  const std::string url = PathHelper::GetBundlePathByBundleName(engine::kMainBundleName, true);
  if (url.empty()) {
    Logman::LogError("AssetBundleManager.Init->Main bundle url is empty!");
    return;
  }
  mMainAb = engine::AssetBundle::LoadFromFile(url);
  if (!mMainAb) {
    Logman::LogError("AssetBundleManager.Init->Load main assetbundle faild, url : " + url);
    return;
  }
  mABManifest = mMainAb->LoadAsset<engine::AssetBundleManifest>(engine::kManifestAssetName);
  if (!mABManifest) {
    Logman::LogError("AssetBundleManager.Init->Load AssetBundleManifest faild, url : " + url);
    return;
  }
  // Reached only with a manifest in hand; units made under an earlier one would carry its
  // dependency lists.
  mABUnitMap.clear();
  mHasABUnitMap = true;
}

// Finds or makes the unit of a bundle. Only with `init` is it opened and counted, so a caller
// passing true owes one release. The unit is returned even if its file could not be opened, and
// CheckBeforeLoad later notices the empty Bundle.
std::shared_ptr<AssetBundleUnit> AssetBundleManager::GetABUnitByBundleName(std::string_view bundleName, bool init) {
  if (bundleName.empty()) {
    Logman::LogError("AssetBundleManager.GetABUnitByBundleName->BundleName is empty!!");
    return nullptr;
  }
  if (!mABManifest) {
    Logman::LogError("AssetBundleManager.GetABUnitByBundleName->AssetBundleManifest is null!!");
    return nullptr;
  }
  const std::string name(bundleName);
  std::shared_ptr<AssetBundleUnit> unit;
  if (auto it = mABUnitMap.find(name); it != mABUnitMap.end()) {
    unit = it->second;
  } else {
    // Needed only for a new name, since a name enters the map after passing this check.
    if (!engine::IsSafeRelativePath(name)) {
      Logman::LogErrorFormat("AssetBundleManager.GetABUnitByBundleName->BundleName {0} is not a safe path!!", {name});
      return nullptr;
    }
    const std::string path = PathHelper::GetBundlePathByBundleName(name, true);
    if (path.empty()) {
      // The handler hears of the path that was looked up, which is empty here.
      if (MissResAction) MissResAction(path);
      engine::Debug::LogError("Bundle path is empty!!");
      return nullptr;
    }
    unit = std::make_shared<AssetBundleUnit>();
    unit->Create(name, path);
    // Entered before its dependencies are looked up, so bundles that need each
    // other end the recursion.
    mABUnitMap.emplace(name, unit);

    const std::vector<std::string> names = mABManifest->GetAllDependencies(name);
    std::vector<std::shared_ptr<AssetBundleUnit>> dependencies;
    dependencies.reserve(names.size());
    for (const std::string& dep : names) {
      if (dep.empty()) {
        Logman::LogErrorFormat("AssetBundleManager.GetABUnitByBundleName-> {0} Dependencies AssetBundle name is empty",
                               {name});
        continue;
      }
      // A bundle listed as its own dependency would count itself twice.
      if (dep == name) continue;
      // Passing false finds the unit without opening it; the opening waits for
      // ReferenceDependencies. A dependency that cannot be found is logged and left out, and the
      // bundle is still usable.
      auto depUnit = GetABUnitByBundleName(dep, false);
      if (!depUnit) {
        Logman::LogErrorFormat("AssetBundleManager.GetABUnitByBundleName-> {0} Dependencies assetBundleUnit is Null",
                               {name});
        continue;
      }
      dependencies.push_back(std::move(depUnit));
    }
    unit->Init(std::move(dependencies));
  }
  if (init) unit->InitBundle(true);
  return unit;
}

// Every successful call adds one reference to the asset unit, but only the call that makes the
// unit adds one to the bundle. Asking twice for one path gives an asset count of 2 and a bundle
// count of 1, so the first UnloadAsset returns false and the second releases the bundle.
std::shared_ptr<AssetUnit> AssetBundleManager::GetAssetUnitByAssetPath(std::string_view assetPath,
                                                                       engine::ObjectType type, bool) {
  if (assetPath.empty()) {
    Logman::LogError("AssetBundleManager.GetAssetUnitByAssetPath->Asset path is empty!!");
    return nullptr;
  }
  if (!mABManifest) {
    Logman::LogError("AssetBundleManager.GetAssetUnitByAssetPath->AssetBundleManifest is null!!");
    return nullptr;
  }
  const std::string path(assetPath);
  // The key is the path alone, so a unit found here keeps the type given by the call that made it.
  if (auto it = mAssetUnitMap.find(path); it != mAssetUnitMap.end()) {
    it->second->Reference();
    return it->second;
  }
  if (!engine::IsSafeRelativePath(path)) {
    Logman::LogErrorFormat("AssetBundleManager.GetAssetUnitByAssetPath->Asset path : {0} is not a safe path!!",
                           {path});
    return nullptr;
  }
  const std::string bundleName = PathHelper::GetBundleNameByAssetPath(path, true);
  auto bundleUnit = GetABUnitByBundleName(bundleName, true);
  if (!bundleUnit) {
    Logman::LogErrorFormat("AssetBundleManager.GetAssetUnitByAssetPath->Asset path : {0}, assetBundleUnit is null!!",
                           {path});
    return nullptr;
  }
  auto unit = CachePool::Instance().GetCache<AssetUnit>();
  unit->Init(path, type, std::move(bundleUnit));
  mAssetUnitMap.emplace(path, unit);
  unit->Reference();
  return unit;
}

// The checks go from the outside in, each proving the pointer that the next one follows.
// `operation` only names the caller in the log text.
bool AssetBundleManager::CheckBeforeLoad(std::string_view operation, const std::shared_ptr<AssetUnit>& assetUnit) {
  if (!assetUnit) {
    Logman::LogErrorFormat("AssetBundleManager.{0}->AssetUnit is null!!", {operation});
    return false;
  }
  const auto& bundleUnit = assetUnit->BundleUnit();
  if (!bundleUnit) {
    Logman::LogErrorFormat("AssetBundleManager.{0}->Asset path : {1}, BundleUnit is null!!",
                           {operation, assetUnit->Path()});
    return false;
  }
  if (!bundleUnit->Bundle) {
    Logman::LogErrorFormat("AssetBundleManager.{0}->Asset path : {1}, path : {2}, Bundle load faild!!",
                           {operation, assetUnit->Path(), bundleUnit->Path()});
    return false;
  }
  return true;
}

// On failure the unit keeps its earlier Asset and Status, and the caller still holds its
// reference.
bool AssetBundleManager::LoadAssetSync(const std::shared_ptr<AssetUnit>& assetUnit) {
  if (!CheckBeforeLoad("LoadAssetSync", assetUnit)) return false;
  auto asset = assetUnit->BundleUnit()->Bundle->LoadAsset(AssetNameInBundle(assetUnit->Path()), assetUnit->ObjectType);
  if (!asset) {
    Logman::LogErrorFormat("AssetBundleManager.LoadAssetSync->Sync load asset faild : {0}", {assetUnit->Path()});
    return false;
  }
  assetUnit->Asset = asset;
  assetUnit->Status = EUnitStatus::Finish;
  return true;
}

std::shared_ptr<engine::AssetBundleRequest> AssetBundleManager::LoadAssetASync(
    const std::shared_ptr<AssetUnit>& assetUnit) {
  if (!CheckBeforeLoad("LoadAssetASync", assetUnit)) return nullptr;
  auto request =
      assetUnit->BundleUnit()->Bundle->LoadAssetAsync(AssetNameInBundle(assetUnit->Path()), assetUnit->ObjectType);
  if (!request) {
    Logman::LogErrorFormat("AssetBundleManager.LoadAssetASync->Async load asset faild : {0}", {assetUnit->Path()});
    return nullptr;
  }
  // Only marks the load as begun. Asset is not filled in here, so whoever receives the request has
  // to take its result.
  assetUnit->Status = EUnitStatus::Loading;
  return request;
}

// Returns true only when the last reference went. Until then the unit, its asset and its bundle
// stay as they are.
bool AssetBundleManager::UnloadAsset(const std::shared_ptr<AssetUnit>& assetUnit) {
  if (!assetUnit) {
    Logman::LogError("AssetBundleManager.UnloadAsset->AssetUnit is Null");
    return false;
  }
  if (!assetUnit->Release(true)) return false;
  // Only this unit leaves the map: a unit given back once too often must not
  // take a newer unit of the same path with it.
  if (auto it = mAssetUnitMap.find(assetUnit->Path()); it != mAssetUnitMap.end() && it->second == assetUnit)
    mAssetUnitMap.erase(it);
  // Copied out before the unit goes to the pool, since AssetUnit::Reset drops this pointer. The
  // map entry was removed earlier for the same reason: Reset clears the path it is found by.
  std::shared_ptr<AssetBundleUnit> bundleUnit = assetUnit->BundleUnit();
  CachePool::Instance().SetCache(assetUnit);
  UnloadAssetBundle(bundleUnit);
  return true;
}

void AssetBundleManager::UnloadAssetBundle(const std::shared_ptr<AssetBundleUnit>& abUnit) {
  if (!abUnit) {
    Logman::LogError("AssetBundleManager.UnloadAssetBundle->AssetBundleUnit is Null");
    return;
  }
  abUnit->Release(true);
}

// Gives back one reference of every asset unit, then wipes all bundle units whatever their counts.
// With the manifest gone, lookups fail until Init is called again.
void AssetBundleManager::Reset() {
  if (mMainAb) mMainAb->Unload(true);
  mMainAb.Reset();
  mABManifest.Reset();

  // Walks a copy because UnloadAsset erases entries from the map.
  std::vector<std::shared_ptr<AssetUnit>> units;
  units.reserve(mAssetUnitMap.size());
  for (const auto& [path, unit] : mAssetUnitMap) units.push_back(unit);
  for (const auto& unit : units) UnloadAsset(unit);
  mAssetUnitMap.clear();

  if (mHasABUnitMap) {
    // After the assets, whose releases still need open bundle units. Wiped units refuse a
    // Reference from anyone still holding one, and lose the dependency pointers that could keep
    // them alive in a ring.
    for (const auto& [name, unit] : mABUnitMap) unit->Reset();
    mABUnitMap.clear();
  }

  // Runs last, once the units have dropped their handles.
  engine::Resources::UnloadUnusedAssets();
  engine::GC::Collect();
}

void AssetBundleManager::Dump() {
  if (!engine::Application::isDebugBuild() || !Logman::LogEnable) return;
  std::string text = "========================DumpAsset========================\n";
  for (const auto& [path, unit] : mAssetUnitMap) {
    const FormatArgs args{unit->Path(), unit->ReferenceCount(), static_cast<bool>(unit->Asset)};
    // An asset unit is erased from the map when it reaches zero, so one listed with a count below
    // 1 is also logged as an error. Entries in use are coloured red.
    if (unit->ReferenceCount() < 1) {
      text += FormatComposite("{0},count:{1},succeed:{2}", args) + "\n";
      Logman::LogErrorFormat("{0},count:{1},succeed:{2}", args);
    } else {
      text += FormatComposite("<color=#ff0000>{0},count:{1},succeed:{2}</color>", args) + "\n";
    }
  }
  Logman::Log(text);
  std::string bundles = "========================DumpAssetBundle========================\n";
  for (const auto& [name, unit] : mABUnitMap) {
    const FormatArgs args{unit->BundleName, unit->ReferenceCount(), static_cast<bool>(unit->Bundle)};
    // A bundle unit normally stays in its map at zero, so here a count below 1 is printed plainly
    // and raises no error.
    bundles += FormatComposite(unit->ReferenceCount() < 1 ? "{0},count:{1},succeed:{2}"
                                                          : "<color=#ff0000>{0},count:{1},succeed:{2}</color>",
                               args) +
               "\n";
  }
  Logman::Log(bundles);
}

}  // namespace Korvane::Asset::AssetBundle

/*
 * Drives the bundle manager through its public calls against bundles packed from a small content
 * table, and checks the outcome from several sides: unit status, reference counts, the bundles the
 * engine reports as open, and the exact error messages logged. Fixture tests start with the
 * bundles packed, the manager initialised and the log emptied, so the counts they assert cover
 * only their own calls. The manager is a singleton shared by the whole process, which is why a
 * test that needs an empty one resets it first. Failure tests damage or remove bundle files after
 * initialisation, when the manifest already names them.
 */
#include "assets/asset_bundle_manager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "assets/assets_test_support.h"
#include "engine/graphics/assets.h"
#include "engine/runtime/resources.h"
#include "engine/object/template.h"

namespace Korvane::Asset::AssetBundle {
namespace {

namespace fs = std::filesystem;
using engine::LogType;

// login → materials → common; a ↔ b.
const std::map<std::string, std::string> kContent = {
    {"Assets/UI/Common/atlas.png", testing::TinyPng()},
    {"Assets/Materials/ui.mat.json", R"({"shader":"UI/Default","properties":{"_MainTex":"Assets/UI/Common/atlas.png"}})"},
    {"Assets/UI/Login/Login.prefab.json", R"({"name":"Login","tag":"Assets/Materials/ui.mat.json"})"},
    {"Assets/UI/Login/Readme.txt", "read me"},
    {"Assets/A/a.prefab.json", R"({"name":"a","tag":"Assets/B/b.txt"})"},
    {"Assets/B/b.txt", "b"},
    {"Assets/B/b.prefab.json", R"({"name":"b","tag":"Assets/A/a.prefab.json"})"},
    {"Assets/DynLoad/Quality/QualityConfigs.json", R"({"tiers":3})"},
};

// Fixture whose manager is only a reference to the process-wide singleton: units, handlers and
// open bundles belong to the manager, not to the fixture object.
class AssetBundleManagerTest : public testing::AssetsTest {
 protected:
  // Packing has to come before Init, because Init opens the main bundle and takes the manifest
  // from it. The fatal assertion keeps a test body from running without a manifest, and clearing
  // the log last keeps setup messages out of each test's error counts.
  void SetUp() override {
    PackContent(kContent);
    abm.Init();
    ASSERT_TRUE(abm.Manifest());
    log.Clear();
  }

  // Asks the engine rather than the manager, so a unit's status can be checked against what is
  // really open. Names are relative to the bundle folder, hence the main bundle shows up as plain
  // "AssetBundles". The engine's order is kept, and tests compare it as the order of opening.
  std::vector<std::string> OpenBundleFiles() {
    std::vector<std::string> names;
    for (const auto& b : engine::AssetBundle::GetAllLoadedAssetBundles())
      names.push_back(fs::path(b->path()).lexically_relative(fs::path(DataDir()) / "AssetBundles").string());
    return names;
  }

  // Looks at the map without side effects, where GetABUnitByBundleName could make a unit or add a
  // reference. Gives null for a name that is not registered; the map pointer itself must not be
  // null.
  std::shared_ptr<AssetBundleUnit> Unit(const std::string& name) {
    auto it = abm.ABUnitMap()->find(name);
    return it == abm.ABUnitMap()->end() ? nullptr : it->second;
  }

  AssetBundleManager& abm = AssetBundleManager::Instance();
};

// Follows one path through the naming rule: "DynLoad/Quality/QualityConfigs.json" loses its file
// name, the folder is lower-cased to "dynload/quality", and ".pavrel.bytes" is appended.
TEST_F(AssetBundleManagerTest, AnAssetPathNamesItsFolderBundleAndItsNameInside) {
  auto unit = abm.GetAssetUnitByAssetPath("DynLoad/Quality/QualityConfigs.json");
  ASSERT_TRUE(unit);
  ASSERT_TRUE(unit->BundleUnit());
  EXPECT_EQ(unit->BundleUnit()->BundleName, "dynload/quality.pavrel.bytes");
  EXPECT_EQ(unit->BundleUnit()->Path(), BundleFile("dynload/quality.pavrel.bytes"));
  // Getting the unit opens its bundle but loads no asset, so the asset unit stays at None until
  // LoadAssetSync.
  EXPECT_EQ(unit->Status, EUnitStatus::None);
  ASSERT_TRUE(abm.LoadAssetSync(unit));
  EXPECT_EQ(unit->Status, EUnitStatus::Finish);
  auto data = unit->Asset.As<engine::JsonAsset>();
  ASSERT_TRUE(data);
  EXPECT_EQ(data->data()["tiers"], 3);

  EXPECT_EQ(AssetBundleManager::AssetNameInBundle("DynLoad/Quality/QualityConfigs.json"),
            "Assets/DynLoad/Quality/QualityConfigs.json");
  // A path that already starts with "Assets/" is not prefixed a second time.
  EXPECT_EQ(AssetBundleManager::AssetNameInBundle("Assets/DynLoad/x.json"), "Assets/DynLoad/x.json");
  EXPECT_EQ(log.Count(LogType::Error), 0);
}

// Login needs materials, which needs common, so login's list is flat and deepest first: common,
// then materials. Opening in that order means each bundle finds what it needs already open.
TEST_F(AssetBundleManagerTest, DependenciesOpenBeforeTheBundleAndCountsAreExact) {
  auto login = abm.GetABUnitByBundleName("ui/login.pavrel.bytes", true);
  ASSERT_TRUE(login);
  EXPECT_EQ(OpenBundleFiles(), (std::vector<std::string>{"AssetBundles", "ui/common.pavrel.bytes",
                                                          "materials.pavrel.bytes", "ui/login.pavrel.bytes"}));
  ASSERT_EQ(login->Dependencies.size(), 2u);
  EXPECT_EQ(login->Dependencies[0]->BundleName, "ui/common.pavrel.bytes");
  EXPECT_EQ(login->Dependencies[1]->BundleName, "materials.pavrel.bytes");
  auto common = Unit("ui/common.pavrel.bytes");
  auto materials = Unit("materials.pavrel.bytes");
  EXPECT_EQ(login->ReferenceCount(), 1);
  EXPECT_EQ(materials->ReferenceCount(), 1);
  // One, not two, although login and materials both need common: login opens its dependencies
  // without recursion, so materials takes no reference of its own on common.
  EXPECT_EQ(common->ReferenceCount(), 1);

  // A second holder of login and a direct holder of common.
  EXPECT_EQ(abm.GetABUnitByBundleName("ui/login.pavrel.bytes", true), login);
  EXPECT_EQ(abm.GetABUnitByBundleName("ui/common.pavrel.bytes", true), common);
  // The second reference finds login already open and leaves its dependencies alone. Common's 2 is
  // therefore one from login's first opening plus one from the direct request above.
  EXPECT_EQ(login->ReferenceCount(), 2);
  EXPECT_EQ(common->ReferenceCount(), 2);

  // Login goes from 2 to 1 and stays open; only the next release reaches zero and gives the
  // dependencies back, taking materials from 1 to 0 and common from 2 to 1.
  abm.UnloadAssetBundle(login);
  EXPECT_EQ(login->Status, EUnitStatus::Finish);
  abm.UnloadAssetBundle(login);
  // Closed, its dependencies given back; common is still held directly.
  EXPECT_EQ(login->Status, EUnitStatus::None);
  EXPECT_FALSE(login->Bundle);
  EXPECT_EQ(materials->Status, EUnitStatus::None);
  EXPECT_EQ(common->Status, EUnitStatus::Finish);
  EXPECT_EQ(common->ReferenceCount(), 1);
  EXPECT_EQ(OpenBundleFiles(), (std::vector<std::string>{"AssetBundles", "ui/common.pavrel.bytes"}));
  abm.UnloadAssetBundle(common);
  EXPECT_EQ(common->Status, EUnitStatus::None);

  // Units stay registered and reopen on their next reference.
  EXPECT_EQ(abm.ABUnitMap()->size(), 3u);
  // The same unit object comes back, and reopening takes the dependency references afresh, so
  // common is open again without a direct holder.
  EXPECT_EQ(abm.GetABUnitByBundleName("ui/login.pavrel.bytes", true), login);
  EXPECT_EQ(login->Status, EUnitStatus::Finish);
  EXPECT_EQ(common->Status, EUnitStatus::Finish);
  EXPECT_EQ(login->ReferenceCount(), 1);
  EXPECT_EQ(log.Count(LogType::Error), 0);
}

// Even without init the dependency units are made, which gives three registered units (login,
// materials, common) while only the main bundle is open.
TEST_F(AssetBundleManagerTest, WithoutInitNothingIsOpenedOrCounted) {
  auto login = abm.GetABUnitByBundleName("ui/login.pavrel.bytes", false);
  ASSERT_TRUE(login);
  EXPECT_EQ(login->ReferenceCount(), 0);
  EXPECT_EQ(login->Status, EUnitStatus::None);
  ASSERT_EQ(login->Dependencies.size(), 2u);
  EXPECT_EQ(abm.ABUnitMap()->size(), 3u);
  EXPECT_EQ(OpenBundleFiles(), std::vector<std::string>{"AssetBundles"});
}

// Each of the two lists the other but not itself. Opening a references b without recursion, so the
// cycle stops after one step and both counts are 1. Were b to take a reference on a in turn, a
// would stand at 2 and a single unload could not close the pair.
TEST_F(AssetBundleManagerTest, BundlesThatNeedEachOtherOpenAndCloseTogether) {
  auto a = abm.GetABUnitByBundleName("a.pavrel.bytes", true);
  ASSERT_TRUE(a);
  auto b = Unit("b.pavrel.bytes");
  ASSERT_TRUE(b);
  ASSERT_EQ(a->Dependencies.size(), 1u);
  ASSERT_EQ(b->Dependencies.size(), 1u);
  EXPECT_EQ(a->Dependencies[0], b);
  EXPECT_EQ(b->Dependencies[0], a);
  EXPECT_EQ(b->Status, EUnitStatus::Finish);
  EXPECT_EQ(a->ReferenceCount(), 1);
  EXPECT_EQ(b->ReferenceCount(), 1);
  abm.UnloadAssetBundle(a);
  EXPECT_EQ(a->Status, EUnitStatus::None);
  EXPECT_EQ(b->Status, EUnitStatus::None);
  EXPECT_EQ(b->ReferenceCount(), 0);
  EXPECT_EQ(log.Count(LogType::Error), 0);
}

// Asset units are keyed by path alone, so the second request gets the same unit and its different
// type is ignored. Two holders of the asset still make only one reference on the bundle.
TEST_F(AssetBundleManagerTest, AssetUnitsCountHoldersAndHoldTheirBundleOnce) {
  auto unit = abm.GetAssetUnitByAssetPath("UI/Login/Readme.txt", engine::ObjectType::Of<engine::TextAsset>());
  ASSERT_TRUE(unit);
  auto again = abm.GetAssetUnitByAssetPath("UI/Login/Readme.txt", engine::ObjectType::Of<engine::Texture2D>());
  EXPECT_EQ(again, unit);
  EXPECT_EQ(unit->ReferenceCount(), 2);
  EXPECT_EQ(unit->ObjectType.name(), "engine.TextAsset");  // the first request's type
  auto bundle = unit->BundleUnit();
  EXPECT_EQ(bundle->ReferenceCount(), 1);
  ASSERT_TRUE(abm.LoadAssetSync(unit));
  // This extra handle outlives the unit's own one, which shows below that closing the bundle
  // destroys the object itself and turns every handle to it null.
  engine::Handle<engine::Object> asset = unit->Asset;

  // From 2 to 1 returns false and changes nothing else; from 1 to 0 the unit leaves the map and
  // gives back its single bundle reference, which closes the bundle.
  EXPECT_FALSE(abm.UnloadAsset(unit));
  EXPECT_EQ(bundle->Status, EUnitStatus::Finish);
  EXPECT_TRUE(abm.UnloadAsset(unit));
  EXPECT_TRUE(abm.AssetUnitMap().empty());
  EXPECT_EQ(unit->Status, EUnitStatus::Unload);  // handed to the pool
  EXPECT_EQ(bundle->Status, EUnitStatus::None);  // last reference: closed
  EXPECT_FALSE(asset);                           // with what was loaded from it
  EXPECT_EQ(log.Count(LogType::Error), 0);
}

// The request is returned before the load is done, with the unit in Loading; running one frame of
// the engine loop completes it. The text is read from the request, not from the unit.
TEST_F(AssetBundleManagerTest, AsynchronousLoadFinishesThroughTheRequest) {
  auto unit = abm.GetAssetUnitByAssetPath("UI/Login/Readme.txt");
  auto request = abm.LoadAssetASync(unit);
  ASSERT_TRUE(request);
  EXPECT_EQ(unit->Status, EUnitStatus::Loading);
  loop.RunFrame(0.02f);
  ASSERT_TRUE(request->isDone());
  EXPECT_EQ(request->asset().As<engine::TextAsset>()->text(), "read me");
  abm.UnloadAsset(unit);
}

TEST_F(AssetBundleManagerTest, ABundleFileThatCannotBeLocatedMakesNoUnit) {
  std::vector<std::string> missed;
  abm.MissResAction = [&](const std::string& name) { missed.push_back(name); };
  // Removed after Init, so the manifest still names the bundle and only the lookup of its file
  // fails.
  fs::remove(BundleFile("dynload/quality.pavrel.bytes"));
  // The second round shows that a failure is not remembered. Each round looks the bundle up twice,
  // once directly and once for the asset, so two rounds give 4 misses and 4 path errors, but only
  // 2 errors from the asset lookup.
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(abm.GetABUnitByBundleName("dynload/quality.pavrel.bytes", true));
    EXPECT_FALSE(abm.GetAssetUnitByAssetPath("DynLoad/Quality/QualityConfigs.json"));
  }
  // The handler gets the path looked up, empty when none was found.
  EXPECT_EQ(missed, std::vector<std::string>(4, ""));
  EXPECT_EQ(log.Count(LogType::Error, "Bundle path is empty!!"), 4);
  EXPECT_EQ(log.Count(LogType::Error,
                      "AssetBundleManager.GetAssetUnitByAssetPath->Asset path : DynLoad/Quality/QualityConfigs.json, "
                      "assetBundleUnit is null!!"),
            2);
  EXPECT_EQ(abm.ABUnitMap()->count("dynload/quality.pavrel.bytes"), 0u);
  EXPECT_TRUE(abm.AssetUnitMap().empty());
}

// The dependency that cannot be located is left out of login's list, which shrinks from two
// entries to one, and opening goes ahead with the rest.
TEST_F(AssetBundleManagerTest, AMissingDependencyIsReportedAndTheBundleStillOpens) {
  fs::remove(BundleFile("ui/common.pavrel.bytes"));
  auto login = abm.GetABUnitByBundleName("ui/login.pavrel.bytes", true);
  ASSERT_TRUE(login);
  EXPECT_EQ(log.Count(LogType::Error,
                      "AssetBundleManager.GetABUnitByBundleName-> ui/login.pavrel.bytes Dependencies assetBundleUnit is Null"),
            1);
  ASSERT_EQ(login->Dependencies.size(), 1u);
  EXPECT_EQ(login->Dependencies[0]->BundleName, "materials.pavrel.bytes");
  EXPECT_EQ(login->Status, EUnitStatus::Finish);
}

TEST_F(AssetBundleManagerTest, ABundleFileThatFailsToOpenIsRetriedOnItsNextReference) {
  const std::string file = BundleFile("ui/login.pavrel.bytes");
  const std::string good = dir.Read("data/AssetBundles/ui/login.pavrel.bytes");
  // Half a file can still be located, so unlike a missing file it gets a unit; the failure comes
  // only when the bundle is opened.
  dir.Write("data/AssetBundles/ui/login.pavrel.bytes", good.substr(0, good.size() / 2));

  auto unit = abm.GetAssetUnitByAssetPath("UI/Login/Readme.txt");
  ASSERT_TRUE(unit);  // made even though its bundle did not open
  auto login = unit->BundleUnit();
  EXPECT_EQ(login->Status, EUnitStatus::None);
  // The reference is counted although the open failed, so the holder still owes a release. Only
  // the references on the dependencies are undone.
  EXPECT_EQ(login->ReferenceCount(), 1);
  EXPECT_EQ(log.Count(LogType::Error, "Bundle path : " + file + ", load failed!!"), 1);
  // Its dependencies were given back again.
  EXPECT_EQ(Unit("materials.pavrel.bytes")->ReferenceCount(), 0);
  EXPECT_EQ(Unit("materials.pavrel.bytes")->Status, EUnitStatus::None);

  EXPECT_FALSE(abm.LoadAssetSync(unit));
  EXPECT_EQ(log.Count(LogType::Error, "AssetBundleManager.LoadAssetSync->Asset path : UI/Login/Readme.txt, path : " +
                                          file + ", Bundle load faild!!"),
            1);
  EXPECT_FALSE(abm.LoadAssetASync(unit));
  // Releasing the asset unit also returns its reference on the unopened bundle, taking login from
  // 1 to 0.
  EXPECT_TRUE(abm.UnloadAsset(unit));
  EXPECT_EQ(login->ReferenceCount(), 0);

  dir.Write("data/AssetBundles/ui/login.pavrel.bytes", good);
  // The asset unit is made anew, but the bundle unit stayed registered; being closed, it tries its
  // file again on this reference.
  auto retry = abm.GetAssetUnitByAssetPath("UI/Login/Readme.txt");
  EXPECT_EQ(retry->BundleUnit(), login);
  EXPECT_EQ(login->Status, EUnitStatus::Finish);
  EXPECT_TRUE(abm.LoadAssetSync(retry));
}

TEST_F(AssetBundleManagerTest, BadAssetRequestsFailWithTheirMessages) {
  // One request and its expected outcome: whether a unit is made at all, and the error that must
  // be logged exactly once. Rows with a unit fail later, at the load, while the others are refused
  // before a unit exists.
  struct Case {
    std::string path;
    engine::ObjectType type;
    bool unit;
    std::string error;
  };
  // The second row names an asset that exists but is not a TextAsset, so the type alone makes the
  // load fail. "NoFolder.txt" has no folder to derive a bundle from, so its error comes from the
  // bundle lookup and speaks of an empty bundle name.
  const Case cases[] = {
      {"UI/Login/Missing.txt", engine::ObjectType::Any(), true,
       "AssetBundleManager.LoadAssetSync->Sync load asset faild : UI/Login/Missing.txt"},
      {"UI/Login/Login.prefab.json", engine::ObjectType::Of<engine::TextAsset>(), true,
       "AssetBundleManager.LoadAssetSync->Sync load asset faild : UI/Login/Login.prefab.json"},
      {"UI/../UI/Login/Readme.txt", engine::ObjectType::Any(), false, "is not a safe path"},
      {"", engine::ObjectType::Any(), false, "AssetBundleManager.GetAssetUnitByAssetPath->Asset path is empty!!"},
      {"NoFolder.txt", engine::ObjectType::Any(), false, "AssetBundleManager.GetABUnitByBundleName->BundleName is empty!!"},
  };
  for (const Case& c : cases) {
    // Cleared for each row, so a message from an earlier row cannot satisfy or spoil the count of
    // 1.
    log.Clear();
    auto unit = abm.GetAssetUnitByAssetPath(c.path, c.type);
    EXPECT_EQ(static_cast<bool>(unit), c.unit) << c.path;
    if (unit) {
      EXPECT_FALSE(abm.LoadAssetSync(unit)) << c.path;
      EXPECT_EQ(unit->Status, EUnitStatus::None);
      EXPECT_TRUE(abm.UnloadAsset(unit));
    }
    EXPECT_EQ(log.Count(LogType::Error, c.error), 1) << c.path;
  }
  // Refused paths never entered the map, and the units whose load failed left it through
  // UnloadAsset.
  EXPECT_TRUE(abm.AssetUnitMap().empty());
  EXPECT_FALSE(abm.LoadAssetSync(nullptr));
  EXPECT_EQ(log.Count(LogType::Error, "AssetBundleManager.LoadAssetSync->AssetUnit is null!!"), 1);
  EXPECT_FALSE(abm.UnloadAsset(nullptr));
  EXPECT_EQ(log.Count(LogType::Error, "AssetBundleManager.UnloadAsset->AssetUnit is Null"), 1);
  abm.UnloadAssetBundle(nullptr);
  EXPECT_EQ(log.Count(LogType::Error, "AssetBundleManager.UnloadAssetBundle->AssetBundleUnit is Null"), 1);
}

TEST_F(AssetBundleManagerTest, ReleaseBelowZeroAndReferenceAfterResetAreRefused) {
  auto login = abm.GetABUnitByBundleName("ui/login.pavrel.bytes", false);
  // Released at 0 the count would become -1; it is set back to 0, the error is logged, and the
  // result is still true because the count stands at zero.
  EXPECT_TRUE(login->Release(true));  // at zero already: logged, zero handling again
  EXPECT_EQ(login->ReferenceCount(), 0);
  EXPECT_EQ(log.Count(LogType::Error, "mReferenceCount less then zero"), 1);

  // Kept across Reset on purpose: a holder may still have a unit that the manager has dropped, and
  // that unit must neither gain references nor count below zero.
  auto held = abm.GetABUnitByBundleName("ui/login.pavrel.bytes", true);
  abm.Reset();
  EXPECT_EQ(held->Status, EUnitStatus::Unload);
  held->Reference();
  EXPECT_EQ(log.Count(LogType::Error, "unit already unload"), 1);
  EXPECT_EQ(held->ReferenceCount(), 0);
  log.Clear();
  abm.UnloadAssetBundle(held);
  EXPECT_EQ(log.Count(LogType::Error, "mReferenceCount less then zero"), 1);
  EXPECT_EQ(log.Count(LogType::Error), 1);

  // Reset also dropped the manifest, without which no bundle unit can be made, so Init has to run
  // again first. The name then gets a new unit, as the held one is no longer registered.
  abm.Init();
  auto fresh = abm.GetABUnitByBundleName("ui/login.pavrel.bytes", true);
  ASSERT_TRUE(fresh);
  EXPECT_NE(fresh, held);
  EXPECT_EQ(fresh->Status, EUnitStatus::Finish);
}

TEST_F(AssetBundleManagerTest, ResetDropsEveryUnitAndClosesTheMainBundle) {
  auto unit = abm.GetAssetUnitByAssetPath("UI/Login/Readme.txt");
  abm.GetAssetUnitByAssetPath("UI/Login/Readme.txt");  // two references
  auto other = abm.GetAssetUnitByAssetPath("B/b.txt");
  // The counter is a running total, so it is read before Reset and only the difference of one is
  // checked.
  const int unloads = engine::Resources::UnloadUnusedAssetsCount();
  abm.Reset();
  EXPECT_TRUE(abm.AssetUnitMap().empty());
  EXPECT_TRUE(abm.ABUnitMap()->empty());
  EXPECT_FALSE(abm.MainBundle());
  EXPECT_FALSE(abm.Manifest());
  EXPECT_EQ(other->Status, EUnitStatus::Unload);
  // Reset gives back one reference per asset unit before emptying the map. This unit goes from 2
  // to 1 and never reaches zero handling, while the other goes from 1 to 0 and ends in Unload.
  EXPECT_EQ(unit->ReferenceCount(), 1);  // lost one of its two, then dropped
  EXPECT_EQ(engine::Resources::UnloadUnusedAssetsCount(), unloads + 1);
  log.Clear();
  EXPECT_FALSE(abm.GetABUnitByBundleName("ui/login.pavrel.bytes", true));
  EXPECT_EQ(log.Count(LogType::Error, "AssetBundleManager.GetABUnitByBundleName->AssetBundleManifest is null!!"), 1);
  abm.Reset();  // twice: nothing left to do
}

// Stands outside the fixture because it needs a data folder with no packed bundles. The leading
// Reset clears whatever earlier tests left in the singleton.
TEST(AssetBundleManagerInit, MissingOrBrokenMainBundleIsReported) {
  engine::EngineLoop loop;
  testing::TempDir dir;
  engine::LogCapture log;
  engine::Application::SetPersistentDataPath((dir.path() / "data").string());
  engine::Application::SetPackageFolder((dir.path() / "package").string());
  PathHelper::Reset();
  auto& abm = AssetBundleManager::Instance();
  abm.Reset();
  abm.Init();
  EXPECT_EQ(log.Count(LogType::Error, "AssetBundleManager.Init->Main bundle url is empty!"), 1);
  // With a file in place the path lookup succeeds, so Init now fails one step later, at opening,
  // and reports the full path instead of an empty url.
  dir.Write("data/AssetBundles/AssetBundles", "garbage");
  abm.Init();
  EXPECT_EQ(log.Count(LogType::Error, "AssetBundleManager.Init->Load main assetbundle faild, url : " +
                                          (dir.path() / "data/AssetBundles/AssetBundles").string()),
            1);
  EXPECT_FALSE(abm.Manifest());
  abm.Reset();
}

// The count and the success flag in each line come from the unit's state, so the asset is loaded
// first. The log is cleared between the two dumps so that the final zero speaks only for the one
// outside a debug build.
TEST_F(AssetBundleManagerTest, DumpListsUnitsInDebugBuilds) {
  engine::Application::SetDebugBuild(true);
  auto unit = abm.GetAssetUnitByAssetPath("UI/Login/Readme.txt");
  abm.LoadAssetSync(unit);
  abm.Dump();
  EXPECT_TRUE(log.Contains("========================DumpAsset========================"));
  EXPECT_TRUE(log.Contains("<color=#ff0000>UI/Login/Readme.txt,count:1,succeed:True</color>"));
  EXPECT_TRUE(log.Contains("========================DumpAssetBundle========================"));
  EXPECT_TRUE(log.Contains("<color=#ff0000>ui/login.pavrel.bytes,count:1,succeed:True</color>"));
  log.Clear();
  engine::Application::SetDebugBuild(false);
  abm.Dump();
  EXPECT_EQ(log.Entries().size(), 0u);
}

}  // namespace
}  // namespace Korvane::Asset::AssetBundle

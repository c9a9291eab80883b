/*
 * Runs the scene manager against a real engine loop with packed test bundles, checking callbacks,
 * bundle reference counts, record status and the engine's active scene. A test starts an
 * operation, inspects the intermediate state, then calls Frame so that the operation completes and
 * its callbacks run. The fixture rebuilds the singleton's state around each test, and Probe
 * callbacks write into a shared event list whose order the tests compare. The last test stands
 * outside the fixture to exercise initialization on demand.
 */
#include "assets/game_scene_manager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "assets/assets_test_support.h"
#include "engine/graphics/assets.h"
#include "engine/object/transform.h"

namespace Korvane::Asset::Scenes::Runtime {
namespace {

namespace fs = std::filesystem;
using engine::LoadSceneMode;
using engine::LogType;

// The folder decides the bundle: Map01 and Map02 share scenes/world.pavrel.bytes, while Arena has
// scenes/battle.pavrel.bytes to itself.
const std::map<std::string, std::string> kContent = {
    {"Assets/Scenes/World/Map01.scene.json", R"({"roots":[{"name":"Terrain"},{"name":"Sun"}]})"},
    {"Assets/Scenes/World/Map02.scene.json", R"({"roots":[{"name":"Sea"}]})"},
    {"Assets/Scenes/Battle/Arena.scene.json", R"({"roots":[{"name":"Arena"}]})"},
    {"Assets/UI/Hud/Hud.prefab.json", R"({"name":"Hud"})"},
};

// Records what happened to each callback, in order: "call:<tag>" or "release:<tag>".
class Probe final : public Callbacker {
 public:
  Probe(std::vector<std::string>* events, std::string tag) : events_(events), tag_(std::move(tag)) {}
  static std::shared_ptr<Probe> Make(std::vector<std::string>* events, std::string tag) {
    return std::make_shared<Probe>(events, std::move(tag));
  }
  void Call(bool andRelease) override {
    events_->push_back("call:" + tag_);
    if (andRelease) Release();
  }
  // A first Release adds no event, so a callback given back uncalled shows up as an unchanged
  // list. A second one adds "twice:<tag>", which exposes a callback given back more than once.
  void Release() override {
    if (released_) events_->push_back("twice:" + tag_);
    released_ = true;
  }
  // Leaves released_ set, so a double release stays detectable.
  void Reset() override {}

 private:
  // Not owned; the vector must outlive every probe that points to it.
  std::vector<std::string>* events_;
  std::string tag_;
  bool released_ = false;
};

class GameSceneManagerTest : public testing::AssetsTest {
 protected:
  void SetUp() override {
    PackContent(kContent);
    // The manager is a singleton, so records from an earlier test have to go before Init can
    // record this test's active scene.
    scenes.Clear();
    // The launcher's first scene holds the lights and the loader.
    lights = engine::GameObject::Create("Lights");
    auto go = engine::GameObject::Create("Launcher");
    loader = go->AddComponent<Korvane::Asset::Runtime::MobileLoader>();
    loader->Initialize();
    scenes.Init();
    // Notes each root it is offered and stops the search at "Lights", so roots_seen shows both the
    // order and where the search ended.
    scenes.LightSettingsAction = [this](const engine::Handle<engine::GameObject>& root) {
      roots_seen.push_back(root->name());
      return root->name() == "Lights";
    };
    // Cleared last, so error counts in a test exclude anything logged during setup.
    log.Clear();
  }
  void TearDown() override {
    // The lambda captures this fixture, and Clear does not remove it, so it must be reset before
    // the fixture is destroyed.
    scenes.LightSettingsAction = nullptr;
    scenes.Clear();
  }

  // Returns -1 for a bundle with no unit in the map, which keeps it distinct from 0, a unit that
  // is known but no longer referenced.
  int BundleCount(const std::string& bundle) {
    const auto* map = AssetBundle::AssetBundleManager::Instance().ABUnitMap();
    auto it = map->find(bundle);
    return it == map->end() ? -1 : it->second->ReferenceCount();
  }

  void Frame() { loop.RunFrame(0.02f); }

  GameSceneManager& scenes = GameSceneManager::Instance();
  engine::Handle<engine::GameObject> lights;
  engine::Handle<Korvane::Asset::Runtime::MobileLoader> loader;
  std::vector<std::string> events;
  std::vector<std::string> roots_seen;
};

// Follows one scene through Loading, Loaded, Unloading and None; its bundle count goes from 1
// during the load to 0 as soon as the unload is requested.
TEST_F(GameSceneManagerTest, AdditiveLoadThenUnloadWithCallbacksAndHierarchy) {
  EXPECT_EQ(scenes.Hierarchy(), "Scenes/Start");
  ASSERT_TRUE(scenes.Find("Scenes/Start"));
  EXPECT_TRUE(scenes.Find("Scenes/Start")->IsStart);

  auto op = scenes.LoadScene("Scenes/World/Map01", LoadSceneMode::Additive, Probe::Make(&events, "load"));
  ASSERT_TRUE(op);
  EXPECT_EQ(scenes.Find("Scenes/World/Map01")->Status, EGameSceneStatus::Loading);
  EXPECT_EQ(BundleCount("scenes/world.pavrel.bytes"), 1);
  EXPECT_TRUE(events.empty());
  Frame();
  EXPECT_EQ(events, std::vector<std::string>{"call:load"});
  EXPECT_EQ(scenes.Find("Scenes/World/Map01")->Status, EGameSceneStatus::Loaded);
  EXPECT_EQ(scenes.Hierarchy(), "Scenes/World/Map01->Scenes/Start");
  engine::Scene active = engine::SceneManager::GetActiveScene();
  EXPECT_EQ(active.path(), "Assets/Scenes/World/Map01.scene");
  // Two roots, in the order the content lists them: Terrain at 0, Sun at 1.
  ASSERT_EQ(active.rootCount(), 2);
  EXPECT_EQ(active.GetRootGameObjects()[1]->name(), "Sun");

  auto unload = scenes.UnloadScene("Scenes/World/Map01", Probe::Make(&events, "unload"));
  ASSERT_TRUE(unload);
  EXPECT_EQ(BundleCount("scenes/world.pavrel.bytes"), 0);  // given back before the engine has finished
  EXPECT_EQ(scenes.Hierarchy(), "Scenes/Start");
  Frame();
  EXPECT_EQ(events, (std::vector<std::string>{"call:load", "call:unload"}));
  EXPECT_EQ(scenes.Find("Scenes/World/Map01")->Status, EGameSceneStatus::None);
  EXPECT_EQ(engine::SceneManager::GetActiveScene().path(), "Assets/Scenes/Start.scene");
  EXPECT_EQ(roots_seen, std::vector<std::string>{"Lights"});  // re-applied once, at the first carrier
  EXPECT_EQ(log.Count(LogType::Error), 0);
}

// Callbacks a and b queue on one record, so one Frame calls both in order and the bundle is
// counted once. Callback c arrives when the scene is Loaded and is called inside LoadScene, with
// no Frame needed.
TEST_F(GameSceneManagerTest, RepeatedLoadsShareOneOperationOrAnswerAtOnce) {
  auto first = scenes.LoadScene("Scenes/World/Map01", LoadSceneMode::Additive, Probe::Make(&events, "a"));
  auto second = scenes.LoadScene("Scenes/World/Map01", LoadSceneMode::Additive, Probe::Make(&events, "b"));
  EXPECT_EQ(first, second);
  EXPECT_EQ(BundleCount("scenes/world.pavrel.bytes"), 1);
  Frame();
  EXPECT_EQ(events, (std::vector<std::string>{"call:a", "call:b"}));
  // Start and Map01: the second request did not load another copy.
  EXPECT_EQ(engine::SceneManager::sceneCount(), 2);
  EXPECT_FALSE(scenes.LoadScene("Scenes/World/Map01", LoadSceneMode::Additive, Probe::Make(&events, "c")));
  EXPECT_EQ(events.back(), "call:c");
  // Start counts as Loaded because Init recorded the active scene, not because it was ever
  // requested.
  EXPECT_FALSE(scenes.LoadScene("Scenes/Start", LoadSceneMode::Additive, Probe::Make(&events, "start")));
  EXPECT_EQ(events.back(), "call:start");
  EXPECT_FALSE(scenes.LoadScene("Scenes/World/Map01", LoadSceneMode::Additive, nullptr));
}

TEST_F(GameSceneManagerTest, SingleLoadReplacesEveryScene) {
  ASSERT_TRUE(scenes.LoadScene("Scenes/World/Map01", LoadSceneMode::Additive, nullptr));
  Frame();
  // A copy made in Map01 and never given back.
  auto hud = loader->LoadAssetSync("UI/Hud/Hud.prefab.json", engine::ObjectType::Of<engine::GameObject>(), true);
  ASSERT_TRUE(hud);
  EXPECT_EQ(hud.As<engine::GameObject>()->scene().path(), "Assets/Scenes/World/Map01.scene");

  auto op = scenes.LoadScene("Scenes/Battle/Arena", LoadSceneMode::Single, Probe::Make(&events, "arena"));
  ASSERT_TRUE(op);
  EXPECT_EQ(BundleCount("scenes/world.pavrel.bytes"), 0);  // before Arena starts loading
  EXPECT_EQ(BundleCount("scenes/battle.pavrel.bytes"), 1);
  // Empty in between: the old scenes left the list when the load was requested, and Arena joins it
  // in loadFinish.
  EXPECT_EQ(scenes.Hierarchy(), "");
  Frame();
  EXPECT_EQ(events, std::vector<std::string>{"call:arena"});
  EXPECT_EQ(scenes.Hierarchy(), "Scenes/Battle/Arena");
  EXPECT_EQ(engine::SceneManager::sceneCount(), 1);
  EXPECT_EQ(engine::SceneManager::GetActiveScene().path(), "Assets/Scenes/Battle/Arena.scene");
  // The handle tests false once its object has been destroyed along with Map01.
  EXPECT_FALSE(hud);
  // The loader released the copy that went with Map01.
  EXPECT_TRUE(loader->RefMap().empty());
  EXPECT_EQ(AssetBundle::AssetBundleManager::Instance().AssetUnitMap().count("UI/Hud/Hud.prefab.json"), 0u);
  // Replaced scenes keep their records with status None, so Find still returns them.
  EXPECT_EQ(scenes.Find("Scenes/World/Map01")->Status, EGameSceneStatus::None);
  EXPECT_EQ(scenes.Find("Scenes/Start")->Status, EGameSceneStatus::None);

  // The last loaded scene cannot be unloaded: the record stays loaded.
  EXPECT_FALSE(scenes.UnloadScene("Scenes/Battle/Arena", Probe::Make(&events, "last")));
  EXPECT_EQ(log.Count(LogType::Error, "GameSceneManager.UnloadScene->Unload faild Scenes/Battle/Arena"), 1);
  EXPECT_EQ(events.size(), 1u);  // released uncalled
  EXPECT_EQ(scenes.Find("Scenes/Battle/Arena")->Status, EGameSceneStatus::Loaded);
}

// The unload's operation is dropped by the manager but still runs in the engine, so this checks
// that its completion neither calls the old callback nor disturbs the reload.
TEST_F(GameSceneManagerTest, LoadingWhileItsUnloadRunsLoadsItAgain) {
  scenes.LoadScene("Scenes/World/Map01", LoadSceneMode::Additive, nullptr);
  Frame();
  ASSERT_TRUE(scenes.UnloadScene("Scenes/World/Map01", Probe::Make(&events, "unload")));
  auto again = scenes.LoadScene("Scenes/World/Map01", LoadSceneMode::Additive, Probe::Make(&events, "reload"));
  ASSERT_TRUE(again);
  EXPECT_EQ(events, std::vector<std::string>{});  // the unload's callback was released uncalled
  Frame();
  // Two operations were started, so a second frame gives any late completion a chance to show up
  // before the checks.
  Frame();
  EXPECT_EQ(events, std::vector<std::string>{"call:reload"});
  EXPECT_EQ(scenes.Find("Scenes/World/Map01")->Status, EGameSceneStatus::Loaded);
  EXPECT_TRUE(engine::SceneManager::GetSceneByPath("Assets/Scenes/World/Map01.scene").isLoaded());
  // The unload brought the count to 0 and the reload took the bundle again, giving 1.
  EXPECT_EQ(BundleCount("scenes/world.pavrel.bytes"), 1);
}

TEST_F(GameSceneManagerTest, FailuresAnswerNullAndReleaseTheCallback) {
  // Never loaded.
  EXPECT_FALSE(scenes.UnloadScene("Scenes/Nowhere/X", Probe::Make(&events, "never")));
  EXPECT_EQ(log.Count(LogType::Error, "GameSceneManager.UnloadScene->Scenes/Nowhere/X not found!"), 1);
  EXPECT_TRUE(events.empty());

  // Known but not loaded: told as if done.
  scenes.LoadScene("Scenes/World/Map02", LoadSceneMode::Additive, nullptr);
  Frame();
  scenes.UnloadScene("Scenes/World/Map02", nullptr);
  Frame();
  // Map02's record remains with status None after its unload, so the callback is called; the
  // unknown scene above had no record and its callback was not.
  EXPECT_FALSE(scenes.UnloadScene("Scenes/World/Map02", Probe::Make(&events, "idle")));
  EXPECT_EQ(events, std::vector<std::string>{"call:idle"});

  // A scene whose bundle cannot be had.
  fs::remove(BundleFile("scenes/battle.pavrel.bytes"));
  log.Clear();
  EXPECT_FALSE(scenes.LoadScene("Scenes/Battle/Arena", LoadSceneMode::Additive, Probe::Make(&events, "nobundle")));
  // Still just "call:idle": the nobundle callback was given back uncalled.
  EXPECT_EQ(events.size(), 1u);
  EXPECT_EQ(log.Count(LogType::Error, "Bundle path is empty!!"), 1);
  // Prepare failed before the new record was stored, so nothing is found.
  EXPECT_FALSE(scenes.Find("Scenes/Battle/Arena"));

  // A bundle without that scene: the engine does not start the load.
  log.Clear();
  // Map99 maps to the existing world bundle, so Prepare succeeds and the failure comes from the
  // engine returning no operation. The count of 0 below shows that the bundle was given back.
  EXPECT_FALSE(scenes.LoadScene("Scenes/World/Map99", LoadSceneMode::Additive, Probe::Make(&events, "noscene")));
  EXPECT_EQ(log.Count(LogType::Error, "GameSceneManager.LoadScene->load faild Scenes/World/Map99"), 1);
  EXPECT_EQ(events.size(), 1u);
  EXPECT_EQ(BundleCount("scenes/world.pavrel.bytes"), 0);
  for (const auto& e : events) EXPECT_EQ(e.find("twice:"), std::string::npos) << e;
}

// Without the fixture, the test supplies its own engine loop and log capture. Clear makes the
// singleton uninitialized, so UnloadScene has to log the error and run Init itself before it looks
// for the scene.
TEST(GameSceneManagerInit, LoadsAndUnloadsInitFirst) {
  engine::EngineLoop loop;
  engine::LogCapture log;
  auto& scenes = GameSceneManager::Instance();
  scenes.Clear();
  EXPECT_FALSE(scenes.UnloadScene("Scenes/World/Map01", nullptr));
  EXPECT_EQ(log.Count(LogType::Error, "GameSceneManager not init yet, now init!"), 1);
  EXPECT_TRUE(scenes.IsInit());
  scenes.Init();  // once
  // Still one record, that of the active scene: the explicit Init returned early and added no
  // second one.
  EXPECT_EQ(scenes.LoadedScenes().size(), 1u);
  // Drops the records while the local engine loop still exists.
  scenes.Clear();
}

}  // namespace
}  // namespace Korvane::Asset::Scenes::Runtime

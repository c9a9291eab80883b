/*
 * Runs MobileLoader against real packed content and checks both sets of books: the loader's map of
 * objects handed out and the bundle manager's reference counts on units. SetUp packs the content,
 * starts the loader and clears the log, so error counts start from zero. Synchronous loads are
 * checked at once; asynchronous ones collect their results in Answers while Frame moves the engine
 * on. Many tests end by expecting both maps to be empty, which shows that each reference taken was
 * given back.
 */
#include "assets/game_loader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "assets/assets_test_support.h"
#include "engine/graphics/assets.h"
#include "engine/object/scene.h"
#include "engine/object/template.h"

namespace Korvane::Asset::Runtime {
namespace {

namespace fs = std::filesystem;
using AssetBundle::AssetBundleManager;
using engine::Handle;
using engine::LogType;
using engine::Object;
using engine::ObjectType;

// Files are packed under Assets/ but asked for without that prefix. The three files in UI/Login
// share one bundle, while the icon, the script and the scene lie in folders of their own, so one
// bundle can be broken without the others.
const std::map<std::string, std::string> kContent = {
    {"Assets/UI/Login/Login.prefab.json", R"({"name":"Login","children":[{"name":"Button"}]})"},
    {"Assets/UI/Login/Readme.txt", "read me"},
    {"Assets/UI/Login/Panel.mat.json", R"({"shader":"UI/Default"})"},
    {"Assets/UI/Icons/Gold.png", testing::TinyPng()},
    {"Assets/Lua/VantorStart/VantorStart.lua.bytes", "print('start')"},
    {"Assets/Scenes/Main/Main.scene.json", R"({"roots":[]})"},
};

class GameLoaderTest : public testing::AssetsTest {
 protected:
  void SetUp() override {
    // Content has to be there before Initialize, which opens the bundle layer; the manifest check
    // below stops a test if that failed.
    PackContent(kContent);
    auto go = engine::GameObject::Create("Launcher");
    loader = go->AddComponent<MobileLoader>();
    loader->Initialize();
    ASSERT_TRUE(abm.Manifest());
    log.Clear();
  }

  // An absent unit reads as 0, so a released unit can be checked without looking into the map
  // first.
  int UnitCount(const std::string& path) {
    auto it = abm.AssetUnitMap().find(path);
    return it == abm.AssetUnitMap().end() ? 0 : it->second->ReferenceCount();
  }

  // Collects what asynchronous requests answer.
  struct Answers {
    std::vector<Handle<Object>> objects;
    std::vector<int> params;
    // The callback captures this, so the Answers object must outlive the frames that may answer.
    // The parameter has to be an int: any_cast throws on another type.
    GameLoader::Callback callback() {
      return [this](const Handle<Object>& obj, const std::any& param) {
        objects.push_back(obj);
        params.push_back(std::any_cast<int>(param));
      };
    }
  };

  // One frame is enough to complete a pending load and have Update answer it, as the tests below
  // rely on.
  void Frame() { loop.RunFrame(0.02f); }

  AssetBundleManager& abm = AssetBundleManager::Instance();
  Handle<MobileLoader> loader;
};

TEST_F(GameLoaderTest, InitializeMakesTheLoaderActiveAndKeepsItsObject) {
  EXPECT_TRUE(GameLoader::Instance() == loader);
  EXPECT_FALSE(loader->ResetFlag());
  // Being in this scene is what keeps the loader alive when another scene is loaded.
  EXPECT_EQ(loader->gameObject()->scene().name(), engine::kDontDestroyOnLoadSceneName);
  EXPECT_TRUE(engine::ComponentFactory::Make("Korvane.Asset.Runtime.MobileLoader"));
}

// Two hand-outs of one asset give one map entry with count 2 and a unit count of 2. The first
// return lowers both to 1, the second removes entry and unit.
TEST_F(GameLoaderTest, TheAssetItselfIsCountedPerHandOut) {
  auto first = loader->LoadAssetSync("UI/Login/Readme.txt", ObjectType::Of<engine::TextAsset>());
  auto second = loader->LoadAssetSync("UI/Login/Readme.txt", ObjectType::Of<engine::TextAsset>());
  ASSERT_TRUE(first);
  EXPECT_TRUE(first == second);
  ASSERT_EQ(loader->RefMap().size(), 1u);
  EXPECT_EQ(loader->RefMap().begin()->second->ReferenceCount(), 2);
  EXPECT_EQ(UnitCount("UI/Login/Readme.txt"), 2);

  loader->UnLoadGameObject(first);
  EXPECT_EQ(loader->RefMap().size(), 1u);
  EXPECT_EQ(UnitCount("UI/Login/Readme.txt"), 1);
  EXPECT_TRUE(first);  // the asset itself is never destroyed
  loader->UnLoadGameObject(second);
  EXPECT_TRUE(loader->RefMap().empty());
  EXPECT_TRUE(abm.AssetUnitMap().empty());
  EXPECT_FALSE(first);  // its bundle closed with the last reference
  EXPECT_EQ(log.Count(LogType::Error), 0);
}

TEST_F(GameLoaderTest, CopiesAreDestroyedWhenGivenBackIfSceneObjectsOrMaterials) {
  // A panel as the launcher asks for one: its engine name, no type, a copy.
  auto panel = loader->LoadAssetSync("UI/Login/Login.prefab", ObjectType::Any(), true);
  auto go = panel.As<engine::GameObject>();
  ASSERT_TRUE(go);
  EXPECT_EQ(go->name(), "Login(Clone)");
  EXPECT_EQ(go->transform().childCount(), 1);
  auto material = loader->LoadAssetSync("UI/Login/Panel.mat", ObjectType::Of<engine::Material>(), true);
  auto text = loader->LoadAssetSync("UI/Login/Readme.txt", ObjectType::Any(), true);
  ASSERT_TRUE(material && text);
  // Three copies have three instance ids, hence three entries, even though each unit holds one
  // reference.
  EXPECT_EQ(loader->RefMap().size(), 3u);
  EXPECT_EQ(UnitCount("UI/Login/Readme.txt"), 1);

  loader->UnLoadGameObject(panel);
  loader->UnLoadGameObject(material);
  loader->UnLoadGameObject(text);
  // Destroy takes effect with the frame, so the handles are checked after it.
  Frame();
  EXPECT_FALSE(go);
  EXPECT_FALSE(material);
  EXPECT_TRUE(text);  // a copy of another kind is not destroyed
  EXPECT_TRUE(loader->RefMap().empty());
  EXPECT_TRUE(abm.AssetUnitMap().empty());

  // The text copy is still alive but its entry is gone, so giving it back a second time is an
  // error and changes no count.
  loader->UnLoadGameObject(text);
  EXPECT_EQ(log.Count(LogType::Error, "MobileLoader.UnLoadGameObject->Can't found reference in RefMap"), 1);
  loader->UnLoadGameObject({});
  EXPECT_EQ(log.Count(LogType::Error, "MobileLoader.UnLoadGameObject->Obj is Null"), 1);
}

// The cases fail at different stages: the empty path before any lookup, the others in the lookup
// or the load. Whichever it is, one matching error is logged and no unit stays behind.
TEST_F(GameLoaderTest, FailedSynchronousLoadsGiveTheirReferenceBack) {
  struct Case {
    std::string path;
    ObjectType type;
    std::string error;
  };
  const Case cases[] = {
      {"", ObjectType::Any(), "MobileLoader.LoadAssetSync->Empty path"},
      {"UI/Login/Missing.txt", ObjectType::Any(), "Sync load asset faild : UI/Login/Missing.txt"},
      {"UI/Login/Readme.txt", ObjectType::Of<engine::Texture2D>(), "Sync load asset faild : UI/Login/Readme.txt"},
      {"UI/../UI/Login/Readme.txt", ObjectType::Any(), "is not a safe path"},
      {"Nowhere/x.txt", ObjectType::Any(), "Bundle path is empty!!"},
  };
  for (const Case& c : cases) {
    log.Clear();
    EXPECT_FALSE(loader->LoadAssetSync(c.path, c.type)) << c.path;
    EXPECT_EQ(log.Count(LogType::Error, c.error), 1) << c.path;
    EXPECT_TRUE(abm.AssetUnitMap().empty()) << c.path;
  }
  // A copy that cannot be made: a scene asset has no copy form.
  log.Clear();
  // Here the load itself succeeds and the copy fails, so this covers the reference that
  // LoadAssetSync gives back after takeAsset returned null.
  EXPECT_FALSE(loader->LoadAssetSync("Scenes/Main/Main.scene.json", ObjectType::Any(), true));
  EXPECT_EQ(log.Count(LogType::Error, "MobileLoader->takeAsset asset Scenes/Main/Main.scene.json Instantiate faild！"), 1);
  EXPECT_TRUE(abm.AssetUnitMap().empty());
  EXPECT_TRUE(loader->RefMap().empty());
}

TEST_F(GameLoaderTest, TextLoadsGiveTheTextAndGiveTheAssetBack) {
  EXPECT_EQ(loader->LoadTextSync("Lua/VantorStart/VantorStart.lua.bytes"), "print('start')");
  EXPECT_TRUE(abm.AssetUnitMap().empty());
  EXPECT_TRUE(loader->RefMap().empty());
  // The icon is no text asset, so the typed load gives null and LoadTextSync hands that null to
  // UnLoadGameObject, which logs it. The empty path further down returns before that point.
  EXPECT_EQ(loader->LoadTextSync("UI/Icons/Gold.png"), "");
  EXPECT_EQ(log.Count(LogType::Error, "MobileLoader.UnLoadGameObject->Obj is Null"), 1);
  EXPECT_TRUE(abm.AssetUnitMap().empty());
  EXPECT_EQ(loader->LoadTextSync(""), "");
  EXPECT_EQ(log.Count(LogType::Error, "Empty path!!"), 1);
}

TEST_F(GameLoaderTest, AtMostFiveCopiesAFrameForWaitingRequests) {
  Answers answers;
  for (int i = 0; i < 6; ++i)
    loader->LoadAssetASync("UI/Login/Login.prefab.json", ObjectType::Of<engine::GameObject>(), answers.callback(), true, i);
  EXPECT_TRUE(answers.objects.empty());  // nothing before a frame
  EXPECT_EQ(loader->LoadQueue().size(), 1u);
  // The unit is queued once, but each of the six requests already holds a reference, before
  // anything is loaded.
  EXPECT_EQ(UnitCount("UI/Login/Login.prefab.json"), 6);
  Frame();
  EXPECT_EQ(answers.objects.size(), 5u);
  Frame();
  ASSERT_EQ(answers.objects.size(), 6u);
  // The order of the requests is kept across the two frames: 0 to 4 in the first, 5 in the second.
  EXPECT_EQ(answers.params, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  for (const auto& obj : answers.objects) EXPECT_TRUE(obj.As<engine::GameObject>());
  EXPECT_TRUE(loader->LoadQueue().empty());
  // Each copy has its own entry, unlike the ten hand-outs of one asset in the next test.
  EXPECT_EQ(loader->RefMap().size(), 6u);

  for (const auto& obj : answers.objects) loader->UnLoadGameObject(obj);
  EXPECT_TRUE(abm.AssetUnitMap().empty());
}

// Ten is twice the copy limit, yet a single frame answers them all, because no copies are made.
TEST_F(GameLoaderTest, RequestsForTheAssetItselfAreNotLimited) {
  Answers answers;
  for (int i = 0; i < 10; ++i)
    loader->LoadAssetASync("UI/Login/Readme.txt", ObjectType::Of<engine::TextAsset>(), answers.callback(), false, i);
  Frame();
  ASSERT_EQ(answers.objects.size(), 10u);
  EXPECT_EQ(loader->RefMap().size(), 1u);
  EXPECT_EQ(loader->RefMap().begin()->second->ReferenceCount(), 10);
  EXPECT_EQ(UnitCount("UI/Login/Readme.txt"), 10);
}

// The asynchronous load is already in flight when the synchronous one finishes the unit. Its
// completion must not replace the asset, or the two callers would hold different objects.
TEST_F(GameLoaderTest, ASynchronousLoadOvertakesTheAsynchronousOne) {
  Answers answers;
  loader->LoadAssetASync("UI/Login/Readme.txt", ObjectType::Any(), answers.callback(), false, 7);
  auto now = loader->LoadAssetSync("UI/Login/Readme.txt");
  ASSERT_TRUE(now);
  EXPECT_TRUE(answers.objects.empty());
  Frame();
  ASSERT_EQ(answers.objects.size(), 1u);
  EXPECT_TRUE(answers.objects[0] == now);  // the synchronously loaded asset is kept
  // One hand-out from the synchronous call and one from the callback, both of the same object.
  EXPECT_EQ(loader->RefMap().begin()->second->ReferenceCount(), 2);
  EXPECT_EQ(log.Count(LogType::Error), 0);
}

TEST_F(GameLoaderTest, FailedAsynchronousRequestsAnswerNullAndGiveTheirReferencesBack) {
  Answers answers;
  // No bundle for the path: answered at once.
  loader->LoadAssetASync("Nowhere/x.txt", ObjectType::Any(), answers.callback(), false, 1);
  loader->LoadAssetASync("", ObjectType::Any(), answers.callback(), false, 2);
  // Both answers are there without a frame, since neither path yields a unit that could be queued.
  EXPECT_EQ(answers.params, (std::vector<int>{1, 2}));
  EXPECT_EQ(log.Count(LogType::Error, "MobileLoader.LoadAssetAsync->Empty path"), 1);

  // The platform load ends without an asset: every waiting request hears null.
  loader->LoadAssetASync("UI/Login/Missing.txt", ObjectType::Any(), answers.callback(), false, 3);
  // Joins the unit of the request before it: one platform load and one logged error, but two null
  // answers.
  loader->LoadAssetASync("UI/Login/Missing.txt", ObjectType::Any(), answers.callback(), true, 4);
  Frame();
  EXPECT_EQ(answers.params, (std::vector<int>{1, 2, 3, 4}));
  for (const auto& obj : answers.objects) EXPECT_FALSE(obj);
  EXPECT_EQ(log.Count(LogType::Error, "MobileLoader.loadRequestCompleted->Cant load asset : UI/Login/Missing.txt"), 1);
  EXPECT_TRUE(loader->LoadQueue().empty());
  EXPECT_TRUE(abm.AssetUnitMap().empty());
  EXPECT_FALSE(loader->IsLoading());
}

TEST_F(GameLoaderTest, AUnitWhoseLoadCannotStartLetsTheNextOneStartAtOnce) {
  // The login bundle is broken; the others are fine.
  const std::string good = dir.Read("data/AssetBundles/ui/login.pavrel.bytes");
  // Cut to its first 40 bytes before anything has opened it, so that starting a load from this
  // bundle fails.
  dir.Write("data/AssetBundles/ui/login.pavrel.bytes", good.substr(0, 40));
  Answers answers;
  loader->LoadAssetASync("Lua/VantorStart/VantorStart.lua.bytes", ObjectType::Any(), answers.callback(), false, 1);
  // Behind the load in flight: the broken unit, then a good one.
  loader->LoadAssetASync("UI/Login/Readme.txt", ObjectType::Any(), answers.callback(), false, 2);
  loader->LoadAssetASync("UI/Icons/Gold.png", ObjectType::Any(), answers.callback(), false, 3);
  EXPECT_EQ(loader->LoadQueue().size(), 3u);
  Frame();
  // The script loaded; the broken unit could not start, was answered with
  // null, and the icon's load started in the same call.
  EXPECT_EQ(answers.params, (std::vector<int>{2, 1}));
  EXPECT_FALSE(answers.objects[0]);
  // The load in flight is now the icon's, which the next frame completes.
  EXPECT_TRUE(loader->IsLoading());
  EXPECT_EQ(UnitCount("UI/Login/Readme.txt"), 0);
  EXPECT_EQ(log.Count(LogType::Error, "AssetBundleManager.LoadAssetASync->Asset path : UI/Login/Readme.txt"), 1);
  Frame();
  EXPECT_EQ(answers.params, (std::vector<int>{2, 1, 3}));
  EXPECT_TRUE(answers.objects[2].As<engine::Texture2D>());
}

// Taking a unit out of the queue leaves request 2 waiting on it. Request 3 queues the same unit
// again, and both are then answered, the older one first.
TEST_F(GameLoaderTest, QueuedUnitsRemovedByPathWaitForTheNextRequest) {
  Answers answers;
  loader->LoadAssetASync("UI/Login/Readme.txt", ObjectType::Any(), answers.callback(), false, 1);
  Frame();  // loaded and served
  ASSERT_EQ(answers.objects.size(), 1u);
  loader->LoadAssetASync("UI/Icons/Gold.png", ObjectType::Any(), answers.callback(), false, 2);
  loader->UnLoadAssetUnit("UI/Icons/Gold.png");
  EXPECT_TRUE(loader->LoadQueue().empty());
  Frame();
  Frame();
  EXPECT_EQ(answers.objects.size(), 1u);  // not served while out of the queue
  loader->LoadAssetASync("UI/Icons/Gold.png", ObjectType::Any(), answers.callback(), false, 3);
  Frame();
  EXPECT_EQ(answers.params, (std::vector<int>{1, 2, 3}));
  loader->UnLoadAssetUnit("");
  EXPECT_EQ(log.Count(LogType::Error, "MobileLoader.Clear->Empty path"), 1);
}

TEST_F(GameLoaderTest, ObjectsDestroyedBehindTheLoadersBackAreReleasedAfterALevelChange) {
  // The clean-up happens in any build, but its error and the dump checked below appear in debug
  // builds alone.
  engine::Application::SetDebugBuild(true);
  auto copy = loader->LoadAssetSync("UI/Login/Login.prefab.json", ObjectType::Of<engine::GameObject>(), true);
  ASSERT_TRUE(copy);
  // Destroyed without UnLoadGameObject, so the unit keeps its reference until the level change.
  engine::Object::DestroyImmediate(copy);
  EXPECT_EQ(UnitCount("UI/Login/Login.prefab.json"), 1);
  loader->OnLevelChanged();
  EXPECT_TRUE(loader->RefMap().empty());
  EXPECT_TRUE(abm.AssetUnitMap().empty());
  EXPECT_EQ(log.Count(LogType::Error,
                      "MobileLoader.handleAutoDestroy->资源已经被释放，但是依然保留引用，执行自动清理 : UI/Login/Login.prefab.json"),
            1);
  EXPECT_TRUE(log.Contains("DumpRef:>>>>>>>>>>>>>>>>>>>>>>>>>>"));
}

// Resets with one copy handed out and one load in flight, then starts the same loader again to
// show that it is usable afterwards.
TEST_F(GameLoaderTest, ResetEmptiesTheLoaderAndTheBundleLayer) {
  Answers answers;
  auto copy = loader->LoadAssetSync("UI/Login/Login.prefab.json", ObjectType::Of<engine::GameObject>(), true);
  loader->LoadAssetASync("UI/Icons/Gold.png", ObjectType::Any(), answers.callback(), false, 1);
  loader->Reset();
  EXPECT_TRUE(loader->ResetFlag());
  EXPECT_TRUE(loader->LoadQueue().empty());
  EXPECT_TRUE(loader->RefMap().empty());
  EXPECT_FALSE(abm.Manifest());
  // Gives the destroyed copy its frame to go, and any late answer a chance to show up.
  Frame();
  EXPECT_FALSE(copy);                   // a copy that is a scene object is destroyed
  EXPECT_TRUE(answers.objects.empty());  // queued requests are not answered

  // The stale completion of the load started before the reset is not taken
  // for a later one.
  loader->Initialize();
  EXPECT_FALSE(loader->ResetFlag());
  loader->LoadAssetASync("UI/Login/Readme.txt", ObjectType::Any(), answers.callback(), false, 2);
  Frame();
  ASSERT_EQ(answers.objects.size(), 1u);
  EXPECT_TRUE(answers.objects[0].As<engine::TextAsset>());
}

// The hook edits the template itself, and the child's new name in the copy proves that it ran
// before the copy was made. One hand-out gives exactly one call.
TEST_F(GameLoaderTest, TheStaticTextHookSeesEveryTemplateBeforeItIsCopied) {
  std::vector<std::string> seen;
  GameLoader::StaticTextAction = [&](const std::string& path, const Handle<Object>& asset) {
    seen.push_back(path);
    if (auto tpl = asset.As<engine::Template>()) tpl->mutableRoot()["children"][0]["name"] = "Localised";
  };
  auto go = loader->LoadAssetSync("UI/Login/Login.prefab.json", ObjectType::Of<engine::GameObject>(), true)
                .As<engine::GameObject>();
  ASSERT_TRUE(go);
  EXPECT_EQ(seen, std::vector<std::string>{"UI/Login/Login.prefab.json"});
  EXPECT_EQ(go->transform().GetChild(0).gameObject()->name(), "Localised");
}

}  // namespace
}  // namespace Korvane::Asset::Runtime

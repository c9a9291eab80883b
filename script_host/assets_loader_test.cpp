// Script asset loaders over real bundles: content packed into the data
// folder, loaded through the asset loader, counted per loader, and given back
// by scripts or by releasing the loader.

#include "script_host/assets_loader.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "assets/asset_bundle_manager.h"
#include "assets/assets_test_support.h"
#include "assets/bundle_packer.h"
#include "assets/game_scene_manager.h"
#include "assets/shader_helper.h"
#include "engine/runtime/application.h"
#include "engine/graphics/assets.h"
#include "script_host/bind.h"
#include "script_host/host_holder_test_support.h"
#include "testing/files.h"
#include "update/path_helper.h"

namespace Korvane {
namespace {

using Asset::AssetBundle::AssetBundleManager;
using Asset::Runtime::MobileLoader;

// Scripts load these without the leading Assets folder, and the prefab without its json ending:
// 'UI/Login/Login.prefab'. The loaded objects are named after the file without its extension,
// hence Readme and Gold in the expectations.
const std::map<std::string, std::string> kContent = {
    {"Assets/UI/Login/Login.prefab.json", R"({"name":"Login","children":[{"name":"Button"}]})"},
    {"Assets/UI/Login/Readme.txt", "read me"},
    {"Assets/UI/Icons/Gold.png", testing::TinyPng()},
};

// Each test gets freshly packed bundles and a new GameLoader, while the loader manager is a
// singleton that carries over. HandedOut looks at the references from the GameLoader's side,
// LoadedCount from the script loader's side, so the tests can compare the two.
class AssetsLoaderTest : public testing::HostHolderTest {
 protected:
  // The order matters: the global managers are cleared, the bundles are packed, and the GameLoader
  // is initialized before the script calls GetLoader, because Init takes the GameLoader active at
  // that moment.
  void SetUp() override {
    HostHolderTest::SetUp();
    Clean();
    for (const auto& [path, bytes] : kContent) dir.Write("content/" + path, bytes);
    const BundlePacker::Result packed = testing::PackFolder(dir.path() / "content", dir.path() / "data");
    ASSERT_TRUE(packed.ok) << packed.error;

    state.registry().Function("Test.Name", [](const engine::Object* o) { return o ? o->name() : std::string("nil"); });
    state.registry().Function("Test.Parent", [](engine::GameObject& child, engine::GameObject& parent) {
      child.transform().SetParent(&parent.transform(), false);
    });
    state.registry().Function("Test.HasParent",
                              [](engine::GameObject& go) { return go.transform().parent() != nullptr; });
    auto go = engine::GameObject::Create("Launcher");
    gameLoader = go->AddComponent<MobileLoader>();
    gameLoader->Initialize();
    ASSERT_TRUE(AssetBundleManager::Instance().Manifest());
    Run(R"lua(
      M = Korvane.AssetsLoaderManager.Instance
      loader = M:GetLoader('login')
      me = watched({name = 'panel'})
      function loaded(self, obj, param) record(self, Test.Name(obj), param) end
    )lua");
    // Drops what the setup logged, so the tests count only their own messages.
    capture.Clear();
  }

  // ReleaseLoader refuses a dead loader, which would then stay registered for the next test, so
  // each one is marked alive first. The loaders give back their objects before Clean takes the
  // GameLoader away.
  void TearDown() override {
    // The manager outlives the test: its loaders go with the test's state.
    Run("for _, name in ipairs({'login', 'shop'}) do if M:HasLoader(name) then M:GetLoader(name).LoaderAlive = true M:ReleaseLoader(name) end end");
    Clean();
    HostHolderTest::TearDown();
  }

  static void Clean() {
    Asset::Scenes::Runtime::GameSceneManager::Instance().Clear();
    AssetBundleManager::Instance().Reset();
    Asset::Runtime::ShaderHelper::Destroy();
    Asset::Runtime::GameLoader::SetInstance({});
  }

  // How many references the asset loader holds on what it handed out.
  int HandedOut() {
    int n = 0;
    // Sums the references over all entries, so one text loaded twice adds 2.
    for (const auto& [id, container] : gameLoader->RefMap()) n += container->ReferenceCount();
    return n;
  }
  int Errors(std::string_view text) { return capture.Count(engine::LogType::Error, text); }

  engine::Handle<MobileLoader> gameLoader;
};

TEST_F(AssetsLoaderTest, SynchronousLoadsAreCountedPerObject) {
  Run(R"lua(
    a = loader:LoadAssetSync('UI/Login/Readme.txt')
    b = loader:LoadAssetSync('UI/Login/Readme.txt', false, false)
    assert(a ~= nil and a == b)
    icon = loader:LoadSpriteSync('UI/Icons/Gold.png')
    assert(icon ~= nil and typeof(icon) == typeof(engine.Sprite))
  )lua");
  Run("assert(loader:LoadAssetSync('UI/Login/Missing.txt') == nil)");
  // Only the result of the missing file matters here; whatever its load logged must not count as
  // an error further down.
  capture.Clear();
  auto loader = AssetsLoaderManager::Instance().GetLoader("login");
  // Two entries stand for three handouts: the text with a count of 2 and the sprite with 1.
  EXPECT_EQ(loader->LoadedCount(), 2u);
  EXPECT_EQ(HandedOut(), 3);

  Run("loader:UnLoadAsset(a) loader:UnLoadAsset(b) loader:UnLoadAsset(icon)");
  EXPECT_EQ(loader->LoadedCount(), 0u);
  EXPECT_EQ(HandedOut(), 0);
  EXPECT_EQ(Errors(""), 0);

  // Another loader keeps the text alive: the login loader has given back
  // both of its references and no longer counts it.
  Run(R"lua(
    shop = M:GetLoader('shop')
    kept = shop:LoadAssetSync('UI/Login/Readme.txt')
    loader:LoadAssetSync('UI/Login/Readme.txt')
    loader:UnLoadAsset(kept)
    loader:UnLoadAsset(kept)
  )lua");
  // Both loaders hold the same text object once. The first unload uses up the login loader's own
  // handout, and the second is refused by name, which leaves the one reference held by shop.
  EXPECT_EQ(Errors("使用加载器 : login 卸载资源时发生错误，资源 Readme("), 1);
  EXPECT_EQ(HandedOut(), 1) << "nothing of the shop's was given back";
  // The icon was given back earlier, so the script's variable refers to a destroyed object and is
  // treated like nil.
  Run("loader:UnLoadAsset(nil) loader:UnLoadAsset(icon)");
  EXPECT_EQ(Errors("使用加载器 : login 卸载资源时发生错误，资源为空!!"), 2) << "nil, and an asset that is gone";
  Run("assert(loader:LoadAssetSync('') == nil)");
  EXPECT_EQ(Errors("使用加载器 : login 同步加载时发生错误，资源路径为空!! "), 1);
}

TEST_F(AssetsLoaderTest, TypedLoadsTakeTheScriptsTypeObjects) {
  // inst is true here, so the result is a copy, recognizable by the (Clone) ending of its name.
  // Asking for engine.Object places no limit on the type, so the text is found as well.
  Run(R"lua(
    copy = loader:LoadAssetSyncByType('UI/Login/Login.prefab', typeof(engine.GameObject), true)
    assert(Test.Name(copy) == 'Login(Clone)' and typeof(copy) == typeof(engine.GameObject))
    local text = loader:LoadAssetSyncByType('UI/Login/Readme.txt', typeof(engine.Object))
    assert(text ~= nil)
  )lua");
  // A bound class that is not an engine asset has to fail in AssetType, with its full name in the
  // script error.
  EXPECT_NE(ErrorOf("loader:LoadAssetSyncByType('UI/Login/Readme.txt', typeof(Korvane.AssetsLoader))")
                .find("Korvane.AssetsLoader is not an asset type"),
            std::string::npos);
}

TEST_F(AssetsLoaderTest, AsynchronousLoadsAnswerWithTableObjectAndParamAndCanBeStopped) {
  Run(R"lua(
    ids = {
      loader:LoadAssetASync('UI/Login/Readme.txt', me, loaded, 'first'),
      loader:LoadAssetASync('UI/Login/Readme.txt', me, loaded, 'stopped'),
      loader:LoadSpriteASync('UI/Icons/Gold.png', nil, loaded, 3),
      loader:LoadAssetASync('UI/Login/Missing.txt', me, loaded, 'missing'),
    }
    assert(table.concat(ids, ',') == '0,1,2,3', table.concat(ids, ','))
    loader:StopAsyncLoad(1)
  )lua");
  auto loader = AssetsLoaderManager::Instance().GetLoader("login");
  // Four requests were started and one was stopped, which takes it out of the waiting list at once
  // although its load is still running.
  EXPECT_EQ(loader->WaitingCount(), 3u);
  // Loads complete over frames; the limit of five keeps a load that does not answer from hanging
  // the test.
  for (int i = 0; i < 5 && loader->WaitingCount() > 0; ++i) Frame();
  EXPECT_EQ(loader->WaitingCount(), 0u);
  const std::string log = Log();
  EXPECT_NE(log.find("panel|Readme|first"), std::string::npos) << log;
  EXPECT_NE(log.find("nil|Gold|3"), std::string::npos) << log;
  EXPECT_NE(log.find("panel|nil|missing"), std::string::npos) << "a load that finds nothing still answers: " << log;
  EXPECT_EQ(log.find("stopped"), std::string::npos) << "a stopped request never answers";
  // The first text and the sprite remain. The missing file brought no object, and the second
  // reference to the text was returned when it arrived without a waiting request.
  EXPECT_EQ(HandedOut(), 2) << "the stopped request's object went straight back";
  EXPECT_EQ(loader->LoadedCount(), 2u);

  // -1 is rejected as an id, while 0 is a valid one whose request has already been answered; the
  // two give different errors.
  Run("loader:StopAsyncLoad(-1) loader:StopAsyncLoad(0)");
  EXPECT_EQ(Errors("使用加载器 : login 停止异步加载时发生错误，异步加载过程ID -1 非法!! "), 1);
  EXPECT_EQ(Errors("异步加载过程ID 0 "), 1) << "an answered id is no longer waiting";

  Run("assert(loader:LoadAssetASync('', me, loaded, 'empty') == -2)");
  // Extra frames give a wrongly queued callback the chance to show up.
  Frames(2);
  EXPECT_EQ(Log().find("empty"), std::string::npos);
  EXPECT_EQ(Errors("使用加载器 : login 异步加载时发生错误，资源路径为空!! "), 1);
}

TEST_F(AssetsLoaderTest, ReleasingALoaderGivesEverythingBackAndLeavesItDead) {
  Run(R"lua(
    holder = Test.NewObject('holder')
    panel = loader:LoadAssetSync('UI/Login/Login.prefab', true)
    Test.Parent(panel, holder)
    text = loader:LoadAssetSync('UI/Login/Readme.txt')
    loader:LoadAssetSync('UI/Login/Readme.txt')
    waiting = loader:LoadAssetASync('UI/Icons/Gold.png', me, loaded, watched({name = 'param'}))
    assert(M:HasLoader('login') and M:GetLoader('login') == loader)
  )lua");
  // One reference for the prefab copy and two for the text; the sprite is still loading and not
  // counted yet.
  EXPECT_EQ(HandedOut(), 3);
  EXPECT_EQ(Held(), 3) << "the waiting request holds its table, function and param";
  Run(R"lua(
    assert(M:ReleaseLoader('login'))
    assert(not Test.HasParent(panel), 'a counted copy is detached first')
    assert(not M:HasLoader('login') and not loader.LoaderAlive)
  )lua");
  EXPECT_EQ(HandedOut(), 0);
  EXPECT_EQ(Held(), 0);
  // The copy is checked a few frames later, and the same frames let the abandoned sprite load
  // arrive without an answer.
  Frames(3);
  EXPECT_TRUE(Eval<bool>("IsNull(panel)")) << "the given-back copy is destroyed";
  EXPECT_EQ(Log(), "") << "the waiting request was dropped";

  // The script still holds the dead loader.
  Run(R"lua(
    assert(loader:LoadAssetSync('UI/Login/Readme.txt') == nil)
    local function deadAnswer(...) record(select('#', ...), ...) end
    assert(loader:LoadAssetASync('UI/Login/Readme.txt', me, deadAnswer, 'dead') == -1)
    assert(not M:ReleaseLoader(loader))
    fresh = M:GetLoader('login')
    assert(fresh ~= loader and fresh.LoaderAlive and fresh.LoaderName == 'login')
  )lua");
  EXPECT_EQ(Log(), "2|nil|dead") << "a dead loader answers at once with (nil, param)";
  // The two come from the synchronous and the asynchronous load. The name between the two spaces
  // is empty because the release cleared it; releasing the dead loader again logs a plain message,
  // not an error.
  EXPECT_EQ(Errors("加载器 :  已经被释放!!"), 2);
  EXPECT_EQ(capture.Count(engine::LogType::Log, "------------------Loader already release------------------"), 1);
  EXPECT_EQ(HandedOut(), 0);
  // With the script's own variables gone, a watched object that was still alive would mean that a
  // dropped request had kept its table or param.
  Run("me = nil loaded = nil");
  EXPECT_EQ(Watched(), 0);
}

// Requests 'a' and 'c' both carry id 0. Reviving the loader makes it accept loads again, but the
// answer for 'a' belongs to the earlier generation and must not be delivered to 'c'.
TEST_F(AssetsLoaderTest, AResetLoaderStaysRegisteredDeadUntilRevivedAndCountsIdsAgain) {
  Run(R"lua(
    assert(loader:LoadAssetASync('UI/Login/Readme.txt', me, loaded, 'a') == 0)
    assert(loader:LoadAssetASync('UI/Login/Readme.txt', me, loaded, 'b') == 1)
    loader:Reset()
    assert(M:HasLoader('login') and M:GetLoader('login') == loader)
    assert(not M:ReleaseLoader('login'))
    loader:PrintInfo()
    loader.LoaderAlive = true
    loader.LoaderName = 'login'
    assert(loader:LoadAssetASync('UI/Login/Readme.txt', me, loaded, 'c') == 0)
  )lua");
  Frames(3);
  EXPECT_EQ(Log(), "panel|Readme|c") << "requests from before the reset never answer";
  EXPECT_EQ(Errors("加载器 :  已经被释放!!"), 1) << "PrintInfo of the dead loader";
  // Only the text of 'c' is still out; those of 'a' and 'b' went back.
  EXPECT_EQ(HandedOut(), 1);
  capture.Clear();
  Run("loader:PrintInfo()");
  EXPECT_EQ(capture.Count(engine::LogType::Log, "------------------Assets Loader Info------------------\nlogin\n"), 1);
  EXPECT_EQ(capture.Count(engine::LogType::Log, "Already loaded assets : \nReadme, 1\n"), 1);
}

TEST_F(AssetsLoaderTest, TheManagerRefusesEmptyNamesAndNullLoaders) {
  Run(R"lua(
    assert(M:GetLoader('') == nil and M:GetLoader(nil) == nil)
    assert(not M:ReleaseLoader(''))
    assert(not M:ReleaseLoader(nil))
    assert(not M:ReleaseLoader('never'))
    assert(not M:HasLoader(nil) and not M:HasLoader('never'))
    local own = Korvane.AssetsLoader.New()
    own:Init('shop')
    assert(own:LoadAssetSync('UI/Login/Readme.txt') ~= nil and not M:HasLoader('shop'))
    assert(not M:ReleaseLoader(own), 'a loader of its own is reset but was never registered')
    assert(not own.LoaderAlive)
  )lua");
  // From GetLoader with an empty name and with nil, and from ReleaseLoader with an empty name.
  EXPECT_EQ(Errors("Loader name can't be empty!!"), 3);
  // One from nil and one from the unknown name 'never', which is looked up and passed on as null.
  EXPECT_EQ(Errors("Loader is null!!"), 2);
  // The script's own loader gave back its text when it was reset, although ReleaseLoader returned
  // false.
  EXPECT_EQ(HandedOut(), 0);
}

}  // namespace
}  // namespace Korvane

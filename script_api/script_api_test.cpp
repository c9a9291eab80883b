// The client's start-up connection of the helper library: GameApp binds
// every framework class, attaches LuaHelper with the frame-rate panel and the
// eight UI layers on its first Init, and the scripts' launcher calls reach the
// launcher.

#include "script_api/script_api.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/runtime/engine_loop.h"
#include "launch/launcher_test_support.h"
#include "platform/voice_record_audio.h"
#include "script_api/lua_helper.h"
#include "script_host/game_app_test_support.h"
#include "ui/ui_layers.h"
#include "worldmap/camera_manager.h"

namespace Korvane {
namespace {

void ForgetScriptApi() {
  LuaHelper::ResetStatics();
  LuaHelper::LauncherRestartAction = nullptr;
  LuaHelper::GameLogoutStateAction = nullptr;
}

class GameAppTest : public testing::HostTest {
 protected:
  GameAppTest() { ConnectScriptApi(); }
  ~GameAppTest() override { ForgetScriptApi(); }
};

class LaunchTest : public testing::LaunchTest {
 protected:
  LaunchTest() { ConnectScriptApi(); }
  ~LaunchTest() override { ForgetScriptApi(); }
};

constexpr std::string_view kStartScriptLine = "VantorStart: demo start script running";

TEST_F(GameAppTest, InitAgainRunsTheStartScriptAgainOnTheSameStateWithoutNewLayers) {
  auto app = StartHost("startRuns = (startRuns or 0) + 1 function Update() end");
  ASSERT_TRUE(app);
  Lua::State* state = app->LuaMgr()->LuaState();
  auto helper = LuaHelper::Instance();
  ASSERT_EQ(UILayers::layers.size(), 8u);

  app->Init();
  EXPECT_EQ(app->LuaMgr()->LuaState(), state);
  EXPECT_EQ(LuaHelper::Instance(), helper);
  EXPECT_EQ(UILayers::layers.size(), 8u);
  EXPECT_EQ(GameApp::UIRoot()->transform().childCount(), 8);
  EXPECT_EQ(Eval<int>(app, "startRuns"), 2);
}

TEST_F(GameAppTest, InitBuildsTheHelperAndEightLayersUnderTheUIRoot) {
  auto root = engine::GameObject::Create("PanelRoot");
  GameApp::SetUIRootProvider([root] { return root; });
  auto fps = engine::GameObject::Create("FPS");
  fps->transform().SetParent(&root->transform(), false);
  GameApp::SetFpsPanelProvider([fps] { return fps; });

  auto app = StartHost("function Update() end");
  ASSERT_TRUE(app);
  auto helper = LuaHelper::Instance();
  ASSERT_TRUE(helper);
  EXPECT_EQ(LuaHelper::Instance(), helper);
  EXPECT_EQ(helper->gameObject(), app->LoadObj());
  EXPECT_EQ(helper->fps, fps);
  ASSERT_EQ(root->transform().childCount(), 9);
  EXPECT_EQ(root->transform().GetChild(0).name(), "Layer0");
  EXPECT_EQ(root->transform().GetChild(7).name(), "Layer7");
  EXPECT_EQ(root->transform().GetChild(8).name(), "FPS")
      << "the frame-rate panel stays above the layers";
  EXPECT_EQ(LuaHelper::UIRoot(), root);
}

TEST_F(GameAppTest, WithoutAPanelManagerTheLayersGoUnderAKeptUIRoot) {
  auto app = StartHost("function Update() end");
  ASSERT_TRUE(app);
  auto root = GameApp::UIRoot();
  ASSERT_TRUE(root);
  EXPECT_EQ(root->name(), "UIRoot");
  EXPECT_EQ(GameApp::UIRoot(), root);
  EXPECT_TRUE(root->GetComponent<engine::Canvas>());
  EXPECT_EQ(root->transform().childCount(), 8);
}

TEST_F(LaunchTest, RunningTheLauncherAgainRestartsTheScriptsWithoutRunningTheStartScript) {
  ASSERT_NO_FATAL_FAILURE(MakePackage());
  auto launcher = Launcher::Instance();
  launcher->Init();
  Frames(2);
  ASSERT_EQ(Lines(kStartScriptLine), 1);

  // What the scripts call after a logout.
  LuaHelper::SetGameLogoutState(true);
  EXPECT_TRUE(launcher->GameLogoutState());
  LuaHelper::RunLauncher();
  Frames(2);
  LuaHelper::SetGameLogoutState(false);
  EXPECT_FALSE(launcher->GameLogoutState());
  EXPECT_FALSE(launcher->First());
  EXPECT_EQ(Lines("VantorStart: ReStart"), 1);
  EXPECT_EQ(Lines(kStartScriptLine), 1);
  EXPECT_EQ(engine::FindObjectsOfType<GameApp>().size(), 1u);
  EXPECT_EQ(EnteredSteps().size(), 16u);
  EXPECT_EQ(launcher->CurrentStep(), nullptr);
}

TEST(ScriptApiTest, WithoutALauncherTheLauncherCallsAreErrors) {
  ConnectScriptApi();
  EXPECT_THROW(LuaHelper::RunLauncher(), std::runtime_error);
  EXPECT_THROW(LuaHelper::SetGameLogoutState(true), std::runtime_error);
  ForgetScriptApi();
  GameApp::ResetConnections();
}

TEST(ScriptApiTest, VoiceMessagesPlayOnTheRegistrysMainCamera) {
  engine::EngineLoop loop;
  ConnectScriptApi();
  auto go = engine::GameObject::Create("Voice Camera");
  auto camera = go->AddComponent<engine::Camera>();
  CameraManager::Instance().RegistCamera(ECameraType::Main, camera);
  ASSERT_TRUE(RecordAudio::MainCamera);
  EXPECT_TRUE(RecordAudio::MainCamera() == camera);
  CameraManager::Instance().UnRegistCamera(ECameraType::Main, camera);
  RecordAudio::MainCamera = nullptr;
  ForgetScriptApi();
  GameApp::ResetConnections();
}

}  // namespace
}  // namespace Korvane

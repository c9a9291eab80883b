// The client's start-up connection of the helper library: GameApp binds
// every framework class, attaches LuaHelper with the frame-rate panel and the
// eight UI layers on its first Init, and the scripts' launcher calls reach the
// launcher.

#include "script_api/script_api.h"

#include <gtest/gtest.h>

#include <string>

#include "core/frame_collector.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/particles.h"
#include "engine/object/transform.h"
#include "engine/runtime/engine_loop.h"
#include "engine/ui/canvas.h"
#include "launch/launcher_test_support.h"
#include "launch/ui_define.h"
#include "launch/ui_manager.h"
#include "platform/voice/record_audio.h"
#include "script_api/lua_helper.h"
#include "script_host/game_app_test_support.h"
#include "ui/screen/ui_layers.h"
#include "worldmap/camera_manager.h"
#include "assets/game_scene_manager.h"
#include "engine/graphics/light.h"
#include "render/quality/light_system.h"

namespace Korvane {
namespace {

// Runs the script host and the launcher after ConnectScriptApi and checks, from Lua and from C++,
// that calls on one side arrive on the other. The connections are static and outlive a test, so
// the two fixtures connect in their constructors and clear up here from their destructors. The
// plain tests at the end have no fixture: they connect and clear up by hand, and also reset
// GameApp's connections and the further seams they used.
void ForgetScriptApi() {
  LuaHelper::ResetStatics();
  LuaHelper::LauncherRestartAction = nullptr;
  LuaHelper::GameLogoutStateAction = nullptr;
  LuaHelper::LaunchPanelOpenAction = nullptr;
  LuaHelper::LaunchPanelCloseAction = nullptr;
  LuaHelper::LaunchPanelVisibleAction = nullptr;
  UILayers::EffectSortOrderAction = nullptr;
  Core::Runtime::FrameCollector::SetSceneHierarchySource(nullptr);
}

// For tests that start the host directly, without a launcher. The connection is made in the
// constructor, so the binders and the environment step are already set when a test calls
// StartHost.
class GameAppTest : public testing::HostTest {
 protected:
  GameAppTest() { ConnectScriptApi(); }
  ~GameAppTest() override { ForgetScriptApi(); }
};

// For tests that go through the whole launch from a package. The render components are registered
// before the script connection is made, and both come before a test can start the launcher.
class LaunchTest : public testing::LaunchTest {
 protected:
  // What vantor's main does before the launch.
  LaunchTest() {
    engine::RegisterRenderComponents();
    ConnectScriptApi();
  }
  ~LaunchTest() override { ForgetScriptApi(); }
};

// Counting this line in the log tells a fresh start from a restart: it stays at one when only the
// scripts' ReStart runs.
constexpr std::string_view kStartScriptLine = "VantorStart: demo start script running";

// StartHost has already run Init once, so the call below is the second. The script counts its own
// runs in a global: nil counts as 0 and gives 1, then 1 gives 2. A new Lua state would begin at 1
// again.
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
  // The size of the layer list alone would miss stray objects, so the root's own children are
  // counted as well.
  EXPECT_EQ(GameApp::UIRoot()->transform().childCount(), 8);
  EXPECT_EQ(Eval<int>(app, "startRuns"), 2);
}

// The root and the frame-rate panel come from providers, which have to be set before StartHost
// because the environment step asks for both while it builds the helper and the layers.
TEST_F(GameAppTest, InitBuildsTheHelperAndEightLayersUnderTheUIRoot) {
  auto root = engine::GameObject::Create("PanelRoot");
  GameApp::SetUIRootProvider([root] { return root; });
  auto fps = engine::GameObject::Create("FPS");
  // The panel is the root's first child here. It has to end up at index 8, behind the eight
  // layers, since later siblings are drawn on top.
  fps->transform().SetParent(&root->transform(), false);
  GameApp::SetFpsPanelProvider([fps] { return fps; });

  auto app = StartHost("function Update() end");
  ASSERT_TRUE(app);
  auto helper = LuaHelper::Instance();
  ASSERT_TRUE(helper);
  EXPECT_EQ(LuaHelper::Instance(), helper);
  EXPECT_EQ(helper->gameObject(), app->LoadObj());
  EXPECT_EQ(helper->fps, fps);
  // Eight layers plus the frame-rate panel.
  ASSERT_EQ(root->transform().childCount(), 9);
  EXPECT_EQ(root->transform().GetChild(0).name(), "Layer0");
  EXPECT_EQ(root->transform().GetChild(7).name(), "Layer7");
  EXPECT_EQ(root->transform().GetChild(8).name(), "FPS")
      << "the frame-rate panel stays above the layers";
  EXPECT_EQ(LuaHelper::UIRoot(), root);
}

// No provider is set here, so GameApp has to come up with a root itself. Asking twice must give
// the same object, or the layers would hang under a root that later callers never see. There is no
// frame-rate panel either, which leaves exactly eight children.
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

// The second run goes through LuaHelper's static calls, as a script would make it, so it also
// tests the restart and logout seams. The host survives the run: there is still one GameApp, and
// the scripts get ReStart in place of a second start.
TEST_F(LaunchTest, RunningTheLauncherAgainRestartsTheScriptsWithoutRunningTheStartScript) {
  ASSERT_NO_FATAL_FAILURE(MakePackage());
  auto launcher = Launcher::Instance();
  launcher->Init();
  Frames(2);
  ASSERT_EQ(Lines(kStartScriptLine), 1);

  // What the scripts call after a logout.
  LuaHelper::SetGameLogoutState(true);
  // The value is read from the launcher itself, which shows that the helper's call went through
  // the seam.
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
  // A null current step is what these tests take as the sign that a run has come to its end.
  EXPECT_EQ(launcher->CurrentStep(), nullptr);
}

// The scripts' panels stay where they put them when a later run of the
// launcher reboots it (an update installed): the new UI root takes the same
// eight layers, and the scripts go on adding to them.
constexpr std::string_view kLayeredScript = R"lua(
local H = Korvane.LuaHelper
panel = engine.GameObject.New('ScriptPanel')
H.AddChild(1, panel)
function ReStart()
  restarts = (restarts or 0) + 1
  later = engine.GameObject.New('LaterPanel')
  H.AddChild(1, later)
end
function Update() end
)lua";

// Handles to the root, the layers and the panel are taken before the reboot and compared
// afterwards. A handle turns false once its object is destroyed, so the same variables show what
// went and what stayed.
TEST_F(LaunchTest, ARebootDuringALaterLauncherRunKeepsTheScriptsLayersAndPanels) {
  using Core::Launch::Runtime::UiManager;
  ASSERT_NO_FATAL_FAILURE(MakePackage({{"Assets/Lua/VantorStart.lua.bytes", std::string(kLayeredScript)}}));
  auto launcher = Launcher::Instance();
  launcher->Init();
  Frames(2);
  ASSERT_EQ(launcher->CurrentStep(), nullptr);
  const auto oldRoot = UiManager::Instance().UIRoot;
  ASSERT_TRUE(oldRoot);
  ASSERT_EQ(UILayers::layers.size(), 8u);
  // This is a copy of the list, not a reference, so it still names the first run's layers whatever
  // the reboot does to UILayers::layers.
  const auto layers = UILayers::layers;
  auto panel = engine::GameObject::Find("ScriptPanel");
  ASSERT_TRUE(panel);
  // The script put its panel on layer 1.
  ASSERT_TRUE(panel->transform().parent() == &layers[1]->transform());

  // The scripts run the launcher again without a logout; its download step
  // reboots it once, as an installed update does.
  auto wrapper = std::make_unique<testing::RebootOnce>();
  // The raw pointer is taken before the move, because the launcher owns the step from then on. It
  // is valid only as long as the launcher keeps that step.
  testing::RebootOnce* reboot = wrapper.get();
  // ReplaceStep hands back the step it took out, and the wrapper receives it. Both happen before
  // RunLauncher, so the wrapper is complete when its turn comes.
  reboot->Wrap(launcher->ReplaceStep(5, std::move(wrapper)));
  LuaHelper::SetGameLogoutState(false);
  LuaHelper::RunLauncher();
  // A plain run gets two frames in these tests; this one gets six to leave room for the reboot.
  Frames(6);
  ASSERT_EQ(reboot->resets, 1);
  ASSERT_EQ(launcher->CurrentStep(), nullptr);
  // The streamed text is evaluated only when the check fails, so the reason is dereferenced only
  // when there is one.
  EXPECT_FALSE(launcher->FailureReason()) << *launcher->FailureReason();

  const auto newRoot = UiManager::Instance().UIRoot;
  ASSERT_TRUE(newRoot);
  EXPECT_FALSE(oldRoot) << "the old UI root went with the reboot";
  EXPECT_FALSE(newRoot == oldRoot);
  ASSERT_EQ(UILayers::layers.size(), 8u);
  // Three things must hold for the old layers: they are the same objects in the same places of the
  // list, they hang under the new root, and they keep their drawing order.
  for (std::size_t i = 0; i < layers.size(); ++i) {
    ASSERT_TRUE(layers[i]) << "Layer" << i;
    EXPECT_TRUE(UILayers::layers[i] == layers[i]) << "Layer" << i;
    EXPECT_TRUE(layers[i]->transform().parent() == &newRoot->transform()) << "Layer" << i;
    // Layer0 has no layer below it, and i - 1 would wrap around for an unsigned zero.
    if (i > 0) {
      EXPECT_GT(layers[i]->transform().GetSiblingIndex(), layers[i - 1]->transform().GetSiblingIndex())
          << "Layer" << i << " stays above Layer" << i - 1;
    }
  }
  ASSERT_TRUE(panel);
  EXPECT_TRUE(panel->transform().parent() == &layers[1]->transform());
  Lua::State* state = GameApp::Instance()->LuaMgr()->LuaState();
  ASSERT_NE(state, nullptr);
  // The global is nil until ReStart first runs, so 1 means one restart. LaterPanel, looked up
  // next, is created in that same call.
  EXPECT_EQ(state->Load("return restarts", "=test").Call<int>(), 1);
  auto later = engine::GameObject::Find("LaterPanel");
  ASSERT_TRUE(later) << "the script's ReStart could add to layer 1";
  EXPECT_TRUE(later->transform().parent() == &layers[1]->transform());
  EXPECT_EQ(log.Count(engine::LogType::Exception), 0);
  EXPECT_EQ(log.Count(engine::LogType::Error, "has been destroyed"), 0);
}

// A panel with a canvas whose effect (a particle system with a scaler, and
// one below it) sorts with it.
constexpr std::string_view kEffectPanel = R"({
  "name": "EffectPanel",
  "components": [{"type": "RectTransform"}, {"type": "Canvas", "fields": {"sortingOrder": 0}}],
  "children": [{
    "name": "FX",
    "components": [{"type": "ParticleSystem"}, {"type": "Korvane.ParticleScaler"},
                   {"type": "ParticleSystemRenderer", "fields": {"sortingOrder": 2}}],
    "children": [{
      "name": "Glow",
      "components": [{"type": "ParticleSystem"},
                     {"type": "ParticleSystemRenderer", "fields": {"sortingOrder": 5}}]
    }]
  }]
})";

// What the test's start script does, through the client's own start-up only:
// a panel with an effect put on layer 3, a scene loaded, the frame-rate
// monitor switched on with a threshold every frame rate is below, and a
// script routine on the host.
constexpr std::string_view kStartupScript = R"lua(
local H = Korvane.LuaHelper
local loader = Korvane.AssetsLoaderManager.Instance:GetLoader('startup')
panel = loader:LoadAssetSync('Prefabs/test/EffectPanel.prefab', true)
H.AddChild(3, panel)
H.LoadLevelASync('Scenes/Test/Arena', true, nil, function() sceneLoaded = true end)
local fc = Korvane.Core.Runtime.FrameCollector.Instance
fc:Init(function(average) warned = average end, 1, 2, 1000)
fc:Unmark(Korvane.Core.Runtime.EFrameState.Off)
routineSteps = 0
coroutine.start(function() for i = 1, 3 do coroutine.step(1) routineSteps = i end end)
function Update() end
)lua";

// One launch feeds all the checks below, so their order matters: the launch panel is opened and
// destroyed before the long wait, and the results of the scene load, the monitor and the routine
// are read only after it.
TEST_F(LaunchTest, TheClientsOwnStartUpConnectsEffectsLaunchPanelSceneNamesAndRoutines) {
  using Core::Launch::Runtime::UIDefine;
  using Core::Launch::Runtime::UiManager;
  // The package paths carry the Assets/ prefix and a .json ending that the script leaves out: it
  // asks for Prefabs/test/EffectPanel.prefab and Scenes/Test/Arena.
  ASSERT_NO_FATAL_FAILURE(MakePackage({{"Assets/Lua/VantorStart.lua.bytes", std::string(kStartupScript)},
                                       {"Assets/Prefabs/test/EffectPanel.prefab.json", std::string(kEffectPanel)},
                                       {"Assets/Scenes/Test/Arena.scene.json", R"({"roots":[{"name":"Sand"}]})"}}));
  Launcher::Instance()->Init();
  Frames(2);
  auto app = GameApp::Instance();
  ASSERT_TRUE(app && app->LuaMgr());
  Lua::State& state = *app->LuaMgr()->LuaState();

  // The effect under the re-ordered panel takes the panel's new order.
  auto panel = state.Get<engine::Handle<engine::GameObject>>("panel");
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->GetComponent<engine::Canvas>()->sortingOrder, 9001);
  auto fx = panel->transform().Find("FX");
  ASSERT_NE(fx, nullptr);
  // The prefab's own order is kept as an offset from the panel's: 2 becomes 9003 here, and 5
  // becomes 9006 for Glow. Glow has no scaler of its own, so the change has to reach objects below
  // the effect too.
  EXPECT_EQ(fx->GetComponent<engine::ParticleSystemRenderer>()->sortingOrder(), 2 + 9001);
  EXPECT_EQ(fx->Find("Glow")->GetComponent<engine::ParticleSystemRenderer>()->sortingOrder(), 5 + 9001);

  // The three launch-panel calls open, hide and destroy the panel.
  auto& ui = UiManager::Instance();
  // Closing the panel first makes sure that the one found below was opened by the script call.
  ui.CloseUIById(UIDefine::eLaunchPanel);
  state.DoString("Korvane.LuaHelper.OpenLaunchPanelOnLayer()");
  auto launch = ui.GetUI(UIDefine::eLaunchPanel);
  ASSERT_TRUE(launch);
  // A separate handle to the object is kept so that its destruction can still be seen after the
  // manager has dropped its entry.
  engine::Handle<engine::GameObject> launchObj = launch->uObj;
  ASSERT_TRUE(launchObj);
  EXPECT_EQ(launchObj->transform().parent()->name(), "Layer7");
  EXPECT_TRUE(launchObj->activeSelf());
  state.DoString("Korvane.LuaHelper.SetupLaunchPanelVisible(false)");
  EXPECT_FALSE(launchObj->activeSelf());
  state.DoString("Korvane.LuaHelper.SetupLaunchPanelVisible(true)");
  EXPECT_TRUE(launchObj->activeSelf());
  state.DoString("Korvane.LuaHelper.DestroyLaunchPanel()");
  EXPECT_FALSE(ui.GetUI(UIDefine::eLaunchPanel));
  // The manager forgets the panel at once, but the object is checked only after a further frame.
  Frames(1);
  EXPECT_FALSE(launchObj) << "the panel's object is gone";

  // The frame-rate warning names the loaded scene.
  Frames(70);
  EXPECT_TRUE(state.Get<bool>("sceneLoaded"));
  EXPECT_GT(state.Get<int>("warned"), 0);
  EXPECT_GE(log.Count(engine::LogType::Warning, "GameScene-Scenes/Test/Arena"), 1);

  // Script routines wait and resume on the host.
  EXPECT_EQ(state.Get<int>("routineSteps"), 3);

  // The effects' script-facing classes are bound for the client's scripts.
  state.DoString(R"lua(
    local batch = Korvane.DynamicBatch.Instance
    batch:AddParticleObj(77, 1)
    assert(Korvane.FxSetVelocity and Korvane.ParticleScaler and Korvane.EffectStatusReset
           and Korvane.ParticleAutoDestruction)
  )lua");
  // No object has the id 77, so the call only logs. That one line proves that it passed from Lua
  // into the bound class.
  EXPECT_EQ(log.Count(engine::LogType::Error, "77----- not find  !!!"), 1);

  // So are the tween controller, the timeline wrapper and the video player.
  state.DoString(R"lua(
    local host = engine.GameObject.New("TweenHost")
    local tween = host:AddComponent(typeof(Korvane.Tween.TweenController))
    tween:StartScale(engine.GameObject.New("TweenItem"), Vector3.one, Vector3.New(2, 2, 2), 0.05, 0,
                     true, function(self, obj) tweenEnded = self.tag .. obj.name end, {tag = "ended:"})
    assert(XTimeline and Korvane.VideoCG)
  )lua");
  Frames(2);
  // The callback joins the tag of the table passed last with the name of the scaled object, so
  // both arguments are checked by one string.
  EXPECT_EQ(state.Get<std::string>("tweenEnded"), "ended:TweenItem");
}

// The two seams look the launcher up when they are called and throw if they find none, so
// connecting before a launcher exists is fine and only the calls fail.
TEST(ScriptApiTest, WithoutALauncherTheLauncherCallsAreErrors) {
  ConnectScriptApi();
  EXPECT_THROW(LuaHelper::RunLauncher(), std::runtime_error);
  EXPECT_THROW(LuaHelper::SetGameLogoutState(true), std::runtime_error);
  ForgetScriptApi();
  GameApp::ResetConnections();
}

// The camera is registered after the connection is made. It is found all the same, because the
// seam asks the registry at each call instead of keeping a camera.
TEST(ScriptApiTest, VoiceMessagesPlayOnTheRegistrysMainCamera) {
  engine::EngineLoop loop;
  ConnectScriptApi();
  auto go = engine::GameObject::Create("Voice Camera");
  auto camera = go->AddComponent<engine::Camera>();
  CameraManager::Instance().RegistCamera(ECameraType::Main, camera);
  ASSERT_TRUE(RecordAudio::MainCamera);
  EXPECT_TRUE(RecordAudio::MainCamera() == camera);
  CameraManager::Instance().UnRegistCamera(ECameraType::Main, camera);
  // ForgetScriptApi leaves this hook alone, so the test clears it itself.
  RecordAudio::MainCamera = nullptr;
  ForgetScriptApi();
  GameApp::ResetConnections();
}

TEST(ScriptApiTest, TheSceneManagerReappliesTheLightSettingsOfTheFirstRootThatHasThem) {
  engine::EngineLoop loop;
  ConnectScriptApi();
  auto& scenes = Asset::Scenes::Runtime::GameSceneManager::Instance();
  ASSERT_TRUE(scenes.LightSettingsAction);
  auto plain = engine::GameObject::Create("Plain");
  // False means that this root has no settings, which tells the scene manager to go on to the next
  // one.
  EXPECT_FALSE(scenes.LightSettingsAction(plain));
  auto lit = engine::GameObject::Create("Lit");
  auto settings = lit->AddComponent<LightSystem::Runtime::LSettings>();
  settings->mLightingData.resize(2);
  // The install count keeps running across tests, so only the difference is compared: two forced
  // calls add 2.
  const int installs = engine::LightmapSettings::installCount();
  EXPECT_TRUE(scenes.LightSettingsAction(lit));
  EXPECT_TRUE(scenes.LightSettingsAction(lit));  // forced: installed again
  EXPECT_EQ(engine::LightmapSettings::installCount(), installs + 2);
  EXPECT_EQ(engine::LightmapSettings::lightmaps().size(), 2u);
  // The action sits on the scene manager's shared instance and would otherwise stay set for later
  // tests.
  scenes.LightSettingsAction = nullptr;
  ForgetScriptApi();
  GameApp::ResetConnections();
}

}  // namespace
}  // namespace Korvane

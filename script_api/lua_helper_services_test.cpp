// LuaHelper's environment services as scripts use them: the blur stack, the
// pointer tests, the panel reset, the launcher seams and scene loading, from
// real scripts on a real engine loop.

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "worldmap/camera_unit.h"
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "assets/game_loader.h"
#include "assets/game_scene_manager.h"
#include "binding/binding.h"
#include "binding/state.h"
#include "engine/graphics/camera.h"
#include "engine/runtime/dispatcher.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "net/net_test_support.h"
#include "render/effects/blur_manager.h"
#include "render/tween/tween_controller.h"
#include "script_api/bind.h"
#include "script_api/lua_helper.h"
#include "script_host/bind.h"
#include "script_host/game_app.h"
#include "script_host/game_app_test_support.h"
#include "ui/bridge/lua_behaviour.h"
#include "ui/screen/ui_layers.h"

namespace Korvane {

namespace {

using Core::Runtime::BlurManager;
using engine::GameObject;
using engine::Handle;
using namespace std::chrono_literals;

Handle<GameObject> Rect(const Handle<GameObject>& parent, const std::string& name,
                        engine::Vector2 min, engine::Vector2 max, engine::Vector2 size = {0, 0}) {
  auto go = GameObject::Create(name);
  if (parent) go->transform().SetParent(&parent->transform(), false);
  auto rt = go->AddComponent<engine::RectTransform>();
  rt->set_anchorMin(min);
  rt->set_anchorMax(max);
  rt->set_sizeDelta(size);
  return go;
}

// Test objects by name for the scripts, and the object's name back.
void BindTestObjects(Lua::Registry& r) {
  r.Function("Test.Name",
             [](engine::Handle<engine::Object> o) { return o ? o->name() : std::string(); });
  r.Function("Test.Find", [](std::string name) {
    auto go = GameObject::Find(name);
    if (!go) throw std::runtime_error("no object " + name);
    return go;
  });
  r.Function("Test.Panel", [](std::string name) {
    auto go = GameObject::Create(name);
    go->AddComponent<engine::RectTransform>();
    go->AddComponent<engine::Canvas>();
    return go;
  });
}

// The UI root with the eight layers and both blur objects, a main camera,
// and a script state with LuaHelper bound.
class ServicesTest : public ::testing::Test {
 protected:
  ServicesTest() {
    LuaHelper::ResetStatics();
    GameApp::ResetConnections();
    root = Rect(nullptr, "UIRoot", {0, 0}, {1, 1});
    root->AddComponent<engine::Canvas>();
    root->AddComponent<engine::GraphicRaycaster>();
    root->AddComponent<engine::CanvasScaler>()->referenceResolution = {1334, 750};
    GameApp::SetUIRootProvider([this] { return root; });
    for (const char* name : {"BlurImage", "BlurImageGuide"}) {
      auto blur = Rect(root, name, {0, 0}, {1, 1});
      blur->AddComponent<engine::RawImage>()->set_enabled(false);
    }
    LuaHelper::AddAllLayer(root, 8);
    camera = GameObject::Create("Main Camera");
    camera->SetActive(false);
    camera->set_tag("MainCamera");
    mainCamera = camera->AddComponent<engine::Camera>();
    // The blur runs its pass through the camera's unit, as on every camera.
    camera->AddComponent<CameraUnit>()->CameraType = ECameraType::Main;
    camera->SetActive(true);
    // The unit's timer pass starts with its first frame.
    loop.RunFrame(0.02f);
    loop.RunFrame(0.02f);
    state.Bind({&BindEngine, &BindLuaHelper, &BindTestObjects});
  }
  ~ServicesTest() override {
    if (auto manager = BlurManager::getInstance()) manager->Release();
    LuaHelper::ResetStatics();
    LuaHelper::LauncherRestartAction = nullptr;
    LuaHelper::GameLogoutStateAction = nullptr;
    LuaHelper::UITabUtilDisposeAction = nullptr;
    GameApp::ResetConnections();
  }

  void Run(const std::string& code) { state.DoString(code, "=test"); }
  template <class T>
  T Get(const std::string& global) {
    return state.Get<T>(global);
  }
  bool Eval(const std::string& expression) {
    return state.Load("return " + expression, "=test").Call<bool>();
  }
  std::string ErrorOf(const std::string& code) {
    try {
      state.DoString(code, "=test");
    } catch (const Lua::ScriptError& e) {
      return e.message();
    }
    return "";
  }
  static Handle<GameObject> Layer(int i) {
    return UILayers::layers.at(static_cast<std::size_t>(i));
  }
  static Handle<GameObject> BlurObject() { return LuaHelper::blurGoNormal; }
  static engine::RawImage& BlurImage() { return *BlurObject()->GetComponent<engine::RawImage>(); }
  static Handle<engine::RenderTexture> Shown() {
    return BlurImage().texture().As<engine::RenderTexture>();
  }

  engine::EngineLoop loop;
  engine::LogCapture log;
  Handle<GameObject> root, camera;
  Handle<engine::Camera> mainCamera;
  Lua::State state;
};

TEST_F(ServicesTest, BlurShowsAfterTheCaptureBeneathLaterPanelsAndStacksOnALayer) {
  Run(R"lua(
    H = Korvane.LuaHelper
    calls = ""
    a, b = Test.Panel("a"), Test.Panel("b")
    H.AddChild(3, a)
    H.ShowBlur(3, b, false, function() calls = calls .. "first;" end, false)
    H.AddChild(3, b)
    afterShow = calls
  )lua");
  // The capture is rendered with the frame; only then does the blur show.
  EXPECT_EQ(Get<std::string>("afterShow"), "");
  EXPECT_FALSE(BlurImage().enabled());
  auto capture = BlurManager::Instance()->ScreenShot();
  ASSERT_TRUE(capture);
  EXPECT_EQ(capture->width(), 640);
  EXPECT_EQ(capture->height(), 360);
  loop.RunFrame(0.02f);
  loop.RunFrame(0.02f);
  EXPECT_EQ(Get<std::string>("calls"), "first;");
  EXPECT_TRUE(BlurImage().enabled());
  EXPECT_TRUE(BlurImage().raycastTarget);
  EXPECT_EQ(Shown(), capture);
  EXPECT_EQ(mainCamera->commandBufferCount(), 0);
  // a, blur, b: the blur draws above a and beneath the panel added after it.
  EXPECT_EQ(LuaHelper::GetSortOrderByObj(BlurObject()), LuaHelper::PanelSortOrder(3, 1));
  EXPECT_EQ(LuaHelper::blurInfoList.at(0).sortOrder, LuaHelper::PanelSortOrder(3, 1));
  EXPECT_EQ(BlurObject()->transform().parent(), &Layer(3)->transform());

  // A second blur on the same layer reuses the capture and shows during the call.
  Run(R"lua(
    c = Test.Panel("c")
    H.ShowBlur(3, c, false, function() calls = calls .. "second;" end, false)
    duringCall = calls
    H.AddChild(3, c)
  )lua");
  EXPECT_EQ(Get<std::string>("duringCall"), "first;second;");
  EXPECT_EQ(BlurManager::Instance()->ScreenShot(), capture);
  ASSERT_EQ(LuaHelper::blurInfoList.size(), 2u);
  EXPECT_EQ(LuaHelper::blurInfoList[1].texture, capture);

  // Hiding c's blur puts the blur back directly beneath b, showing b's capture.
  Run("H.HideBlur(c, false)");
  ASSERT_EQ(LuaHelper::blurInfoList.size(), 1u);
  const auto& layer3 = Layer(3)->transform();
  EXPECT_EQ(layer3.GetChild(1).name(), "BlurImage");
  EXPECT_EQ(layer3.GetChild(2).name(), "b");
  EXPECT_EQ(Shown(), capture);
  EXPECT_TRUE(BlurImage().enabled());

  // The last one clears the stack and releases the capture; the next captures anew.
  Run("H.HideBlur(b, false)");
  EXPECT_TRUE(LuaHelper::blurInfoList.empty());
  EXPECT_FALSE(BlurImage().enabled());
  EXPECT_FALSE(BlurImage().raycastTarget);
  EXPECT_FALSE(BlurManager::Instance()->ScreenShot());
  EXPECT_EQ(BlurObject()->transform().parent(), &root->transform());
  Run("H.ShowBlur(3, b, false, nil, false)");
  EXPECT_TRUE(BlurManager::Instance()->ScreenShot());
}

// The layer-2 capture was released by the layer-4 one: bringing the layer-2
// blur back must not show the pooled texture, so it is captured anew.
TEST_F(ServicesTest, HidingTheUpperOfTwoLayersBringsTheLowerBlurBackWithAFreshCapture) {
  Run(R"lua(
    H = Korvane.LuaHelper
    p2, p4 = Test.Panel("p2"), Test.Panel("p4")
    H.ShowBlur(2, p2, false, nil, false)
    H.AddChild(2, p2)
  )lua");
  loop.RunFrame(0.02f);
  const auto first = BlurManager::Instance()->ScreenShot();
  Run("H.ShowBlur(4, p4, false, nil, false) H.AddChild(4, p4)");
  loop.RunFrame(0.02f);
  EXPECT_NE(LuaHelper::blurInfoList.at(1).texture, Handle<engine::RenderTexture>());

  Run("H.HideBlur(p4, false)");
  EXPECT_EQ(BlurObject()->transform().parent(), &Layer(2)->transform());
  EXPECT_EQ(Layer(2)->transform().GetChild(0).name(), "BlurImage");
  EXPECT_EQ(Layer(2)->transform().GetChild(1).name(), "p2");
  EXPECT_FALSE(BlurImage().enabled()) << "a released capture is not shown";
  loop.RunFrame(0.02f);
  const auto fresh = BlurManager::Instance()->ScreenShot();
  ASSERT_TRUE(fresh);
  EXPECT_EQ(Shown(), fresh);
  EXPECT_EQ(LuaHelper::blurInfoList.at(0).texture, fresh);
  EXPECT_TRUE(BlurImage().enabled());
  (void)first;
}

// The guide's blur is pushed like the others, but hiding it only hides the
// image and takes its own entry off.
TEST_F(ServicesTest, GuideBlurHidesOnlyItsImage) {
  Run(R"lua(
    H = Korvane.LuaHelper
    p, guide = Test.Panel("p"), Test.Panel("guide")
    H.ShowBlur(1, p, false, nil, false)
    H.AddChild(1, p)
  )lua");
  loop.RunFrame(0.02f);
  Run("H.ShowBlur(6, guide, false, nil, true) H.AddChild(6, guide)");
  loop.RunFrame(0.02f);
  auto& guideImage = *LuaHelper::blurGoGuide->GetComponent<engine::RawImage>();
  EXPECT_TRUE(guideImage.enabled());
  EXPECT_EQ(LuaHelper::blurGoGuide->transform().parent(), &Layer(6)->transform());
  mainCamera->set_enabled(false);
  Run("H.HideBlur(guide, true)");
  EXPECT_FALSE(guideImage.enabled());
  EXPECT_EQ(LuaHelper::blurGoGuide->transform().parent(), &root->transform());
  EXPECT_TRUE(mainCamera->enabled()) << "the main camera is switched back on";
  ASSERT_EQ(LuaHelper::blurInfoList.size(), 1u);
  EXPECT_EQ(LuaHelper::blurInfoList[0].prefab->name(), "p");
  EXPECT_TRUE(BlurImage().enabled());
}

TEST_F(ServicesTest, BlurAndLayerErrorsReachTheScript) {
  Run("H = Korvane.LuaHelper");
  EXPECT_NE(ErrorOf("H.ShowBlur(8, Test.Panel('x'), false, nil, false)")
                .find("UI layer 8 does not exist"),
            std::string::npos);
  EXPECT_TRUE(LuaHelper::blurInfoList.empty());
  EXPECT_NE(ErrorOf("H.ResetAllBehaviour(nil)").find("ResetAllBehaviour"), std::string::npos);
  EXPECT_NE(ErrorOf("H.RunLauncher()").find("RunLauncher"), std::string::npos);
  EXPECT_NE(ErrorOf("H.ShowBlur('three')").find("ShowBlur"), std::string::npos);
  root->GetComponent<engine::Canvas>()->set_enabled(false);
  engine::Object::DestroyImmediate(root->GetComponent<engine::Canvas>());
  EXPECT_NE(ErrorOf("local c = H.UICamera").find("has no canvas"), std::string::npos);
  // Hiding a blur nobody showed, and unloading a non-object, are harmless.
  EXPECT_EQ(ErrorOf("H.HideBlur(Test.Panel('y'), false) H.HideAllBlur() H.UnLoadGameObj(5) "
                    "H.UnLoadGameObj(nil)"),
            "");
}

TEST_F(ServicesTest, PointerTestsHitTheUIRaycastersAtAScreenPoint) {
  auto left = Rect(root, "Left", {0, 0}, {0.5f, 1});
  left->AddComponent<engine::Image>();
  auto centre = Rect(root, "Centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100});
  centre->AddComponent<engine::Image>();
  auto es = GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
  Run(R"lua(
    H = Korvane.LuaHelper
    local left, centre = Test.Find("Left"), Test.Find("Centre")
    r = {
      H.IsPointerOverUIObject(100, 360), H.IsPointerOverUIObject(1200, 40),
      H.IsPointerOverUIObjectExpectElse(700, 360, centre), H.IsPointerOverUIObjectExpectElse(100, 360, centre),
      H.IsPointerOverUIObjectExpectElse(700, 360, nil),
      H.IsPointerOverUIObjectsExpectElse(700, 360, {left, centre}), H.IsPointerOverUIObjectsExpectElse(700, 360, {left}),
      H.IsPointerOverUIObjectsExpectElse(700, 360, {}), H.IsPointerOverUIObjectsExpectElse(700, 360, nil),
    }
    text = ""
    for i = 1, 9 do text = text .. (r[i] and "1" or "0") end
  )lua");
  EXPECT_EQ(Get<std::string>("text"), "101001000");
  engine::Object::DestroyImmediate(es->gameObject());
  EXPECT_FALSE(Eval("Korvane.LuaHelper.IsPointerOverUIObject(100, 360)"));
}

TEST_F(ServicesTest, ResetAllBehaviourReleasesEverythingBelowAndOnlyThePanelBindingOnThePanel) {
  auto fn = [this] { return state.Load("return function() end", "=fn").Call<Lua::LuaFunction>(); };
  auto tbl = [this] { return state.Load("return {}", "=tbl").Call<Lua::LuaTable>(); };
  auto panel = Rect(nullptr, "Panel", {0, 0}, {1, 1});
  auto child = Rect(panel, "Child", {0, 0}, {1, 1});
  auto grandchild = Rect(child, "Grandchild", {0, 0}, {1, 1});
  grandchild->SetActive(false);  // inactive objects are reset too

  auto panelBinding = panel->AddComponent<LuaBehaviour>();
  auto panelClick = std::make_shared<LuaDelegate>(fn(), tbl());
  panelBinding->interactives[1] = panelClick;
  auto panelTween = panel->AddComponent<Tween::TweenController>();
  panelTween->LuaCallBackFunc = fn();
  auto childBinding = child->AddComponent<LuaBehaviour>();
  auto childToggle = std::make_shared<LuaDelegate>(fn());
  childBinding->toggleOnValueChanges[2] = childToggle;
  auto tween = grandchild->AddComponent<Tween::TweenController>();
  tween->LuaCallBackFunc = fn();
  tween->luaSelf = tbl();
  auto record = std::make_shared<Tween::TweenObjAttribute>(2);
  record->obj = child;
  record->luaCallBack = fn();
  record->luaSelf = tbl();
  tween->AddRecord(record);

  std::vector<std::string> tabBars;
  LuaHelper::UITabUtilDisposeAction = [&](GameObject& go) { tabBars.push_back(go.name()); };
  Run("Korvane.LuaHelper.ResetAllBehaviour(Test.Find('Panel'))");

  EXPECT_FALSE(panelClick->HasFunction());
  EXPECT_TRUE(panelBinding->interactives.empty());
  EXPECT_TRUE(panelTween->LuaCallBackFunc) << "the panel's own tween controller is left alone";
  EXPECT_FALSE(childToggle->HasFunction());
  EXPECT_FALSE(tween->LuaCallBackFunc) << "the script function is released";
  EXPECT_FALSE(tween->luaSelf);
  EXPECT_TRUE(tween->objAttributeList().empty());
  EXPECT_FALSE(record->luaCallBack || record->luaSelf || record->obj);
  EXPECT_EQ(tabBars, (std::vector<std::string>{"Grandchild", "Child"}));
}

TEST_F(ServicesTest, LauncherRestartAndLogoutGoThroughTheLauncherSeams) {
  std::vector<std::string> calls;
  LuaHelper::GameLogoutStateAction = [&](bool logout) {
    calls.push_back(logout ? "logout" : "login");
  };
  LuaHelper::LauncherRestartAction = [&] { calls.push_back("restart"); };
  LuaHelper::LaunchPanelOpenAction = [&] { calls.push_back("open"); };
  LuaHelper::LaunchPanelVisibleAction = [&](bool visible) {
    calls.push_back(visible ? "show" : "hide");
  };
  LuaHelper::LaunchPanelCloseAction = [&] { calls.push_back("close"); };
  Run(R"lua(
    local H = Korvane.LuaHelper
    H.SetGameLogoutState(true)
    H.RunLauncher()
    H.SetGameLogoutState(false)
    H.OpenLaunchPanelOnLayer()
    H.SetupLaunchPanelVisible(false)
    H.DestroyLaunchPanel()
  )lua");
  EXPECT_EQ(calls,
            (std::vector<std::string>{"logout", "restart", "login", "open", "hide", "close"}));
  LuaHelper::LaunchPanelOpenAction = nullptr;
  LuaHelper::LaunchPanelVisibleAction = nullptr;
  LuaHelper::LaunchPanelCloseAction = nullptr;
}

TEST_F(ServicesTest, RootsScreenAndObjectUtilities) {
  Run(R"lua(
    H = Korvane.LuaHelper
    res = H.Resolution
    resText = res.x .. "x" .. res.y
    uiRoot = Test.Name(H.UIRoot)
    ticks = H.CurrentTicks
    H.debugFunc = function() return "dbg" end
    H.PackerType = 3
    slots = H.debugFunc() .. H.PackerType
    H.debugFunc = nil
    cleared = H.debugFunc == nil
  )lua");
  EXPECT_EQ(Get<std::string>("slots"), "dbg3");
  EXPECT_TRUE(Get<bool>("cleared"));
  EXPECT_EQ(Get<std::string>("resText"), "1334x750");
  EXPECT_EQ(Get<std::string>("uiRoot"), "UIRoot");
  // Ticks since 0001-01-01: after 2020-01-01 (637134336000000000).
  EXPECT_GT(Get<std::int64_t>("ticks"), 637134336000000000) << "a 64-bit tick count, exact";

  auto holder = Rect(nullptr, "Holder", {0, 0}, {1, 1});
  auto a = Rect(holder, "A", {0, 0}, {1, 1});
  Rect(a, "B", {0, 0}, {1, 1})->SetActive(false);
  Run(R"lua(
    found = {}
    Korvane.LuaHelper.GetComponents(Test.Find("Holder"), typeof(engine.RectTransform), found)
    count, last = #found, Test.Name(found[3])
  )lua");
  EXPECT_EQ(Get<int>("count"), 3);
  EXPECT_EQ(Get<std::string>("last"), "B");
  Run("Korvane.LuaHelper.UnLoadGameObj(Test.Find('Holder'))");
  loop.RunFrame(0.02f);
  EXPECT_FALSE(GameObject::Find("Holder"));
}

}  // namespace
}  // namespace Korvane

namespace Korvane {
namespace {

// Scenes packed into real bundles, loaded and unloaded by a script.
class SceneScriptTest : public testing::HostTest {
 protected:
  void SetUp() override {
    Pack({{"Scenes/World/Map01.scene.json", R"({"roots":[{"name":"Terrain"}]})"},
          {"Prefabs/ui3d/UI3DRoot.prefab.json", R"({"name":"UI3DRoot"})"}});
    scenes.Clear();
    scenes.Init();
    state.Bind({&BindEngine, &BindLuaHelper});
  }
  void TearDown() override { scenes.Clear(); }

  Asset::Scenes::Runtime::GameSceneManager& scenes =
      Asset::Scenes::Runtime::GameSceneManager::Instance();
  Lua::State state;
};

TEST_F(SceneScriptTest, LoadAndUnloadCallTheScriptWithItsTableOnce) {
  state.DoString(R"lua(
    H = Korvane.LuaHelper
    events = ""
    ctx = { tag = "ctx" }
    local function note(self) events = events .. self.tag .. ";" end
    op = H.LoadLevelASync("Scenes/World/Map01", true, ctx, note)
    refused = H.LoadLevelASync("Scenes/World/Missing", true, { tag = "missing" }, note)
    gotOp, gotRefused = op ~= nil, refused ~= nil
    note = nil
  )lua",
                 "=test");
  EXPECT_TRUE(state.Get<bool>("gotOp"));
  EXPECT_FALSE(state.Get<bool>("gotRefused"));
  EXPECT_EQ(state.Get<std::string>("events"), "");
  for (int i = 0; i < 10 && state.Get<std::string>("events").empty(); ++i) loop.RunFrame(0.02f);
  EXPECT_EQ(state.Get<std::string>("events"), "ctx;");
  EXPECT_TRUE(engine::GameObject::Find("Terrain"));

  // Already loaded: no operation, the callback at once.
  state.DoString(R"lua(
    again = H.LoadLevelASync("Scenes/World/Map01", true, { tag = "again" }, function(t) events = events .. t.tag .. ";" end)
    unload = H.UnLoadLevelASync("Scenes/World/Map01", { tag = "gone" }, function(t) events = events .. t.tag .. ";" end)
    gotAgain = again ~= nil
  )lua",
                 "=test");
  EXPECT_FALSE(state.Get<bool>("gotAgain"));
  EXPECT_EQ(state.Get<std::string>("events"), "ctx;again;");
  for (int i = 0; i < 10 && state.Get<std::string>("events") == "ctx;again;"; ++i)
    loop.RunFrame(0.02f);
  EXPECT_EQ(state.Get<std::string>("events"), "ctx;again;gone;");
  EXPECT_FALSE(engine::GameObject::Find("Terrain"));
  EXPECT_EQ(state.StackTop(), 0);
}

TEST_F(SceneScriptTest, InitUI3DRootLoadsTheRootOnceAndKeepsIt) {
  auto launcher = engine::GameObject::Create("Launcher");
  launcher->AddComponent<Asset::Runtime::MobileLoader>()->Initialize();
  log.Clear();
  state.DoString(R"lua(
    H = Korvane.LuaHelper
    before = H.UI3DRoot == nil
    H.InitUI3DRoot()
    H.InitUI3DRoot()
    after = H.UI3DRoot ~= nil
  )lua",
                 "=test");
  EXPECT_TRUE(state.Get<bool>("before"));
  EXPECT_TRUE(state.Get<bool>("after"));
  EXPECT_EQ(log.Count(engine::LogType::Log, "Init UI3DRoot"), 1);
  auto root = LuaHelper::UI3DRoot();
  ASSERT_TRUE(root);
  EXPECT_EQ(root->transform().parent(), nullptr);
  EXPECT_EQ(root->transform().position(), engine::Vector3::zero);
  Asset::Runtime::GameLoader::SetInstance(nullptr);
}

}  // namespace
}  // namespace Korvane

// The UI layers and the sort orders of the panels on them, from framework
// code and from scripts.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "binding/binding.h"
#include "engine/graphics/particles.h"
#include "engine/object/transform.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "script_api/bind.h"
#include "script_api/lua_helper.h"
#include "script_host/bind.h"
#include "script_host/game_app.h"
#include "script_host/user_data.h"
#include "testing/lua_state.h"
#include "ui/screen/ui_layers.h"

namespace Korvane {
namespace {

using engine::GameObject;
using engine::Handle;

class LuaHelperTest : public ::testing::Test {
 protected:
  LuaHelperTest() {
    LuaHelper::ResetStatics();
    GameApp::ResetConnections();
    root = GameObject::Create("UIRoot");
    root->AddComponent<engine::RectTransform>();
    root->AddComponent<engine::Canvas>();
    root->set_layer(5);
    GameApp::SetUIRootProvider([this] { return root; });
    blur = GameObject::Create("BlurImage");
    blur->AddComponent<engine::RawImage>();
    guide = GameObject::Create("BlurImageGuide");
    guide->AddComponent<engine::RawImage>();
    LuaHelper::AddAllLayer(root, 8);
  }
  ~LuaHelperTest() override {
    LuaHelper::ResetStatics();
    UILayers::EffectSortOrderAction = nullptr;
    GameApp::ResetConnections();
  }

  static Handle<GameObject> Panel(const std::string& name, bool canvas = true) {
    auto go = GameObject::Create(name);
    go->AddComponent<engine::RectTransform>();
    if (canvas) go->AddComponent<engine::Canvas>();
    return go;
  }
  static Handle<GameObject> Child(const Handle<GameObject>& parent, const std::string& name) {
    auto go = GameObject::Create(name);
    go->transform().SetParent(&parent->transform(), false);
    return go;
  }
  static int Order(const Handle<GameObject>& go) {
    return go->GetComponent<engine::Canvas>()->sortingOrder;
  }
  static std::vector<std::string> Names(const Handle<GameObject>& parent) {
    std::vector<std::string> names;
    for (int i = 0; i < parent->transform().childCount(); ++i)
      names.push_back(parent->transform().GetChild(i).name());
    return names;
  }
  static Handle<GameObject> Layer(int i) {
    return UILayers::layers.at(static_cast<std::size_t>(i));
  }

  engine::EngineLoop loop;
  engine::LogCapture log;
  Handle<GameObject> root, blur, guide;
};

TEST_F(LuaHelperTest, AddAllLayerBuildsEightFullScreenLayersAndFindsTheBlurObjects) {
  ASSERT_EQ(UILayers::layers.size(), 8u);
  EXPECT_EQ(Names(root), (std::vector<std::string>{"Layer0", "Layer1", "Layer2", "Layer3", "Layer4",
                                                   "Layer5", "Layer6", "Layer7"}));
  for (int i = 0; i < 8; ++i) {
    auto layer = Layer(i);
    auto rect = layer->GetComponent<engine::RectTransform>();
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->anchorMin(), engine::Vector2(0, 0));
    EXPECT_EQ(rect->anchorMax(), engine::Vector2(1, 1));
    EXPECT_EQ(rect->offsetMin(), engine::Vector2(0, 0));
    EXPECT_EQ(rect->offsetMax(), engine::Vector2(0, 0));
    EXPECT_EQ(layer->layer(), 5);
    EXPECT_FALSE(layer->GetComponent<engine::Canvas>()) << "layers carry no canvas";
  }
  EXPECT_EQ(LuaHelper::blurGo, blur);
  EXPECT_EQ(LuaHelper::blurGoNormal, blur);
  EXPECT_EQ(LuaHelper::blurGoGuide, guide);
  EXPECT_EQ(LuaHelper::_postBlur, blur->GetComponent<engine::RawImage>());
  EXPECT_EQ(LuaHelper::blurCanvas, blur->GetComponent<engine::Canvas>());
  for (const auto& b : {blur, guide}) {
    EXPECT_EQ(b->GetComponents<engine::Canvas>().size(), 1u);
    EXPECT_TRUE(b->GetComponent<engine::GraphicRaycaster>());
  }
}

TEST_F(LuaHelperTest, WithoutBlurObjectsTheLayersAreStillBuilt) {
  engine::Object::DestroyImmediate(blur);
  engine::Object::DestroyImmediate(guide);
  LuaHelper::AddAllLayer(root, 2);
  EXPECT_EQ(UILayers::layers.size(), 10u) << "a second call appends";
  EXPECT_EQ(root->transform().GetChild(9).name(), "Layer1");
  EXPECT_FALSE(LuaHelper::blurGo);
  EXPECT_EQ(log.Count(engine::LogType::Warning, "BlurImage"), 2);
}

TEST_F(LuaHelperTest, PanelsOnALayerAreOrderedByPositionAndInsertingRenumbers) {
  auto a = Panel("a"), b = Panel("b"), c = Panel("c");
  for (const auto& p : {a, b, c}) LuaHelper::AddChild(0, p);
  EXPECT_EQ(Order(a), 1);
  EXPECT_EQ(Order(b), 51);
  EXPECT_EQ(Order(c), 101);

  auto d = Panel("d");
  LuaHelper::AddChildByIndex(0, d, 0);
  EXPECT_EQ(Names(Layer(0)), (std::vector<std::string>{"d", "a", "b", "c"}));
  EXPECT_EQ(Order(d), 1);
  EXPECT_EQ(Order(a), 51);
  EXPECT_EQ(Order(b), 101);
  EXPECT_EQ(Order(c), 151);
  for (const auto& p : {a, b, c, d}) {
    EXPECT_TRUE(p->GetComponent<engine::Canvas>()->overrideSorting);
    EXPECT_TRUE(p->GetComponent<engine::GraphicRaycaster>());
    EXPECT_EQ(p->layer(), 5);
  }
}

TEST_F(LuaHelperTest, EachLayerHasItsOwnBand) {
  const std::pair<int, std::vector<int>> cases[] = {
      {2, {6001, 6051, 6101}}, {7, {21001, 21051}}, {1, {3001}}};
  for (const auto& [layer, orders] : cases) {
    for (std::size_t i = 0; i < orders.size(); ++i) {
      auto p = Panel("p" + std::to_string(layer) + "_" + std::to_string(i), false);
      LuaHelper::AddChild(layer, p);
      EXPECT_EQ(Order(p), orders[i]) << "layer " << layer << " position " << i;
    }
  }
}

TEST_F(LuaHelperTest, APanelIsPlacedAtZeroWithUnitScale) {
  auto p = Panel("p");
  p->transform().set_localPosition({5, 6, 7});
  p->transform().set_localScale({2, 2, 2});
  LuaHelper::AddChild(3, p);
  EXPECT_EQ(p->transform().parent(), &Layer(3)->transform());
  EXPECT_EQ(p->transform().localPosition(), engine::Vector3(0, 0, 0));
  EXPECT_EQ(p->transform().localScale(), engine::Vector3(1, 1, 1));
}

TEST_F(LuaHelperTest, NestedCanvasesMoveWithTheirPanelExceptFxLogin) {
  auto a = Panel("a");
  auto b = Panel("b");
  auto nested = Child(b, "nested");
  nested->AddComponent<engine::Canvas>()->sortingOrder = 60;
  auto fx = Child(b, "FX_login");
  fx->AddComponent<engine::Canvas>()->sortingOrder = 70;
  b->GetComponent<engine::Canvas>()->sortingOrder = 51;

  LuaHelper::AddChild(0, a);
  LuaHelper::AddChild(0, b);
  EXPECT_EQ(Order(b), 51);
  EXPECT_EQ(Order(nested), 60) << "an unchanged panel leaves its children alone";

  LuaHelper::AddChildByIndex(0, Panel("first"), 0);
  EXPECT_EQ(Order(b), 101);
  EXPECT_EQ(Order(nested), 110);
  EXPECT_EQ(Order(fx), 70);
}

TEST_F(LuaHelperTest, InactivePanelsKeepTheirOrderButTakeAPosition) {
  auto a = Panel("a"), hidden = Panel("hidden"), c = Panel("c");
  hidden->GetComponent<engine::Canvas>()->sortingOrder = 7;
  hidden->SetActive(false);
  for (const auto& p : {a, hidden, c}) LuaHelper::AddChild(4, p);
  EXPECT_EQ(Order(a), 12001);
  EXPECT_EQ(Order(hidden), 7);
  EXPECT_EQ(Order(c), 12101);
}

TEST_F(LuaHelperTest, EffectsBelowAMovedPanelGetTheirOffset) {
  std::vector<std::pair<std::string, int>> seen;
  UILayers::EffectSortOrderAction = [&seen](const Handle<GameObject>& go, int offset) {
    seen.emplace_back(go->name(), offset);
  };
  auto panel = Panel("panel");
  auto plain = Child(panel, "plain");
  Child(Child(plain, "deep"), "sparks")->AddComponent<engine::ParticleSystem>();
  auto withCanvas = Child(panel, "withCanvas");
  withCanvas->AddComponent<engine::Canvas>()->sortingOrder = 5;
  withCanvas->AddComponent<engine::ParticleSystem>();
  auto fx = Child(panel, "FX_login");
  fx->AddComponent<engine::ParticleSystem>();
  Child(panel, "nothing");

  panel->GetComponent<engine::Canvas>()->sortingOrder = 0;
  LuaHelper::AddChild(1, panel);  // 0 -> 3001
  EXPECT_EQ(seen,
            (std::vector<std::pair<std::string, int>>{{"sparks", 3001}, {"withCanvas", 3006}}));
}

TEST_F(LuaHelperTest, LayerFailuresAndObjectsWithoutCanvas) {
  auto p = Panel("p");
  EXPECT_THROW(LuaHelper::AddChild(8, p), std::out_of_range);
  EXPECT_THROW(LuaHelper::AddChild(-1, p), std::out_of_range);
  EXPECT_THROW(LuaHelper::SetLayerActive(8, false), std::out_of_range);
  EXPECT_EQ(p->transform().parent(), nullptr) << "a bad layer leaves the panel alone";
  LuaHelper::AddChild(0, nullptr);  // nothing
  EXPECT_THROW(LuaHelper::GetSortOrderByObj(Panel("bare", false)), std::invalid_argument);

  LuaHelper::SetLayerActive(6, false);
  EXPECT_FALSE(Layer(6)->activeSelf());
}

TEST_F(LuaHelperTest, SetCanvasSortOrderKeepsAnInactiveObjectInactive) {
  auto p = Panel("p", false);
  p->SetActive(false);
  LuaHelper::SetCanvasSortOrder(p, 42);
  EXPECT_FALSE(p->activeSelf());
  EXPECT_EQ(LuaHelper::GetSortOrderByObj(p), 42);
  EXPECT_TRUE(p->GetComponent<engine::Canvas>()->overrideSorting);
  EXPECT_TRUE(p->GetComponent<engine::GraphicRaycaster>());
}

TEST_F(LuaHelperTest, AddChild2ParentsWithoutCanvasOrOrders) {
  auto p = Panel("p", false);
  p->GetComponent<engine::RectTransform>()->set_anchoredPosition({30, 40});
  LuaHelper::AddChild2(root, p);
  EXPECT_EQ(p->transform().parent(), &root->transform());
  EXPECT_EQ(p->layer(), 5);
  EXPECT_EQ(p->GetComponent<engine::RectTransform>()->anchoredPosition(), engine::Vector2(0, 0));
  EXPECT_FALSE(p->GetComponent<engine::Canvas>());
}

TEST_F(LuaHelperTest, CachePanelIsMadeOnceFirstUnderTheRoot) {
  auto cache = LuaHelper::CachePanel();
  EXPECT_EQ(LuaHelper::CachePanel(), cache);
  EXPECT_EQ(cache->name(), "CacheUIPanel");
  EXPECT_EQ(&root->transform().GetChild(0), &cache->transform());
  EXPECT_EQ(root->transform().childCount(), 9);
  EXPECT_EQ(cache->GetComponent<engine::RectTransform>()->anchorMax(), engine::Vector2(1, 1));
}

TEST_F(LuaHelperTest, UserDataKeepsTextValues) {
  auto data = Panel("p")->AddComponent<UserData>();
  EXPECT_FALSE(data->ContainsKey("sortingOrder"));
  EXPECT_THROW(data->GetUserData("sortingOrder"), std::out_of_range);
  data->SetUserData("sortingOrder", "3");
  data->SetUserData("sortingOrder", "-4");
  EXPECT_TRUE(data->ContainsKey("sortingOrder"));
  EXPECT_EQ(data->GetUserData("sortingOrder"), "-4");
}

// Scripts reach the layers through the class; objects cross as handles.
TEST_F(LuaHelperTest, ScriptsPlacePanelsAndSeeLayerErrors) {
  Lua::State state;
  Lua::Registry& r = state.registry();
  state.Bind({&BindEngine, &BindLuaHelper});
  r.Function("Test.Name", [](Handle<engine::Object> o) { return o ? o->name() : std::string(); });
  r.Function("Test.Panel", [](std::string name) { return Panel(name); });
  state.DoString(R"lua(
    local H = Korvane.LuaHelper
    local a, b = Test.Panel("a"), Test.Panel("b")
    H.AddChild(2, a)
    H.AddChildByIndex(2, b, 0)
    orders = H.GetSortOrderByObj(a) .. "," .. H.GetSortOrderByObj(b)
    badOk, badErr = pcall(H.AddChild, 8, a)
    cacheName = Test.Name(H.CachePanel)
  )lua");
  EXPECT_EQ(state.Get<std::string>("orders"), "6051,6001");
  EXPECT_FALSE(state.Get<bool>("badOk"));
  EXPECT_NE(state.Get<std::string>("badErr").find("UI layer 8 does not exist"), std::string::npos);
  EXPECT_EQ(state.Get<std::string>("cacheName"), "CacheUIPanel");
}

}  // namespace
}  // namespace Korvane

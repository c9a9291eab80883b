// LuaUtil's UI rectangles and layout, called from scripts.

#include <gtest/gtest.h>

#include <string>

#include "engine/object/transform.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "engine/ui/retained_widgets.h"
#include "engine/ui/toolkit.h"
#include "script_api/bind.h"
#include "script_api/lua_util_test_support.h"
#include "script_api/lua_util_ui.h"
#include "script_host/bind.h"
#include "script_host/game_app.h"
#include "testing/near.h"
#include "testing/ui_elements.h"
#include "ui/bind.h"
#include "ui/text/l_input_field.h"
#include "ui/bridge/lua_drag_component.h"
#include "ui/images/ui_ray_cast.h"
#include "worldmap/bind.h"

namespace Korvane {
namespace {

using engine::GameObject;
using engine::Handle;
using engine::RectTransform;
using engine::Vector2;
using testing::ExpectNear;

// Gives each test a canvas with a centred 400 x 300 parent, from which the expected sizes of
// stretched elements are worked out. The script runner, its state, the log and the frame loop come
// from the base fixture.
class LuaUtilUITest : public testing::LuaUtilTest {
 protected:
  void SetUp() override {
    // The GameApp connections are static and outlive a fixture, so a UI root provider left by
    // another test has to go before this one starts.
    GameApp::ResetConnections();
    LuaUtilTest::SetUp();
    canvas = testing::MakeCanvas();
    parent = Element("parent", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 300});
  }
  void TearDown() override {
    // The provider of a drag bar test captures a handle to that test's root object, so it is
    // dropped before the base fixture is torn down.
    GameApp::ResetConnections();
    LuaUtilTest::TearDown();
  }

  // The name serves twice: as the object's name, which error messages quote, and as the global
  // through which scripts reach the object. Reusing a name within a test points the global at the
  // newer object.
  Handle<GameObject> Element(const std::string& name, const Handle<GameObject>& under,
                             Vector2 anchorMin, Vector2 anchorMax, Vector2 sizeDelta) {
    auto go = testing::MakeRect(under, name, anchorMin, anchorMax, sizeDelta);
    state.Set(name, go);
    return go;
  }
  // Dereferences without a check, so pass only objects known to have a RectTransform.
  static RectTransform& Rt(const Handle<GameObject>& go) {
    return *go->GetComponent<RectTransform>();
  }

  Handle<GameObject> canvas, parent;
};

// Uses stretched elements on purpose, because on fixed ones the rect size equals the size delta
// and the two sources could not be told apart.
TEST_F(LuaUtilUITest, SizeDeltaSettersTakeTheKeptAxisFromTheRectSize) {
  // Stretched across the 400-wide parent with margins of 10: rect 380 x 50.
  auto item = Element("item", parent, {0, 0.5f}, {1, 0.5f}, {-20, 50});
  Run(R"lua(
    local w, h = U.GetRectTransformRect(item, 0, 0)
    assert(w == 380 and h == 50, w .. " x " .. h)
    local d = U.GetSizeDelta(item)
    assert(getmetatable(d) == Vector2 and d.x == -20 and d.y == 50)
    U.SetSizeDeltaX(item, 100)
  )lua");
  // The y anchors coincide, so the rect height is the size delta's 50 and comes through unchanged.
  ExpectNear(Rt(item).sizeDelta(), {100, 50});
  // The stretched width is the parent's 400 plus the new delta of 100.
  EXPECT_FLOAT_EQ(Rt(item).rect().width, 500.0f);

  Run("U.AddSizeDeltaX(item, 20)");  // the rect's width 500, not the size delta's 100
  ExpectNear(Rt(item).sizeDelta(), {520, 50});

  // Stretched vertically too: the rect's width replaces the size delta's x.
  auto tall = Element("tall", parent, {0.5f, 0}, {0.5f, 1}, {80, -100});
  // The item `tall` starts 300 - 100 = 200 high. A delta of 10 makes it 310, and adding 5 to that
  // rect height gives the 315 expected below, not 15.
  Run(R"lua(
    U.SetSizeDeltaY(tall, 10)
    assert(U.GetSizeDeltaX(tall) == 80 and U.GetSizeDeltaY(tall) == 10)
    U.AddSizeDeltaY(tall, 5)
    U.SetSizeDelta(item, 7, 8)
  )lua");
  ExpectNear(Rt(tall).sizeDelta(), {80, 315});
  ExpectNear(Rt(item).sizeDelta(), {7, 8});
}

// The position goes from (3, 4) through two steps of -5 and one of +1 to (4, -6), which shows that
// the Add functions accumulate and leave the other axis alone.
TEST_F(LuaUtilUITest, AnchoredPositionsAndOffsets) {
  auto item = Element("item", parent, {0, 0}, {1, 1}, {-20, -20});
  Run(R"lua(
    U.SetAnchoredPosition(item, 3, 4)
    U.AddAnchoredPositionY(item, -5)
    U.AddAnchoredPositionY(item, -5)
    U.AddAnchoredPositionX(item, 1)
    local x, y = U.GetAnchoredPosition(item, 0, 0)
    assert(x == 4 and y == -6, x .. ", " .. y)
    U.SetAnchoredPositionX(item, 9)
    assert(U.GetAnchoredPositionX(item) == 9 and U.GetAnchoredPositionY(item) == -6)
    U.SetAnchoredPositionY(item, 0)
    U.SetAnchoredPositionX(item, 0)

    U.SetOffsetMin(item, 10, 20)
    U.SetOffsetMax(item, -30, -40)
    U.SetBottom(item, 5)
    assert(U.GetBottom(item) == 5)
    local minX, minY, maxX, maxY = U.GetUIPosition(item, 0, 0, 0, 0)
    assert(minX == 10 and minY == 5 and maxX == -30 and maxY == -40, "SetBottom keeps left and the top-right corner")
    U.SetPivotMiddle(item)
  )lua");
  // SetBottom replaced only the 20 of the earlier {10, 20}.
  ExpectNear(Rt(item).offsetMin(), {10, 5});
  ExpectNear(Rt(item).offsetMax(), {-30, -40});
  ExpectNear(Rt(item).pivot(), {0.5f, 0.5f});
}

// One object starts without a RectTransform and the other with wrong anchors, position and scale;
// both must end up the same.
TEST_F(LuaUtilUITest, InitRectTransformMakesTheElementFillItsParent) {
  auto bare = Make("bare", parent);
  auto moved = Element("moved", parent, {0.2f, 0.2f}, {0.4f, 0.4f}, {10, 10});
  // The z of 7 matters most here: resetting the offsets would clear x and y, but only the 3D
  // position clears z.
  Rt(moved).set_anchoredPosition3D({5, 6, 7});
  moved->transform().set_localScale({2, 2, 2});
  Run(R"lua(
    U.InitRectTransform(bare)
    U.InitRectTransform(moved)
  )lua");
  for (const auto& go : {bare, moved}) {
    ASSERT_TRUE(go->GetComponent<RectTransform>());
    // The rect is given relative to the centred pivot, so filling a 400 x 300 parent starts it at
    // (-200, -150).
    ExpectNear(Rt(go).rect(), engine::Rect(-200, -150, 400, 300));
    ExpectNear(Rt(go).anchoredPosition(), {0, 0});
    EXPECT_EQ(go->transform().localScale(), engine::Vector3(1, 1, 1));
  }
  EXPECT_FLOAT_EQ(moved->transform().localPosition().z, 0.0f);
}

// Three objects cover the cases: `row` has a layout element and group but no fitter yet, `bare`
// has none of them, and `fitted` brings its own fitter.
TEST_F(LuaUtilUITest, LayoutElementsGroupsAndFitters) {
  auto row = Element("row", parent, {0, 0}, {1, 1}, {0, 0});
  auto element = row->AddComponent<engine::LayoutElement>();
  auto vertical = row->AddComponent<engine::VerticalLayoutGroup>();
  auto bare = Make("bare");
  auto fitted = Element("fitted", parent, {0, 0}, {1, 1}, {0, 0});
  fitted->AddComponent<engine::ContentSizeFitter>();  // unconstrained on both axes
  // `row` gets a new fitter with both axes at the preferred size and then loses the horizontal
  // one. `fitted` keeps its unconstrained axes until the vertical one is switched on.
  Run(R"lua(
    U.SetLayoutElementPHeight(row, 42)
    U.SetLayoutElementMinWidth(row, 7)
    U.SetLayoutElementMinHeight(row, 8)
    assert(select(1, U.GetLayoutElementPHeight(row, 0)) == 42)
    assert(U.GetLayoutElementPHeight(bare, 0) == 0, "0 without a layout element")
    U.SetLayoutElementPHeight(bare, 42)       -- nothing without one

    local group = U.GetVerticalLayoutGroup(row)
    assert(group ~= nil and typeof(group) == typeof(engine.UI.VerticalLayoutGroup))
    assert(U.GetHorizontalLayoutGroup(row) == nil and U.GetVerticalLayoutGroup(nil) == nil)

    U.AddContentSizeFitter(row)
    U.AddContentSizeFitter(fitted)            -- an existing fitter stays as it is
    U.SetContentSizeFitterHorizontal(row, false)
    U.SetContentSizeFitterVertical(fitted, true)
    U.SetContentSizeFitterHorizontal(bare, true)  -- logs, then nothing
  )lua");
  EXPECT_FLOAT_EQ(element->preferredHeight(), 42);
  EXPECT_FLOAT_EQ(element->minWidth(), 7);
  EXPECT_FLOAT_EQ(element->minHeight(), 8);
  EXPECT_TRUE(vertical);
  using Fit = engine::ContentSizeFitter::FitMode;
  auto rowFit = row->GetComponent<engine::ContentSizeFitter>();
  EXPECT_EQ(rowFit->horizontalFit, Fit::Unconstrained);
  EXPECT_EQ(rowFit->verticalFit, Fit::PreferredSize);
  // Fetches the whole list because a single lookup would not reveal a second fitter added next to
  // the first.
  auto kept = fitted->GetComponents<engine::ContentSizeFitter>();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0]->horizontalFit, Fit::Unconstrained);
  EXPECT_EQ(kept[0]->verticalFit, Fit::PreferredSize);
  // The two lines come from `row` and `bare`, although `bare` has no fitter to change.
  EXPECT_EQ(log.Count(engine::LogType::Log, "SetContentSizeFitterHorizontal"), 2);
  EXPECT_EQ(log.Count(engine::LogType::Log, "SetContentSizeFitterVertical"), 1);
}

TEST_F(LuaUtilUITest, ImageTypesAndTextAlignment) {
  auto img = Element("icon", parent, {0, 0}, {1, 1}, {0, 0})->AddComponent<engine::Image>();
  auto label = Element("label", parent, {0, 0}, {1, 1}, {0, 0})->AddComponent<engine::Text>();
  state.Set("img", img);
  state.Set("text", label);
  using Type = engine::Image::Type;
  // 7 and 0 stand for the numbers outside 1 to 3, which must fall back to the simple type.
  const struct {
    int t;
    Type type;
  } cases[] = {
      {1, Type::Sliced}, {2, Type::Tiled}, {3, Type::Filled}, {7, Type::Simple}, {0, Type::Simple}};
  for (const auto& c : cases) {
    // Starting from Tiled means that a Simple result must come from the call and not from an image
    // that was simple already.
    img->type = Type::Tiled;
    Run("U.SetImageType(img, " + std::to_string(c.t) + ")");
    EXPECT_EQ(img->type, c.type) << "type " << c.t;
  }
  // The last case in the loop left the image simple, so the filled type is set again before its
  // direction is checked.
  Run("U.SetImageType(img, 3)");
  EXPECT_EQ(img->fillMethod, engine::Image::FillMethod::Horizontal);

  // The nil call shares the chunk with a real one: it must neither raise an error nor disturb the
  // alignment just set.
  Run("U.SetTextLowerCenter(text)  U.SetTextMiddleCenter(nil)");
  EXPECT_EQ(label->alignment, engine::TextAnchor::LowerCenter);
  Run("U.SetTextMiddleCenter(text)  U.SetTextLowerCenter(nil)");
  EXPECT_EQ(label->alignment, engine::TextAnchor::MiddleCenter);
}

// Three canvases are compared: one on the panel itself, one on an active child and one on a
// switched-off child, whose enabled flag must survive.
TEST_F(LuaUtilUITest, CanvasSwitchesLeaveSwitchedOffPartsAlone) {
  auto panel = Element("panel", parent, {0, 0}, {1, 1}, {0, 0});
  auto own = panel->AddComponent<engine::Canvas>();
  auto on = Element("on", panel, {0, 0}, {1, 1}, {0, 0})->AddComponent<engine::Canvas>();
  auto offObject = Element("off", panel, {0, 0}, {1, 1}, {0, 0});
  auto off = offObject->AddComponent<engine::Canvas>();
  offObject->SetActive(false);
  Run("U.SetAllCanvasActive(panel, false)");
  EXPECT_FALSE(own->enabled());
  EXPECT_FALSE(on->enabled());
  EXPECT_TRUE(off->enabled()) << "canvases under a switched-off child stay as they are";
  // Switching both back on gives the next step a known start, so that a change to the panel's
  // canvas alone stands out.
  Run("U.UpdateCanvasEnabled(panel, true)");
  EXPECT_TRUE(own->enabled());
  EXPECT_TRUE(on->enabled());

  // `parent` has no canvas of its own, so the second call must do nothing; if it searched the
  // descendants, the canvas of `on` would go off too.
  Run("U.SetUIActive(panel, false)  U.SetUIActive(parent, false)");
  EXPECT_FALSE(own->enabled());
  EXPECT_TRUE(on->enabled());
  EXPECT_TRUE(panel->activeSelf()) << "the object itself stays as it is";
}

TEST_F(LuaUtilUITest, TheCharLimitReachesTheOwnInputField) {
  auto fieldObject = Element("field", parent, {0, 0}, {1, 1}, {0, 0});
  auto field = fieldObject->AddComponent<LInputField>();
  state.Set("field", field);
  loop.RunFrame(0.02f);  // the field subscribes its cut when it starts
  Run("U.SetKvInputFieldCharLimit(field, 5)");
  EXPECT_EQ(field->charLimit, 5);
  field->set_text("abcdef");
  EXPECT_EQ(field->text(), "abcde");
  // The limit of 5 is used up by 2 + 2 for the two characters and 1 for the "a", so "bc" is cut
  // off.
  field->set_text(
      "\xE4\xBD\xA0\xE5\xA5\xBD"
      "abc");  // two Chinese characters weigh 2 each
  EXPECT_EQ(field->text(),
            "\xE4\xBD\xA0\xE5\xA5\xBD"
            "a");
}

// Builds the button that ShowReqCost expects. Creation order matters, as the cost line has to be
// child 0 of the layout group and the label child 1.
class LuaUtilReqCostTest : public LuaUtilUITest {
 protected:
  void SetUp() override {
    LuaUtilUITest::SetUp();
    button = Element("button", parent, {0, 0}, {1, 1}, {0, 0});
    auto content = Element("content", button, {0, 0}, {1, 1}, {0, 0});
    content->AddComponent<engine::VerticalLayoutGroup>();
    cost = Element("cost", content, {0, 0}, {1, 1}, {0, 0});
    // Starts hidden so that the first call to show it is a real change; otherwise the label would
    // not be resized.
    cost->SetActive(false);
    label = Element("label", content, {0, 0}, {1, 1}, {0, 0})->AddComponent<engine::Text>();
  }
  Handle<GameObject> button, cost;
  Handle<engine::Text> label;
};

// Each round ends with the cost line hidden, which is the state the next one needs. For 26 the
// sizes run 26, 22, 22 on the repeated call, and back to 26.
TEST_F(LuaUtilReqCostTest, TheLabelShrinksWhileTheCostLineShows) {
  const struct {
    // The label's size while the cost line is hidden; hiding the line must restore it.
    int authored;
    // The size expected while the line shows. 30 is not in the mapping and so stays the same.
    int shown;
  } cases[] = {{22, 20}, {26, 22}, {30, 30}};
  for (const auto& c : cases) {
    label->fontSize = c.authored;
    Run("U.ShowReqCost(button, true)");
    EXPECT_TRUE(cost->activeSelf());
    EXPECT_EQ(label->fontSize, c.shown) << c.authored;
    EXPECT_EQ(label->resizeTextMaxSize, c.shown) << c.authored;
    Run("U.ShowReqCost(button, true)");  // already shown: nothing changes
    EXPECT_EQ(label->fontSize, c.shown) << c.authored;
    Run("U.ShowReqCost(button, false)");
    EXPECT_FALSE(cost->activeSelf());
    EXPECT_EQ(label->fontSize, c.authored) << c.authored;
    EXPECT_EQ(label->resizeTextMaxSize, c.authored) << c.authored;
  }
}

// `lone` has a layout group with a single child and `noGroup` has no group at all, so each stops
// at a different check.
TEST_F(LuaUtilReqCostTest, MissingPartsReturnQuietlyButALabelWithoutTextIsAnError) {
  label->fontSize = 22;
  auto lone = Element("lone", parent, {0, 0}, {1, 1}, {0, 0});
  lone->AddComponent<engine::VerticalLayoutGroup>();
  Element("only", lone, {0, 0}, {1, 1}, {0, 0});
  Make("noGroup");
  Run(R"lua(
    U.ShowReqCost(nil, true)
    U.ShowReqCost(noGroup, true)
    U.ShowReqCost(lone, true)
  )lua");
  EXPECT_EQ(label->fontSize, 22);

  // Removes only the Text component. The object stays as child 1, so the call gets past the child
  // count and reaches the label check. The removal must be immediate because the script runs right
  // after it.
  engine::Object::DestroyImmediate(label);
  const std::string error = ErrorOf("U.ShowReqCost(button, true)");
  EXPECT_NE(error.find("Korvane.LuaUtil.ShowReqCost: 'label' of 'button' has no Text"),
            std::string::npos)
      << error;
  // The label is checked before the cost line is switched, so the failed call leaves the line
  // hidden.
  EXPECT_FALSE(cost->activeSelf());
}

TEST_F(LuaUtilUITest, AddDisableUIPanelAddsASwitchedOffWorldPanel) {
  auto go = Element("world", parent, {0, 0}, {1, 1}, {0, 0});
  Run("U.AddDisableUIPanel(world) U.AddDisableUIPanel(nil)");
  auto panel = go->GetComponent<engine::UIPanel>();
  ASSERT_TRUE(panel);
  EXPECT_FALSE(panel->enabled());
}

// Sets up a UI root with a scaler, since the bar takes its height from the reference resolution,
// here 720.
TEST_F(LuaUtilUITest, AddDragComponentBuildsOneBarAlongThePanelsLeftEdge) {
  auto uiRoot = GameObject::Create("UIRoot");
  uiRoot->AddComponent<engine::Canvas>();
  uiRoot->AddComponent<engine::CanvasScaler>()->referenceResolution = {1280, 720};
  GameApp::SetUIRootProvider([uiRoot] { return uiRoot; });
  auto panel = Element("panel", parent, {0, 0}, {1, 1}, {0, 0});
  // A layer other than the default shows that the bar copies it from the panel.
  panel->set_layer(5);
  auto ui = Element("UI", panel, {0, 0}, {1, 1}, {0, 0});
  Make("bare");
  Run(R"lua(
    local drag = U.AddDragComponent(panel)
    assert(drag ~= nil and typeof(drag) == typeof(Korvane.LuaDragComponent))
    assert(U.AddDragComponent(panel) == nil, "the second call finds the bar")
    assert(U.AddDragComponent(bare) == nil, "no child \"UI\"")
  )lua");
  // A count of one confirms that the second call built nothing, beyond returning nil.
  ASSERT_EQ(ui->transform().childCount(), 1);
  auto bar = ui->transform().GetChild(0).gameObject();
  EXPECT_EQ(bar->name(), "dragBarXXXX");
  EXPECT_EQ(bar->layer(), 5);
  EXPECT_TRUE(bar->GetComponent<UIRayCast>());
  EXPECT_TRUE(bar->GetComponent<LuaDragComponent>());
  RectTransform& rt = Rt(bar);
  ExpectNear(rt.pivot(), {0, 1});
  ExpectNear(rt.anchorMin(), {0, 1});
  ExpectNear(rt.anchorMax(), {0, 1});
  ExpectNear(rt.offsetMax(), {20, -110});
  // The pivot is the top left corner, so the rect below spans y from -610 to 0: 720 less the 110
  // left free at the top.
  ExpectNear(rt.offsetMin(), {0, -720});
  // 20 wide, from 110 below the parent's top edge down to 720 below it.
  ExpectNear(rt.rect(), engine::Rect(0, -610, 20, 610));
}

// Covers three sources of error: a missing RectTransform, arguments the binding rejects before the
// function runs, and a UI root without a scaler.
TEST_F(LuaUtilUITest, BadInputIsAScriptErrorNamingTheOperation) {
  Make("bare");
  Run(R"lua(
    local w, h = U.GetRectTransformRect(bare, 0, 0)
    assert(w == 0 and h == 0, "no UI rectangle answers 0, 0")
  )lua");
  // The root exists but has no CanvasScaler, so the call fails on the scaler and not on a missing
  // root.
  auto noScaler = GameObject::Create("UIRoot");
  GameApp::SetUIRootProvider([noScaler] { return noScaler; });
  // The panel gets its "UI" child because AddDragComponent would otherwise return nil before it
  // looks for the scaler.
  Make("UI", Make("panel"));
  const struct {
    const char* code;
    const char* message;
  } cases[] = {
      {"U.SetSizeDelta(bare, 1, 2)", "Korvane.LuaUtil.SetSizeDelta: 'bare' has no RectTransform"},
      {"U.GetSizeDelta(bare)", "Korvane.LuaUtil.GetSizeDelta: 'bare' has no RectTransform"},
      {"U.AddAnchoredPositionY(bare, 1)",
       "Korvane.LuaUtil.AddAnchoredPositionY: 'bare' has no RectTransform"},
      {"U.GetUIPosition(bare, 0, 0, 0, 0)",
       "Korvane.LuaUtil.GetUIPosition: 'bare' has no RectTransform"},
      {"U.SetPivotMiddle(bare)", "Korvane.LuaUtil.SetPivotMiddle: 'bare' has no RectTransform"},
      {"U.SetBottom(nil, 1)", "Korvane.LuaUtil.SetBottom: bad argument #1"},
      {"U.InitRectTransform(nil)", "Korvane.LuaUtil.InitRectTransform: bad argument #1"},
      {"U.SetImageType(nil, 1)", "Korvane.LuaUtil.SetImageType: bad argument #1"},
      {"U.SetImageType(bare, 1)", "Korvane.LuaUtil.SetImageType: bad argument #1"},
      {"U.SetKvInputFieldCharLimit(nil, 3)",
       "Korvane.LuaUtil.SetKvInputFieldCharLimit: bad argument #1"},
      {"U.AddContentSizeFitter(nil)", "Korvane.LuaUtil.AddContentSizeFitter: bad argument #1"},
      {"U.AddDragComponent(nil)", "Korvane.LuaUtil.AddDragComponent: bad argument #1"},
      {"U.AddDragComponent(panel)",
       "Korvane.LuaUtil.AddDragComponent: the UI root has no CanvasScaler"},
  };
  for (const auto& c : cases) {
    const std::string error = ErrorOf(c.code);
    // Matches a part of the text only, so whatever the script runtime puts around the message does
    // not matter.
    EXPECT_NE(error.find(c.message), std::string::npos) << c.code << "\n got: " << error;
  }
  // The path lookup must find nothing: the scaler check comes before the bar is created, so a
  // failed call leaves no half-built bar behind.
  EXPECT_FALSE(state.Get<engine::Handle<GameObject>>("panel")->transform().Find("UI/dragBarXXXX"))
      << "nothing is built before the check";
}

}  // namespace
}  // namespace Korvane

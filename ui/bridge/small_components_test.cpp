/*
 * Tests the small UI components on a canvas that the fixture builds anew for each test. Some tests
 * call a component's pointer handlers directly with event data from At, which leaves hit testing
 * out; others move or click a simulated pointer through the event system, so that overlap and draw
 * order count as well. The anchor, prize and context tests also put objects into the Lua state and
 * act on them as a script would. Frames are run where a component has to start up or do its
 * per-frame work before the checks.
 */
#include "ui/bridge/small_components.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/object/transform.h"
#include "engine/ui/rect_transform.h"
#include "testing/ui_elements.h"
#include "testing/ui_script_test.h"

namespace Korvane {
namespace {

using engine::GameObject;
using engine::Handle;
using engine::LogType;
using engine::Vector2;
using engine::Vector3;

class SmallComponentsTest : public testing::UiScriptTest {
 protected:
  // The base set-up comes first. The event system must exist before a test calls At, which passes
  // it to the event data.
  void SetUp() override {
    UiScriptTest::SetUp();
    es = GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    canvas = testing::MakeCanvas();
  }

  // Builds event data that holds only a position, for calling a handler directly. Positions are in
  // screen units, and (640, 360) is the middle of the canvas, so x = 700 lies 60 to the right of
  // it.
  engine::PointerEventData At(float x, float y) {
    engine::PointerEventData data(es.Get());
    data.position = {x, y};
    return data;
  }

  Handle<engine::EventSystem> es;
  Handle<GameObject> canvas;
};

// The slider starts at 0.4, neither end of its range, and the first click takes it to 1; the next
// two give 0 and 1 again. The listener is added after set_value, so the starting value is not
// among those seen.
TEST_F(SmallComponentsTest, SliderClickTogglesBetweenOneAndZero) {
  auto go = testing::MakeRect(canvas, "Slider", {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 20});
  auto slider = go->AddComponent<engine::Slider>();
  slider->set_value(0.4f);
  auto click = go->AddComponent<SliderClick>();
  Frame();
  std::vector<float> seen;
  slider->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
  auto data = At(640, 360);
  for (int i = 0; i < 3; ++i) click->OnPointerClick(data);
  EXPECT_EQ(seen, (std::vector<float>{1, 0, 1})) << "through the slider's own setter and event";
}

// In Rect mode the item is larger than its parent and must go on covering it. The limit is half
// the difference in size: (2000 - 1000) / 2 = 500 across and (1000 - 500) / 2 = 250 up and down. A
// position inside these limits comes back unchanged, and z passes through as it was.
TEST_F(SmallComponentsTest, ALargeDragItemKeepsCoveringItsParent) {
  auto parent = testing::MakeRect(canvas, "Parent", {0.5f, 0.5f}, {0.5f, 0.5f}, {1000, 500});
  auto item = testing::MakeRect(parent, "Item", {0.5f, 0.5f}, {0.5f, 0.5f}, {2000, 1000});
  auto drag = item->AddComponent<UGUIDragItem>();
  drag->dragMode = UGUIDragItem::DragMode::Rect;
  Frame();
  EXPECT_EQ(drag->AdjustPos({900, 0, 3}), Vector3(500, 0, 3));
  EXPECT_EQ(drag->AdjustPos({-900, 0, 3}), Vector3(-500, 0, 3));
  EXPECT_EQ(drag->AdjustPos({200, -100, 0}), Vector3(200, -100, 0));
  auto down = At(640, 360);
  drag->OnPointerDown(down);
  // The pointer ends 660 to the right of the press, beyond the limit of 500. At 500 the item's
  // left edge is at 500 - 1000 = -500, which is the parent's left edge too.
  for (float x = 700; x <= 1300; x += 100) {
    auto step = At(x, 360);
    drag->OnDrag(step);
  }
  EXPECT_NEAR(item->transform().localPosition().x, 500, 1e-3) << "stops where the left edges meet";
  // The way back ends 640 to the left of the press, so the opposite limit holds the item at -500.
  for (float x = 1200; x >= 0; x -= 100) {
    auto step = At(x, 360);
    drag->OnDrag(step);
  }
  EXPECT_NEAR(item->transform().localPosition().x, -500, 1e-3);

  auto small = testing::MakeRect(parent, "Small", {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100});
  auto follower = testing::MakeRect(parent, "Follower", {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 10});
  // dragMode keeps its default here, which acts as Child: the item stays inside the parent. The
  // limit is then (1000 - 100) / 2 = 450, while the pointer is 640 right of the middle. No press
  // comes before the drag, and the object in fllowT ends at the same local position as the item.
  auto child = small->AddComponent<UGUIDragItem>();
  child->fllowT = follower->GetComponent<engine::RectTransform>();
  Frame();
  auto far = At(1280, 360);
  child->OnDrag(far);
  EXPECT_NEAR(small->transform().localPosition().x, 450, 1e-3) << "inside the parent in child mode";
  EXPECT_EQ(follower->transform().localPosition(), small->transform().localPosition());
}

// The image may move only as far as it still covers the range: (800 - 600) / 2 = 100 across and
// (400 - 300) / 2 = 50 up and down. The steps ask for 60, 120 and 360, so the first is free and
// the others stop at 100. The last point asks for (-540, -260) and is held at (-100, -50), each
// axis on its own.
TEST_F(SmallComponentsTest, MyDragKeepsTheImageOverItsFrame) {
  auto range = testing::MakeRect(canvas, "Range", {0.5f, 0.5f}, {0.5f, 0.5f}, {600, 300});
  auto image = testing::MakeRect(canvas, "Image", {0.5f, 0.5f}, {0.5f, 0.5f}, {800, 400});
  auto drag = image->AddComponent<MyDrag>();
  drag->canvas = canvas->GetComponent<engine::RectTransform>();
  drag->imgRect = image->GetComponent<engine::RectTransform>();
  drag->rangeObject = range->GetComponent<engine::RectTransform>();
  auto down = At(640, 360);
  drag->OnPointerDown(down);
  for (float x : {700.0f, 760.0f, 1000.0f}) {
    auto step = At(x, 360);
    drag->OnDrag(step);
    EXPECT_LE(drag->imgRect->anchoredPosition().x, 100.0f);
  }
  EXPECT_FLOAT_EQ(drag->imgRect->anchoredPosition().x, 100);
  auto left = At(100, 100);
  drag->OnDrag(left);
  EXPECT_EQ(drag->imgRect->anchoredPosition(), Vector2(-100, -50));
}

// An update asked for under a zero scale is kept, not lost, and is carried out once when the scale
// returns.
TEST_F(SmallComponentsTest, AnchorsWaitWhileThePanelIsScaledToZero) {
  auto panel = GameObject::Create("Panel");
  auto holder = GameObject::Create("Holder");
  holder->transform().SetParent(&panel->transform(), false);
  auto target = GameObject::Create("Target");
  auto anchored = GameObject::Create("Anchored");
  anchored->transform().SetParent(&holder->transform(), false);
  auto widget = anchored->AddComponent<engine::UIWidget>();
  widget->leftAnchor.target = &target->transform();
  auto loose = GameObject::Create("Loose");
  loose->transform().SetParent(&holder->transform(), false);
  loose->AddComponent<engine::UIWidget>();
  auto updater = holder->AddComponent<WidgetAnchorsUpdater>();
  // The zero scale is on Panel, the parent of the updater's own object, so the updater has to
  // notice a scale it inherits.
  panel->transform().set_localScale({0, 0, 0});
  Frame();
  ASSERT_EQ(updater->Widgets.size(), 1u) << "only widgets with an anchor target";
  EXPECT_EQ(widget->updateAnchors, engine::UIRect::AnchorUpdate::OnStart);
  // Counted after the first frame, so that anchor updates made during start-up don't enter the
  // comparison.
  const int before = widget->anchorUpdates();
  state.Set("updater", updater);
  Run("updater:AnchorsUpdate()");
  EXPECT_TRUE(updater->mDirty);
  Frames(2);
  EXPECT_EQ(widget->anchorUpdates(), before) << "nothing re-anchored while scaled to zero";
  panel->transform().set_localScale({1, 1, 1});
  Frame();
  EXPECT_FALSE(updater->mDirty);
  // Exactly one more: the request is used up by the frame that serves it.
  EXPECT_EQ(widget->anchorUpdates(), before + 1);
}

// Unset prize fields give a duration of 0 and a play call that raises no error. Attach needs no
// UIContext on the object beforehand, and Dettach takes the component away again.
TEST_F(SmallComponentsTest, PrizeDrawAndContextAnswerNeutrallyWhenUnset) {
  auto go = GameObject::Create("Prize");
  auto prize = go->AddComponent<PrizeDraw>();
  state.Set("prize", prize);
  state.Set("go", go);
  EXPECT_DOUBLE_EQ(Eval<double>("prize:GetHighOnceDuration()"), 0.0);
  Run("prize:PlayHighOnce()");

  auto other = GameObject::Create("Other");
  state.Set("other", other);
  Run("UIContext.Attach(go, other) UIContext.Attach(go, 'named', prize)");
  // The named entry was attached after the plain one and did not replace it; the two are kept
  // apart.
  EXPECT_EQ(UIContext::Get(*go), Handle<engine::Object>(other));
  EXPECT_EQ(UIContext::Get<GameObject>(*go), other);
  EXPECT_FALSE(UIContext::Get<engine::Text>(*go)) << "a read of another type gives nothing";
  EXPECT_EQ(UIContext::Get<PrizeDraw>(*go, "named"), prize);
  EXPECT_FALSE(UIContext::Get<PrizeDraw>(*go, "missing"));
  // The object named other was attached as a context but has none itself, so Get gives nil for it.
  EXPECT_TRUE(Eval<bool>("UIContext.Get(go, 'named') ~= nil and UIContext.Get(other) == nil"));
  Run("UIContext.Dettach(go)");
  EXPECT_FALSE(go->GetComponent<UIContext>());
  EXPECT_NE(ErrorOf("UIContext.Attach(nil, other)").find("Attach"), std::string::npos);
}

// Records the events it receives.
class Recorder : public engine::Behaviour,
                 public engine::IPointerDownHandler,
                 public engine::IPointerClickHandler,
                 public engine::ISubmitHandler {
  ENGINE_TYPE(Recorder, "Test.Recorder")

 public:
  // In order of arrival. The test compares the whole list, so an extra or misplaced event fails
  // it.
  std::vector<std::string> events;
  void OnPointerDown(engine::PointerEventData&) override { events.push_back("down"); }
  void OnPointerClick(engine::PointerEventData&) override { events.push_back("click"); }
  void OnSubmit(engine::BaseEventData&) override { events.push_back("submit"); }
};

// The overlay stretches over the whole canvas and is created after the recorder's object, so it
// lies on top and takes the click. PassEvent hands the tap on as three events, with the submit
// between the down and the click, and logs its line once.
TEST_F(SmallComponentsTest, PassEventHandsATapToWhatLiesBeneath) {
  auto beneath = testing::MakeRect(canvas, "Beneath", {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100});
  beneath->AddComponent<engine::Image>();
  auto recorder = beneath->AddComponent<Recorder>();
  auto overlay = testing::MakeRect(canvas, "Overlay", {0, 0}, {1, 1}, {0, 0});
  overlay->AddComponent<engine::Image>();
  overlay->AddComponent<PassEvent>();
  es->SimulateClick({640, 360});
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"down", "submit", "click"}));
  EXPECT_EQ(capture.Count(LogType::Log, "I点击"), 1);
}

// The selector hides its container by the end of the first frame, shows it while the pointer is
// over the selector, and hides it again on exit. The container spans the canvas but has no Image,
// so it doesn't catch the pointer when shown.
TEST_F(SmallComponentsTest, HoverComponentsReactToEnterAndExit) {
  auto go = testing::MakeRect(canvas, "Hover", {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100});
  go->AddComponent<engine::Image>();
  auto container = testing::MakeRect(canvas, "Container", {0, 0}, {1, 1}, {0, 0});
  auto selector = go->AddComponent<UISelector>();
  selector->container = container;
  Frame();
  EXPECT_FALSE(container->activeSelf());
  es->SimulatePointerMove({640, 360});
  EXPECT_TRUE(selector->isSelected);
  EXPECT_TRUE(container->activeSelf());
  es->SimulatePointerMove({10, 10});
  EXPECT_FALSE(container->activeSelf());

  // Covers 0 to 100 on both axes, so (50, 50) is inside and (400, 50) outside. The move out must
  // not raise the enter count.
  auto other = testing::MakeRect(canvas, "Plain", {0, 0}, {0, 0}, {100, 100}, {50, 50});
  other->AddComponent<engine::Image>();
  auto button = other->AddComponent<UIButton>();
  int enters = 0;
  button->onPointerEnter = [&] { ++enters; };
  es->SimulatePointerMove({50, 50});
  es->SimulatePointerMove({400, 50});
  EXPECT_EQ(enters, 1);
}

}  // namespace
}  // namespace Korvane

/*
 * Drives the scroll and layout components through simulated touches, drags and frames, and checks
 * where content, scale and flags end up. The fixture supplies a canvas and MakeView, and the zoom,
 * drag limit and grid tests set their component up by running script text, so they exercise the
 * bindings as well. Tests of behaviour that works over time step Frame() between an input and its
 * check, because the component reacts in its update. The expected numbers follow from the sizes
 * given to the views and items, so changing a size means working them out again.
 */
#include "ui/lists/scroll_components.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/object/transform.h"
#include "engine/runtime/input.h"
#include "testing/ui_elements.h"
#include "testing/ui_script_test.h"

namespace Korvane {
namespace {

using engine::GameObject;
using engine::Handle;
using engine::LogType;
using engine::RectTransform;
using engine::TouchPhase;
using engine::Vector2;

class ScrollComponentsTest : public testing::UiScriptTest {
 protected:
  // The base class goes first on the way up and last on the way down, so the canvas is made in a
  // running test environment.
  void SetUp() override {
    UiScriptTest::SetUp();
    canvas = testing::MakeCanvas();
  }
  void TearDown() override {
    // Input state is static and outlives a test; fingers still down from the zoom test would
    // otherwise carry over into the next one.
    engine::Input::Reset();
    UiScriptTest::TearDown();
  }

  // A view of `view` size whose content of `size` is pinned at its top left.
  template <class View>
  Handle<View> MakeView(const std::string& name, Vector2 view, Vector2 size) {
    auto go = testing::MakeRect(canvas, name, {0.5f, 0.5f}, {0.5f, 0.5f}, view);
    auto scroll = go->AddComponent<View>();
    // Unrestricted movement without inertia leaves the content where a test puts it: no pull back
    // to the edges and no gliding on after a release.
    scroll->movementType = engine::ScrollRect::MovementType::Unrestricted;
    scroll->inertia = false;
    auto content = testing::MakeRect(go, "Content", {0, 1}, {0, 1}, size, {0, 0}, {0, 1});
    scroll->content = content->template GetComponent<RectTransform>();
    return scroll;
  }

  Handle<GameObject> canvas;
};

// The numbers fit a scale change of 2 * (change in distance) / (content width). From 100 to 150
// apart gives 2 * 50 / 500 = 0.2, so 1 becomes 1.2; from 150 to 350 gives 0.8, which would land on
// MaxScale 2 and is turned down.
TEST_F(ScrollComponentsTest, TwoFingersMovingApartZoomTheContentWithinTheOpenBounds) {
  engine::Input::set_multiTouchEnabled(true);
  auto view = MakeView<TechScrollRect>("Zoom", {400, 400}, {500, 500});
  state.Set("zoom", view);
  Run("zoom.MinScale = 0.5 zoom.MaxScale = 2");
  engine::Transform& content = view->content->transform();
  engine::Input::SimulateTouch(0, {100, 300}, TouchPhase::Began);
  engine::Input::SimulateTouch(1, {200, 300}, TouchPhase::Began);
  // The first frame with both fingers down only records their distance, since there is nothing
  // earlier to compare it with; the scale stays 1.
  Frame();
  EXPECT_FLOAT_EQ(content.localScale().x, 1);
  engine::Input::SimulateTouch(0, {75, 300}, TouchPhase::Moved);
  engine::Input::SimulateTouch(1, {225, 300}, TouchPhase::Moved);
  Frame();
  EXPECT_FLOAT_EQ(content.localScale().x, 1.2f) << "50 units apart on a 500-wide content";
  EXPECT_FLOAT_EQ(content.localScale().z, 0);
  // 200 further apart would make exactly 2.
  engine::Input::SimulateTouch(0, {0, 300}, TouchPhase::Moved);
  engine::Input::SimulateTouch(1, {350, 300}, TouchPhase::Moved);
  Frame();
  EXPECT_FLOAT_EQ(content.localScale().x, 1.2f) << "the bound itself is refused";
  EXPECT_FLOAT_EQ(view->preX, 350) << "the distances are kept even so";

  // Both simulated fingers are still down from the steps above, which is what this drag start
  // depends on.
  engine::PointerEventData data;
  view->OnBeginDrag(data);
  EXPECT_TRUE(view->isMove) << "a drag with two fingers down is a zoom";
}

// With SetBounds(-300, 0, 0, 300) x may lie in -300..0 and y in 0..300. Each axis is judged by
// itself: a refused coordinate keeps its old value while the other one still moves, so {-100, 400}
// changes x alone.
TEST_F(ScrollComponentsTest, TheDragLimitKeepsEachCoordinateOutsideItsRange) {
  auto view = MakeView<TechScrollRect>("Limited", {400, 400}, {800, 800});
  state.Set("limited", view);
  Run("limited:SetBounds(-300, 0, 0, 300) limited:SetDragLimit(true)");
  auto content = view->content;
  view->SetContentAnchoredPosition({10, 40});
  EXPECT_EQ(content->anchoredPosition(), Vector2(0, 40)) << "x beyond maxX 0 stays";
  view->SetContentAnchoredPosition({-100, 400});
  EXPECT_EQ(content->anchoredPosition(), Vector2(-100, 40));
  // y 100 is inside the bounds here, so only the switched-off axis can be what holds it at 40.
  view->vertical = false;
  view->SetContentAnchoredPosition({-50, 100});
  EXPECT_EQ(content->anchoredPosition(), Vector2(-50, 40)) << "an axis that does not scroll";
  Run("limited:SetDragLimit(false)");
  view->vertical = true;
  view->SetContentAnchoredPosition({10, 400});
  EXPECT_EQ(content->anchoredPosition(), Vector2(10, 400));
}

TEST_F(ScrollComponentsTest, PagesOfADraggedElementAndTheSnapAfterARelease) {
  auto parent = testing::MakeRect(canvas, "Panel", {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 200});
  auto free =
      testing::MakeRect(parent, "Free", {0, 1}, {0, 1}, {1000, 200})->AddComponent<DragComponent>();
  auto limited = testing::MakeRect(parent, "Limited", {0, 1}, {0, 1}, {1000, 200})
                     ->AddComponent<DragComponent>();
  limited->isLimitSlideRange = true;
  Frame();
  // Pages lie one parent width (400) apart. The limited element's last page is cut to 400 - 1000 =
  // -600, where its right edge meets the parent's; the free one goes on to -800.
  EXPECT_EQ(free->listPageValue(), (std::vector<float>{0, -400, -800}));
  EXPECT_EQ(limited->listPageValue(), (std::vector<float>{0, -400, -600}));
  EXPECT_EQ(free->allPageCount, 3);

  auto rt = free->gameObject()->GetComponent<RectTransform>();
  engine::PointerEventData data;
  data.position = {500, 100};
  free->OnBeginDrag(data);
  data.position = {250, 100};
  free->OnDrag(data);
  EXPECT_FLOAT_EQ(rt->anchoredPosition().x, -250);
  free->OnEndDrag(data);
  EXPECT_FLOAT_EQ(free->targetPos(), -400) << "half-way to page 1 counts as page 1";
  // The release only sets the target; the element moves there over the following frames, hence the
  // tolerance.
  Frames(20);
  EXPECT_NEAR(rt->anchoredPosition().x, -400, 0.01);

  // Back towards page 0 the pages count at 1.5 times their place: -600
  // for page 1, so a drag back to -350 stays and one to -250 goes.
  for (const auto& [to, page] : {std::pair{550.0f, -400.0f}, std::pair{650.0f, 0.0f}}) {
    // Each round starts exactly on page 1. Released at -350, the element is 250 from -600 and 350
    // from 0, so page 1 stays; at -250 the distances swap and page 0 wins.
    rt->set_anchoredPosition({-400, 0});
    data.position = {500, 100};
    free->OnBeginDrag(data);
    data.position = {to, 100};
    free->OnDrag(data);
    free->OnEndDrag(data);
    EXPECT_FLOAT_EQ(free->targetPos(), page) << to;
  }

  auto lrt = limited->gameObject()->GetComponent<RectTransform>();
  data.position = {500, 100};
  limited->OnBeginDrag(data);
  // A move of -1400, far beyond the last page at -600.
  data.position = {-900, 100};
  limited->OnDrag(data);
  EXPECT_FLOAT_EQ(lrt->anchoredPosition().x, -600) << "held at the parent's edge";
}

TEST_F(ScrollComponentsTest, AShortRowIsCentredWithScrollingOffAndALongOneScrolls) {
  auto view = MakeView<engine::ScrollRect>("Row", {500, 100}, {0, 100});
  // MakeView assigns content only, so the viewport is set here before CenterOnChild is added.
  view->viewport = view->gameObject()->GetComponent<RectTransform>();
  auto row = view->content->gameObject();
  auto layout = row->AddComponent<engine::HorizontalLayoutGroup>();
  layout->spacing = 10;
  // The items keep their own 100 units of width, so the row measures 3 * 100 + 2 * 10 = 320, and 5
  // * 100 + 4 * 10 = 540 once two more are added.
  layout->childControlWidth = false;
  layout->childForceExpandWidth = false;
  for (int i = 0; i < 3; ++i)
    testing::MakeRect(row, "Item" + std::to_string(i), {0, 1}, {0, 1}, {100, 100});
  auto center = view->gameObject()->AddComponent<CenterOnChild>();
  Frame();
  ASSERT_TRUE(center->isInitSucc());
  EXPECT_FLOAT_EQ(row->transform().localPosition().x, 90) << "250 - 320 / 2";
  EXPECT_FALSE(view->enabled());

  for (int i = 3; i < 5; ++i)
    testing::MakeRect(row, "Item" + std::to_string(i), {0, 1}, {0, 1}, {100, 100});
  Frame();
  EXPECT_FLOAT_EQ(row->transform().localPosition().x, 0);
  EXPECT_TRUE(view->enabled()) << "540 is wider than the view";

  // This view gets neither a layout group nor a viewport, and the component must report that once
  // instead of centring.
  auto bare = MakeView<engine::ScrollRect>("Bare", {500, 100}, {0, 100});
  auto failed = bare->gameObject()->AddComponent<CenterOnChild>();
  Frame();
  EXPECT_FALSE(failed->isInitSucc());
  EXPECT_EQ(capture.Count(LogType::Warning, "CenterOnChild init fail"), 1);
}

// The cases cover a diagonal tie, which goes to horizontal, and a pure move along each axis.
// Ending the drag must free both axes again, or the next case would start locked.
TEST_F(ScrollComponentsTest, TheFirstMoveOfADragChoosesTheAxis) {
  auto view = MakeView<engine::ScrollRect>("Both", {200, 200}, {400, 400});
  auto lock = view->gameObject()->AddComponent<ScrollRectLockDerection>();
  Frame();
  struct Case {
    Vector2 to;
    bool horizontal;
  };
  for (const Case& c : {Case{{-50, 50}, true}, Case{{0, 30}, false}, Case{{-40, 0}, true}}) {
    SCOPED_TRACE(c.to.x);
    // The frame after the reset lets the component see the content at rest at zero, so the next
    // move is measured from there.
    view->content->set_anchoredPosition({0, 0});
    Frame();
    engine::PointerEventData data;
    lock->OnBeginDrag(data);
    view->content->set_anchoredPosition(c.to);
    Frame();
    EXPECT_TRUE(lock->isChoose());
    EXPECT_EQ(view->horizontal, c.horizontal);
    EXPECT_EQ(view->vertical, !c.horizontal);
    lock->OnEndDrag(data);
    EXPECT_TRUE(view->horizontal);
    EXPECT_TRUE(view->vertical);
    EXPECT_FALSE(lock->isChoose());
  }
}

TEST_F(ScrollComponentsTest, TheMarqueeWaitsFiveSecondsAtItsEndAndStartsAgainAtZero) {
  auto view = MakeView<engine::ScrollRect>("Marquee", {200, 40}, {400, 40});
  view->vertical = false;
  auto marquee = view->gameObject()->AddComponent<TextScroll>();
  Frame(1.0f);
  int frames = 0;
  // The cap of 30 keeps a marquee that never stops from hanging the run; the assertion after the
  // loop then fails instead.
  while (marquee->isScroll() && frames < 30) {
    Frame(1.0f);
    ++frames;
  }
  ASSERT_FALSE(marquee->isScroll());
  EXPECT_GE(frames, 10) << "a tenth of the way per second";
  EXPECT_GT(view->horizontalNormalizedPosition(), 1.0f);
  // With frames of one second, four leave the five-second wait unfinished and the fifth completes
  // it.
  Frames(4, 1.0f);
  EXPECT_FALSE(marquee->isScroll()) << "still waiting after 4 s";
  Frame(1.0f);
  EXPECT_TRUE(marquee->isScroll());
  EXPECT_NEAR(view->horizontalNormalizedPosition(), 0, 0.001);
}

TEST_F(ScrollComponentsTest, TheGridCentresItsIncompleteLastRow) {
  auto box = testing::MakeRect(canvas, "Grid", {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 300});
  for (int i = 0; i < 6; ++i) {
    auto item =
        testing::MakeRect(box, "I" + std::to_string(i), {0, 1}, {0, 1}, {100, 50}, {0, 0}, {0, 1});
    // The inactive item takes no cell: I3 moves up into the third column and only I4 and I5 are
    // left for the second row.
    if (i == 2) item->SetActive(false);
  }
  state.Set("grid", box->AddComponent<MyGridLayout>());
  Run("grid.columnCount = 3 grid.spacing = {x = 10, y = 5} grid:CalculatePos()");
  const char* names[] = {"I0", "I1", "I3", "I4", "I5"};
  // Columns step by 100 + 10 and rows by -(50 + 5). The last row starts at 100, which equals (400
  // - 2 * 100) / 2 for two cells in the 400-wide box.
  const Vector2 expected[] = {{0, 0}, {110, 0}, {220, 0}, {100, -55}, {210, -55}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(box->transform()
                  .Find(names[i])
                  ->gameObject()
                  ->GetComponent<RectTransform>()
                  ->anchoredPosition(),
              expected[i]);
  }
  // Zero columns must reach the script as an error that names the operation.
  EXPECT_NE(ErrorOf("grid.columnCount = 0 grid:CalculatePos()").find("MyGridLayout.CalculatePos"),
            std::string::npos);
}

}  // namespace
}  // namespace Korvane

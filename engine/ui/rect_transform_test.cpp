/*
 * Checks the rectangle arithmetic of UI elements against hand-computed numbers. Most tests build
 * elements under a root canvas on a 1280x720 screen, change one quantity such as an offset, pivot,
 * parent size or local position, and compare the local rect and the screen rect afterwards. No
 * test runs a frame, so a getter has to answer correctly straight after a setter. Local rects are
 * measured from the element's pivot and screen rects from the lower-left of the screen, so the
 * same element has different numbers in the two.
 */
#include "engine/ui/rect_transform.h"

#include <gtest/gtest.h>

#include "engine/runtime/application.h"
#include "engine/runtime/engine_loop.h"
#include "testing/near.h"
#include "testing/ui_elements.h"

namespace engine {
namespace {

using namespace Korvane::testing;

// The loop is declared before the canvas, so it exists when MakeCanvas runs and outlives the
// canvas handle. Swapping the two members would reverse both orders.
class RectTransformTest : public ::testing::Test {
 protected:
  EngineLoop loop;
  Handle<GameObject> canvas = MakeCanvas();
};

// The rect is measured from the pivot in the middle, hence -640 and -360, while the transform's
// position is that middle in screen pixels.
TEST_F(RectTransformTest, RootCanvasTakesTheScreen) {
  auto rt = canvas->GetComponent<RectTransform>();
  ASSERT_TRUE(rt);
  ExpectNear(rt->rect(), Rect(-640, -360, 1280, 720));
  ExpectNear(canvas->transform().position(), {640, 360, 0});
  ExpectNear(ScreenRect(canvas), Rect(0, 0, 1280, 720));

  Screen::SetResolution(1920, 1080);
  ExpectNear(rt->rect(), Rect(-960, -540, 1920, 1080));

  // A scaler keeps the canvas at its reference size and scales it up.
  auto scaler = canvas->AddComponent<CanvasScaler>();
  // 1920/1280 and 1080/720 are both 1.5, so the expected scale does not depend on how width and
  // height are weighed against each other.
  scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1280, 720};
  ExpectNear(rt->rect(), Rect(-640, -360, 1280, 720));
  ExpectNear(canvas->transform().localScale(), {1.5f, 1.5f, 1.5f});
  ExpectNear(ScreenRect(canvas), Rect(0, 0, 1920, 1080));
}

struct RectCase {
  const char* name;
  // The rows fill these by position: pivot comes before size_delta here, whereas MakeRect takes
  // the pivot last.
  Vector2 anchor_min, anchor_max, pivot, size_delta, anchored;
  Rect local_rect;   // rect()
  Rect screen_rect;  // world corners under the 1280x720 canvas
};

// The size is the anchor span times the parent size plus the size delta. For the negative delta,
// 1280 - 20 = 1260; the centre pivot puts the local left at -630 and splits the lost 20, leaving
// 10 on either side of the screen rect.
TEST_F(RectTransformTest, ChildUnderTheCanvas) {
  // In the upper-right row the pivot lands at (1280 - 5, 720 - 5) = (1275, 715), and a 50x50 box
  // hanging from it starts at (1225, 665). In the last row the pivot is the box's top edge and
  // sits on the bottom of the screen, so the box lies wholly below it.
  const RectCase cases[] = {
      {"point anchors at the centre",
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {200, 100},
       {0, 0},
       Rect(-100, -50, 200, 100),
       Rect(540, 310, 200, 100)},
      {"stretched over the parent",
       {0, 0},
       {1, 1},
       {0.5f, 0.5f},
       {0, 0},
       {0, 0},
       Rect(-640, -360, 1280, 720),
       Rect(0, 0, 1280, 720)},
      {"stretched with a negative size delta",
       {0, 0},
       {1, 1},
       {0.5f, 0.5f},
       {-20, -40},
       {0, 0},
       Rect(-630, -340, 1260, 680),
       Rect(10, 20, 1260, 680)},
      {"lower-left corner, pivot at its own corner",
       {0, 0},
       {0, 0},
       {0, 0},
       {100, 50},
       {20, 30},
       Rect(0, 0, 100, 50),
       Rect(20, 30, 100, 50)},
      {"upper-right corner, pivot at its own corner",
       {1, 1},
       {1, 1},
       {1, 1},
       {50, 50},
       {-5, -5},
       Rect(-50, -50, 50, 50),
       Rect(1225, 665, 50, 50)},
      {"stretched across, centred vertically",
       {0, 0.5f},
       {1, 0.5f},
       {0.5f, 0.5f},
       {-100, 40},
       {0, 10},
       Rect(-590, -20, 1180, 40),
       Rect(50, 350, 1180, 40)},
      {"pivot off-centre moves the anchor reference",
       {0, 0},
       {1, 0},
       {0, 1},
       {0, 100},
       {0, 0},
       Rect(0, -100, 1280, 100),
       Rect(0, -100, 1280, 100)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto go =
        MakeRect(canvas, "child", c.anchor_min, c.anchor_max, c.size_delta, c.anchored, c.pivot);
    auto rt = go->GetComponent<RectTransform>();
    ExpectNear(rt->rect(), c.local_rect);
    ExpectNear(ScreenRect(go), c.screen_rect);
    // The identities between the quantities hold in every case.
    ExpectNear(rt->offsetMax() - rt->offsetMin(), rt->sizeDelta());
    // The product is taken per component. With size delta (-20, -40) and a centre pivot, offsetMin
    // is (10, 20), and adding (-10, -20) gives the anchored position (0, 0).
    ExpectNear(rt->offsetMin() + rt->sizeDelta() * rt->pivot(), rt->anchoredPosition());
    // Removed at once, so that the rows do not pile up under the shared canvas.
    Object::DestroyImmediate(go);
  }
}

// An off-centre pivot makes the test strict, because an offset setter must change size delta and
// anchored position together. After both calls the size delta is (-40, -60) and the anchored
// position is (10 - 10, 20 - 45) = (0, -25).
TEST_F(RectTransformTest, SettingOneOffsetKeepsTheOther) {
  auto go = MakeRect(canvas, "panel", {0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.25f, 0.75f});
  auto rt = go->GetComponent<RectTransform>();
  rt->set_offsetMin({10, 20});
  rt->set_offsetMax({-30, -40});
  ExpectNear(rt->offsetMin(), {10, 20});
  ExpectNear(rt->offsetMax(), {-30, -40});
  ExpectNear(ScreenRect(go), Rect(10, 20, 1280 - 40, 720 - 60));

  // Raising the bottom keeps the left offset and the top-right corner.
  rt->set_offsetMin({rt->offsetMin().x, 100});
  // The bottom margin of 100 and the top margin of 40 take 140 from the height, so the top edge
  // stays at 680.
  ExpectNear(ScreenRect(go), Rect(10, 100, 1280 - 40, 720 - 140));
  ExpectNear(rt->offsetMax(), {-30, -40});
}

TEST_F(RectTransformTest, SetSizeWithCurrentAnchors) {
  auto parent = MakeRect(canvas, "parent", {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 300});
  // Stretched between anchors 0 and 1 with margins of 10: 380 wide.
  auto child = MakeRect(parent, "child", {0, 0}, {1, 1}, {0, 0});
  auto rt = child->GetComponent<RectTransform>();
  rt->set_offsetMin({10, 10});
  rt->set_offsetMax({-10, -10});
  EXPECT_FLOAT_EQ(rt->rect().width, 380);

  rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 500);
  EXPECT_FLOAT_EQ(rt->rect().width, 500);
  // The anchors span the parent's 400, so a width of 500 needs a delta of 100. The height keeps
  // its 300 - 20 = 280.
  EXPECT_FLOAT_EQ(rt->sizeDelta().x, 100);
  EXPECT_FLOAT_EQ(rt->rect().height, 280);

  // With anchors together the size delta is the size.
  auto point = MakeRect(parent, "point", {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 10});
  point->GetComponent<RectTransform>()->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical,
                                                                  64);
  ExpectNear(point->GetComponent<RectTransform>()->sizeDelta(), {10, 64});
}

// The parent's lower-left corner is the screen's, so screen numbers can be read as distances
// inside the parent.
TEST_F(RectTransformTest, SetInsetAndSizeFromParentEdge) {
  auto parent = MakeRect(canvas, "parent", {0, 0}, {0, 0}, {400, 300}, {0, 0},
                         {0, 0});  // screen (0,0)-(400,300)
  auto child = MakeRect(parent, "child", {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 10});
  auto rt = child->GetComponent<RectTransform>();
  // One call settles one axis, so two calls place the child whatever its earlier anchors were. Top
  // inset 20 with height 50 gives a bottom of 300 - 20 - 50 = 230.
  rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Left, 10, 100);
  rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, 20, 50);
  ExpectNear(ScreenRect(child), Rect(10, 230, 100, 50));
  // These replace the left and top placement rather than adding to it: 400 - 5 - 40 = 355 across,
  // and 0 up.
  rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Right, 5, 40);
  rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Bottom, 0, 30);
  ExpectNear(ScreenRect(child), Rect(355, 0, 40, 30));
}

TEST_F(RectTransformTest, ChildrenFollowTheirParentsSize) {
  auto parent = MakeRect(canvas, "parent", {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 300});
  auto corner = MakeRect(parent, "corner", {1, 1}, {1, 1}, {20, 20}, {-10, -10}, {1, 1});
  // The parent's upper-right corner is at (840, 510); 10 in and a box of 20 give (810, 480).
  ExpectNear(ScreenRect(corner), Rect(810, 480, 20, 20));

  parent->GetComponent<RectTransform>()->set_sizeDelta({600, 300});
  // Still 10 in from the parent's upper-right corner, anchored position kept.
  ExpectNear(ScreenRect(corner), Rect(910, 480, 20, 20));
  ExpectNear(corner->GetComponent<RectTransform>()->anchoredPosition(), {-10, -10});
  // Measured from the parent's pivot: 600/2 - 10 = 290 and 300/2 - 10 = 140.
  ExpectNear(corner->transform().localPosition(), {290, 140, 0});
}

TEST_F(RectTransformTest, LocalPositionWrittenOnTheTransformIsTakenOver) {
  auto panel = MakeRect(canvas, "panel", {0, 0}, {0, 0}, {100, 100}, {50, 50});
  auto rt = panel->GetComponent<RectTransform>();
  // The pivot point sits at (50, 50) from the parent's lower-left corner.
  ExpectNear(panel->transform().localPosition(), {-590, -310, 0});

  // A move of (10, 10) shows up unchanged in the anchored position, and the depth of 7 appears in
  // the 3D form.
  panel->transform().set_localPosition({-580, -300, 7});
  ExpectNear(rt->anchoredPosition(), {60, 60});
  ExpectNear(rt->anchoredPosition3D(), {60, 60, 7});

  // Re-parenting with the world placement kept keeps the screen rectangle.
  auto other = MakeRect(canvas, "other", {1, 1}, {1, 1}, {300, 300}, {-150, -150});
  // The new parent's lower-left corner is at (980, 420), so the anchored position has to be
  // recomputed for the rectangle to stay where it is.
  const Rect before = ScreenRect(panel);
  panel->transform().SetParent(&other->transform(), true);
  ExpectNear(ScreenRect(panel), before);
}

// The pivot point stays at the screen centre and the box moves around it, from a lower-left of
// (590, 310) to (640, 360).
TEST_F(RectTransformTest, PivotChangeKeepsTheAnchoredPosition) {
  auto go = MakeRect(canvas, "x", {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100});
  auto rt = go->GetComponent<RectTransform>();
  rt->set_pivot({0, 0});
  ExpectNear(rt->anchoredPosition(), {0, 0});
  ExpectNear(ScreenRect(go), Rect(640, 360, 100, 100));
  // The corners run lower-left, upper-left, upper-right, lower-right.
  const auto local = rt->GetLocalCorners();
  ExpectNear(local[0], {0, 0, 0});
  ExpectNear(local[1], {0, 100, 0});
  ExpectNear(local[2], {100, 100, 0});
  ExpectNear(local[3], {100, 0, 0});
}

TEST_F(RectTransformTest, ScreenPointsOnARotatedElement) {
  auto go = MakeRect(canvas, "diamond", {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100});
  go->transform().set_localEulerAngles({0, 0, 45});
  auto rt = go->GetComponent<RectTransform>();
  // The square's corner now points right, about 70.7 px from the centre.
  EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(*rt, {640 + 65, 360}));
  // This point is about 63.6 from the centre along the element's own x axis, beyond its half width
  // of 50. Without the rotation it would be inside and the point above outside, so a test that
  // ignored rotation fails both checks.
  EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(*rt, {640 + 45, 360 + 45}));
  Vector2 local;
  ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, {640, 360 + 50},
                                                                       nullptr, &local));
  // Turning (0, 50) back by 45 degrees gives 50 * 0.7071 on both axes.
  ExpectNear(local, {35.3553f, 35.3553f});

  // Edge-on to the screen the element has no screen points.
  go->transform().set_localEulerAngles({0, 90, 0});
  EXPECT_FALSE(
      RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, {640, 360}, nullptr, &local));
  EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(*rt, {640, 360}));
}

// The parent size counts as zero, so full-stretch anchors add nothing and the size delta is the
// whole size, centred on the pivot.
TEST_F(RectTransformTest, ElementWithoutARectParentUsesAnEmptyParentRect) {
  auto loose = GameObject::Create("loose");
  auto rt = loose->AddComponent<RectTransform>();
  rt->set_anchorMin({0, 0});
  rt->set_anchorMax({1, 1});
  rt->set_sizeDelta({30, 40});
  ExpectNear(rt->rect(), Rect(-15, -20, 30, 40));
  EXPECT_EQ(rt->parentRectTransform(), nullptr);
  EXPECT_EQ(rt->drivingCanvas(), nullptr);
}

}  // namespace
}  // namespace engine

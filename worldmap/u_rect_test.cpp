// The rectangle's inside and overlap tests, including reversed and edited
// rectangles whose fields no longer agree.

#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

#include "engine/runtime/debug_lines.h"
#include "worldmap/u_rect.h"

namespace Korvane {
namespace {

using engine::Vector2;

TEST(URectContainsTest, OnlyStrictlyInnerPointsAreInside) {
  const URect r({0, 0}, {10, 5});
  struct Case {
    Vector2 p;
    bool inside;
  };
  // Both borders are excluded because every comparison is strict: (5, 5) fails on y alone, as 5 <
  // 5 is false. The NaN point fails its first comparison.
  const Case cases[] = {
      {{0, 2}, false},
      {{10, 5}, false},
      {{0.001f, 0.001f}, true},
      {{9.999f, 4.999f}, true},
      {{5, 5}, false},
      {{5, -0.1f}, false},
      {{std::numeric_limits<float>::quiet_NaN(), 1}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(r.Contains(c.p), c.inside) << c.p.x << "," << c.p.y;

  // A rectangle without area has no inside, not even its own corner, since 3 < 3 is false.
  const URect point({3, 3}, {3, 3});
  EXPECT_FALSE(point.Contains({3, 3}));
  // Here bottomLeft is (10, 5) and topRight is (0, 0), so x would have to be above 10 and below 0
  // at once.
  const URect reversed({10, 5}, {0, 0});
  EXPECT_FALSE(reversed.Contains({5, 2.5f}));
  EXPECT_FALSE(reversed.Contains({0.001f, 0.001f}));
}

TEST(URectCrossTest, TouchingRectanglesCrossAndSeparatedOnesDoNot) {
  const URect a({0, 0}, {10, 5});
  struct Case {
    URect other;
    bool cross;
  };
  // Worked from centres: the shared edge has dx = 15 - 5 = 10, equal to the half widths 5 + 5, so
  // it counts. The shared corner has dx 6 = 5 + 1 and dy 3.5 = 2.5 + 1. The one above has dy 3.505
  // against 2.5 + 0.995 = 3.495 and misses.
  const Case cases[] = {
      {URect({10, 0}, {20, 5}), true},                                         // shared edge x = 10
      {URect({10.001f, 0}, {20, 5}), false}, {URect({10, 5}, {12, 7}), true},  // shared corner
      {URect({2, 5.01f}, {4, 7}), false},                                      // above
      {URect({2, 1}, {3, 2}), true},                                           // inside
      {URect({-5, -5}, {15, 10}), true},                                       // around
  };
  for (const Case& c : cases) {
    EXPECT_EQ(a.Cross(c.other), c.cross) << c.other.ToString();
    // The sums do not depend on which rectangle asks, so the answer must be the same both ways
    // round.
    EXPECT_EQ(c.other.Cross(a), c.cross) << c.other.ToString();
  }
  // Inclusive comparison again: distance 0 against size 0 is a crossing, although the same
  // rectangle contains no point.
  const URect point({3, 3}, {3, 3});
  EXPECT_TRUE(point.Cross(point));

  URect nan = a;
  nan.center.x = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(nan.Cross(a));
  EXPECT_FALSE(a.Cross(nan));
}

TEST(URectCrossTest, AReversedRectangleCountsWithHalfANegativeSize) {
  const URect reversed({10, 5}, {0, 0});
  // The size keeps its sign, yet the centre is still right: 10 + -10 * 0.5 = 5 and 5 + -5 * 0.5 =
  // 2.5.
  EXPECT_EQ(reversed.width, -10.0f);
  EXPECT_EQ(reversed.center, Vector2(5, 2.5f));
  // Half widths -5 + 1: centres must lie within -4 of each other, never true.
  EXPECT_FALSE(reversed.Cross(URect({4, 1}, {6, 4})));
  // Against a wider rectangle the sum turns positive again.
  EXPECT_TRUE(reversed.Cross(URect({-10, -10}, {20, 20})));
}

TEST(URectCrossTest, AnEditedCentreMovesCrossButNotContains) {
  URect r({0, 0}, {10, 5});
  // The corners stay, so Contains still accepts (5, 2). Cross now measures from (100, 100), which
  // is 95 away in x from the centre of the old area, far more than the 10 allowed.
  r.center = Vector2(100, 100);
  EXPECT_TRUE(r.Contains({5, 2}));
  EXPECT_FALSE(r.Cross(URect({0, 0}, {10, 5})));
  EXPECT_TRUE(r.Cross(URect({99, 99}, {101, 101})));
  EXPECT_EQ(r.bottomLeft, Vector2(0, 0));
  EXPECT_EQ(r.width, 10.0f);
}

TEST(URectDrawTest, SidesAreRecordedOnlyInTheEditorView) {
  using engine::DebugLines;
  const URect r({0, 0}, {10, 5});
  // The debug line list, view flag and colour are static, so the list is emptied first and the
  // counts below cover this test's lines alone.
  DebugLines::Clear();
  DebugLines::set_editorView(false);
  r.Draw();
  EXPECT_TRUE(DebugLines::Recorded().empty()) << "a running build draws nothing";

  DebugLines::set_editorView(true);
  // Red differs from the blue that UPolygon sets, so the colour check below shows that URect::Draw
  // sets none of its own.
  DebugLines::set_color(engine::Color(1, 0, 0, 1));
  r.Draw();
  const std::vector<std::pair<engine::Vector3, engine::Vector3>> sides = {{{0, 0, 0}, {10, 0, 0}},
                                                                          {{0, 0, 0}, {0, 5, 0}},
                                                                          {{10, 0, 0}, {10, 5, 0}},
                                                                          {{0, 5, 0}, {10, 5, 0}}};
  ASSERT_EQ(DebugLines::Recorded().size(), sides.size());
  for (size_t i = 0; i < sides.size(); ++i) {
    EXPECT_EQ(DebugLines::Recorded()[i].start, sides[i].first) << i;
    EXPECT_EQ(DebugLines::Recorded()[i].end, sides[i].second) << i;
    EXPECT_EQ(DebugLines::Recorded()[i].color, engine::Color(1, 0, 0, 1))
        << "Draw keeps the colour in force";
  }

  DebugLines::Clear();
  UPolygon triangle;
  triangle.Add({0, 0}, {1, 0}, {0, 1});
  triangle.Draw();
  ASSERT_EQ(DebugLines::Recorded().size(), 3u);
  // The third line runs from c back to a, so it starts at c, (0, 1).
  EXPECT_EQ(DebugLines::Recorded()[2].start, engine::Vector3(0, 1, 0));
  EXPECT_EQ(DebugLines::Recorded()[2].color, engine::Color(0, 0, 1, 1));
  // Static state outlives the test, so the list and the view flag are reset for whatever runs next
  // in the process.
  DebugLines::Clear();
  DebugLines::set_editorView(false);
  DebugLines::set_color(engine::Color(1, 1, 1, 1));
}

TEST(URectTest, ASetterChangesOnlyItsOwnField) {
  URect r({0, 0}, {10, 5});
  const URect before = r;
  // Width becomes 3 while the corners still lie 10 apart; the setter does not reconcile them.
  r.set_Width(3);
  EXPECT_EQ(r.Width(), 3.0f);
  EXPECT_EQ(r.Height(), before.height);
  EXPECT_EQ(r.Center(), before.center);
  EXPECT_EQ(r.TopRight(), before.topRight);
  // bottomRight stays at (10, 0), so the corners no longer form a rectangle, but Contains needs
  // just bottomLeft and topRight.
  r.set_TopRight({20, 20});
  EXPECT_TRUE(r.Contains({15, 15})) << "Contains reads the corners";
  EXPECT_EQ(r.BottomRight(), before.bottomRight);
}

}  // namespace
}  // namespace Korvane

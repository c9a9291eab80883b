// The rectangle's inside and overlap tests, including reversed and edited
// rectangles whose fields no longer agree.

#include <gtest/gtest.h>

#include <limits>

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
  const Case cases[] = {
      {{0, 2}, false},         {{10, 5}, false},  {{0.001f, 0.001f}, true}, {{9.999f, 4.999f}, true},
      {{5, 5}, false},         {{5, -0.1f}, false}, {{std::numeric_limits<float>::quiet_NaN(), 1}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(r.Contains(c.p), c.inside) << c.p.x << "," << c.p.y;

  const URect point({3, 3}, {3, 3});
  EXPECT_FALSE(point.Contains({3, 3}));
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
  const Case cases[] = {
      {URect({10, 0}, {20, 5}), true},       // shared edge x = 10
      {URect({10.001f, 0}, {20, 5}), false},
      {URect({10, 5}, {12, 7}), true},       // shared corner
      {URect({2, 5.01f}, {4, 7}), false},    // above
      {URect({2, 1}, {3, 2}), true},         // inside
      {URect({-5, -5}, {15, 10}), true},     // around
  };
  for (const Case& c : cases) {
    EXPECT_EQ(a.Cross(c.other), c.cross) << c.other.ToString();
    EXPECT_EQ(c.other.Cross(a), c.cross) << c.other.ToString();
  }
  const URect point({3, 3}, {3, 3});
  EXPECT_TRUE(point.Cross(point));

  URect nan = a;
  nan.center.x = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(nan.Cross(a));
  EXPECT_FALSE(a.Cross(nan));
}

TEST(URectCrossTest, AReversedRectangleCountsWithHalfANegativeSize) {
  const URect reversed({10, 5}, {0, 0});
  EXPECT_EQ(reversed.width, -10.0f);
  EXPECT_EQ(reversed.center, Vector2(5, 2.5f));
  // Half widths -5 + 1: centres must lie within -4 of each other, never true.
  EXPECT_FALSE(reversed.Cross(URect({4, 1}, {6, 4})));
  // Against a wider rectangle the sum turns positive again.
  EXPECT_TRUE(reversed.Cross(URect({-10, -10}, {20, 20})));
}

TEST(URectCrossTest, AnEditedCentreMovesCrossButNotContains) {
  URect r({0, 0}, {10, 5});
  r.center = Vector2(100, 100);
  EXPECT_TRUE(r.Contains({5, 2}));
  EXPECT_FALSE(r.Cross(URect({0, 0}, {10, 5})));
  EXPECT_TRUE(r.Cross(URect({99, 99}, {101, 101})));
  EXPECT_EQ(r.bottomLeft, Vector2(0, 0));
  EXPECT_EQ(r.width, 10.0f);
}

}  // namespace
}  // namespace Korvane

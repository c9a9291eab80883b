/*
 * Pins the numbers that a_Layout derives from its size set and the cell conversions built on them.
 * The first test fixes the default map to exact values, the next ones vary orientation, offset and
 * cells at the edge, and the last checks that refused size sets leave a layout unchanged. Expected
 * centres carry the small error of the radius constant, so they are not round numbers.
 */
#include "adventure_data/hexmap/map_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "testing/near.h"

namespace VirEraZiduvo {
namespace {

using engine::Vector2Int;
using engine::Vector3;
using engine::Vector3Int;
using Korvane::testing::ExpectNear;

TEST(MapLayoutTest, DefaultSizeSetBitForBit) {
  a_Layout layout(a_MapSizeSet::OddqDefualt());
  // Compared exactly, not within a tolerance: a more precise root of three in the radius would
  // fail here and shift the cell centres.
  EXPECT_EQ(layout.layout().size.x, 0.57736719f);
  EXPECT_EQ(layout.layout().size.y, 0.57736719f);
  EXPECT_EQ(layout.Rect(), engine::RectInt(0, 0, 5, 5));
  struct Case {
    Vector2Int cell;
    Vector3Int cube;
    Vector3 center;
  } cases[] = {
      {{0, 0}, {0, 0, 0}, {-2, 0, -2}},
      {{1, 0}, {1, -1, 0}, {-1.1339492f, 0, -2.5000148f}},
      {{0, 1}, {0, 1, -1}, {-2, 0, -0.9999707f}},
      {{2, 2}, {2, 1, -3}, {-0.2678984f, 0, 0.0000587f}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(layout.QddqToCube(c.cell), c.cube);
    EXPECT_EQ(layout.CubeToOddq(c.cube), c.cell);
    Vector3 center = layout.OddqToCenter(c.cell);
    EXPECT_FLOAT_EQ(center.x, c.center.x);
    EXPECT_EQ(center.y, 0.0f);
    // A small absolute tolerance is used since the last case has a z close to zero, where a
    // relative comparison would be far too strict.
    EXPECT_NEAR(center.z, c.center.z, 2e-7f);
  }
  EXPECT_EQ(layout.QddqToCube({4, 4}), Vector3Int(4, 2, -6));
  EXPECT_EQ(layout.PosToCube({0, 0, 0}), Vector3Int(2, 1, -3));
  EXPECT_EQ(layout.PosToOddq({0, 0, 0}), Vector2Int(2, 2));
  // The height of 5 is dropped: only x and z choose the cell, and the centre comes back at height
  // 0.
  ExpectNear(layout.PosToCenter({0.1f, 5, 0.1f}), {-0.2678984f, 0, 0.0000587f}, 1e-6f);
}

TEST(MapLayoutTest, PointyBoundsAndOddColumnShift) {
  a_MapSizeSet set = a_MapSizeSet::OddqDefualt();
  set.flat = false;
  // With pointed tops the far corner (2, 2) falls in cube (2, 4, -6), which is column 2, row 6 - 2
  // / 2 = 5, so the bounds are 3 wide and 6 high.
  EXPECT_EQ(a_Layout(set).Rect(), engine::RectInt(0, 0, 3, 6));

  set = a_MapSizeSet::OddqDefualt();
  set.offset = -1;
  a_Layout shifted(set);
  EXPECT_EQ(shifted.QddqToCube({1, 0}), Vector3Int(1, 0, -1));
  // The cube that came from (1, 0) reads back as (1, 1): the reverse conversion ignores the
  // offset, so a round trip holds for odd columns only with offset 1.
  EXPECT_EQ(shifted.CubeToOddq({1, 0, -1}), Vector2Int(1, 1));
  EXPECT_EQ(shifted.QddqToCube({2, 0}), Vector3Int(2, -1, -1)) << "even columns agree";
  EXPECT_EQ(shifted.QddqToCube({-1, 0}), Vector3Int(-1, 1, 0)) << "negative odd columns are odd";
}

TEST(MapLayoutTest, InMapEdgesOutlineAndInvalidCubes) {
  a_Layout layout(a_MapSizeSet::OddqDefualt());
  for (auto [cell, inside] : std::vector<std::pair<Vector2Int, bool>>{{{0, 0}, true},
                                                                      {{4, 4}, true},
                                                                      {{4, 0}, true},
                                                                      {{5, 0}, false},
                                                                      {{0, 5}, false},
                                                                      {{-1, 0}, false},
                                                                      {{0, -1}, false}}) {
    EXPECT_EQ(layout.IsHexInMap(cell), inside) << cell.x << "," << cell.y;
    // Checks the cube overload through the same cell; this relies on the default offset of 1, with
    // which the round trip is exact.
    EXPECT_EQ(layout.IsHexInMap(layout.QddqToCube(cell)), inside);
  }
  auto outline = layout.CenterToOddqPixels({1, 7, 2});
  ASSERT_EQ(outline.size(), 6u);
  ExpectNear(outline[0], {1 + 0.57736719f, 0, 2}, 1e-6f);
  for (const Vector3& p : outline) EXPECT_EQ(p.y, 0.0f);
  EXPECT_TRUE(a_Layout::GetHexWithinCycle({0, 0, 0}, 3).empty());

  // The three parts of a valid cube sum to zero; these sum to 3.
  EXPECT_THROW(layout.CubeToCenter({1, 1, 1}), std::invalid_argument);
  // The whole road is converted before the search starts, so one invalid cell throws even when the
  // end is right next to the start.
  std::vector<Vector3Int> road{{1, -1, 0}, {1, 1, 1}};
  EXPECT_THROW(a_Layout::CanMoveTo({0, 0, 0}, {1, -1, 0}, road), std::invalid_argument);
  std::vector<Vector3Int> good{{1, -1, 0}, {2, -1, -1}};
  // The start need not be part of the road; the way leads over (1, -1, 0) to its neighbour (2, -1,
  // -1).
  EXPECT_TRUE(a_Layout::CanMoveTo({0, 0, 0}, {2, -1, -1}, good));
  // Staying on the same cell does not count as a move, even when that cell is a road cell.
  EXPECT_FALSE(a_Layout::CanMoveTo({1, -1, 0}, {1, -1, 0}, good));
}

TEST(MapLayoutTest, UnusableSizeSetsAreRefusedAndTheLayoutStays) {
  a_Layout layout(a_MapSizeSet::OddqDefualt());
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Pairs are size, then mapSize; each spoils one value and leaves the other usable.
  for (auto [size, mapSize] : std::vector<std::pair<float, float>>{
           {0, 4}, {-1, 4}, {nan, 4}, {inf, 4}, {1, -1}, {1, nan}, {1, inf}}) {
    a_MapSizeSet bad = a_MapSizeSet::OddqDefualt();
    bad.size = size;
    bad.mapSize = mapSize;
    EXPECT_THROW(layout.set_MapSizeSet(bad), std::invalid_argument) << size << " " << mapSize;
    // Braces are needed: with parentheses the statement would declare a variable named bad instead
    // of building a layout from it.
    EXPECT_THROW(a_Layout{bad}, std::invalid_argument);
    EXPECT_EQ(layout.Rect(), engine::RectInt(0, 0, 5, 5));
    EXPECT_EQ(layout.MapSizeSet().size, 1.0f);
  }
  a_MapSizeSet bigger = a_MapSizeSet::OddqDefualt();
  bigger.mapSize = 8;
  layout.set_MapSizeSet(bigger);
  EXPECT_EQ(layout.MapSizeSet().mapSize, 8.0f);
  EXPECT_GT(layout.Rect().width, 5);
}

}  // namespace
}  // namespace VirEraZiduvo

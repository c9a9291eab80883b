/*
 * Pins hex arithmetic with hand-worked cells, then sweeps small grids to check that conversions
 * undo themselves. Invalid cube coordinates go through one helper that checks exception type and
 * message. Cases at rounding ties, negative odd columns and broken paths are there because another
 * rounding, parity or search rule gives a different answer at those points.
 */
#include "adventure_data/hexmap/hexlib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/runtime/log.h"
#include "testing/near.h"

namespace VirEraZiduvo::Hexlib {
namespace {

// ADD_FAILURE records a failure without throwing, so an f() that returns normally is reported
// here. An exception of another type passes through and fails the calling test.
void ExpectArgumentError(const std::function<void()>& f) {
  try {
    f();
    ADD_FAILURE() << "no error";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "q + r + s must be 0");
  }
}

TEST(HexTest, CubeRuleAndArithmetic) {
  ExpectArgumentError([] { Hex(1, 1, 1); });
  ExpectArgumentError([] { Hex(engine::Vector3Int(1, 0, 0)); });
  Hex h(1, 2, -3);
  EXPECT_EQ(static_cast<engine::Vector3Int>(h), engine::Vector3Int(1, 2, -3));
  EXPECT_EQ(Hex(0, 0, 0).Distance(Hex(3, -1, -2)), 3);
  EXPECT_EQ(h.RotateLeft(), Hex(3, -1, -2));
  EXPECT_EQ(h.RotateRight(), Hex(-2, 3, -1));
  EXPECT_EQ(h.Scale(2), Hex(2, 4, -6));
  EXPECT_EQ(h.Neighbor(0), Hex(2, 2, -4));
  EXPECT_EQ(h.DiagonalNeighbor(5), Hex(2, 3, -5));
  EXPECT_THROW(Hex::Direction(6), std::out_of_range);
  EXPECT_THROW(Hex::Direction(-1), std::out_of_range);
  EXPECT_THROW(h.DiagonalNeighbor(6), std::out_of_range);
  // The first cell is valid because its components cancel; only q = 2147483647 + 1 leaves the
  // 32-bit range.
  EXPECT_THROW(
      Hex(std::numeric_limits<int>::max(), 0, -std::numeric_limits<int>::max()).Add(Hex(1, 0, -1)),
      std::overflow_error);
  HexSet set{Hex(1, 2, -3), Hex(1, 2, -3), Hex(0, 0, 0)};
  EXPECT_EQ(set.size(), 2u);
}

TEST(FractionalHexTest, RoundedSumMustBeZero) {
  engine::LogCapture log;
  // The sum 0.5 is a tie that rounds to the even 0, and -0.5 below passes the same way, while 0.75
  // rounds to 1 and is refused.
  EXPECT_NO_THROW(FractionalHex(0.25f, 0.25f, 0.0f));
  EXPECT_NO_THROW(FractionalHex(1.5f, -1.0f, -1.0f));
  ExpectArgumentError([] { FractionalHex(0.25f, 0.25f, 0.25f); });
  EXPECT_TRUE(log.Contains("0.25,0.25,0.25"));
  ExpectArgumentError([] { FractionalHex(NAN, 0.0f, 0.0f); });
}

// Rounding each component alone can break q + r + s = 0, so one is rebuilt from the other two. For
// (2.5, -1, -1.5) half-to-even gives (2, -1, -2) with sum -1; q and s are both off by 0.5 and the
// tie goes to s, giving (2, -1, -1). Rebuilding q would give (3, -1, -2).
TEST(FractionalHexTest, RoundingTiesRebuildTheLaterComponent) {
  struct Case {
    float q, r, s;
    Hex expected;
  } cases[] = {
      {0.5f, -0.5f, 0.0f, Hex(0, 0, 0)},
      {2.5f, -1.0f, -1.5f, Hex(2, -1, -1)},
      {1.2f, -0.4f, -0.8f, Hex(1, 0, -1)},
      {-1.5f, 0.2f, 1.3f, Hex(-1, 0, 1)},
  };
  for (const Case& c : cases) EXPECT_EQ(FractionalHex(c.q, c.r, c.s).HexRound(), c.expected) << c.q;
  FractionalHex bad(0, 0, 0);
  bad.q = std::numeric_limits<float>::infinity();
  ExpectArgumentError([&] { bad.HexRound(); });
  bad.q = NAN;
  ExpectArgumentError([&] { bad.HexRound(); });
  // The components cancel, so construction succeeds; 3e9 exceeds 2147483647 and has to fail in
  // HexRound instead.
  FractionalHex huge(3e9f, -3e9f, 0.0f);
  ExpectArgumentError([&] { huge.HexRound(); });
}

TEST(FractionalHexTest, LineDrawIncludesBothEnds) {
  auto line = FractionalHex::HexLinedraw(Hex(0, 0, 0), Hex(2, -1, -1));
  ASSERT_EQ(line.size(), 3u);
  EXPECT_EQ(line[0], Hex(0, 0, 0));
  // The midpoint (1, -0.5, -0.5) is equally near (1, 0, -1) and (1, -1, 0); this fixes which one
  // the line takes.
  EXPECT_EQ(line[1], Hex(1, 0, -1));
  EXPECT_EQ(line[2], Hex(2, -1, -1));
  auto self = FractionalHex::HexLinedraw(Hex(3, -1, -2), Hex(3, -1, -2));
  ASSERT_EQ(self.size(), 1u);
  EXPECT_EQ(self[0], Hex(3, -1, -2));
}

TEST(OffsetCoordTest, OffsetAndDoubledConversions) {
  Hex h(1, 2, -3);
  EXPECT_EQ(OffsetCoord::QoffsetFromCube(OffsetCoord::EVEN, h), OffsetCoord(1, 3));
  EXPECT_EQ(OffsetCoord::QoffsetFromCube(OffsetCoord::ODD, h), OffsetCoord(1, 2));
  EXPECT_EQ(OffsetCoord::RoffsetFromCube(OffsetCoord::EVEN, h), OffsetCoord(2, 2));
  // Column -1 must count as odd with parity 1: r = 0 - (-1 - 1) / 2 = 1. A parity of -1, as the %
  // operator yields, would give r = 0.
  EXPECT_EQ(OffsetCoord::QoffsetToCube(OffsetCoord::ODD, OffsetCoord(-1, 0)), Hex(-1, 1, 0));
  EXPECT_EQ(floatdCoord::QfloatdFromCube(h), floatdCoord(1, 5));
  EXPECT_EQ(floatdCoord::RfloatdFromCube(h), floatdCoord(4, 2));
  for (int q = -3; q <= 3; ++q)
    for (int r = -3; r <= 3; ++r) {
      Hex c(q, r, -q - r);
      for (int offset : {OffsetCoord::EVEN, OffsetCoord::ODD}) {
        EXPECT_EQ(OffsetCoord::QoffsetToCube(offset, OffsetCoord::QoffsetFromCube(offset, c)), c);
        EXPECT_EQ(OffsetCoord::RoffsetToCube(offset, OffsetCoord::RoffsetFromCube(offset, c)), c);
      }
      EXPECT_EQ(floatdCoord::QfloatdFromCube(c).QfloatdToCube(), c);
      EXPECT_EQ(floatdCoord::RfloatdFromCube(c).RfloatdToCube(), c);
    }
}

TEST(LayoutTest, PositionsCornersAndRoundTrip) {
  using Korvane::testing::ExpectNear;
  Layout pointy(Layout::pointy, Point(1, 1), Point(0, 0));
  Layout flat(Layout::flat, Point(1, 1), Point(0, 0));
  ExpectNear(pointy.HexToPixel(Hex(1, 0, -1)), engine::Vector2(1.7320508f, 0.0f), 1e-6f);
  ExpectNear(flat.HexToPixel(Hex(1, 0, -1)), engine::Vector2(1.5f, 0.8660254f), 1e-6f);
  ExpectNear(flat.HexCornerOffset(0), engine::Vector2(1.0f, 0.0f), 1e-6f);
  ExpectNear(flat.HexCornerOffset(1), engine::Vector2(0.5f, -0.8660254f), 1e-6f);
  EXPECT_EQ(flat.PolygonCorners(Hex(0, 0, 0)).size(), 6u);
  Layout shifted(Layout::flat, Point(0.7f, 0.7f), Point(3, -2));
  for (int q = -4; q <= 4; ++q)
    for (int r = -4; r <= 4; ++r) {
      Hex c(q, r, -q - r);
      EXPECT_EQ(pointy.PixelToHex(pointy.HexToPixel(c)).HexRound(), c);
      EXPECT_EQ(shifted.PixelToHex(shifted.HexToPixel(c)).HexRound(), c);
    }
}

TEST(LayoutTest, CanMoveToNeedsAPathOfCellsEndingInTheSet) {
  Hex origin(0, 0, 0), goal(2, -1, -1);
  EXPECT_TRUE(Layout::CanMoveTo(origin, goal, {Hex(1, -1, 0), goal}));
  EXPECT_FALSE(Layout::CanMoveTo(origin, goal, {goal}));
  EXPECT_FALSE(Layout::CanMoveTo(goal, goal, {goal, Hex(1, -1, 0)}));
  EXPECT_FALSE(Layout::CanMoveTo(origin, Hex(1, -1, 0), {}));
  EXPECT_TRUE(Layout::CanMoveTo(origin, Hex(1, -1, 0), {Hex(1, -1, 0)}))
      << "the start need not be a road cell";

  // A thin road set far from the start, and a long line of cells.
  Hex far(1000, -1000, 0);
  EXPECT_FALSE(Layout::CanMoveTo(origin, far, {Hex(1, -1, 0), far}));
  EXPECT_TRUE(Layout::CanMoveTo(Hex(999, -1000, 1), far, {Hex(-5000, 0, 5000), far}));
  HexSet line;
  for (int q = 1; q <= 500; ++q) line.insert(Hex(q, -q, 0));
  // A member of the set that touches no other member, so being in the set must not be enough to be
  // reachable.
  line.insert(Hex(0, 300, -300));
  EXPECT_TRUE(Layout::CanMoveTo(origin, Hex(500, -500, 0), line));
  EXPECT_FALSE(Layout::CanMoveTo(origin, Hex(0, 300, -300), line));
  line.erase(Hex(250, -250, 0));
  EXPECT_FALSE(Layout::CanMoveTo(origin, Hex(500, -500, 0), line));
  // The start touches (500, -500, 0), on the same side of the gap at 250 as the goal, so the
  // erased cell is not needed.
  EXPECT_TRUE(Layout::CanMoveTo(Hex(500, -499, -1), Hex(251, -251, 0), line))
      << "a start beside the road set";
}

}  // namespace
}  // namespace VirEraZiduvo::Hexlib

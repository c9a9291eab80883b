// The outline re-sorter: its bounding box, its node choices, and whole walks
// over the union outlines Clipper gives for map rectangles.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <set>
#include <utility>

#include <polyclipping/clipper.hpp>

#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "worldmap/tarvel_polygon_stack.h"

namespace Tarvel {
namespace {

Paths Union(const std::vector<std::array<int, 4>>& squares) {
  ClipperLib::Paths subject;
  for (const auto& [x0, y0, x1, y1] : squares) {
    subject.push_back({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
  }
  ClipperLib::Clipper clipper;
  clipper.AddPaths(subject, ClipperLib::ptSubject, true);
  ClipperLib::Paths solution;
  clipper.Execute(ClipperLib::ctUnion, solution, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  Paths out;
  for (const auto& path : solution) {
    Path p;
    for (const auto& point : path) p.push_back({point.X, point.Y});
    out.push_back(p);
  }
  return out;
}

// Every move is horizontal or vertical, the two alternate, and the walk
// closes with a move of the other kind than its first.
void ExpectAlternatingClosedWalk(const Path& path) {
  ASSERT_GE(path.size(), 4u);
  bool lastHorizontal = false;
  for (size_t i = 0; i < path.size(); ++i) {
    const IntPoint& a = path[i];
    const IntPoint& b = path[(i + 1) % path.size()];
    const bool horizontal = a.Y == b.Y && a.X != b.X;
    const bool vertical = a.X == b.X && a.Y != b.Y;
    ASSERT_TRUE(horizontal || vertical) << "move " << i;
    if (i > 0) {
      EXPECT_NE(horizontal, lastHorizontal) << "move " << i;
    }
    lastHorizontal = horizontal;
  }
}

class PolygonStackTest : public ::testing::Test {
 protected:
  engine::EngineLoop loop;
  engine::LogCapture log;
};

TEST_F(PolygonStackTest, AnLOfThreeSquaresComesBackAsOneWalkOfItsSixCorners) {
  const Paths solution = Union({{0, 0, 1, 1}, {1, 0, 2, 1}, {0, 1, 1, 2}});
  ASSERT_EQ(solution.size(), 1u);
  PolygonStack stack;
  const auto paths = stack.Resort(solution);
  ASSERT_TRUE(paths.has_value());
  ASSERT_EQ(paths->size(), 1u);
  const Path& walk = paths->front();
  ASSERT_EQ(walk.size(), 6u);
  std::set<std::pair<long long, long long>> corners;
  for (const IntPoint& p : walk) corners.insert({p.X, p.Y});
  EXPECT_EQ(corners, (std::set<std::pair<long long, long long>>{
                         {0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}));
  ExpectAlternatingClosedWalk(walk);
}

TEST_F(PolygonStackTest, SeparateSquaresGiveOneWalkEach) {
  PolygonStack stack;
  const auto paths = stack.Resort(Union({{0, 0, 2, 2}, {5, 0, 7, 3}}));
  ASSERT_TRUE(paths.has_value());
  ASSERT_EQ(paths->size(), 2u);
  for (const Path& p : *paths) ExpectAlternatingClosedWalk(p);
}

TEST_F(PolygonStackTest, TooFewPointsOrNoneAreRefused) {
  PolygonStack stack;
  EXPECT_FALSE(stack.Resort({{{0, 0}, {1, 0}, {1, 1}}}).has_value());
  EXPECT_TRUE(log.Contains("顶点池剩下 3 个顶点，不足以完成包围"));
  EXPECT_FALSE(stack.Resort({}).has_value());
  EXPECT_FALSE(stack.Resort({{}}).has_value());
  EXPECT_EQ(log.Count(engine::LogType::Error), 2);
}

TEST_F(PolygonStackTest, TheBoxTurnsSideNodesInwardsAndKeepsItsFirstMiddle) {
  Area area({4, 2});
  EXPECT_EQ(area.MidX(), 4.0f);
  area.Update({10, 0});
  area.Update({0, 6});
  EXPECT_EQ(area.MidX(), 4.0f) << "computed once";
  EXPECT_EQ(area.MidY(), 3.0f) << "first read after the updates";
  Node east(0, {10, 3});
  east.trend = LineTrend::horizontal;
  EXPECT_TRUE(area.GetToward(east));
  EXPECT_EQ(east.toward(), Toward::West);
  Node top(1, {5, 6});
  top.trend = LineTrend::vertical;
  EXPECT_TRUE(area.GetToward(top));
  EXPECT_EQ(top.toward(), Toward::South);
  Node inside(2, {5, 3});
  inside.set_toward(Toward::North);
  EXPECT_FALSE(area.GetToward(inside));
  EXPECT_EQ(inside.toward(), Toward::North);
  EXPECT_TRUE(area.Check({0, 3}));
  EXPECT_FALSE(area.Check({5, 3}));
}

TEST_F(PolygonStackTest, BranchesAndTiesOnTheLine) {
  PolygonStack stack;
  // A row with points left and right of the middle one, inside the box. The
  // walk's answer does not matter here: it fills the pool.
  (void)stack.Resort({{{0, 0}, {4, 0}, {4, 4}, {2, 4}, {0, 4}, {2, 8}, {0, 8}}});
  const auto& pool = stack.Pool();
  Node& middle = *pool[3];  // (2, 4)
  middle.isVisited = false;
  middle.isBranch = false;
  middle.trend = LineTrend::horizontal;
  EXPECT_EQ(stack.IsBranch(middle), 3);
  stack.SetNodeBranch(middle);
  EXPECT_TRUE(middle.isBranch);

  // Two nodes at one place: the later one wins only when it is unvisited
  // and the one found first is visited.
  PolygonStack ties;
  (void)ties.Resort({{{0, 0}, {5, 0}, {5, 0}, {5, 5}, {0, 5}}});
  const auto& tp = ties.Pool();
  for (const auto& n : tp) n->isVisited = false;
  Node& from = *tp[0];
  from.trend = LineTrend::horizontal;
  from.set_toward(Toward::East);
  EXPECT_EQ(ties.GetNextNode(from), tp[1].get());
  tp[1]->isVisited = true;
  EXPECT_EQ(ties.GetNextNode(from), tp[2].get());
  tp[2]->isVisited = true;
  EXPECT_EQ(ties.GetNextNode(from), tp[1].get());
}

}  // namespace
}  // namespace Tarvel

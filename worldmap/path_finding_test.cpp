// Grid path finding: path shape, corner cutting, ties, failures, and path
// costs against an exhaustive shortest-path search on random grids.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <queue>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "worldmap/path_finding.h"

namespace Korvane {
namespace {

using Cells = std::vector<std::pair<int, int>>;

// Copies coordinates out of the nodes, so the result can be compared with literal cells and
// survives the next search on the grid.
Cells CellsOf(const std::vector<Node*>& path) {
  Cells cells;
  for (const Node* n : path) cells.emplace_back(n->x, n->z);
  return cells;
}

// Follows parentNode from the first step; null gives an empty list. The cap of 10000 makes a chain
// that loops end in a failed comparison instead of a hang, and lies far above the 144 cells of the
// largest grid it is used on.
Cells Chain(Node* first) {
  Cells cells;
  for (Node* n = first; n != nullptr && cells.size() < 10000; n = n->parentNode)
    cells.emplace_back(n->x, n->z);
  return cells;
}

// Two diagonal steps lead from (0, 0) to (2, 2), so the chain holds two nodes: the start is left
// out and the target ends it with null.
TEST(AStarTest, NodePathChainsTheStepsToTheTarget) {
  AStar grid(3, 3);
  Node* first = grid.NodePath(0, 0, 2, 2);
  // Asserted rather than expected, because the next lines dereference the node.
  ASSERT_EQ(first, grid.GetNode(1, 1));
  EXPECT_EQ(first->parentNode, grid.GetNode(2, 2));
  EXPECT_EQ(first->parentNode->parentNode, nullptr);
}

TEST(AStarTest, DiagonalStepsDoNotCutABlockedCorner) {
  AStar grid(3, 3);
  grid.SetCell(1, 0, false);
  // The direct diagonal would cost 14 but needs both (1, 0) and (0, 1) free. With (1, 0) blocked,
  // two straight steps through (0, 1) for 20 are the shortest way left.
  EXPECT_EQ(CellsOf(grid.FindPath(0, 0, 1, 1)), (Cells{{0, 1}, {1, 1}}));
}

TEST(AStarTest, EqualCostsGoToTheCellOpenedFirst) {
  // Around a blocked centre both ways cost 40; (0, 0) is opened before
  // (0, 2), so the path runs along z = 0.
  AStar grid(3, 3);
  grid.SetCell(1, 1, false);
  // Both first cells have gCost 10 and hCost 24, hence fCost 34, so only the opening order
  // separates them. The diagonals out of (0, 1) are shut because they pass beside the blocked
  // centre.
  EXPECT_EQ(CellsOf(grid.FindPath(0, 1, 2, 1)), (Cells{{0, 0}, {1, 0}, {2, 0}, {2, 1}}));
}

TEST(AStarTest, NoPathCasesGiveNull) {
  struct Case {
    const char* name;
    int sx, sz, ex, ez;
    bool blockTarget;
    bool wall;
  };
  const Case cases[] = {
      {"start is the target", 1, 1, 1, 1, false, false},
      {"target blocked", 0, 0, 4, 4, true, false},
      {"target walled off", 0, 0, 4, 4, false, true},
      {"target right of the grid", 0, 0, 5, 0, false, false},
      {"target below the grid", 0, 0, 0, -1, false, false},
  };
  for (const Case& c : cases) {
    // A new grid for each case keeps the blocked cells of one out of the next.
    AStar grid(5, 5);
    if (c.blockTarget) grid.SetCell(c.ex, c.ez, false);
    if (c.wall) {
      // Blocking all of x = 2 splits the 5 x 5 grid, with the start and target on opposite sides.
      for (int z = 0; z < 5; ++z) grid.SetCell(2, z, false);
    }
    EXPECT_EQ(grid.NodePath(c.sx, c.sz, c.ex, c.ez), nullptr) << c.name;
    EXPECT_TRUE(grid.FindPath(c.sx, c.sz, c.ex, c.ez).empty()) << c.name;
  }
}

TEST(AStarTest, ABlockedStartStillWalksOut) {
  // The unit stands where it stands; only the cells it steps onto must be free.
  AStar grid(3, 1);
  // The search tests the cells around the one it leaves, not that cell itself, so a blocked start
  // does not stop it.
  grid.SetCell(0, 0, false);
  EXPECT_EQ(Chain(grid.NodePath(0, 0, 2, 0)), (Cells{{1, 0}, {2, 0}}));
}

TEST(AStarTest, CallsOutsideTheGridFailWithoutTouchingIt) {
  EXPECT_THROW(AStar(-1, 3), PathFindingError);
  // A zero size is accepted, but then no coordinate is inside: GetNode answers null, while
  // FindPath throws on its start.
  AStar empty(0, 4);
  EXPECT_EQ(empty.GetNode(0, 0), nullptr);
  EXPECT_THROW(empty.FindPath(0, 0, 0, 0), PathFindingError);

  // Unequal sides reveal swapped axes: (1, 2) exists here, while (2, 0) is already outside.
  AStar grid(2, 3);
  EXPECT_THROW(grid.SetCell(2, 0, false), PathFindingError);
  EXPECT_THROW(grid.SetCell(0, -1, false), PathFindingError);
  EXPECT_THROW(grid.GetCellWalkable(0, 3), PathFindingError);
  EXPECT_THROW(grid.NodePath(-1, 0, 1, 1), PathFindingError);
  EXPECT_EQ(grid.GetNode(1, 3), nullptr);
  EXPECT_EQ(grid.GetNode(-1, 0), nullptr);
  ASSERT_NE(grid.GetNode(1, 2), nullptr);
  EXPECT_EQ(grid.GetNode(1, 2)->x, 1);
  EXPECT_EQ(grid.GetNode(1, 2)->z, 2);
}

TEST(AStarTest, SetGridBlocksEveryValueThatDoesNotRoundToZero) {
  AStar grid(3, 4);
  // Half rounds to even: 0.5 gives 0 and is walkable, 1.5 and 2.5 both give 2 and block, and -0.4
  // gives a negative zero, which equals 0. The second row lacks its last cell and the third is
  // empty; absent cells count as 0.
  const std::vector<std::vector<double>> rows = {{0, 2, 0.5, 1.5}, {-0.4, 2.5, 1}, {}};
  AStar::GridSource source{3, [&](int row) -> std::optional<std::vector<double>> {
                             // SetGrid asks for rows by one-based key, hence the shift.
                             return rows[static_cast<size_t>(row - 1)];
                           }};
  grid.SetGrid(source);
  const bool expected[3][4] = {
      {true, false, true, false}, {true, false, false, true}, {true, true, true, true}};
  for (int x = 0; x < 3; ++x) {
    for (int z = 0; z < 4; ++z)
      EXPECT_EQ(grid.GetCellWalkable(x, z), expected[x][z]) << x << "," << z;
  }
}

TEST(AStarTest, SetGridWithAMissingRowKeepsTheRowsBeforeIt) {
  AStar grid(3, 2);
  AStar::GridSource source{3, [](int row) -> std::optional<std::vector<double>> {
                             // Key 2 is the grid row x = 1, so only x = 0 has been blocked when
                             // SetGrid throws.
                             if (row == 2) return std::nullopt;
                             return std::vector<double>{1, 1};
                           }};
  EXPECT_THROW(grid.SetGrid(source), PathFindingError);
  EXPECT_FALSE(grid.GetCellWalkable(0, 0));
  EXPECT_TRUE(grid.GetCellWalkable(1, 0));
  EXPECT_TRUE(grid.GetCellWalkable(2, 1));

  // With a rowCount of 1, SetGrid refuses x = 1 without asking the callback for it.
  AStar::GridSource tooShort{1, source.row};
  EXPECT_THROW(grid.SetGrid(tooShort), PathFindingError);
}

TEST(AStarTest, ResetGridFreesEveryCellAndForgetsTheSearch) {
  AStar grid(3, 3);
  grid.SetCell(1, 1, false);
  // Makes sure that a search has really left costs and parents behind; otherwise the checks after
  // the reset would prove little.
  ASSERT_NE(grid.NodePath(0, 0, 2, 2), nullptr);
  grid.ResetGrid();
  for (int x = 0; x < 3; ++x) {
    for (int z = 0; z < 3; ++z) {
      const Node* n = grid.GetNode(x, z);
      EXPECT_TRUE(n->isWalkable());
      EXPECT_EQ(n->gCost, 0.0f);
      EXPECT_EQ(n->hCost, 0.0f);
      EXPECT_EQ(n->parentNode, nullptr);
    }
  }
}

// Exhaustive shortest distances with the same moves and costs.
int Dijkstra(const std::vector<std::vector<bool>>& walk, int sx, int sz, int ex, int ez) {
  const int w = static_cast<int>(walk.size());
  const int h = static_cast<int>(walk[0].size());
  // The bounds come first, since the lookup in walk is valid only inside the grid.
  auto free = [&](int x, int z) { return x >= 0 && z >= 0 && x < w && z < h && walk[x][z]; };
  std::vector<int> dist(static_cast<size_t>(w * h), std::numeric_limits<int>::max());
  using Item = std::pair<int, int>;
  std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
  dist[static_cast<size_t>(sx * h + sz)] = 0;
  queue.emplace(0, sx * h + sz);
  while (!queue.empty()) {
    auto [d, id] = queue.top();
    queue.pop();
    // A cell is queued again whenever its distance drops. The older entry still carries the larger
    // distance and is skipped here.
    if (d != dist[static_cast<size_t>(id)]) continue;
    const int x = id / h, z = id % h;
    // Step costs are positive, so the first current entry popped for the target already holds its
    // final distance.
    if (x == ex && z == ez) return d;
    for (int dx = -1; dx <= 1; ++dx) {
      for (int dz = -1; dz <= 1; ++dz) {
        if ((dx == 0 && dz == 0) || !free(x + dx, z + dz)) continue;
        if (dx != 0 && dz != 0 && (!free(x + dx, z) || !free(x, z + dz))) continue;
        const int nd = d + (dx != 0 && dz != 0 ? 14 : 10);
        const size_t nid = static_cast<size_t>((x + dx) * h + z + dz);
        if (nd < dist[nid]) {
          dist[nid] = nd;
          queue.emplace(nd, static_cast<int>(nid));
        }
      }
    }
  }
  return -1;
}

TEST(AStarTest, PathsAreLegalAndAsShortAsAnExhaustiveSearch) {
  // The fixed seed gives the same grids on each run, so a failing round can be repeated.
  std::mt19937 rng(12345);
  for (int round = 0; round < 200; ++round) {
    const int w = 1 + static_cast<int>(rng() % 12), h = 1 + static_cast<int>(rng() % 12);
    AStar grid(w, h);
    std::vector<std::vector<bool>> walk(static_cast<size_t>(w),
                                        std::vector<bool>(static_cast<size_t>(h), true));
    for (int x = 0; x < w; ++x) {
      for (int z = 0; z < h; ++z) {
        walk[x][z] = rng() % 100 >= 30;
        grid.SetCell(x, z, walk[x][z]);
      }
    }
    // Several searches on one grid: values left by one must not mislead the next.
    for (int query = 0; query < 4; ++query) {
      const int sx = static_cast<int>(rng() % static_cast<unsigned>(w)),
                sz = static_cast<int>(rng() % static_cast<unsigned>(h));
      const int ex = static_cast<int>(rng() % static_cast<unsigned>(w)),
                ez = static_cast<int>(rng() % static_cast<unsigned>(h));
      // A random start may be blocked. It is freed in both the table and the grid, which must stay
      // in step for the later queries too.
      walk[sx][sz] = true;
      grid.SetCell(sx, sz, true);
      // Dijkstra would answer 0 for a start that is the target, but NodePath gives null there, so
      // the case is counted as no path.
      const int best = (sx == ex && sz == ez) ? -1 : Dijkstra(walk, sx, sz, ex, ez);
      const Cells path = Chain(grid.NodePath(sx, sz, ex, ez));
      if (best < 0) {
        EXPECT_TRUE(path.empty());
        continue;
      }
      ASSERT_FALSE(path.empty()) << "round " << round;
      EXPECT_EQ(path.back(), std::make_pair(ex, ez));
      // The path omits the start, so the first step is measured from it.
      int cost = 0, px = sx, pz = sz;
      for (auto [x, z] : path) {
        const int dx = x - px, dz = z - pz;
        ASSERT_TRUE(std::abs(dx) <= 1 && std::abs(dz) <= 1 && (dx != 0 || dz != 0));
        ASSERT_TRUE(walk[x][z]);
        if (dx != 0 && dz != 0) {
          ASSERT_TRUE(walk[px + dx][pz] && walk[px][pz + dz]);
        }
        cost += (dx != 0 && dz != 0) ? 14 : 10;
        px = x;
        pz = z;
      }
      // Only the cost is compared: several shortest paths may exist, and the two searches may
      // settle on different ones.
      EXPECT_EQ(cost, best) << "round " << round;
    }
  }
}

// The search as a plain open list scanned in full for every pick, on its own
// copy of the cells' values: what the grid's search must pick, step by step.
struct ScanSearch {
  struct Cell {
    float g = 0, h = 0;
    // Index x * h + z of the cell it was reached from; -1 for none.
    int parent = -1;
  };
  int w, h;
  // A reference, not a copy: the caller's table must outlive this object.
  const std::vector<std::vector<bool>>& walk;
  std::vector<Cell> cells;

  ScanSearch(const std::vector<std::vector<bool>>& grid)
      : w(static_cast<int>(grid.size())),
        h(static_cast<int>(grid[0].size())),
        walk(grid),
        cells(static_cast<size_t>(w * h)) {}

  bool Free(int x, int z) const { return x >= 0 && z >= 0 && x < w && z < h && walk[x][z]; }
  // Gives the same numbers as the grid's estimate: for distances 5 and 2, 14 * 2 + 10 * 3 = 58, as
  // is 10 * 5 + 4 * 2. Between neighbours it is the step cost, 14 or 10.
  static int Distance(int ax, int az, int bx, int bz) {
    const int dx = std::abs(ax - bx), dz = std::abs(az - bz);
    return 14 * std::min(dx, dz) + 10 * (std::max(dx, dz) - std::min(dx, dz));
  }

  // Values in `cells` are not reset between calls, and the start's g is used as found, so an
  // earlier search shifts the costs of the next one just as in the grid.
  Cells Find(int sx, int sz, int ex, int ez) {
    std::vector<int> open{sx * h + sz};
    std::vector<bool> closed(cells.size(), false);
    while (!open.empty()) {
      size_t best = 0;
      for (size_t i = 1; i < open.size(); ++i) {
        const Cell& c = cells[static_cast<size_t>(open[i])];
        const Cell& b = cells[static_cast<size_t>(open[best])];
        // Strict comparisons leave the earlier entry chosen when both costs tie, which is the rule
        // the grid's queues follow through their opening order.
        if (c.g + c.h < b.g + b.h || (c.g + c.h == b.g + b.h && c.h < b.h)) best = i;
      }
      const int cur = open[best];
      // Erasing in place keeps the rest in entry order; swapping in the last element would change
      // how ties fall.
      open.erase(open.begin() + static_cast<std::ptrdiff_t>(best));
      closed[static_cast<size_t>(cur)] = true;
      const int x = cur / h, z = cur % h;
      if (x == ex && z == ez) {
        Cells path;
        // Stops at the start by index, because the start may still hold a parent from an earlier
        // search.
        for (int n = cur; n != sx * h + sz; n = cells[static_cast<size_t>(n)].parent)
          path.emplace_back(n / h, n % h);
        std::reverse(path.begin(), path.end());
        return path;
      }
      for (int dx = -1; dx <= 1; ++dx) {
        for (int dz = -1; dz <= 1; ++dz) {
          if ((dx == 0 && dz == 0) || !Free(x + dx, z + dz)) continue;
          if (dx != 0 && dz != 0 && (!Free(x + dx, z) || !Free(x, z + dz))) continue;
          const int n = (x + dx) * h + z + dz;
          if (closed[static_cast<size_t>(n)]) continue;
          Cell& c = cells[static_cast<size_t>(n)];
          const float cost = cells[static_cast<size_t>(cur)].g +
                             static_cast<float>(Distance(x, z, x + dx, z + dz));
          const bool inOpen = std::find(open.begin(), open.end(), n) != open.end();
          // A cell not yet open may hold a low g from an earlier search, so the cost test alone
          // could wrongly keep it out.
          if (cost < c.g || !inOpen) {
            c.g = cost;
            c.h = static_cast<float>(Distance(x + dx, z + dz, ex, ez));
            c.parent = cur;
            // A cell that is already open keeps its place when its cost drops, matching the grid's
            // reuse of the first opening order.
            if (!inOpen) open.push_back(n);
          }
        }
      }
    }
    return {};
  }
};

TEST(AStarTest, PicksExactlyAsAFullScanOfTheOpenList) {
  // Few blocks and wide open areas give many ties on both costs.
  std::mt19937 rng(99);
  for (int round = 0; round < 60; ++round) {
    const int w = 2 + static_cast<int>(rng() % 20), h = 2 + static_cast<int>(rng() % 20);
    // The share of blocked cells varies by round, from 0 to 39 percent.
    const unsigned blocked = rng() % 40;
    AStar grid(w, h);
    std::vector<std::vector<bool>> walk(static_cast<size_t>(w),
                                        std::vector<bool>(static_cast<size_t>(h), true));
    for (int x = 0; x < w; ++x) {
      for (int z = 0; z < h; ++z) {
        walk[x][z] = rng() % 100 >= blocked;
        grid.SetCell(x, z, walk[x][z]);
      }
    }
    // One reference for the whole grid: values that a search leaves in its
    // start cell carry over to the next search in both.
    ScanSearch reference(walk);
    for (int query = 0; query < 5; ++query) {
      // The start is not freed here; both searches can leave a blocked one.
      const int sx = static_cast<int>(rng() % static_cast<unsigned>(w)),
                sz = static_cast<int>(rng() % static_cast<unsigned>(h));
      const int ex = static_cast<int>(rng() % static_cast<unsigned>(w)),
                ez = static_cast<int>(rng() % static_cast<unsigned>(h));
      // Compares whole paths, not costs, so a tie broken differently fails too.
      ASSERT_EQ(CellsOf(grid.FindPath(sx, sz, ex, ez)), reference.Find(sx, sz, ex, ez))
          << "round " << round << " query " << query;
      // Every cell the searches reached holds the same values: both expanded
      // the same cells in the same order.
      for (int x = 0; x < w; ++x) {
        for (int z = 0; z < h; ++z) {
          const Node* n = grid.GetNode(x, z);
          const ScanSearch::Cell& c = reference.cells[static_cast<size_t>(x * h + z)];
          // Turns the parent pointer into the reference's index form, with -1 for null.
          const int parent = n->parentNode ? n->parentNode->x * h + n->parentNode->z : -1;
          // Exact float comparison works because these costs are small whole numbers, which a
          // float holds without rounding.
          ASSERT_EQ(std::make_tuple(n->gCost, n->hCost, parent),
                    std::make_tuple(c.g, c.h, c.parent))
              << "cell " << x << "," << z << " round " << round << " query " << query;
        }
      }
    }
  }
}

}  // namespace
}  // namespace Korvane

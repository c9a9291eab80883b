// The quad tree: where boxes land, the strict and inclusive box tests, the
// sentinel answers, and searches against brute force over random edits.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <vector>

#include "worldmap/quad_tree.h"

namespace Korvane {
namespace {

// Pins down the border rules that the searches rest on. Boxes that merely touch do not intersect,
// but a box may touch the border from inside and still be contained, which lets a box on a
// quadrant line belong to a quadrant.
TEST(QuadTest, IntersectsIsStrictAndContainsIsInclusive) {
  const Quad a(0, 0, 10, 10);
  struct Case {
    Quad other;
    bool intersects;
    bool contains;
  };
  const Case cases[] = {
      {Quad(10, 0, 20, 10), false, false},   // shares an edge
      {Quad(10, 10, 20, 20), false, false},  // shares a corner
      {Quad(9, 9, 20, 20), true, false},
      {Quad(0, 0, 10, 10), true, true},  // itself: inclusive containment
      {Quad(0, 0, 10, 0), false, true},  // zero height on the border
      {Quad(5, 5, 5, 5), true, true},    // a point box strictly inside
  };
  for (const Case& c : cases) {
    EXPECT_EQ(a.Intersects(c.other), c.intersects) << c.other.MinX << "," << c.other.MinY;
    EXPECT_EQ(a.Contains(c.other), c.contains) << c.other.MinX << "," << c.other.MinY;
  }
  // For a point, unlike for a box, Contains is strict: a point on the border is outside.
  EXPECT_FALSE(a.Contains(0.0f, 5.0f));
  EXPECT_FALSE(a.Contains(10.0f, 10.0f));
  EXPECT_TRUE(a.Contains(0.001f, 9.999f));
  // The sentinel must meet nothing from either side, so that a "none" area never yields a hit.
  EXPECT_FALSE(Quad::Min.Intersects(a));
  EXPECT_FALSE(a.Intersects(Quad::Min));
  EXPECT_EQ(QuadHash{}(Quad(1, 2, 3, 4)), QuadHash{}(Quad(1, 2, 3, 4)));
}

TEST(QuadTreeTest, FourBoxesInFourQuadrantsSplitTheRoot) {
  QuadTree<int> tree(4, 0, 0, 100, 100);
  tree.Insert(1, 10, 10, 5, 5);  // south-west
  tree.Insert(2, 60, 10, 5, 5);  // south-east
  tree.Insert(3, 60, 60, 5, 5);  // north-east
  // Three boxes stay below the split count of 4; the fourth triggers the split, giving the root
  // plus four quadrants.
  EXPECT_EQ(tree.CountBranches(), 1);
  tree.Insert(4, 10, 60, 5, 5);  // north-west
  EXPECT_EQ(tree.CountBranches(), 5);
  std::vector<int> found;
  EXPECT_TRUE(tree.SearchArea(0, 0, 100, 100, found));
  EXPECT_EQ(found, (std::vector<int>{1, 2, 3, 4}));
  // The arguments are a corner and a size, here the south-west quadrant. The result also shows
  // that a search replaces the old contents of found instead of adding to them.
  EXPECT_TRUE(tree.SearchArea(0, 0, 50, 50, found));
  EXPECT_EQ(found, (std::vector<int>{1}));
}

TEST(QuadTreeTest, AStraddlingBoxStaysInTheRootAndComesFirst) {
  QuadTree<int> tree(2, 0, 0, 100, 100);
  tree.Insert(1, 10, 10, 5, 5);
  tree.Insert(2, 45, 45, 10, 10);  // across both centre lines
  tree.Insert(3, 200, 200, 5, 5);  // outside the region
  std::vector<int> found;
  tree.SearchArea(-1000, -1000, 2000, 2000, found);
  // The root's own boxes come out before those of its quadrants. Box 2 fits no quadrant and box 3
  // lies outside the region, so both stay in the root in insertion order, and box 1 follows from
  // its child.
  EXPECT_EQ(found, (std::vector<int>{2, 3, 1}));
}

TEST(QuadTreeTest, ABoxOnAQuadrantBorderGoesToTheFirstQuadrantHoldingIt) {
  QuadTree<int> tree(1, 0, 0, 100, 100);
  tree.Insert(1, 60, 10, 5, 5);   // south-east child
  // Its width is 0, so it spans x = 50 to 50. Containment includes the border, so both 0 to 50 and
  // 50 to 100 hold it, and the visiting order has to decide.
  tree.Insert(2, 50, 10, 0, 10);  // on x = 50: both south quadrants contain it
  std::vector<int> found;
  tree.SearchArea(0, 0, 100, 100, found);
  EXPECT_EQ(found, (std::vector<int>{2, 1})) << "south-west is visited before south-east";
}

TEST(QuadTreeTest, EdgesTouchingIsNoCollisionAndNoPointHit) {
  QuadTree<int> tree(4, 0, 0, 100, 100);
  tree.Insert(1, 0, 0, 10, 10);
  tree.Insert(2, 10, 0, 10, 10);
  tree.Insert(3, 5, 5, 10, 10);
  std::vector<int> found;
  EXPECT_TRUE(tree.FindCollisions(1, found));
  // Box 3 covers 5 to 15 on both axes and so overlaps box 1. Box 2 only shares the line x = 10
  // with it, and the value asked about is left out of its own result.
  EXPECT_EQ(found, (std::vector<int>{3}));
  EXPECT_FALSE(tree.SearchPoint(10, 2, found))
      << "a point on the shared edge is inside neither box";
  // A search without a hit still empties the list, so no caller reads the previous result.
  EXPECT_TRUE(found.empty());
  EXPECT_FALSE(tree.FindCollisions(99, found));
}

TEST(QuadTreeTest, MissingValuesAnswerTheSentinelAndAreNotAdded) {
  QuadTree<int> tree(4, 0, 0, 100, 100);
  EXPECT_EQ(tree.Delete(5), Quad::Min);
  EXPECT_EQ(tree.Update(5, 1, 1, 2, 2), Quad::Min);
  EXPECT_EQ(tree.Count(), 0u);
  tree.Insert(5, 1, 1, 2, 2);
  // Update takes a corner and a size but answers with corners: (10, 10) plus (2, 3) ends at (12,
  // 13).
  EXPECT_EQ(tree.Update(5, 10, 10, 2, 3), Quad(10, 10, 12, 13));
  EXPECT_EQ(tree.Delete(5), Quad(10, 10, 12, 13));
  EXPECT_EQ(tree.Delete(5), Quad::Min);
}

// Insert never moves a value the tree already holds; that takes Update. The second box would cover
// 80 to 82, so the point (81, 81) tells which box was kept.
TEST(QuadTreeTest, InsertingAHeldValueAgainKeepsOneEntryAndItsBox) {
  QuadTree<int> tree(4, 0, 0, 100, 100);
  tree.Insert(7, 1, 1, 2, 2);
  tree.Insert(7, 80, 80, 2, 2);
  std::vector<int> found;
  tree.SearchArea(0, 0, 100, 100, found);
  EXPECT_EQ(found, (std::vector<int>{7}));
  EXPECT_FALSE(tree.SearchPoint(81, 81, found));
  EXPECT_TRUE(tree.SearchPoint(2, 2, found));
}

// Deleting does not merge quadrants back, so an emptied tree keeps its shape and only Clear brings
// it down to the root.
TEST(QuadTreeTest, BranchesStayUntilClear) {
  QuadTree<int> tree(2, 0, 0, 100, 100);
  for (int i = 0; i < 8; ++i)
    tree.Insert(i, static_cast<float>(i * 12), static_cast<float>(i * 12), 1, 1);
  const int branches = tree.CountBranches();
  ASSERT_GT(branches, 1);
  for (int i = 0; i < 8; ++i) tree.Delete(i);
  EXPECT_EQ(tree.CountBranches(), branches);
  tree.Clear();
  EXPECT_EQ(tree.CountBranches(), 1);
  std::vector<int> found;
  EXPECT_FALSE(tree.SearchArea(0, 0, 100, 100, found));
  // The region survives: the same boxes split the same way again.
  for (int i = 0; i < 8; ++i)
    tree.Insert(i, static_cast<float>(i * 12), static_cast<float>(i * 12), 1, 1);
  EXPECT_EQ(tree.CountBranches(), branches);
}

TEST(QuadTreeTest, ClearedBranchesGoToThePoolAndAreTakenAgain) {
  // The pool is static and shared by the trees of this value type, so branches left by earlier
  // tests would upset the counts below.
  QuadTree<int>::ClearPools();
  QuadTree<int> tree(1, 0, 0, 100, 100);
  tree.Insert(1, 10, 10, 5, 5);
  tree.Insert(2, 60, 60, 5, 5);
  const int branches = tree.CountBranches();
  tree.Clear();
  // The root stays with its tree, hence one fewer than the branch count.
  EXPECT_EQ(QuadTree<int>::PooledBranches(), static_cast<size_t>(branches - 1));
  tree.Insert(1, 10, 10, 5, 5);
  tree.Insert(2, 60, 60, 5, 5);
  EXPECT_EQ(QuadTree<int>::PooledBranches(), 0u);
  EXPECT_EQ(tree.CountBranches(), branches);
}

TEST(QuadTreeTest, EqualPointBoxesDoNotSplitWithoutEnd) {
  // Every quadrant at every depth holds them: only the depth bound stops the
  // splitting.
  const auto began = std::chrono::steady_clock::now();
  QuadTree<int> tree(2, 0, 0, 100, 100);
  for (int i = 0; i < 10000; ++i) tree.Insert(i, 30, 30, 0, 0);
  // The limit allows one branch per level below the root, so splitting all the way down while also
  // creating quadrants that receive no box would exceed it.
  EXPECT_LE(tree.CountBranches(), QuadTree<int>::kMaxDepth + 1);
  std::vector<int> found;
  tree.SearchArea(29, 29, 2, 2, found);
  EXPECT_EQ(found.size(), 10000u);
  // Equal boxes share one branch and must come out in insertion order.
  EXPECT_EQ(found.front(), 0);
  EXPECT_EQ(found.back(), 9999);
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(tree.Delete(i), Quad(30, 30, 30, 30));
  EXPECT_FALSE(tree.SearchArea(0, 0, 100, 100, found));
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
}

// Brute force over the same boxes, in any order.
struct Reference {
  // Being ordered by id, the map makes each of the lists below ascending, so they can be compared
  // directly with a sorted tree result.
  std::map<int, Quad> boxes;
  std::vector<int> Area(const Quad& q) const {
    std::vector<int> out;
    for (const auto& [id, box] : boxes) {
      if (q.Intersects(box)) out.push_back(id);
    }
    return out;
  }
  std::vector<int> Point(float x, float y) const {
    std::vector<int> out;
    for (const auto& [id, box] : boxes) {
      if (box.Contains(x, y)) out.push_back(id);
    }
    return out;
  }
  // The id must be in boxes, since at() throws otherwise; the caller checks that first.
  std::vector<int> Collisions(int id) const {
    std::vector<int> out;
    for (const auto& [other, box] : boxes) {
      if (other != id && boxes.at(id).Intersects(box)) out.push_back(other);
    }
    return out;
  }
};

std::vector<int> Sorted(std::vector<int> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST(QuadTreeTest, SearchesMatchBruteForceOverRandomEdits) {
  // The fixed seed repeats the same edits on each run, so a reported step number can be
  // reproduced.
  std::mt19937 rng(777);
  // Whole numbers put many boxes exactly on quadrant borders.
  auto coord = [&](int range) {
    // With a range of 160 this gives -16 to 143, so some boxes lie outside the 0 to 128 region on
    // either side. Sizes add 16 back and run from 0 to 39, which includes boxes without width or
    // height.
    return static_cast<float>(static_cast<int>(rng() % static_cast<unsigned>(range)) - 16);
  };
  QuadTree<int> tree(3, 0, 0, 128, 128);
  Reference ref;
  std::vector<int> found;
  for (int step = 0; step < 3000; ++step) {
    const int id = static_cast<int>(rng() % 200);
    const float x = coord(160), y = coord(160), w = coord(40) + 16, h = coord(40) + 16;
    switch (rng() % 4) {
      case 0:
      case 1:
        // Only a new id is recorded, because the tree ignores an insert of a value it holds.
        if (!ref.boxes.count(id)) ref.boxes[id] = Quad(x, y, x + w, y + h);
        tree.Insert(id, x, y, w, h);
        break;
      case 2: {
        const Quad moved = tree.Update(id, x, y, w, h);
        if (ref.boxes.count(id)) {
          ref.boxes[id] = Quad(x, y, x + w, y + h);
          ASSERT_EQ(moved, ref.boxes[id]);
        } else {
          ASSERT_EQ(moved, Quad::Min);
        }
        break;
      }
      default: {
        const Quad removed = tree.Delete(id);
        auto it = ref.boxes.find(id);
        ASSERT_EQ(removed, it == ref.boxes.end() ? Quad::Min : it->second);
        if (it != ref.boxes.end()) ref.boxes.erase(it);
      }
    }
    if (step % 10 != 0) continue;
    const Quad area(x, y, x + w * 2, y + h);
    tree.SearchArea(area, found);
    ASSERT_EQ(Sorted(found), ref.Area(area)) << "step " << step;
    // Edges are whole numbers, so x + 0.5 never lies on a vertical edge, while y can still lie on
    // a horizontal one and test the strict rule.
    tree.SearchPoint(x + 0.5f, y, found);
    ASSERT_EQ(Sorted(found), ref.Point(x + 0.5f, y)) << "step " << step;
    if (ref.boxes.count(id)) {
      tree.FindCollisions(id, found);
      ASSERT_EQ(Sorted(found), ref.Collisions(id)) << "step " << step;
    }
  }
  EXPECT_EQ(tree.Count(), ref.boxes.size());
}

}  // namespace
}  // namespace Korvane

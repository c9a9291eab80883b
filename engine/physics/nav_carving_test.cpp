/*
 * Checks that a carving obstacle blocks the built-in straight path when the line starts, ends or
 * passes inside its footprint, and that an obstacle without carving, or with its component
 * disabled, leaves the line free.
 */
#include "engine/physics/nav_carving.h"

#include <gtest/gtest.h>

#include "engine/object/transform.h"
#include "engine/runtime/engine_loop.h"

namespace engine {
namespace {

TEST(NavMeshCarvingTest, CarvingObstaclesBlockTheStraightPathWhereTheyStand) {
  EngineLoop loop;
  auto go = GameObject::Create("Rock");
  go->transform().set_position({5, 0, 0});
  go->transform().set_localScale({2, 1, 2});
  auto rock = go->AddComponent<NavMeshObstacle>();
  NavMeshPath path;
  // Not carving: only avoided, so the line is free.
  EXPECT_TRUE(NavMesh::CalculatePath({0, 0, 0}, {10, 0, 0}, NavMesh::AllAreas, path));

  // The unit box scaled by 2 in x and z around x = 5 covers x 4 to 6 and z -1 to 1. Height does
  // not count, so the point at y = 3 is still inside.
  rock->carving = true;
  EXPECT_TRUE(NavMeshCarving::IsCarved({5.9f, 3, 0.9f}));
  EXPECT_FALSE(NavMeshCarving::IsCarved({6.1f, 0, 0}));
  struct Case {
    Vector3 from, to;
    bool found;
  };
  for (const Case& c : {Case{{0, 0, 0}, {10, 0, 0}, false}, Case{{5, 0, 0}, {5, 0, 9}, false},
                        Case{{0, 0, 0}, {5, 0, 0}, false}, Case{{0, 0, 2}, {10, 0, 2}, true},
                        Case{{0, 0, 0}, {3.9f, 0, 0}, true}}) {
    EXPECT_EQ(NavMesh::CalculatePath(c.from, c.to, NavMesh::AllAreas, path), c.found)
        << c.from.ToString() << " -> " << c.to.ToString();
    EXPECT_EQ(path.status() == NavMeshPathStatus::PathInvalid, !c.found);
  }
  rock->set_enabled(false);
  EXPECT_TRUE(NavMesh::CalculatePath({0, 0, 0}, {10, 0, 0}, NavMesh::AllAreas, path));
}

}  // namespace
}  // namespace engine

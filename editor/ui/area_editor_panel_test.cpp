/*
 * Checks CombineMesh on small hierarchies built from the cube primitive: once with a filter on the
 * root, where the active parts are merged and hidden, and once without, where the call must leave
 * the hierarchy alone.
 */
#include "editor/ui/area_editor_panel.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/graphics/mesh_util.h"
#include "engine/graphics/renderer.h"
#include "engine/runtime/engine_loop.h"

namespace com::korvane::tools {
namespace {

TEST(AreaEditorPanelTest, CombineMeshMergesTheActiveFiltersIntoTheRoot) {
  engine::EngineLoop loop;
  auto root = engine::GameObject::Create("Clouds");
  root->transform().set_position({1, 0, 0});
  auto cube = engine::CreatePrimitiveMesh(engine::PrimitiveType::Cube);
  ASSERT_TRUE(cube);
  root->AddComponent<engine::MeshFilter>()->set_sharedMesh(cube);
  auto child = engine::GameObject::Create("Cloud");
  // Passing false keeps the local values, so the child ends up at (1, 0, 0) + (0, 2, 0) = (1, 2,
  // 0) in the world.
  child->transform().SetParent(&root->transform(), false);
  child->transform().set_localPosition({0, 2, 0});
  child->AddComponent<engine::MeshFilter>()->set_sharedMesh(cube);
  auto hidden = engine::GameObject::Create("Hidden");
  hidden->transform().SetParent(&root->transform(), false);
  hidden->AddComponent<engine::MeshFilter>()->set_sharedMesh(cube);
  hidden->SetActive(false);

  MapAreaEditorPanel::CombineMesh(root);

  auto merged = root->GetComponent<engine::MeshFilter>()->sharedMesh();
  ASSERT_TRUE(merged);
  EXPECT_NE(merged, cube);
  // Root and child count, the inactive object doesn't: three filters exist, but two cubes' worth
  // of vertices are expected.
  EXPECT_EQ(merged->vertices.size(), 2 * cube->vertices.size());
  // The child's vertices in world space: two up and one along x.
  float top = -1e9f;
  for (const auto& v : merged->vertices) top = std::max(top, v.y);
  // The cube reaches 0.5 above its centre and the child's centre is at height 2, hence 2.5.
  // Without the child's transform the top would be 0.5.
  EXPECT_NEAR(top, 2.5f, 1e-4);
  EXPECT_TRUE(root->activeSelf());
  EXPECT_FALSE(child->activeSelf());
}

TEST(AreaEditorPanelTest, CombineMeshWithoutAFilterOnTheRootChangesNothing) {
  engine::EngineLoop loop;
  auto root = engine::GameObject::Create("Empty");
  auto child = engine::GameObject::Create("Cloud");
  child->transform().SetParent(&root->transform(), false);
  child->AddComponent<engine::MeshFilter>();
  // The missing root filter is noticed before the loop that hides objects, so the child must still
  // be active.
  MapAreaEditorPanel::CombineMesh(root);
  EXPECT_TRUE(child->activeSelf());
}

}  // namespace
}  // namespace com::korvane::tools

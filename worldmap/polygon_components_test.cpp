// The world map's test components and the polygon triangulator they use.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/graphics/renderer.h"
#include "engine/graphics/triangulator.h"
#include "engine/runtime/debug_lines.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "worldmap/map_mesh.h"
#include "worldmap/polygon_components.h"

namespace Korvane {
namespace {

using engine::Vector2;
using engine::Vector3;

// Adds up half the absolute cross product of each index triple. Since every term is positive, the
// winding does not matter and overlapping triangles add up instead of cancelling, so a result
// equal to the polygon's area also speaks against overlaps. The indexes in t must be valid for p;
// fewer than three give 0.
double TriangleArea(const std::vector<Vector2>& p, const std::vector<int>& t) {
  double area = 0;
  for (size_t i = 0; i + 2 < t.size(); i += 3) {
    const Vector2 a = p[static_cast<size_t>(t[i])], b = p[static_cast<size_t>(t[i + 1])],
                  c = p[static_cast<size_t>(t[i + 2])];
    area += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) * 0.5;
  }
  return area;
}

TEST(TriangulatorTest, SimplePolygonsInEitherTurningBecomeNMinusTwoTriangles) {
  // An L (concave) counter-clockwise and the same clockwise.
  std::vector<Vector2> l = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  // The second pass runs on the reversed corners. Six corners give 6 - 2 = 4 triangles, so 12
  // indexes, and the L covers 2 x 1 plus 1 x 1 = 3.
  for (int turn = 0; turn < 2; ++turn) {
    const std::vector<int> t = engine::Triangulator::Triangulate(l);
    ASSERT_EQ(t.size(), 12u);
    EXPECT_NEAR(TriangleArea(l, t), 3.0, 1e-9);
    l = std::vector<Vector2>(l.rbegin(), l.rend());
  }
  EXPECT_TRUE(engine::Triangulator::Triangulate({{0, 0}, {1, 1}}).empty());
  EXPECT_TRUE(engine::Triangulator::Triangulate({{0, 0}, {1, 1}, {2, 2}}).empty()) << "no area";
}

class ComponentTest : public ::testing::Test {
 protected:
  engine::EngineLoop loop;
  engine::LogCapture log;
};

TEST_F(ComponentTest, MapMeshUploadsItsGridWithFourCellsRemoved) {
  auto go = engine::GameObject::Create("grid");
  auto map = go->AddComponent<MapMesh>();
  EXPECT_EQ(map->_rows, 20);
  loop.RunFrame(0.02f);
  auto mesh = go->GetComponent<engine::MeshFilter>()->sharedMesh();
  ASSERT_TRUE(mesh);
  // The first cell's indexes 0, 1, 11, 12 show 11 vertices to a row, so 121 vertices are 11 rows
  // and 10 x 10 cells, each with 6 indexes.
  EXPECT_EQ(mesh->vertices.size(), 121u);
  EXPECT_EQ(mesh->triangles.size(), 600u);
  EXPECT_EQ(std::vector<int>(mesh->triangles.begin(), mesh->triangles.begin() + 6),
            (std::vector<int>{0, 1, 11, 1, 12, 11}));
  // A removed cell keeps its six places in the index list, set to 0, so the triangles collapse to
  // a point and later cells do not shift. Cell 24 owns indexes 144 to 149.
  for (int cell : {24, 25, 26, 55}) {
    for (int k = 0; k < 6; ++k) EXPECT_EQ(mesh->triangles[static_cast<size_t>(cell * 6 + k)], 0);
  }
  ASSERT_EQ(mesh->normals.size(), 121u) << "normals recomputed";
  // Vertex 60 is the middle of the grid: row 5, column 5, 5 * 11 + 5. Its normal may point up or
  // down.
  EXPECT_NEAR(std::fabs(mesh->normals[60].y), 1.0f, 1e-5f);
  EXPECT_THROW(map->RemoveCell(10, 0), std::runtime_error);
}

TEST_F(ComponentTest, DrawBuildsTheTallStripAndTracesItOnlyInTheEditorView) {
  auto go = engine::GameObject::Create("draw");
  auto draw = go->AddComponent<Draw>();
  // The recorded lines and the view flag are static and outlive a test, so both are set here and
  // put back at the end.
  engine::DebugLines::Clear();
  engine::DebugLines::set_editorView(false);
  loop.RunFrame(0.02f);
  ASSERT_TRUE(draw->mesh);
  EXPECT_EQ(draw->mesh->vertices.size(), 26u);
  EXPECT_EQ(go->GetComponent<engine::MeshFilter>()->sharedMesh(), draw->mesh);
  EXPECT_TRUE(log.Contains("=================================(0.0, 0.0, -1.0)"));
  EXPECT_TRUE(engine::DebugLines::Recorded().empty());
  engine::DebugLines::set_editorView(true);
  loop.RunFrame(0.02f);
  // One line for each of the 26 strip vertices, all from the second frame, as the first recorded
  // none.
  EXPECT_EQ(engine::DebugLines::Recorded().size(), 26u);
  EXPECT_EQ(engine::DebugLines::Recorded()[0].color, engine::Color(1, 0, 0, 1));
  engine::DebugLines::set_editorView(false);
  engine::DebugLines::Clear();
}

TEST_F(ComponentTest, PolygonDrawerFillsTheOutlineOfItsTransforms) {
  auto go = engine::GameObject::Create("drawer");
  go->AddComponent<engine::MeshFilter>();
  go->AddComponent<engine::MeshRenderer>();
  auto drawer = go->AddComponent<PolygonDrawer>();
  drawer->material = engine::Object::Create<engine::Material>("fill");
  for (Vector3 p : {Vector3(0, 0, 0), Vector3(4, 0, 0), Vector3(4, 3, 0), Vector3(0, 3, 0)}) {
    auto corner = engine::GameObject::Create("corner");
    corner->transform().set_localPosition(p);
    drawer->vertices.push_back(&corner->transform());
  }
  loop.RunFrame(0.02f);
  auto mesh = go->GetComponent<engine::MeshFilter>()->sharedMesh();
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->vertices.size(), 4u);
  // Four corners give two triangles, hence six indexes.
  EXPECT_EQ(mesh->triangles.size(), 6u);
  EXPECT_EQ(go->GetComponent<engine::MeshRenderer>()->sharedMaterial(), drawer->material);
  loop.RunFrame(0.02f);
  EXPECT_NE(go->GetComponent<engine::MeshFilter>()->sharedMesh(), mesh) << "a new mesh every frame";
}

}  // namespace
}  // namespace Korvane

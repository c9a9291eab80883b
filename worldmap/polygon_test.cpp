// Territory outlines: the band and the rounded strip around merged
// rectangles, their goldens, and the calls from scripts.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/runtime/engine_loop.h"
#include "testing/lua_state.h"
#include "worldmap/bind.h"
#include "worldmap/polygon.h"

namespace Korvane {
namespace {

using engine::Vector2;
using engine::Vector3;

void ExpectNear(Vector3 actual, Vector3 expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

// Looks for p at any index, so that a test need not know at which corner a ring starts. A NaN
// coordinate never matches, because its comparisons are false.
bool HasPoint(const std::vector<Vector3>& points, Vector3 p) {
  for (const Vector3& q : points) {
    if (std::fabs(q.x - p.x) < 1e-5f && std::fabs(q.y - p.y) < 1e-5f &&
        std::fabs(q.z - p.z) < 1e-5f)
      return true;
  }
  return false;
}

class PolygonTest : public ::testing::Test {
 protected:
  engine::EngineLoop loop;
};

TEST_F(PolygonTest, OneTallRectangleGivesARoundedStripAndItsBounds) {
  auto mesh = Polygon::CurveMeshCreate({URect({50, 50}, {100, 400})}, 3, 2, 5);
  // Four corners with 3 curve points each make a ring of 12, plus one closing copy: 13 for the
  // inner ring and 13 for the outer. The 12 quads between them take 6 indexes each, which gives
  // 72.
  ASSERT_EQ(mesh->vertices.size(), 26u);
  EXPECT_EQ(mesh->triangles.size(), 72u);
  float x, y, z;
  // The getters read static results left by the last CurveMeshCreate, so they have to follow it.
  // The centre is (50 + 100) / 2 = 75 and (50 + 400) / 2 = 225; the minimum and maximum hand out
  // world z as y.
  Polygon::GetCenterPos(x, y, z);
  EXPECT_EQ(Vector3(x, y, z), Vector3(75, 0, 225));
  Polygon::GetMinPosition(x, y);
  EXPECT_EQ(Vector2(x, y), Vector2(50, 50));
  Polygon::GetMaxPosition(x, y);
  EXPECT_EQ(Vector2(x, y), Vector2(100, 400));
  // The inner arc at the corner (50, 50) runs from 2 before to 2 after it.
  const std::vector<Vector3> inner(mesh->vertices.begin(), mesh->vertices.begin() + 12);
  // The middle point is the quadratic curve at one half, with the corner as control point: 0.25 *
  // 50 + 0.5 * 50 + 0.25 * 52 = 50.5.
  for (const Vector3& p : {Vector3(50, 0, 52), Vector3(50.5f, 0, 50.5f), Vector3(52, 0, 50)}) {
    EXPECT_TRUE(HasPoint(inner, p)) << p.x << "," << p.z;
  }
  // The closing copies repeat the first vertex of each ring; u of the inner
  // closing copy is the ring's length over 10 / 3.
  EXPECT_EQ(mesh->vertices[12], mesh->vertices[0]);
  EXPECT_EQ(mesh->vertices[25], mesh->vertices[13]);
  float length = 0;
  // The modulo joins the last point to the first, so the closing edge counts too. The ring is
  // about 796.65 long, which makes u about 239; the wider tolerance below leaves room for float
  // error summed over the edges.
  for (int j = 0; j < 12; ++j) {
    const Vector3 d =
        mesh->vertices[static_cast<size_t>((j + 1) % 12)] - mesh->vertices[static_cast<size_t>(j)];
    length += std::sqrt(d.x * d.x + d.z * d.z);
  }
  EXPECT_NEAR(mesh->uv[12].x, length / (10.0f / 3.0f), 1e-3f);
  EXPECT_EQ(mesh->uv[12].y, 1.0f);
  EXPECT_EQ(mesh->uv[25].y, 0.0f);
}

TEST_F(PolygonTest, TheBandPutsEachPointTenOutsideItsCorner) {
  auto mesh = Polygon::MechCreate({URect({0, 0}, {10, 10})});
  ASSERT_EQ(mesh->vertices.size(), 8u);
  // Four sides of two triangles each make 24 indexes. Unlike the strip, the band has no closing
  // copies, so its last side reuses the first vertices.
  EXPECT_EQ(mesh->triangles.size(), 24u);
  // Ten units along the diagonal are 10 / sqrt(2) on each axis.
  const float d = 7.0710678f;
  const std::vector<Vector3> corners(mesh->vertices.begin(), mesh->vertices.begin() + 4);
  const std::vector<Vector3> band(mesh->vertices.begin() + 4, mesh->vertices.end());
  for (Vector3 p : {Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(10, 0, 10), Vector3(0, 0, 10)}) {
    EXPECT_TRUE(HasPoint(corners, p));
  }
  for (Vector3 p : {Vector3(-d, 0, -d), Vector3(10 + d, 0, -d), Vector3(10 + d, 0, 10 + d),
                    Vector3(-d, 0, 10 + d)}) {
    EXPECT_TRUE(HasPoint(band, p)) << p.x << "," << p.z;
  }
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(mesh->uv[i], Vector2(1, 1));
    EXPECT_EQ(mesh->uv[i + 4], Vector2(0, 0));
    // Each band point belongs to the corner of the same place in the ring.
    const Vector3 off = mesh->vertices[i + 4] - mesh->vertices[i];
    EXPECT_NEAR(std::fabs(off.x), d, 1e-5f);
    EXPECT_NEAR(std::fabs(off.z), d, 1e-5f);
  }
  // The first side joins corners 0 and 1 to band points 4 and 5; its two triangles share the
  // diagonal from 5 to 0.
  EXPECT_EQ(std::vector<int>(mesh->triangles.begin(), mesh->triangles.begin() + 6),
            (std::vector<int>{5, 0, 1, 5, 4, 0}));

  // Fractional corners are truncated towards zero.
  auto fractional = Polygon::MechCreate({URect({0.9f, 0.9f}, {10.9f, 10.9f})});
  // 0.9 becomes 0 and 10.9 becomes 10, so the vertices equal those of the whole-numbered square
  // exactly. Rounding would give 1 and 11.
  EXPECT_EQ(fractional->vertices, mesh->vertices);
}

TEST_F(PolygonTest, TheInnerCornerOfAnLGetsItsOwnArc) {
  const std::vector<URect> l = {URect({0, 0}, {20, 10}), URect({0, 10}, {10, 20})};
  auto strip = Polygon::CurveMeshCreate(l, 3, 2, 5);
  // The merged L has six corners, so the inner ring takes 6 * 3 points and a closing copy, and the
  // outer ring starts at index 19.
  const std::vector<Vector3> outer(strip->vertices.begin() + 19, strip->vertices.end());
  // The inner corner (10, 10) moves 5 along the diagonal to 13.5355 on both axes. The arc ends lie
  // 5 - 2 = 3 away from there, at 16.5355, and its middle is 13.5355 + 0.25 * 3 = 14.2855.
  for (Vector3 p : {Vector3(16.5355339f, 0, 13.5355339f), Vector3(14.2855339f, 0, 14.2855339f),
                    Vector3(13.5355339f, 0, 16.5355339f)}) {
    EXPECT_TRUE(HasPoint(outer, p)) << p.x << "," << p.z;
  }
  const ClipperLib::Paths outlines = Polygon::Outlines(l, true);
  ASSERT_EQ(outlines.size(), 1u);
  int passing = 0;
  for (int i = 0; i < static_cast<int>(outlines[0].size()); ++i) {
    Vector3 q;
    // Of the six corners only the one that bends inwards may pass; the five convex ones must be
    // refused.
    if (Polygon::IsCanCurve(outlines[0], static_cast<int>(outlines[0].size()), i, 5, q)) {
      ++passing;
      EXPECT_EQ(outlines[0][static_cast<size_t>(i)], ClipperLib::IntPoint(10, 10));
    }
  }
  EXPECT_EQ(passing, 1);
  auto band = Polygon::MechCreate(l);
  // The band moves the inner corner by the full ten as well, to 10 + 7.0710678 on both axes.
  EXPECT_TRUE(HasPoint(band->vertices, Vector3(17.0710678f, 0, 17.0710678f)));
}

TEST_F(PolygonTest, TouchingRectanglesMergeAndSeparatedOnesKeepTheirOwnRings) {
  // A shared edge is enough to merge two rectangles into one outline.
  EXPECT_EQ(Polygon::Outlines({URect({0, 0}, {5, 5}), URect({5, 0}, {10, 5})}, false).size(), 1u);
  auto two = Polygon::CurveMeshCreate({URect({0, 0}, {5, 5}), URect({20, 0}, {25, 5})}, 2, 1, 1);
  // Two rings of 4 corners x 2 points, each with two closing copies.
  ASSERT_EQ(two->vertices.size(), 2u * (4 * 2 * 2 + 2));
  EXPECT_EQ(two->uv[0].x, 0.0f);
  // Each outline takes 18 vertices, so the second starts at index 18 and the inner closing copies
  // sit at 8 and 18 + 8.
  EXPECT_EQ(two->uv[18].x, 0.0f) << "u restarts on the second outline";
  EXPECT_EQ(two->vertices[8], two->vertices[0]);
  EXPECT_EQ(two->vertices[18 + 8], two->vertices[18]);

  // With no rectangles the mesh is empty, the centre is NaN and the minimum stays at the largest
  // float, so the bounds mean nothing after an empty list.
  auto empty = Polygon::CurveMeshCreate({}, 3, 2, 5);
  EXPECT_TRUE(empty->vertices.empty());
  EXPECT_TRUE(std::isnan(Polygon::centerPos.x));
  EXPECT_TRUE(std::isnan(Polygon::centerPos.z));
  EXPECT_EQ(Polygon::minPos.x, std::numeric_limits<float>::max());
}

TEST_F(PolygonTest, CurvesAndBadCounts) {
  // Two points are just the ends of the curve; the control point has no effect.
  EXPECT_EQ(Polygon::CreateCurve({0, 0, 0}, {5, 0, 5}, {10, 0, 0}, 2),
            (std::vector<Vector3>{{0, 0, 0}, {10, 0, 0}}));
  const auto three = Polygon::CreateCurve({0, 0, 0}, {5, 0, 5}, {10, 0, 0}, 3);
  // At one half the control point weighs 0.5 and each end 0.25, so z is 0.5 * 5 = 2.5 and x is 0.5
  // * 5 + 0.25 * 10 = 5.
  ExpectNear(three[1], {5, 0, 2.5f}, "the middle of the curve");
  EXPECT_THROW(Polygon::CreateCurve({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, 1), PolygonError);
  EXPECT_THROW(Polygon::CurveMeshCreate({URect({0, 0}, {1, 1})}, 1, 2, 5), PolygonError);
  EXPECT_THROW(Polygon::CurveMeshCreate({URect({0, 0}, {1, 1})}, -3, 2, 5), PolygonError);
  // Four corners on two rings would need 2.4 billion vertices, above the int limit of 2147483647.
  EXPECT_THROW(Polygon::CurveMeshCreate({URect({0, 0}, {1, 1})}, 300000000, 2, 5), PolygonError)
      << "the sizes go beyond the int range";
  // Corners are truncated to whole numbers, and NaN has none, so it is refused.
  EXPECT_THROW(Polygon::MechCreate({URect({0, 0}, {std::nanf(""), 1})}), PolygonError);
}

class PolygonScriptTest : public Korvane::testing::LuaTest {
 protected:
  static void BindMesh(Lua::Registry& r) { r.Class<engine::Mesh, engine::Object>(); }
  void SetUp() override {
    state.Bind({&Korvane::testing::BindEngineBases, &BindMesh, &BindWorldmap});
  }
  engine::EngineLoop loop;
};

TEST_F(PolygonScriptTest, ScriptsHandListsOfRectangles) {
  // Reference parameters come back to Lua as extra results, so the zeros passed to the getters
  // only fill the argument places. Lua counts from 1, which makes curve[2] the end point.
  Run(R"lua(
    local P = Korvane.Polygon
    local rects = {Korvane.URect.New(Vector2(50, 50), Vector2(100, 400))}
    assert(P.MechCreate(rects) ~= nil)
    assert(P.CurveMeshCreate(rects, 3, 2, 5) ~= nil)
    local x, y, z = P.GetCenterPos(0, 0, 0)
    assert(x == 75 and y == 0 and z == 225)
    local minX, minY = P.GetMinPosition(0, 0)
    local maxX, maxY = P.GetMaxPosition(0, 0)
    assert(minX == 50 and minY == 50 and maxX == 100 and maxY == 400)
    local curve = P.CreateCurve(Vector3(0, 0, 0), Vector3(1, 0, 1), Vector3(2, 0, 0), 2)
    assert(#curve == 2 and curve[2].x == 2)
  )lua");
  // Each failing call is paired with the function name its script error has to contain. The
  // negative count is refused even though the list is empty.
  const std::pair<const char*, const char*> cases[] = {
      {"Korvane.Polygon.MechCreate(nil)", "MechCreate"},
      {"Korvane.Polygon.CurveMeshCreate(nil, 3, 2, 5)", "CurveMeshCreate"},
      {"Korvane.Polygon.CurveMeshCreate({}, -1, 2, 5)", "CurveMeshCreate"},
      {"Korvane.Polygon.CreateCurve(Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(0, 0, 0), 0)",
       "CreateCurve"}};
  for (const auto& [code, name] : cases) {
    const std::string error = ErrorOf(code);
    EXPECT_NE(error.find(name), std::string::npos) << code << " -> " << error;
  }
}

}  // namespace
}  // namespace Korvane

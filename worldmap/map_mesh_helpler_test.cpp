// The world map's mesh builders: the grid, removed cells, squares and border
// strips, the march line, the flat quad, the size frame, materials and the
// fitting of a texture to a packed sprite, in C++ and from scripts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/bundle/asset_bundle.h"
#include "engine/bundle/format.h"
#include "engine/graphics/graphics.h"
#include "engine/runtime/engine_loop.h"
#include "testing/files.h"
#include "testing/lua_state.h"
#include "testing/temp_dir.h"
#include "worldmap/bind.h"
#include "worldmap/map_mesh_helpler.h"

namespace Korvane {
namespace {

using engine::Vector2;
using engine::Vector3;
using H = MapMeshHelpler;

// GoogleTest makes a new fixture for each test, so each gets its own engine loop. The builders'
// partial lists are static and outlive it, so a test starts its builds with a Begin call instead
// of counting on empty lists.
class MapMeshTest : public ::testing::Test {
 protected:
  engine::EngineLoop loop;
};

// Vertices run along the columns first, cols + 1 to a row, so x follows the column and z the row.
// The texture coordinates are the other way round: vertex 1 is one step along x yet has uv (0, 1).
TEST_F(MapMeshTest, TheGridHasAVertexPerCornerAndTwoTrianglesPerCell) {
  auto mesh = engine::Object::Create<engine::Mesh>("grid");
  mesh->normals = {Vector3(0, 1, 0)};
  H::InitMapMesh(*mesh, 1, 1);
  EXPECT_EQ(mesh->vertices, (std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}}));
  EXPECT_EQ(mesh->uv, (std::vector<Vector2>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
  EXPECT_EQ(mesh->triangles, (std::vector<int>{0, 2, 1, 1, 2, 3}));
  EXPECT_TRUE(mesh->normals.empty()) << "the mesh is cleared first";

  // A grid without rows is accepted: (0 + 1) * (4 + 1) = 5 corners remain and no cell needs
  // triangles.
  H::InitMapMesh(*mesh, 0, 4);
  EXPECT_EQ(mesh->vertices.size(), 5u);
  EXPECT_TRUE(mesh->triangles.empty());

  H::InitMapMesh(*mesh, 2, 3);
  H::RemoveMapMeshCell(*mesh, 3, 1, 2);
  // Cell (1, 2) of three columns is number 1 * 3 + 2 = 5, so its six entries are 30 to 35. They
  // become 0, which draws nothing, and the array keeps its length so that the other cells stay at
  // their offsets. The first cell shows the row stride of 4 in its indices 0, 4, 1.
  for (size_t i = 0; i < mesh->triangles.size(); ++i) {
    if (i >= 30 && i <= 35) {
      EXPECT_EQ(mesh->triangles[i], 0) << i;
    } else if (i < 6) {
      EXPECT_EQ(mesh->triangles[i], (std::vector<int>{0, 4, 1, 1, 4, 5})[i]) << i;
    }
  }

  // The same grid through the static build must match the direct one, with the column count
  // remembered in cellsCols so that RemoveCell needs only the cell.
  H::InitCellsMeshBegin(2, 3);
  EXPECT_EQ(H::cellsCols, 3);
  H::RemoveCell(1, 2);
  auto cells = H::InitCellsMeshEnd();
  EXPECT_EQ(cells->triangles, mesh->triangles);
  // The partial list survives InitCellsMeshEnd, so a cell can still be taken out of it; only the
  // next mesh made from the list shows the change.
  H::RemoveCell(0, 0);
  EXPECT_EQ(cells->triangles, mesh->triangles) << "a made mesh keeps its content";
  EXPECT_NE(H::InitCellsMeshEnd()->triangles, mesh->triangles);
}

TEST_F(MapMeshTest, CellsOutsideTheGridOrOversizedGridsFailAndClearNothing) {
  auto mesh = engine::Object::Create<engine::Mesh>("grid");
  H::InitMapMesh(*mesh, 2, 3);
  const std::vector<int> before = mesh->triangles;
  // The other cases: row 2 would start at entry 36, just past the array's end, negative rows and
  // columns come before the grid, and a grid of zero columns has no valid cell at all.
  struct Case {
    int cols, row, col;
  };
  // Column 3 of row 0 would be entries 18 to 23: inside the array, outside
  // the grid.
  for (const Case& c :
       {Case{3, 0, 3}, Case{3, 2, 0}, Case{3, -1, 0}, Case{3, 0, -1}, Case{0, 0, 0}}) {
    EXPECT_THROW(H::RemoveMapMeshCell(*mesh, c.cols, c.row, c.col), MapMeshError)
        << c.row << "," << c.col;
  }
  EXPECT_EQ(mesh->triangles, before);
  H::InitCellsMeshBegin(2, 3);
  EXPECT_THROW(H::RemoveCell(0, 3), MapMeshError);
  EXPECT_THROW(H::InitMapMesh(*mesh, -1, 3), MapMeshError);
  // 20000 * 20000 * 6 entries exceed the largest 32-bit int, although the vertex count of about
  // 4.0e8 would still fit.
  EXPECT_THROW(H::InitMapMesh(*mesh, 20000, 20000), MapMeshError) << "2.4e9 entries";
  // The checks come before the clearing: after both failed calls the 2 by 3 grid is still in the
  // mesh.
  EXPECT_EQ(mesh->triangles, before);
  EXPECT_THROW(H::InitCellsMeshBegin(-2, 3), MapMeshError);
  EXPECT_EQ(H::cellsCols, 3) << "a failed begin changes nothing";
}

// Each strip or square adds four vertices and six indices that start at its own first vertex, so
// the square, third in the list, uses 8 to 11. The strips keep their order of 0, 2, 1, 2, 3, 1 and
// the square has 0, 2, 1, 1, 2, 3.
TEST_F(MapMeshTest, StripsAndSquaresShareOnePartialMesh) {
  H::CreateKingdomEdgeBegin(0.1f);
  EXPECT_FALSE(H::CreateKingdomEdgeEnd());
  H::AddKingdomEdge(0, 0, 0, 5);
  H::AddKingdomEdge(0, 0, 5, 0);
  H::AddManor(2, 3);
  // With width 0.1 the strip along z widens towards negative x, from -0.1 to 0. The one along x
  // widens towards positive z and also starts a width early, at x = -0.1. The square takes its
  // given point as the lowest corner and is 1 by 1.
  const std::vector<Vector3> expected = {{-0.1f, 0, 5}, {0, 0, 5}, {-0.1f, 0, 0},    {0, 0, 0},
                                         {-0.1f, 0, 0}, {5, 0, 0}, {-0.1f, 0, 0.1f}, {5, 0, 0.1f},
                                         {2, 0, 3},     {3, 0, 3}, {2, 0, 4},        {3, 0, 4}};
  EXPECT_EQ(H::ManorVertices(), expected);
  EXPECT_EQ(H::ManorTriangles(),
            (std::vector<int>{0, 2, 1, 2, 3, 1, 4, 6, 5, 6, 7, 5, 8, 10, 9, 9, 10, 11}));
  auto mesh = H::CreateKingdomEdgeEnd();
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->vertices, expected);
  EXPECT_EQ(mesh->uv.size(), 12u);
  EXPECT_EQ(H::ManorCount(), 3) << "ending keeps the lists";
  // Begin is what empties the shared lists, so the End after it has nothing to build and returns
  // null.
  H::CreateManorMeshBegin();
  EXPECT_FALSE(H::CreateManorMeshEnd());
}

// The renderer is optional so that a test can have an object that takes a mesh but has no material
// to tile. A marker needs no more than that.
engine::Handle<engine::GameObject> LineObject(const char* name, bool renderer) {
  auto go = engine::GameObject::Create(name);
  go->AddComponent<engine::MeshFilter>();
  if (renderer) {
    go->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(
        engine::Object::Create<engine::Material>("line"));
  }
  return go;
}

TEST_F(MapMeshTest, AMarchLineIsAQuadAlongItsWayWithItsMarkerAtTheEnd) {
  auto line = LineObject("line", true);
  auto marker = LineObject("marker", false);
  H::InitMoveLine(line, marker, 0, 0, 10, 0);
  const auto mesh = line->GetComponent<engine::MeshFilter>()->mesh();
  EXPECT_EQ(mesh->vertices,
            (std::vector<Vector3>{{0, 0, 0.1f}, {10, 0, 0.1f}, {10, 0, -0.1f}, {0, 0, -0.1f}}));
  EXPECT_EQ(mesh->triangles, (std::vector<int>{0, 1, 2, 0, 2, 3}));
  const auto mat = line->GetComponent<engine::MeshRenderer>()->material();
  // The tiling is the length divided by the line's width, 10 / 0.2 = 50, which keeps the texture's
  // proportions on lines of different length.
  EXPECT_EQ(engine::GetMaterialTextureScale(*mat, engine::kMainTexture), Vector2(50, 1));
  const auto tip = marker->GetComponent<engine::MeshFilter>()->mesh();
  ASSERT_EQ(tip->vertices.size(), 4u);
  // From (10, 0) towards (10.2, -0.2): beginZ < endZ is false.
  const Vector3 side = (tip->vertices[0] - Vector3(10, 0, 0));
  EXPECT_NEAR(tip->vertices[1].x - side.x, 10.2f, 1e-5f);
  EXPECT_NEAR(tip->vertices[1].z - side.z, -0.2f, 1e-5f);

  // A line of no length has no direction, so all four corners fall on the point and the tiling is
  // 0 instead of a division by zero. The handles fetched above see the new values, as the call
  // refills the object's mesh and material. A null marker is skipped.
  H::InitMoveLine(line, nullptr, 3, 3, 3, 3);
  EXPECT_EQ(mesh->vertices, (std::vector<Vector3>{{3, 0, 3}, {3, 0, 3}, {3, 0, 3}, {3, 0, 3}}));
  EXPECT_EQ(engine::GetMaterialTextureScale(*mat, engine::kMainTexture), Vector2(0, 1));

  // Missing parts fail where the line says: before the line, or after it.
  EXPECT_THROW(H::InitMoveLine(nullptr, marker, 0, 0, 1, 1), MapMeshError);
  // The mesh is filled before the renderer is looked up, so an object without one throws but keeps
  // its new four vertices.
  auto bare = LineObject("bare", false);
  EXPECT_THROW(H::InitMoveLine(bare, marker, 0, 0, 1, 0), MapMeshError);
  EXPECT_EQ(bare->GetComponent<engine::MeshFilter>()->mesh()->vertices.size(), 4u)
      << "the line was made";
  EXPECT_THROW(H::InitMoveLine(line, engine::GameObject::Create("no filter"), 0, 0, 1, 0),
               MapMeshError);
}

TEST_F(MapMeshTest, TheFlatQuadAndTheSizeFrame) {
  auto mat = engine::Object::Create<engine::Material>("m");
  auto quad = H::CreateNormalGameObject(4, 2, mat);
  const auto mesh = quad->GetComponent<engine::MeshFilter>()->sharedMesh();
  EXPECT_EQ(mesh->vertices, (std::vector<Vector3>{{-2, 0, -1}, {2, 0, -1}, {-2, 0, 1}, {2, 0, 1}}));
  EXPECT_EQ(mesh->triangles, (std::vector<int>{0, 2, 1, 1, 2, 3}));
  EXPECT_EQ(quad->GetComponent<engine::MeshRenderer>()->sharedMaterial(), mat);
  // Only the first letter is compared, so a copy of the material with something added to its name
  // passes too.
  EXPECT_EQ(H::GetGameObjectMaterial(quad)->name().substr(0, 1), "m");
  // A missing skinned renderer gives null and a setter that does nothing, while a null object
  // throws.
  EXPECT_FALSE(H::GetGameObjectSkinMaterial(quad));
  auto other = engine::Object::Create<engine::Material>("other");
  H::SetGameObjectMaterial(quad, other);
  EXPECT_EQ(quad->GetComponent<engine::MeshRenderer>()->sharedMaterial(), other);
  H::SetGameObjectSkinMaterial(quad, mat);  // no skinned renderer: nothing
  EXPECT_THROW(H::GetGameObjectMaterial(nullptr), MapMeshError);

  // Size 4 puts the fence at 2 on either side of the origin, from y = 0 up to y = 1. Four sides of
  // two triangles fill 24 indices; the second 24 start again on the first side's vertices 0 to 3.
  auto fence = H::CreateAreaSizeEffect(4, mat, other);
  const auto fenceMesh = fence->GetComponent<engine::MeshFilter>()->sharedMesh();
  ASSERT_EQ(fenceMesh->vertices.size(), 16u);
  EXPECT_EQ(fenceMesh->vertices[0], Vector3(-2, 0, 2));
  EXPECT_EQ(fenceMesh->vertices[7], Vector3(2, 1, -2));
  EXPECT_EQ(fenceMesh->triangles.size(), 48u);
  EXPECT_EQ(std::vector<int>(fenceMesh->triangles.begin() + 24, fenceMesh->triangles.begin() + 30),
            (std::vector<int>{2, 3, 0, 3, 1, 0}));
  ASSERT_EQ(fence->transform().childCount(), 1);
  engine::Handle<engine::GameObject> frame = fence->transform().GetChild(0).gameObject();
  const auto frameMesh = frame->GetComponent<engine::MeshFilter>()->sharedMesh();
  // The frame is a flat band 1 wide that straddles the square's edge: around z = 2 it runs from
  // 1.5 to 2.5, and at x = -2 it reaches out to -2.5. It has one set of triangles, 24 indices,
  // half of the fence's.
  EXPECT_EQ(frameMesh->vertices[0], Vector3(-2, 0, 1.5f));
  EXPECT_EQ(frameMesh->vertices[1], Vector3(-2, 0, 2.5f));
  EXPECT_EQ(frameMesh->vertices[15], Vector3(-2.5f, 0, 2));
  EXPECT_EQ(frameMesh->triangles.size(), 24u);
  for (const auto& go : {fence, frame}) {
    const auto r = go->GetComponent<engine::MeshRenderer>();
    EXPECT_EQ(r->shadowCastingMode, engine::ShadowCastingMode::Off);
    EXPECT_FALSE(r->receiveShadows);
  }
}

TEST_F(MapMeshTest, APackedSpriteGivesItsAreaWithoutThePadding) {
  Korvane::testing::TempDir dir;
  engine::BundleWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Add("Assets/Atlas/atlas.png", engine::AssetKind::Texture,
                         Korvane::testing::TinyPng(256, 128), &error));
  // The packed area starts at (66, 34) and measures 36 by 16 with 2 pixels trimmed from each side.
  // The sprite's whole area is therefore 40 by 20 from (64, 32), which is what the material has to
  // show.
  ASSERT_TRUE(writer.Add("Assets/Atlas/icon.sprite.json", engine::AssetKind::Sprite,
                         R"({"texture":"Assets/Atlas/atlas.png","rect":[0,0,40,20],)"
                         R"("textureRect":[66,34,36,16],"padding":[2,2,2,2]})",
                         &error))
      << error;
  const std::string path = (dir.path() / "atlas.pavrel.bytes").string();
  ASSERT_TRUE(writer.Write(path, &error)) << error;
  auto bundle = engine::AssetBundle::LoadFromFile(path);
  ASSERT_TRUE(bundle);
  auto sprite = bundle->LoadAsset<engine::Sprite>("Assets/Atlas/icon.sprite.json");
  ASSERT_TRUE(sprite);
  auto mat = engine::Object::Create<engine::Material>("m");
  H::SetTextureOffsetAndTill(*mat, "_MainTex", *sprite);
  // Offset and tiling are fractions of the 256 by 128 atlas: 64 / 256 and 32 / 128 are both 0.25.
  // Division by powers of two is exact here, so plain equality holds.
  EXPECT_EQ(engine::GetMaterialTextureOffset(*mat, "_MainTex"), Vector2(64.0f / 256, 32.0f / 128));
  EXPECT_EQ(engine::GetMaterialTextureScale(*mat, "_MainTex"), Vector2(40.0f / 256, 20.0f / 128));
  const int id = engine::PropertyToID("_DetailTex");
  H::SetTextureOffsetAndTill(*mat, id, *sprite);
  EXPECT_EQ(engine::GetMaterialTextureOffset(*mat, "_DetailTex"), Vector2(0.25f, 0.25f));
  EXPECT_EQ(engine::GetMaterialTextureScale(*mat, "_DetailTex"), Vector2(40.0f / 256, 20.0f / 128));
  // This number did not come from PropertyToID, and an id that names no property is refused.
  EXPECT_THROW(H::SetTextureOffsetAndTill(*mat, 987654, *sprite), MapMeshError);
}

class MapMeshScriptTest : public Korvane::testing::LuaTest {
 protected:
  static void BindAssets(Lua::Registry& r) {
    r.Class<engine::Mesh, engine::Object>();
    r.Class<engine::Material, engine::Object>();
    r.Class<engine::Sprite, engine::Object>();
  }
  // The loop member already exists when SetUp runs. The binders go from bases to users: BindAssets
  // names engine::Object as the base of the asset types, which the world map's functions take and
  // return.
  void SetUp() override {
    state.Bind({&Korvane::testing::BindEngineBases, &BindAssets, &BindWorldmap});
  }
  engine::EngineLoop loop;
};

TEST_F(MapMeshScriptTest, ScriptsBuildMeshesAndBadInputIsAScriptError) {
  // H is a global on purpose, as the snippets below use it in the same Lua state. The width 0.25
  // is exact as a float and so compares equal in Lua, which 0.1 would not. Moving the rectangle's
  // centre to (1, 1) keeps its size, so it spans x from -4 to 6 and still contains (5, 2).
  Run(R"lua(
    H = Korvane.MapMeshHelpler
    H.InitCellsMeshBegin(2, 3)
    assert(H.cellsCols == 3)
    H.RemoveCell(1, 2)
    assert(H.InitCellsMeshEnd() ~= nil)
    H.CreateKingdomEdgeBegin(0.25)
    assert(H.edgeWidth == 0.25 and H.CreateKingdomEdgeEnd() == nil)
    H.AddManor(1, 1)
    assert(H.CreateManorMeshEnd() ~= nil)
    H.edgeWidth = 0.1
    local r = Korvane.URect.New(Vector2(0, 0), Vector2(10, 5))
    r.Center = Vector2(1, 1)
    assert(r.Center.x == 1 and r.Width == 10 and r:Contains(Vector2(5, 2)))
    assert(r:Cross(Korvane.URect.New(Vector2(0, 0), Vector2(1, 1))))
    r:Draw()
  )lua");
  struct Case {
    const char* code;
    const char* names;
  };
  // Each message must name the function or class that failed, so a script's author can find the
  // call. RemoveCell(0, 3) relies on the 2 by 3 grid begun by the script above; the failed begin
  // just before it leaves that grid in place.
  const Case cases[] = {
      {"H.InitMapMesh(nil, 1, 1)", "InitMapMesh"},
      {"H.InitCellsMeshBegin(-1, 2)", "InitCellsMeshBegin"},
      {"H.RemoveCell(0, 3)", "RemoveCell"},
      {"H.InitMoveLine(nil, nil, 0, 0, 1, 1)", "InitMoveLine"},
      {"H.GetGameObjectMaterial(nil)", "GetGameObjectMaterial"},
      {"H.SetTextureOffsetAndTill(nil, '_MainTex', nil)", "SetTextureOffsetAndTill"},
      {"Korvane.URect.New(Vector2(0, 0))", "URect"},
  };
  for (const Case& c : cases) {
    const std::string error = ErrorOf(c.code);
    EXPECT_NE(error.find(c.names), std::string::npos) << c.code << " -> " << error;
  }
}

}  // namespace
}  // namespace Korvane

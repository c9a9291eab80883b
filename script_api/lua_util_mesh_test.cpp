// LuaUtil's scratch mesh building, called from scripts.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/graphics/graphics.h"
#include "engine/graphics/renderer.h"
#include "engine/object/transform.h"
#include "engine/runtime/application.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "script_api/bind.h"
#include "script_api/lua_util_mesh.h"
#include "script_api/lua_util_test_support.h"
#include "script_host/bind.h"
#include "testing/temp_dir.h"
#include "ui/bind.h"
#include "worldmap/bind.h"

namespace Korvane {
namespace {

using engine::GameObject;
using engine::Handle;
using engine::Mesh;
using engine::Vector2;
using engine::Vector3;

class LuaUtilMeshTest : public testing::LuaUtilTest {
 protected:
  void SetUp() override {
    // The scratch buffers live for the process; start each test from none.
    LuaUtilMesh::tempVertices.reset();
    LuaUtilMesh::tempUvs.reset();
    // The quad arrays cannot be unset, so they go back to zeros. The triangles array needs no
    // reset, since each call that uses it writes all six entries first.
    LuaUtilMesh::uvs4 = {};
    LuaUtilMesh::vertices4 = {};
    LuaUtilTest::SetUp();
  }

  Handle<Mesh> NewMesh(const std::string& name) {
    auto mesh = engine::Object::Create<Mesh>(name);
    state.Set(name, mesh);
    return mesh;
  }

  // Gives the object a small mesh as its shared mesh, so that tests can tell it from the private
  // copy that the LuaUtil calls edit.
  Handle<GameObject> MakeModel(const std::string& name, const Handle<GameObject>& parent = {}) {
    auto go = GameObject::Create(name);
    if (parent) go->transform().SetParent(&parent->transform(), false);
    auto shared = engine::Object::Create<Mesh>(name + " shared");
    shared->vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    shared->triangles = {0, 1, 2};
    go->AddComponent<engine::MeshFilter>()->set_sharedMesh(shared);
    go->AddComponent<engine::MeshRenderer>();
    state.Set(name, go);
    return go;
  }
};

TEST_F(LuaUtilMeshTest, QuadsTakeTheQuadSetAndASecondQuadInheritsTheUVsItDoesNotSet) {
  auto first = NewMesh("first");
  auto second = NewMesh("second");
  Run(R"lua(
    U.SetVertices4XYZ(0, 0, 0, 0); U.SetVertices4XYZ(1, 0, 1, 0)
    U.SetVertices4XYZ(2, 1, 1, 0); U.SetVertices4XYZ(3, 1, 0, 0)
    U.SetVertices4Mesh(first)
    U.SetUvs4(0, 0, 0); U.SetUvs4(1, 0, 1); U.SetUvs4(2, 1, 1); U.SetUvs4(3, 1, 0)
    U.SetUvs4Mesh(first)
    U.SetMeshTriangles6(first, 0, 1, 2, 2, 3, 0)

    U.SetVertices4Mesh(second)
    U.SetUvs4(0, 0.5, 0.5); U.SetUvs4(1, 0.25, 0.75)
    U.SetUvs4Mesh(second)
  )lua");
  EXPECT_EQ(first->vertices, (std::vector<Vector3>{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}));
  EXPECT_EQ(first->uv, (std::vector<Vector2>{{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
  EXPECT_EQ(first->triangles, (std::vector<int>{0, 1, 2, 2, 3, 0}));
  // Corners 2 and 3 were set only for the first mesh. The buffer still held (1, 1) and (1, 0), and
  // they went along with the two new corners.
  EXPECT_EQ(second->uv, (std::vector<Vector2>{{0.5f, 0.5f}, {0.25f, 0.75f}, {1, 1}, {1, 0}}));
}

TEST_F(LuaUtilMeshTest, GrowableBuffersAreCopiedIntoEachMesh) {
  auto a = MakeModel("a");
  auto b = MakeModel("b");
  // One fill is handed to two objects without a second Begin, and a later write to the buffer must
  // reach neither.
  Run(R"lua(
    U.SetVerticesBegin(4)
    for i = 0, 3 do U.SetVerticesXYZ(i, i, i * 2, 0) end
    U.SetVerticesEnd(a)
    U.SetVerticesEnd(b)
    U.SetUVsBegin(4)
    for i = 0, 3 do U.SetUVsXY(i, i / 4, 1) end
    U.SetUvsEnd(a)
    U.SetTriangles6(a, 0, 1, 2, 2, 3, 0)
    U.SetVerticesXYZ(0, 9, 9, 9)   -- after the hand-over: neither mesh changes
  )lua");
  // Once a call has edited the object's mesh, sharedMesh answers that edited copy and no longer
  // the three-vertex mesh from MakeModel.
  const auto ma = a->GetComponent<engine::MeshFilter>()->sharedMesh();
  const auto mb = b->GetComponent<engine::MeshFilter>()->sharedMesh();
  // The loop writes (i, 2i, 0), so index 3 gives (3, 6, 0). The UVs below are i / 4, and quarters
  // are exact in floating point, so plain equality works.
  const std::vector<Vector3> expected{{0, 0, 0}, {1, 2, 0}, {2, 4, 0}, {3, 6, 0}};
  EXPECT_EQ(ma->vertices, expected);
  EXPECT_EQ(mb->vertices, expected);
  EXPECT_NE(ma.Get(), mb.Get());
  EXPECT_EQ(ma->uv, (std::vector<Vector2>{{0, 1}, {0.25f, 1}, {0.5f, 1}, {0.75f, 1}}));
  EXPECT_EQ(ma->triangles, (std::vector<int>{0, 1, 2, 2, 3, 0}));
}

TEST_F(LuaUtilMeshTest, GetMeshAnswersTheObjectsOwnCopyEveryTime) {
  auto model = MakeModel("model");
  // Has to be read before the script calls GetMesh, because afterwards the filter would answer the
  // private copy here too.
  const auto shared = model->GetComponent<engine::MeshFilter>()->sharedMesh();
  auto bare = GameObject::Create("bare");
  state.Set("bare", bare);
  Run(R"lua(
    local m1 = U.GetMesh(model)
    local m2 = U.GetMesh(model)
    assert(m1 ~= nil and m1 == m2, "the same mesh on every call")
    assert(U.GetMesh(bare) == nil, "nothing without a mesh filter")
    ownMesh = m1
  )lua");
  auto own = state.Get<Handle<Mesh>>("ownMesh");
  ASSERT_TRUE(own);
  EXPECT_NE(own.Get(), shared.Get()) << "a private copy, not the model's shared mesh";
  EXPECT_EQ(own->vertices, shared->vertices);
}

TEST_F(LuaUtilMeshTest, CombineLeavesShadowMeshesOut) {
  auto root = GameObject::Create("root");
  state.Set("root", root);
  auto tree = MakeModel("Tree", root);
  auto shadow = MakeModel("Tree_Shadow", root);
  // Differs from the excluded name only in its small s, to pin down that such an object is still
  // combined.
  auto lower = MakeModel("Tree_shadow", root);
  Run("U.Combine(root)");
  EXPECT_TRUE(tree->GetComponent<engine::MeshRenderer>()->isPartOfStaticBatch());
  EXPECT_TRUE(lower->GetComponent<engine::MeshRenderer>()->isPartOfStaticBatch())
      << "the match is case-sensitive";
  EXPECT_FALSE(shadow->GetComponent<engine::MeshRenderer>()->isPartOfStaticBatch());
}

TEST_F(LuaUtilMeshTest, BadIndicesAndMissingPiecesAreScriptErrorsThatLeaveTheBuffersAlone) {
  MakeModel("model");
  auto bare = GameObject::Create("bare");
  state.Set("bare", bare);
  struct Case {
    const char* call;
    const char* operation;
    const char* says;
  };
  // The first two cases need buffers that were never begun, and no Begin in this table succeeds,
  // so that holds to the end. 2e9 still fits an int and therefore reaches the capacity check. The
  // empty text for GetMesh matches any message, so only the function's name is checked there.
  const Case cases[] = {
      {"U.SetVerticesXYZ(0, 1, 1, 1)", "SetVerticesXYZ", "SetVerticesBegin"},
      {"U.SetUVsXY(0, 1, 1)", "SetUVsXY", "SetUVsBegin"},
      {"U.SetVerticesBegin(-1)", "SetVerticesBegin", "negative"},
      {"U.SetVerticesBegin(2e9)", "LuaUtil.SetVerticesBegin", "more than the 65535 vertices"},
      {"U.SetVerticesBegin(65536)", "LuaUtil.SetVerticesBegin", "more than the 65535 vertices"},
      {"U.SetUVsBegin(2e9)", "LuaUtil.SetUVsBegin", "more than the 65535 vertices"},
      {"U.SetVertices4XYZ(4, 1, 1, 1)", "SetVertices4XYZ", "outside"},
      {"U.SetUvs4(-1, 1, 1)", "SetUvs4", "outside"},
      {"U.SetVerticesEnd(bare)", "SetVerticesEnd", "mesh filter"},
      {"U.SetTriangles6(bare, 0, 1, 2, 2, 3, 0)", "SetTriangles6", "mesh filter"},
      {"U.GetMesh(nil)", "GetMesh", ""},
  };
  for (const Case& c : cases) {
    const std::string error = ErrorOf(c.call);
    // The index checks name the buffer and not the function, so the function's name has to be
    // added on the way out to the script.
    EXPECT_NE(error.find(c.operation), std::string::npos) << c.call << ": " << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.call << ": " << error;
  }
  EXPECT_FALSE(LuaUtilMesh::tempVertices.has_value()) << "a refused capacity makes no buffer";
  EXPECT_FALSE(LuaUtilMesh::tempUvs.has_value());

  // 65535 is the limit itself and passes, while 65536 was refused above.
  Run("U.SetVerticesBegin(65535); U.SetUVsBegin(65535)");
  EXPECT_EQ(LuaUtilMesh::tempVertices->size(), 65535u) << "a full mesh is still allowed";
  // A new Begin swaps the large buffer for two zeroed elements. Only index 1 is written, and the
  // refused write at 2 must leave both as they are.
  Run("U.SetVerticesBegin(2); U.SetVerticesXYZ(1, 5, 5, 5)");
  EXPECT_NE(ErrorOf("U.SetVerticesXYZ(2, 7, 7, 7)").find("outside"), std::string::npos);
  EXPECT_EQ(*LuaUtilMesh::tempVertices, (std::vector<Vector3>{{0, 0, 0}, {5, 5, 5}}));
}

TEST_F(LuaUtilMeshTest, NewCubeIsACopyOfThePackagesCubeTemplateWithItsMesh) {
  engine::RegisterRenderComponents();
  ::Korvane::testing::TempDir dir;
  // The cube is made from a template under the package's Resources folder, so the package folder
  // points at the temporary directory and the template is copied there before the script runs.
  engine::Application::SetPackageFolder(dir.path().string());
  // The demo package's built-in template.
  std::filesystem::create_directories(dir.path() / "Resources");
  std::filesystem::copy_file(
      std::filesystem::path(VANTOR_SOURCE_DIR) / "demo/resources/Cube.prefab.json",
      dir.path() / "Resources/Cube.prefab.json");
  // The out argument may be left off or passed as nil, and both calls must give a cube of their
  // own.
  Run(R"lua(
    cube = U.NewCube()
    other = U.NewCube(nil)
    assert(cube ~= nil and other ~= nil and cube ~= other)
    assert(U.GetMesh(cube) ~= nil, 'the cube has a mesh filter with a mesh')
  )lua");
  auto cube = state.Get<Handle<GameObject>>("cube");
  ASSERT_TRUE(cube);
  auto filter = cube->GetComponent<engine::MeshFilter>();
  ASSERT_TRUE(filter && filter->sharedMesh());
  // Six faces of two triangles each make 12 triangles with three indices apiece.
  EXPECT_EQ(filter->sharedMesh()->triangles.size(), 12u * 3u);
  EXPECT_TRUE(cube->GetComponent<engine::MeshRenderer>());
  EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

}  // namespace
}  // namespace Korvane

#include "core/runtime_util.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/search_helper.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"

namespace Korvane::Core::Runtime {
namespace {

using engine::LogType;

TEST(MeshUtilTest, PrimitiveNamesAndTriangleCounts) {
  struct Case {
    int kind;
    const char* name;
    const char* mesh;
    int triangles;
  };
  const Case cases[] = {
      {0, "Sphere", "New-Sphere.fbx", 768}, {1, "Capsule", "New-Capsule.fbx", 832},
      {2, "Cylinder", "New-Cylinder.fbx", 80}, {3, "Cube", "Cube.fbx", 12},
      {4, "Plane", "New-Plane.fbx", 200},   {5, "Quad", "Quad.fbx", 2},
      {6, "", "", 0},                        {-1, "", "", 0},
  };
  for (const Case& c : cases) {
    auto type = static_cast<PrimitiveType>(c.kind);
    EXPECT_EQ(PrimitiveTypeName(type), c.name) << c.kind;
    EXPECT_EQ(MeshUtil::PrimitiveMeshName(type), c.mesh) << c.kind;
    EXPECT_EQ(MeshUtil::GetPrimitiveMeshTriCount(type), c.triangles) << c.kind;
  }
}

class EngineTest : public ::testing::Test {
 protected:
  engine::EngineLoop loop;
  engine::LogCapture capture;
};

TEST_F(EngineTest, MissingBuiltInsAreLoggedOnceAndGiveNothing) {
  EXPECT_FALSE(GameObjectUtil::CreatePrimitive(PrimitiveType::Cube));
  EXPECT_EQ(capture.Count(LogType::Error, "加载默认资源 : Cube 失败!"), 1);

  EXPECT_FALSE(MeshUtil::GetPrimitiveMesh(PrimitiveType::Quad));
  EXPECT_EQ(capture.Count(LogType::Error, "加载内置网格 : Quad 失败"), 1);
  EXPECT_FALSE(MeshUtil::GetPrimitiveMesh(static_cast<PrimitiveType>(6)));
  EXPECT_EQ(capture.Count(LogType::Error, "加载内置网格 : 6 失败"), 1);
}

TEST_F(EngineTest, ObjectUtilDestroyIgnoresMissingAndDestroyedObjects) {
  ObjectUtil::Destroy(nullptr);
  auto go = engine::GameObject::Create("doomed");
  engine::Handle<engine::Object> handle = go;
  ObjectUtil::Destroy(handle);
  EXPECT_TRUE(go);  // deferred to the end of the frame
  loop.RunFrame(0.02f);
  EXPECT_FALSE(go);
  ObjectUtil::Destroy(handle);
  loop.RunFrame(0.02f);
  EXPECT_EQ(capture.Count(LogType::Error), 0);
  EXPECT_EQ(capture.Count(LogType::Exception), 0);
}

TEST(Matrix4x4ExpansionTest, DecomposesATranslationRotationScale) {
  engine::Vector3 position{1.0f, -2.0f, 3.5f};
  engine::Quaternion rotation = engine::Quaternion::Euler(30.0f, 45.0f, 60.0f);
  auto matrix = engine::Matrix4x4::TRS(position, rotation, {2.0f, 2.0f, 0.5f});
  engine::Vector3 p = Matrix4x4Expansion::GetPosition(matrix);
  EXPECT_EQ(p.x, 1.0f);
  EXPECT_EQ(p.y, -2.0f);
  EXPECT_EQ(p.z, 3.5f);
  engine::Quaternion r = Matrix4x4Expansion::GetRotation(matrix);
  // q and -q are the same rotation.
  float dot = r.x * rotation.x + r.y * rotation.y + r.z * rotation.z + r.w * rotation.w;
  EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f);
}

TEST(SearchHelperTest, LuaDirFollowsTheDataPath) {
  engine::EngineLoop loop;
  EXPECT_EQ(SearchHelper::LuaDir(), engine::Application::dataPath() + "/../LuaProj/LuaScripts");
  EXPECT_EQ(SearchHelper::SceneFileExt, ".scene");
}

}  // namespace
}  // namespace Korvane::Core::Runtime

/*
 * Checks the primitive tables, template copies, built-in meshes, deferred destruction, matrix
 * decomposition and the script directory. Tests that need a running engine share a fixture with an
 * engine loop and a log capture, and those loading templates first point the package folder at a
 * temporary directory. Failure paths are checked by the null handle as well as by the exact text
 * logged, so a change to a message breaks tests here.
 */
#include "core/runtime_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "core/search_helper.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/renderer.h"
#include "engine/runtime/application.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "testing/temp_dir.h"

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
      {0, "Sphere", "New-Sphere.fbx", 768},
      {1, "Capsule", "New-Capsule.fbx", 832},
      {2, "Cylinder", "New-Cylinder.fbx", 80},
      {3, "Cube", "Cube.fbx", 12},
      {4, "Plane", "New-Plane.fbx", 200},
      {5, "Quad", "Quad.fbx", 2},
      {6, "", "", 0},
      {-1, "", "", 0},
  };
  for (const Case& c : cases) {
    auto type = static_cast<PrimitiveType>(c.kind);
    EXPECT_EQ(PrimitiveTypeName(type), c.name) << c.kind;
    EXPECT_EQ(MeshUtil::PrimitiveMeshName(type), c.mesh) << c.kind;
    EXPECT_EQ(MeshUtil::GetPrimitiveMeshTriCount(type), c.triangles) << c.kind;
  }
}

// The test framework builds a new fixture for each test, so log counts start from zero every time.
// Members are destroyed in reverse order, so the capture ends before the loop does.
class EngineTest : public ::testing::Test {
 protected:
  engine::EngineLoop loop;
  engine::LogCapture capture;
};

TEST_F(EngineTest, PrimitivesAreCopiesOfTheDemoPackagesTemplatesWithTheBuiltInMeshes) {
  // Done before the first template is loaded, because the copies are expected to carry a mesh
  // renderer and a mesh filter.
  engine::RegisterRenderComponents();
  testing::TempDir dir;
  engine::Application::SetPackageFolder(dir.path().string());
  std::filesystem::create_directories(dir.path() / "Resources");
  for (const char* kind : {"Sphere", "Capsule", "Cylinder", "Cube", "Plane", "Quad"}) {
    const std::string file = std::string(kind) + ".prefab.json";
    std::filesystem::copy_file(std::filesystem::path(VANTOR_SOURCE_DIR) / "demo/resources" / file,
                               dir.path() / "Resources" / file);
  }
  for (int kind = 0; kind <= 5; ++kind) {
    const auto type = static_cast<PrimitiveType>(kind);
    SCOPED_TRACE(PrimitiveTypeName(type));
    auto a = GameObjectUtil::CreatePrimitive(type);
    auto b = GameObjectUtil::CreatePrimitive(type);
    // Fatal on failure, since both handles are used below and a null one would be dereferenced.
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b) << "each call makes a new copy";
    // Instantiating adds the suffix to the template's name, so a cube copy is called
    // "Cube(Clone)".
    EXPECT_EQ(a->name(), std::string(PrimitiveTypeName(type)) + "(Clone)");
    EXPECT_TRUE(a->GetComponent<engine::MeshRenderer>());
    auto filter = a->GetComponent<engine::MeshFilter>();
    ASSERT_TRUE(filter && filter->sharedMesh());
    EXPECT_EQ(filter->sharedMesh(), MeshUtil::GetPrimitiveMesh(type));
    // The list holds three indices per triangle: a cube's 12 triangles take 36 entries.
    EXPECT_EQ(static_cast<int>(filter->sharedMesh()->triangles.size()) / 3,
              MeshUtil::GetPrimitiveMeshTriCount(type));
  }
  EXPECT_EQ(capture.Count(LogType::Error), 0);
  EXPECT_EQ(capture.Count(LogType::Warning), 0);
}

TEST_F(EngineTest, AMalformedOrMissingTemplateIsLoggedOnceAndGivesNothing) {
  testing::TempDir dir;
  engine::Application::SetPackageFolder(dir.path().string());
  // The text breaks off after the key's colon, so the file exists but is not valid JSON. Quad
  // below covers the other case, where there is no file.
  dir.Write("Resources/Sphere.prefab.json", "{\"name\": ");
  EXPECT_FALSE(GameObjectUtil::CreatePrimitive(PrimitiveType::Sphere));
  EXPECT_EQ(capture.Count(LogType::Error, "加载默认资源 : Sphere 失败!"), 1);
  EXPECT_FALSE(GameObjectUtil::CreatePrimitive(PrimitiveType::Quad));
  EXPECT_EQ(capture.Count(LogType::Error, "加载默认资源 : Quad 失败!"), 1);
  // 9 has no name, so no load is attempted and the message has two spaces in a row where the name
  // would stand.
  EXPECT_FALSE(GameObjectUtil::CreatePrimitive(static_cast<PrimitiveType>(9)));
  EXPECT_EQ(capture.Count(LogType::Error, "加载默认资源 :  失败!"), 1);
}

TEST_F(EngineTest, EveryKindHasItsBuiltInMeshAndOtherValuesAreLogged) {
  for (int kind = 0; kind <= 5; ++kind) {
    auto type = static_cast<PrimitiveType>(kind);
    // The function returns a handle to the base object type; the conversion is needed to reach the
    // triangle list.
    auto mesh = MeshUtil::GetPrimitiveMesh(type).As<engine::Mesh>();
    ASSERT_TRUE(mesh) << kind;
    EXPECT_EQ(static_cast<int>(mesh->triangles.size()) / 3,
              MeshUtil::GetPrimitiveMeshTriCount(type))
        << kind;
  }
  // Checked before the failing call below, so it covers the six valid kinds alone.
  EXPECT_EQ(capture.Count(LogType::Error), 0);
  EXPECT_FALSE(MeshUtil::GetPrimitiveMesh(static_cast<PrimitiveType>(6)));
  EXPECT_EQ(capture.Count(LogType::Error, "加载内置网格 : 6 失败"), 1);
  EXPECT_EQ(TypeUtil::TypeSprite, "engine.Sprite");
  EXPECT_EQ(TypeUtil::TypeMesh, "engine.Mesh");
  EXPECT_EQ(TypeUtil::TypeAudioClip, "engine.AudioClip");
}

TEST_F(EngineTest, ObjectUtilDestroyIgnoresMissingAndDestroyedObjects) {
  ObjectUtil::Destroy(nullptr);
  auto go = engine::GameObject::Create("doomed");
  // Destroy takes a handle to the base type. The typed handle go is kept beside it to observe the
  // same object.
  engine::Handle<engine::Object> handle = go;
  ObjectUtil::Destroy(handle);
  EXPECT_TRUE(go);  // deferred to the end of the frame
  loop.RunFrame(0.02f);
  EXPECT_FALSE(go);
  // The handle now refers to an object that is gone. Another frame runs afterwards so that
  // deferred work from this call would show up in the log counts.
  ObjectUtil::Destroy(handle);
  loop.RunFrame(0.02f);
  EXPECT_EQ(capture.Count(LogType::Error), 0);
  EXPECT_EQ(capture.Count(LogType::Exception), 0);
}

TEST(Matrix4x4ExpansionTest, DecomposesATranslationRotationScale) {
  engine::Vector3 position{1.0f, -2.0f, 3.5f};
  engine::Quaternion rotation = engine::Quaternion::Euler(30.0f, 45.0f, 60.0f);
  // The z scale differs from x and y, so the rotation comes out right only if each axis is freed
  // of its own scale. The position can be compared exactly because scale does not affect the
  // translation column and these values have exact float forms.
  auto matrix = engine::Matrix4x4::TRS(position, rotation, {2.0f, 2.0f, 0.5f});
  engine::Vector3 p = Matrix4x4Expansion::GetPosition(matrix);
  EXPECT_EQ(p.x, 1.0f);
  EXPECT_EQ(p.y, -2.0f);
  EXPECT_EQ(p.z, 3.5f);
  engine::Quaternion r = Matrix4x4Expansion::GetRotation(matrix);
  // q and -q are the same rotation.
  float dot = r.x * rotation.x + r.y * rotation.y + r.z * rotation.z + r.w * rotation.w;
  // For unit quaternions the dot product is the cosine of half the angle between the rotations, so
  // an absolute value of 1 means they agree.
  EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f);
}

TEST(SearchHelperTest, LuaDirFollowsTheDataPath) {
  engine::EngineLoop loop;
  // LuaDir() keeps the value from its first call in the process, so this holds only while the data
  // path stays what it was then.
  EXPECT_EQ(SearchHelper::LuaDir(), engine::Application::dataPath() + "/../LuaProj/LuaScripts");
  EXPECT_EQ(SearchHelper::SceneFileExt, ".scene");
}

}  // namespace
}  // namespace Korvane::Core::Runtime

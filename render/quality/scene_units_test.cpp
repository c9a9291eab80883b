// The camera-driven units as content carries them: made by name from a
// template with their settings, once the client has bound the rendering
// classes and made the quality manager.

#include <gtest/gtest.h>

#include "engine/object/template.h"
#include "render/quality/depth_renderer.h"
#include "render/effects/planar_mirror.h"
#include "render/quality/dezididi.h"
#include "render/quality/projection_shadow.h"
#include "render/quality/quality_test_support.h"
#include "render/quality/water.h"

namespace Korvane::Quality::Runtime {
namespace {

// Readies what the units depend on before a test builds anything: one quality row is read into the
// manager, then the shader helper is filled with the shaders named by DepthRenderer and
// ProjectionShadow. A test body can then instantiate content straight away.
class SceneUnitsTest : public testing::QualityTest {
 protected:
  void SetUp() override {
    Start(
        {{testing::kQualityAssetPath,
          testing::QualityAsset(R"({"Name":"Shadow","Levels":3,"Feature":2,"Preset":[0,1,2]})")}});
    QualityManager::Instance().ReadConfig();
    // Init runs before a shader is added, and its 3 equals the number of names in the loop below;
    // look at both when a shader joins the list.
    Asset::Runtime::ShaderHelper::Init(3);
    for (auto name : {DepthRenderer::DepthShaderName, ProjectionShadow::ReplaceShaderName,
                      ProjectionShadow::ProjectorShaderName})
      Asset::Runtime::ShaderHelper::AddShader(
          engine::Object::Create<engine::Shader>(std::string(name), ""));
  }
};

TEST_F(SceneUnitsTest, TemplatesMakeTheUnitsWithTheirSettings) {
  // The depth and shadow units share the camera's object. Water sits beside a MeshRenderer listed
  // before it, which matters because it looks its renderer up once, in OnAwake.
  const auto root = nlohmann::json::parse(R"({"name":"World","children":[
    {"name":"Main Camera","tag":"MainCamera","components":[
      {"type":"Camera"},
      {"type":"Korvane.DepthRenderer","fields":{"DepthLayer":256,"TextureOffset":1}},
      {"type":"Korvane.Quality.Runtime.ProjectionShadow",
       "fields":{"ProjectionLayer":4096,"IgnoreLayers":32,"ShadowColor":[0.1,0.2,0.3,0.4],
                 "MainLight":"World(Clone)/Sun"}}]},
    {"name":"Sun","components":[{"type":"Light"},{"type":"MainSpecularLight"}]},
    {"name":"Lake","components":[{"type":"MeshRenderer"},
      {"type":"Korvane.Quality.Runtime.Water","fields":{"ClipPlaneOffset":0.2}}]},
    {"name":"Mirror","components":[{"type":"MeshRenderer"},
      {"type":"ZerEZ_Mirror","fields":{"m_TextureSize":512,"m_IsFlatMirror":false,
        "m_ReflectLayers":7,"m_ClipPlaneOffset":0.1,"m_DisablePixelLights":false}}]},
    {"name":"Terrain","components":[{"type":"MeshRenderer"},
      {"type":"DEzididi.Runtime.DEzididiController"}]}]})");
  auto tpl = engine::Object::Create<engine::Template>(std::string("World"),
                                                      std::string("World.prefab"), root);
  auto world = tpl->Instantiate();
  ASSERT_TRUE(world);
  // Both counts are taken before a frame runs, so they cover building the tree and not what the
  // frame below may log.
  EXPECT_EQ(log.Count(engine::LogType::Error), 0);
  EXPECT_EQ(log.Count(engine::LogType::Warning, "no reader"), 0);

  auto depth = world->GetComponentInChildren<DepthRenderer>();
  ASSERT_TRUE(depth);
  EXPECT_EQ(depth->DepthLayer, 256);
  EXPECT_EQ(depth->TextureOffset, 1);
  auto shadow = world->GetComponentInChildren<ProjectionShadow>(true);
  ASSERT_TRUE(shadow);
  EXPECT_EQ(shadow->ProjectionLayer, 4096);
  EXPECT_EQ(shadow->IgnoreLayers, 32);
  EXPECT_EQ(shadow->ShadowColor, engine::Color(0.1f, 0.2f, 0.3f, 0.4f));
  // The light named by path (from the root, as the tree will be named) is
  // found while the tree wakes.
  loop.RunFrame(0.02f);
  EXPECT_TRUE(shadow->ShadowCamera());
  // Find works from the root's transform, so "Sun" here and "World(Clone)/Sun" in the template
  // name the same object; the unit must have resolved its path to that very light.
  EXPECT_EQ(shadow->MainLight,
            world->transform().Find("Sun")->gameObject()->GetComponent<engine::Light>());
  EXPECT_TRUE(world->GetComponentInChildren<MainSpecularLight>());
  auto water = world->GetComponentInChildren<Water>();
  ASSERT_TRUE(water);
  // Water's own default is 0.07, so 0.2 can only have come from the template, through the
  // ClipPlaneOffset entry of its field table.
  EXPECT_FLOAT_EQ(water->ClipPlaneOffset, 0.2f);
  auto mirror = world->GetComponentInChildren<ZerEZ_Mirror>();
  ASSERT_TRUE(mirror);
  EXPECT_EQ(mirror->m_TextureSize, 512);
  EXPECT_FALSE(mirror->m_IsFlatMirror);
  EXPECT_EQ(mirror->m_ReflectLayers, 7);
  EXPECT_FLOAT_EQ(mirror->m_ClipPlaneOffset, 0.1f);
  EXPECT_FALSE(mirror->m_DisablePixelLights);
  // The template gives this controller no fields, so only its presence is checked.
  EXPECT_TRUE(world->GetComponentInChildren<DEzididi::Runtime::DEzididiController>());
}

}  // namespace
}  // namespace Korvane::Quality::Runtime

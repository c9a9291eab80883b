// The projector shadow switched through the quality manager, placed over
// the map index's visible area by the frame loop.

#include <gtest/gtest.h>

#include "engine/graphics/graphics.h"
#include "engine/graphics/light.h"
#include "render/quality/projection_shadow.h"
#include "render/quality/quality_test_support.h"
#include "worldmap/camera_manager.h"
#include "worldmap/quad_tree_manager.h"

namespace Korvane::Quality::Runtime {
namespace {

using engine::Camera;
using engine::GameObject;
using engine::Handle;
using engine::Vector3;

// Three levels mean 0 to 2, so level 3 in the tests below lies above the configured range.
const std::string kRows = testing::QualityAsset(R"(
  {"Name":"Shadow","Levels":3,"Feature":2,"Preset":[0,1,2]})");

// Builds what a unit needs before it is enabled: the quality row, the two shaders, a tagged main
// camera, a light and a map index. The tests of a missing shader or map clear it before they call
// Make.
class ProjectionShadowTest : public testing::QualityTest {
 protected:
  // The config is read and the shaders are added here because a unit depends on both when it is
  // enabled, and Make enables one straight away.
  void SetUp() override {
    Start({{testing::kQualityAssetPath, kRows}});
    quality.ReadConfig();
    Asset::Runtime::ShaderHelper::Init(2);
    for (auto name : {ProjectionShadow::ReplaceShaderName, ProjectionShadow::ProjectorShaderName})
      Asset::Runtime::ShaderHelper::AddShader(
          engine::Object::Create<engine::Shader>(std::string(name), ""));
    auto go = GameObject::Create("Main Camera");
    go->set_tag("MainCamera");
    // Off the origin: a view centred on the world origin reads as "no map
    // plane".
    go->transform().set_position({40, 50, -50});
    go->transform().set_eulerAngles({45, 0, 0});
    main = go->AddComponent<Camera>();
    main->set_nearClipPlane(1);
    main->set_farClipPlane(500);
    sun = GameObject::Create("Sun")->AddComponent<engine::Light>();
    sun->transform().set_eulerAngles({50, 30, 0});
    QuadTreeManager::Instance().Init(8, 0, 1, 0, 0, 0, 0, 2048, 2048, 0, 0, 0);
  }
  // The map index is one shared instance, so a map left in it would reach the next test.
  void TearDown() override { QuadTreeManager::Instance().Clear(); }

  // Adds the unit while its object is inactive, so the light, layers and colour are in place
  // before the enable that builds the camera, target and material from them. Units go on the main
  // camera's own object, so a test that makes several destroys the earlier one first.
  Handle<ProjectionShadow> Make(bool withLight = true) {
    auto go = main->gameObject();
    go->SetActive(false);
    auto unit = go->AddComponent<ProjectionShadow>();
    if (withLight) unit->MainLight = sun;
    unit->ProjectionLayer = 1 << 12;
    unit->IgnoreLayers = 1 << 5;
    unit->ShadowColor = engine::Color(0.2f, 0.1f, 0, 0.5f);
    go->SetActive(true);
    return unit;
  }
  void Level(int level) { quality.SwitchFeatureLevel(EQualityFeature::Shadow, level); }

  QualityManager& quality = QualityManager::Instance();
  Handle<Camera> main;
  Handle<engine::Light> sun;
};

// What is checked before the frame runs exists as soon as Make returns, because enabling the unit
// builds it.
TEST_F(ProjectionShadowTest, BuildsCameraTargetMaterialAndProjectorForItsLevel) {
  auto unit = Make();  // registered at level 2
  ASSERT_TRUE(unit->enabled());
  auto rt = unit->ShadowTarget();
  ASSERT_TRUE(rt);
  EXPECT_EQ(rt->width(), 2048);
  EXPECT_EQ(rt->height(), 2048);
  EXPECT_EQ(rt->depth(), 0);
  EXPECT_EQ(rt->format(), engine::RenderTextureFormat::R8);
  EXPECT_EQ(rt->wrapMode, engine::TextureWrapMode::Repeat);
  EXPECT_EQ(rt->name(), "Projector Shadowmap");
  EXPECT_EQ(rt->hideFlags(), engine::kHideAndDontSave);

  auto camera = unit->ShadowCamera();
  ASSERT_TRUE(camera);
  EXPECT_EQ(camera->gameObject()->name(), "ShadowCamera");
  EXPECT_EQ(camera->gameObject()->hideFlags(), engine::kHideAndDontSave);
  EXPECT_TRUE(camera->gameObject()->activeSelf());
  EXPECT_TRUE(camera->orthographic());
  EXPECT_EQ(camera->targetTexture(), rt);
  EXPECT_EQ(camera->cullingMask, 1 << 12);
  EXPECT_EQ(camera->clearFlags, engine::CameraClearFlags::SolidColor);
  EXPECT_EQ(camera->backgroundColor, engine::Color(0, 0, 0, 0));
  EXPECT_EQ(camera->replacementShader()->name(), ProjectionShadow::ReplaceShaderName);
  EXPECT_EQ(camera->replacementTag(), "RenderType");
  EXPECT_EQ(camera->nearClipPlane(), 1);
  EXPECT_EQ(camera->farClipPlane(), 500);
  // The shadow camera looks the way the light shines before any frame has run.
  EXPECT_EQ(camera->transform().rotation(), sun->transform().rotation());

  auto material = unit->ProjectorMaterial();
  ASSERT_TRUE(material);
  EXPECT_EQ(material->shaderName(), ProjectionShadow::ProjectorShaderName);
  EXPECT_EQ(engine::GetMaterialTexture(*material, engine::kMainTexture), rt);
  EXPECT_EQ(engine::GetMaterialColor(*material, ProjectionShadow::COLOR_PROPERTY()),
            engine::Color(0.2f, 0.1f, 0, 0.5f));

  auto projector = unit->ShadowProjector();
  ASSERT_TRUE(projector);
  EXPECT_EQ(projector->gameObject()->name(), "ShadowProjector");
  EXPECT_TRUE(projector->gameObject()->activeSelf());
  EXPECT_TRUE(projector->orthographic);
  EXPECT_EQ(projector->ignoreLayers, 1 << 5);
  EXPECT_EQ(projector->material, material);
  EXPECT_EQ(projector->farClipPlane, 500);

  // The shadow camera renders with the frame.
  loop.RunFrame(0.02f);
  EXPECT_EQ(camera->renderCount(), 1);
  EXPECT_EQ(camera->renderLog().back().target, rt);
}

// A handle turns false once its object is destroyed, which is how the tests here show that an old
// target was released and not just replaced.
TEST_F(ProjectionShadowTest, LevelsReplaceTheTargetOnlyWhenItsSizeChanges) {
  auto unit = Make();
  auto big = unit->ShadowTarget();
  Level(1);
  EXPECT_FALSE(big);  // destroyed
  auto small = unit->ShadowTarget();
  ASSERT_TRUE(small);
  EXPECT_EQ(small->width(), 1024);
  // Both users of the old target must be pointed at the new one, or they would keep a handle to a
  // destroyed texture.
  EXPECT_EQ(unit->ShadowCamera()->targetTexture(), small);
  EXPECT_EQ(engine::GetMaterialTexture(*unit->ProjectorMaterial(), engine::kMainTexture), small);
  Level(2);
  EXPECT_FALSE(small);
  auto again = unit->ShadowTarget();
  EXPECT_EQ(again->width(), 2048);
  // A preset switching the same level again keeps the target.
  quality.Feature(EQualityFeature::Shadow)->Switch(2);
  // Handles are compared rather than sizes, since a rebuilt 2048 target would have the same size.
  EXPECT_EQ(unit->ShadowTarget(), again);
  // Above the configured levels the best target stays.
  unit->set_QualityLevel(3);
  EXPECT_EQ(unit->ShadowTarget(), again);
  EXPECT_TRUE(unit->enabled());
}

// Level 0 destroys the target and the material but only deactivates the camera and projector
// objects, so their handles stay valid for the next level.
TEST_F(ProjectionShadowTest, LevelZeroParksEverythingAndTheNextLevelReusesTheObjects) {
  auto unit = Make();
  auto rt = unit->ShadowTarget();
  auto material = unit->ProjectorMaterial();
  auto camera = unit->ShadowCamera();
  auto projector = unit->ShadowProjector();
  loop.RunFrame(0.02f);
  EXPECT_GT(unit->SyncDistance(), 0);

  Level(0);
  EXPECT_FALSE(unit->enabled());
  EXPECT_FALSE(rt);
  EXPECT_FALSE(material);
  EXPECT_FALSE(camera->gameObject()->activeSelf());
  EXPECT_FALSE(camera->targetTexture());
  EXPECT_FALSE(projector->gameObject()->activeSelf());
  // Back to the starting 0, so no distance from the earlier run carries over to the next enable.
  EXPECT_EQ(unit->SyncDistance(), 0);
  // Counted after the switch, so a render in the next frame would show as a difference.
  const int renders = camera->renderCount();
  loop.RunFrame(0.02f);
  EXPECT_EQ(camera->renderCount(), renders);

  Level(1);
  EXPECT_TRUE(unit->enabled());
  EXPECT_EQ(unit->ShadowCamera(), camera);
  EXPECT_EQ(unit->ShadowProjector(), projector);
  EXPECT_TRUE(camera->gameObject()->activeSelf());
  EXPECT_EQ(unit->ShadowTarget()->width(), 1024);

  // A destroyed unit leaves no hidden objects behind.
  auto target = unit->ShadowTarget();
  engine::Object::DestroyImmediate(unit);
  EXPECT_FALSE(camera);
  EXPECT_FALSE(projector);
  EXPECT_FALSE(target);
}

// A unit that lacks a light or shader disables itself but keeps its level, so QualityLevel stays 2
// while enabled is false.
TEST_F(ProjectionShadowTest, WithoutLightOrShaderTheUnitSwitchesItselfOff) {
  auto dark = Make(false);
  EXPECT_FALSE(dark->enabled());
  EXPECT_EQ(dark->QualityLevel(), 2);
  EXPECT_FALSE(dark->ShadowTarget());
  engine::Object::DestroyImmediate(dark);

  // A light named by a path that leads nowhere counts as no light: the unit
  // is off and stays off through the frames; a path to a light finds it.
  for (const auto& [path, found] : std::vector<std::pair<std::string, bool>>{
           {"Nowhere/Sun", false}, {"Sun", true}}) {
    auto named = Make(false);
    // Make has already enabled the unit once with an empty path, which left it off. The path is
    // read on an enable, so it is set while the unit is disabled and a new enable then follows.
    named->set_enabled(false);
    named->MainLightPath = path;
    named->set_enabled(true);
    loop.RunFrame(0.02f);
    loop.RunFrame(0.02f);
    EXPECT_EQ(named->enabled(), found) << path;
    EXPECT_EQ(named->QualityLevel(), 2) << path;
    EXPECT_EQ(static_cast<bool>(named->ShadowTarget()), found) << path;
    // A light found by its path is stored in MainLight; after a failed lookup the field stays
    // empty.
    EXPECT_EQ(named->MainLight, found ? sun : Handle<engine::Light>()) << path;
    engine::Object::DestroyImmediate(named);
  }

  // The next unit has its light, so the cleared shaders are what turns it off.
  Asset::Runtime::ShaderHelper::Clear();
  auto unshaded = Make();
  EXPECT_FALSE(unshaded->enabled());
  EXPECT_EQ(unshaded->QualityLevel(), 2);
  EXPECT_FALSE(unshaded->ShadowCamera());
}

TEST_F(ProjectionShadowTest, CoversTheVisibleAreaAndFollowsOnlyFarEnoughMoves) {
  auto unit = Make();
  loop.RunFrame(0.02f);
  auto& index = QuadTreeManager::Instance();
  ASSERT_EQ(unit->SyncCount(), 1);
  const Vector3 center = index.CameraVisualAreaCenter();
  const Quad area = index.CameraVisualArea();
  auto camera = unit->ShadowCamera();
  const Vector3 eye = main->transform().position();
  // The camera stands back from the centre of the visible area, against the light's direction, as
  // far as the main camera is from that centre. With a distance of 100 it sits 100 units up the
  // light ray.
  EXPECT_EQ(camera->transform().position(),
            center - sun->transform().forward() * Vector3::Distance(eye, center));
  // A quarter of the shorter side: an area of 200 by 120 gives 30.
  const float quarter = 0.25f * std::min(area.MaxX - area.MinX, area.MaxY - area.MinY);
  EXPECT_FLOAT_EQ(unit->SyncDistance(), quarter);
  EXPECT_GT(camera->orthographicSize(), 0);
  EXPECT_GT(camera->aspect(), 0);
  auto projector = unit->ShadowProjector();
  EXPECT_EQ(projector->orthographicSize, camera->orthographicSize());
  EXPECT_EQ(projector->aspectRatio, camera->aspect());
  EXPECT_EQ(projector->transform().position(), camera->transform().position());
  EXPECT_EQ(projector->transform().rotation(), camera->transform().rotation());

  // Less than a quarter at the same height: nothing.
  main->transform().set_position(eye + Vector3(quarter * 0.9f, 0, 0));
  loop.RunFrame(0.02f);
  EXPECT_EQ(unit->SyncCount(), 1);
  // Any change of height: again.
  main->transform().set_position(eye + Vector3(quarter * 0.9f, 0.001f, 0));
  loop.RunFrame(0.02f);
  EXPECT_EQ(unit->SyncCount(), 2);
  // A quarter or more: again.
  main->transform().set_position(eye + Vector3(quarter * 0.9f, 0.001f, quarter));
  loop.RunFrame(0.02f);
  EXPECT_EQ(unit->SyncCount(), 3);
  loop.RunFrame(0.02f);
  // The camera has not moved since the third placing. Were moves measured from the start, this
  // frame would place again.
  EXPECT_EQ(unit->SyncCount(), 3);
}

// A frame without a usable view leaves the shadow camera where it was and does not count as a
// placing.
TEST_F(ProjectionShadowTest, WithoutAMapPlaneOrAViewOfItNothingIsPlaced) {
  QuadTreeManager::Instance().Clear();
  auto unit = Make();
  auto camera = unit->ShadowCamera();
  const Vector3 start = camera->transform().position();
  for (int i = 0; i < 3; ++i) loop.RunFrame(0.02f);
  EXPECT_EQ(unit->SyncCount(), 0);
  EXPECT_EQ(camera->transform().position(), start);

  // A main camera looking along the plane sees no point of it.
  QuadTreeManager::Instance().Init(8, 0, 1, 0, 0, 0, 0, 2048, 2048, 0, 0, 0);
  main->transform().set_eulerAngles({0, 0, 0});
  loop.RunFrame(0.02f);
  EXPECT_EQ(unit->SyncCount(), 0);
  EXPECT_EQ(camera->transform().position(), start);

  // The map comes into view: placed on the next frame.
  main->transform().set_eulerAngles({60, 0, 0});
  loop.RunFrame(0.02f);
  // The main camera turned but did not move, so the first placing does not depend on a move.
  EXPECT_EQ(unit->SyncCount(), 1);
}

}  // namespace
}  // namespace Korvane::Quality::Runtime

// The planar water switched through the quality manager and driven by the
// frame loop's cameras, with WaterDisableShadow on its reflection camera.

#include <gtest/gtest.h>

#include "engine/graphics/graphics.h"
#include "engine/graphics/light.h"
#include "engine/graphics/quality_settings.h"
#include "engine/physics/physics.h"
#include "engine/runtime/application.h"
#include "render/effects/planar_reflection.h"
#include "render/quality/quality_test_support.h"
#include "render/quality/water.h"
#include "worldmap/camera_manager.h"

namespace Korvane::Quality::Runtime {
namespace {

using engine::Camera;
using engine::GameObject;
using engine::Handle;
using engine::Vector3;
using engine::Vector4;

// The tests only ever lower the level: a water from Make is expected to come up at level 2, where
// both effects are allowed.
const std::string kRows = testing::QualityAsset(R"(
  {"Name":"Render","Levels":3,"Feature":4,"Preset":[0,1,2]})");

constexpr int kWaterLayer = 4;  // built in
constexpr int kReflectionLayer = 11;

// The order of the fields matters, as tests fill them by position: {true, false, true} means
// reflection on, refraction off and static reflection on.
struct Flags {
  bool reflection = true;
  bool refraction = true;
  bool staticReflection = false;
  std::string shader = std::string(Water::WaterShaderName);
};

class WaterTest : public testing::QualityTest {
 protected:
  void SetUp() override {
    Start({{testing::kQualityAssetPath, kRows}});
    // Without this name the reflection mask would be 0 and the reflection camera's culling mask
    // empty.
    engine::LayerMask::SetLayerName(kReflectionLayer, "Reflection");
    quality.ReadConfig();
    auto go = GameObject::Create("Main Camera");
    go->set_tag("MainCamera");
    // From 10 up and 10 back, the 45 degree tilt aims the camera at the origin, the centre of the
    // lake's bounds.
    go->transform().set_position({0, 10, -10});
    go->transform().set_eulerAngles({45, 0, 0});
    main = go->AddComponent<Camera>();
    auto lightGo = GameObject::Create("Water Light");
    // Turning 90 degrees about x points the light straight down, which the light test relies on.
    lightGo->transform().set_eulerAngles({90, 0, 0});
    light = lightGo->AddComponent<engine::Light>();
    light->color = engine::Color(1, 0.5f, 0.25f, 1);
  }

  // Builds the lake while it is inactive, so that the water wakes only once its renderer, bounds
  // and material are all in place. The flags are written to the material beforehand because the
  // water reads them once.
  Handle<Water> Make(const Flags& flags = {}) {
    auto go = GameObject::Create("Lake");
    go->SetActive(false);
    auto renderer = go->AddComponent<engine::MeshRenderer>();
    renderer->set_bounds(engine::Bounds({0, 0, 0}, {40, 0.1f, 40}));
    auto material = engine::Object::Create<engine::Material>(std::string("Water"));
    material->set_shaderName(flags.shader);
    material->SetFloat("_RuntimeReflectionEnable", flags.reflection ? 1.0f : 0.0f);
    material->SetFloat("_RuntimeRefractionEnable", flags.refraction ? 1.0f : 0.0f);
    material->SetFloat("_StaticReflectionEnable", flags.staticReflection ? 1.0f : 0.0f);
    renderer->set_sharedMaterial(material);
    auto water = go->AddComponent<Water>();
    go->SetActive(true);
    return water;
  }
  void Level(int level) { quality.SwitchFeatureLevel(EQualityFeature::RenderQuality, level); }
  Handle<Camera> Reflection(const Handle<Water>& w) { return w->ReflectionCamera(*main); }
  // Gives 0 both for a missing reflection camera and for one that has not rendered, so a test that
  // must tell them apart asks for the camera itself.
  int ReflectionRenders(const Handle<Water>& w) {
    auto r = Reflection(w);
    return r ? r->renderCount() : 0;
  }
  bool Captured() { return static_cast<bool>(CaptureScreen::Instance().Find(main.Get())); }

  QualityManager& quality = QualityManager::Instance();
  Handle<Camera> main;
  Handle<engine::Light> light;
};

TEST_F(WaterTest, ReflectsAndRefractsAtLevelTwo) {
  auto water = Make();
  loop.RunFrame(0.02f);
  EXPECT_EQ(water->gameObject()->layer(), kWaterLayer);
  ASSERT_TRUE(water->WaterMaterial());
  EXPECT_TRUE(water->ReflectionOn());
  EXPECT_TRUE(water->RefractionOn());

  auto reflection = Reflection(water);
  ASSERT_TRUE(reflection);
  auto go = reflection->gameObject();
  EXPECT_EQ(go->name(), "_RefrectionCamera_Main Camera");
  EXPECT_EQ(go->hideFlags(), engine::kHideAndDontSave);
  EXPECT_FALSE(reflection->enabled());
  EXPECT_TRUE(go->GetComponent<WaterDisableShadow>());
  EXPECT_EQ(reflection->clearFlags, engine::CameraClearFlags::SolidColor);
  EXPECT_EQ(reflection->backgroundColor, engine::Color::black);
  // Only the Reflection layer is left: the mask is 2048, and the bit taken out for the water
  // layer, 16, was not in it.
  EXPECT_EQ(reflection->cullingMask, 1 << kReflectionLayer);
  EXPECT_EQ(reflection->fieldOfView(), main->fieldOfView());

  auto target = water->ReflectionTarget(*reflection);
  ASSERT_TRUE(target);
  EXPECT_EQ(target->name(), "_RefrectionCamera_Main Camera Water_Reflection");
  EXPECT_EQ(target->width(), 640);  // half the 1280 x 720 screen
  EXPECT_EQ(target->height(), 360);
  EXPECT_EQ(target->depth(), 24);
  EXPECT_EQ(target->format(), engine::RenderTextureFormat::ARGB32);
  EXPECT_EQ(target->hideFlags(), engine::kHideAndDontSave);
  EXPECT_EQ(engine::GetMaterialTexture(*water->WaterMaterial(), "_RuntimeReflectionTex"), target);

  // The reflection render: mirrored, with inverted culling and no shadows.
  ASSERT_EQ(reflection->renderCount(), 1);
  const auto& r = reflection->renderLog().back();
  EXPECT_TRUE(r.invertCulling);
  EXPECT_EQ(r.shadows, engine::ShadowQuality::Disable);
  EXPECT_EQ(r.target, target);
  // The camera at height 10 is mirrored in the plane at 0.07, so y is 2 * 0.07 - 10 while x and z
  // stay as they are.
  EXPECT_EQ(r.position, Vector3(0, -10 + 0.14f, -10));
  const auto plane = PlanarReflection::Plane({0, 1, 0}, {0, 0, 0}, water->ClipPlaneOffset);
  EXPECT_EQ(r.worldToCamera,
            main->worldToCameraMatrix() * PlanarReflection::ReflectionMatrix(plane));
  // The point lies at the clip plane's height. The oblique projection moves the near plane onto
  // the clip plane, so its depth after the divide has to be -1, whatever x and z are.
  const Vector4 on = r.projection * (r.worldToCamera * Vector4(2, 0.07f, 3, 1));
  EXPECT_NEAR(on.z / on.w, -1, 1e-3f);
  // Both settings are global, so the reflection render must leave them as it found them for the
  // cameras that follow.
  EXPECT_FALSE(engine::GL::invertCulling());
  EXPECT_EQ(engine::QualitySettings::shadows(), engine::ShadowQuality::All);

  // The refraction reads the main camera's capture.
  EXPECT_TRUE(Captured());

  // Level 1: both go.
  Level(1);
  // These handles turn empty because the level change destroys the objects at once, with no frame
  // in between.
  EXPECT_FALSE(reflection);
  EXPECT_FALSE(target);
  EXPECT_EQ(water->ReflectionCameraCount(), 0u);
  EXPECT_FALSE(Captured());
  // One more frame shows that the will-render event does not build the effects again at level 1.
  loop.RunFrame(0.02f);
  EXPECT_EQ(water->ReflectionCameraCount(), 0u);
  EXPECT_FALSE(Captured());
}

TEST_F(WaterTest, EachEffectFollowsItsOwnMaterialFlag) {
  struct Case {
    Flags flags;
    bool reflection, capture;
  };
  const Case cases[] = {
      {{true, false, false}, true, false},
      {{false, true, false}, false, true},
      {{false, false, false}, false, false},
  };
  for (const Case& c : cases) {
    auto water = Make(c.flags);
    loop.RunFrame(0.02f);
    EXPECT_EQ(water->ReflectionCameraCount() == 1, c.reflection);
    EXPECT_EQ(Captured(), c.capture);
    // Destroying the lake must also end its capture registration, otherwise the next case would
    // start with a capture left from this one.
    engine::Object::DestroyImmediate(water->gameObject());
    EXPECT_FALSE(Captured());
  }
  // A static reflection clears to white.
  auto water = Make({true, false, true});
  loop.RunFrame(0.02f);
  ASSERT_TRUE(Reflection(water));
  EXPECT_EQ(Reflection(water)->backgroundColor, engine::Color::white);
}

TEST_F(WaterTest, MetalDevicesGetNoRefraction) {
  // Set before the water is made, though RefractionOn reads the device type on each call.
  // ReflectionOn does not look at it, so the reflection is still expected.
  auto info = engine::SystemInfo::Get();
  info.graphicsDeviceType = "Metal";
  engine::SystemInfo::Set(info);
  auto water = Make();
  loop.RunFrame(0.02f);
  EXPECT_FALSE(water->RefractionOn());
  EXPECT_FALSE(Captured());
  EXPECT_TRUE(Reflection(water));
}

TEST_F(WaterTest, AnotherShaderGetsNothingButStaysRegistered) {
  auto water = Make({true, true, false, "korvane/Lake"});
  loop.RunFrame(0.02f);
  EXPECT_FALSE(water->WaterMaterial());
  EXPECT_EQ(water->ReflectionCameraCount(), 0u);
  EXPECT_FALSE(Captured());
  auto material = water->gameObject()->GetComponent<engine::MeshRenderer>()->sharedMaterial();
  // PrepareMaterial returns at the shader check, before it reaches the light, so the property is
  // never added to this material.
  EXPECT_FALSE(material->HasProperty("_LightDir"));
  const auto& units = quality.Feature(EQualityFeature::RenderQuality)->QualityFeatureUnitBases();
  // Having no usable material does not take the unit off its feature's list, so later level
  // changes still reach it.
  EXPECT_NE(std::find(units.begin(), units.end(), Handle<QualityFeatureUnitBase>(water)),
            units.end());
}

TEST_F(WaterTest, FeedsTheLightToTheMaterialWhenThereIsOne) {
  auto water = Make();
  // No frame is needed: the level is set, and with it the material taken, by the time Make
  // returns.
  auto material = water->WaterMaterial();
  const Vector4 dir = engine::GetMaterialVector(*material, engine::PropertyToID("_LightDir"));
  EXPECT_NEAR(dir.y, 1, 1e-5f);  // a light pointing down
  EXPECT_EQ(dir.w, 0);
  EXPECT_EQ(engine::GetMaterialVector(*material, engine::PropertyToID("_LightColor")),
            Vector4(1, 0.5f, 0.25f, 1));
  EXPECT_EQ(water->Light, light);

  // Without any light the values stay as they were.
  engine::Object::DestroyImmediate(light->gameObject());
  // The sevens are a marker that no light would produce. Level(1) runs PrepareMaterial again,
  // which finds neither the old light nor another object of that name and returns before writing.
  engine::SetMaterialVector(*material, engine::PropertyToID("_LightDir"), Vector4(7, 7, 7, 7));
  Level(1);
  EXPECT_EQ(engine::GetMaterialVector(*material, engine::PropertyToID("_LightDir")),
            Vector4(7, 7, 7, 7));
}

TEST_F(WaterTest, AStillCameraGetsOneReflectionUntilItMovesThenEveryFrame) {
  auto water = Make();
  loop.RunFrame(0.02f);
  EXPECT_EQ(ReflectionRenders(water), 1);
  loop.RunFrame(0.02f);
  loop.RunFrame(0.02f);
  // Two still frames add nothing, because the stored matrix equals the current one and the water
  // is not dirty yet.
  EXPECT_EQ(ReflectionRenders(water), 1);
  EXPECT_FALSE(water->Dirty());
  main->transform().set_position({0, 10, -9});
  loop.RunFrame(0.02f);
  EXPECT_EQ(ReflectionRenders(water), 2);
  EXPECT_TRUE(water->Dirty());
  loop.RunFrame(0.02f);
  loop.RunFrame(0.02f);
  // Two more renders although the camera stood still: the one move made the water dirty for good,
  // so the count goes from 2 to 4.
  EXPECT_EQ(ReflectionRenders(water), 4);
}

TEST_F(WaterTest, AnOrthographicMainCameraGetsAReflectionCameraThatNeverRenders) {
  // Set before the water is made, since the reflection camera copies the orthographic setting only
  // when it is created.
  main->set_orthographic(true);
  main->set_orthographicSize(20);
  auto water = Make();
  loop.RunFrame(0.02f);
  // The move gets the second frame past the check for an unmoved camera, so a count of 0 really
  // comes from the orthographic test in DrawReflection.
  main->transform().set_position({0, 10, -9});
  loop.RunFrame(0.02f);
  auto reflection = Reflection(water);
  ASSERT_TRUE(reflection);
  EXPECT_TRUE(reflection->orthographic());
  EXPECT_EQ(reflection->renderCount(), 0);
}

TEST_F(WaterTest, LeavingTheViewReleasesEverythingAndComingBackBuildsItAgain) {
  auto water = Make();
  loop.RunFrame(0.02f);
  auto reflection = Reflection(water);
  ASSERT_TRUE(reflection);
  ASSERT_TRUE(Captured());
  // With the lake out of view, its renderer reports that it became invisible, which forces both
  // effects to be released.
  main->transform().set_eulerAngles({-45, 0, 0});  // looking at the sky
  loop.RunFrame(0.02f);
  EXPECT_FALSE(reflection);
  EXPECT_EQ(water->ReflectionCameraCount(), 0u);
  EXPECT_FALSE(Captured());
  main->transform().set_eulerAngles({45, 0, 0});
  loop.RunFrame(0.02f);
  EXPECT_TRUE(Captured());
  ASSERT_TRUE(Reflection(water));
  // The count starts over because this is a new camera. The view is the same as at first, so it
  // renders only if the stored matrix was dropped along with the old camera.
  EXPECT_EQ(ReflectionRenders(water), 1);
}

TEST_F(WaterTest, ANewMainCameraReplacesTheOneThatWent) {
  auto water = Make();
  loop.RunFrame(0.02f);
  auto first = Reflection(water);
  ASSERT_TRUE(first);
  engine::Object::DestroyImmediate(main->gameObject());
  loop.RunFrame(0.02f);  // no main camera: nothing renders, nothing breaks
  auto go = GameObject::Create("Second Camera");
  go->set_tag("MainCamera");
  go->transform().set_position({0, 10, -10});
  go->transform().set_eulerAngles({45, 0, 0});
  main = go->AddComponent<Camera>();
  loop.RunFrame(0.02f);
  // The reflection camera of the destroyed viewer must be gone as well, otherwise the count below
  // would be 2.
  EXPECT_FALSE(first);
  EXPECT_EQ(water->ReflectionCameraCount(), 1u);
  EXPECT_TRUE(Reflection(water));
}

TEST_F(WaterTest, AMainCameraLookingAlongTheWaterStillRendersSafely) {
  // One unit above the water and looking level, the view direction runs parallel to the water
  // plane. The projection must still come out finite in all 16 entries.
  main->transform().set_position({0, 1, -30});
  main->transform().set_eulerAngles({0, 0, 0});
  auto water = Make();
  loop.RunFrame(0.02f);
  auto reflection = Reflection(water);
  ASSERT_TRUE(reflection);
  const auto& p = reflection->renderLog().back().projection;
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(p[i]));
}

TEST_F(WaterTest, AProjectionWithoutAnObliqueFormIsUsedAsItIs) {
  auto water = Make();
  // Zero but for one entry, so the matrix is singular and has no inverse.
  engine::Matrix4x4 broken = engine::Matrix4x4::zero;
  broken(3, 2) = -1;
  main->set_projectionMatrix(broken);
  // The engine's will-render call, made by hand: culling with such a
  // projection sees nothing.
  auto renderer = water->gameObject()->GetComponent<engine::MeshRenderer>();
  renderer->willRenderObject().Invoke(*main);
  // Moving the camera keeps the second call from being skipped as unmoved. Both calls then render
  // and both fail to get an oblique form, yet only one warning is expected.
  main->transform().set_position({0, 10, -9});
  renderer->willRenderObject().Invoke(*main);
  auto reflection = Reflection(water);
  ASSERT_TRUE(reflection);
  ASSERT_EQ(reflection->renderCount(), 2);
  EXPECT_TRUE(reflection->renderLog().back().projection.ExactlyEquals(broken));
  EXPECT_EQ(log.Count(engine::LogType::Warning, "gives no oblique projection"), 1);
}

TEST(WaterDisableShadowTest, SwitchesShadowsOffOnlyWhileItsCameraRenders) {
  engine::EngineLoop loop;
  // HardOnly differs from All, the value WaterDisableShadow starts with, so the check after the
  // render passes only if the setting was really saved and put back.
  engine::QualitySettings::set_shadows(engine::ShadowQuality::HardOnly);
  auto go = GameObject::Create("Reflection");
  auto camera = go->AddComponent<Camera>();
  go->AddComponent<WaterDisableShadow>();
  auto other = GameObject::Create("Other")->AddComponent<Camera>();
  camera->Render();
  EXPECT_EQ(camera->renderLog().back().shadows, engine::ShadowQuality::Disable);
  EXPECT_EQ(engine::QualitySettings::shadows(), engine::ShadowQuality::HardOnly);
  // This camera carries no WaterDisableShadow; it shows that the hooks answer only to the camera
  // on their own object.
  other->Render();
  EXPECT_EQ(other->renderLog().back().shadows, engine::ShadowQuality::HardOnly);
}

}  // namespace
}  // namespace Korvane::Quality::Runtime

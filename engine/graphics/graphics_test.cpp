/*
 * Checks the headless engine's graphics state and the render components by writing values through
 * their setters and reading them back; nothing is drawn. Most cases run on a fixture that owns an
 * EngineLoop, so each starts in a fresh engine world and may change globals, capabilities or
 * quality levels without restoring them. The case about defaults in a new world builds its loops
 * itself, because it needs two worlds in a row. Property ids outlive a world, so no case may
 * expect a particular number for one.
 */
#include "engine/graphics/graphics.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/animation/animation.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/light.h"
#include "engine/graphics/post_processing.h"
#include "engine/graphics/quality_settings.h"
#include "engine/graphics/renderer.h"
#include "engine/object/template.h"
#include "engine/physics/navigation.h"
#include "engine/physics/physics.h"
#include "engine/runtime/application.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"

namespace engine {
namespace {

// GoogleTest builds a new fixture object for each TEST_F, so the loop exists before the body's
// first engine call and ends after its last.
class GraphicsTest : public ::testing::Test {
 protected:
  EngineLoop loop;
};

TEST_F(GraphicsTest, PropertyIdsAreStableAndDistinct) {
  const int color = PropertyToID("_Color");
  EXPECT_GT(color, 0);
  EXPECT_EQ(PropertyToID("_Color"), color);
  EXPECT_NE(PropertyToID("_MainTex"), color);
  EXPECT_EQ(PropertyName(color), "_Color");
  // Ids are positive, so -3 can never belong to a name and reads as unknown.
  EXPECT_EQ(PropertyName(-3), "");
}

TEST_F(GraphicsTest, GlobalValuesKeywordsAndLod) {
  GraphicsGlobals::SetGlobalFloat("_PBRQuality", 3);
  // Written by name and read by id: both forms must reach the same stored value.
  EXPECT_EQ(GraphicsGlobals::GetGlobalFloat(PropertyToID("_PBRQuality")), 3.0f);
  GraphicsGlobals::SetGlobalVector("_MainSpecularLight", {0, 1, 0, 0});
  EXPECT_EQ(GraphicsGlobals::GetGlobalVector("_MainSpecularLight"), Vector4(0, 1, 0, 0));
  // The entry holds a vector, so the float getter must not convert it. A fallback of -1 differs
  // from both the default 0 and the vector's components, which shows where the result came from.
  EXPECT_EQ(GraphicsGlobals::GetGlobalFloat("_MainSpecularLight", -1), -1.0f)
      << "another kind: the fallback";
  auto rt = RenderTexture::New(4, 4, 0);
  GraphicsGlobals::SetGlobalTexture("_CustomDepthMap", rt);
  EXPECT_TRUE(GraphicsGlobals::GetGlobalTexture("_CustomDepthMap") == rt);
  // The global is not cleared here; the getter itself has to notice that the texture it refers to
  // is gone and return null.
  Object::DestroyImmediate(rt);
  EXPECT_FALSE(GraphicsGlobals::GetGlobalTexture("_CustomDepthMap"));

  GraphicsGlobals::EnableKeyword("_PackedDepthMap");
  // Keywords are a set, not a counter: enabling twice lists the keyword once, and a single disable
  // turns it off.
  GraphicsGlobals::EnableKeyword("_PackedDepthMap");
  EXPECT_EQ(GraphicsGlobals::EnabledKeywords().size(), 1u);
  GraphicsGlobals::DisableKeyword("_PackedDepthMap");
  EXPECT_FALSE(GraphicsGlobals::IsKeywordEnabled("_PackedDepthMap"));

  auto shader = Object::Create<Shader>("korvane/Terrain", "");
  EXPECT_EQ(GraphicsGlobals::globalMaximumLOD(), -1);
  // With -1 on both sides there is no limit. Below, a plain minimum of -1 and 300 would give -1,
  // so -1 has to be treated as "no limit" before comparing; with 200 and 300 the lower one wins.
  EXPECT_EQ(GraphicsGlobals::EffectiveMaximumLOD(*shader), -1);
  GraphicsGlobals::set_globalMaximumLOD(300);
  EXPECT_EQ(GraphicsGlobals::EffectiveMaximumLOD(*shader), 300);
  shader->maximumLOD = 200;
  EXPECT_EQ(GraphicsGlobals::EffectiveMaximumLOD(*shader), 200);
}

// Uses TEST rather than the fixture, whose own loop would still be alive. The inner scope ends the
// first world before the second loop is made.
TEST(GraphicsWorldTest, GlobalsReturnToTheirDefaultsInANewWorld) {
  {
    EngineLoop loop;
    GraphicsGlobals::SetGlobalFloat("_X", 1);
    GraphicsGlobals::set_globalMaximumLOD(200);
    QualitySettings::SetQualityLevel(0);
  }
  EngineLoop loop;
  EXPECT_FALSE(GraphicsGlobals::HasGlobal("_X"));
  EXPECT_EQ(GraphicsGlobals::globalMaximumLOD(), -1);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 5);
}

TEST_F(GraphicsTest, MaterialValuesBesideTheAsset) {
  auto m = Object::Create<Material>("water");
  SetMaterialInt(*m, "_ZWrite", 1);
  EXPECT_EQ(GetMaterialInt(*m, "_ZWrite"), 1);
  SetMaterialColor(*m, PropertyToID("_Color"), Color::blue);
  // Set by id but read through the material's own getter: colours are written into the material,
  // not kept beside it.
  EXPECT_EQ(m->GetColor("_Color"), Color::blue);
  EXPECT_TRUE(MaterialHasProperty(*m, PropertyToID("_Color")));

  auto rt = RenderTexture::New(8, 8, 0);
  // The name has to be set before the texture is assigned, since it becomes the property's stored
  // texture name.
  rt->set_name("Projector Shadowmap");
  SetMaterialTexture(*m, kMainTexture, rt);
  EXPECT_TRUE(GetMaterialTexture(*m, kMainTexture) == rt);
  EXPECT_EQ(m->GetTexturePath("_MainTex"), "Projector Shadowmap");
  SetMaterialTexture(*m, kMainTexture, nullptr);
  EXPECT_FALSE(GetMaterialTexture(*m, kMainTexture));

  EXPECT_EQ(GetMaterialTextureScale(*m, kMainTexture), Vector2(1, 1));
  // Scale and offset share one vector, so each setter must keep the other half. The offset gives
  // (1, 1, 0.25, 0.5) from the unset scale, then the scale replaces only x and y, giving (2, 3,
  // 0.25, 0.5).
  SetMaterialTextureOffset(*m, kMainTexture, {0.25f, 0.5f});
  SetMaterialTextureScale(*m, kMainTexture, {2, 3});
  EXPECT_EQ(m->GetVector("_MainTex_ST"), Vector4(2, 3, 0.25f, 0.5f));

  SetMaterialOverrideTag(*m, "RenderType", "Transparent");
  SetMaterialInstancing(*m, true);
  auto copy = CopyMaterial(*m, "copy");
  EXPECT_EQ(GetMaterialOverrideTag(*copy, "RenderType"), "Transparent");
  EXPECT_TRUE(GetMaterialInstancing(*copy));
  // An empty value reads the same as an unset tag. The copy keeps "Transparent", so its tags are
  // its own and not looked up through the original.
  SetMaterialOverrideTag(*m, "RenderType", "");
  EXPECT_EQ(GetMaterialOverrideTag(*m, "RenderType"), "");
  EXPECT_EQ(GetMaterialOverrideTag(*copy, "RenderType"), "Transparent");
}

TEST_F(GraphicsTest, Capabilities) {
  // Starts from the current values so that Set changes just the two fields edited here.
  SystemInfoValues info = SystemInfo::Get();
  info.supportsInstancing = false;
  info.graphicsShaderLevel = 30;
  SystemInfo::Set(info);
  EXPECT_FALSE(Graphics::supportsInstancing());
  EXPECT_EQ(Graphics::graphicsShaderLevel(), 30);
  GraphicsCapabilities caps;
  caps.supportsDepthRenderTexture = false;
  caps.unsupportedRenderTextureFormats = {RenderTextureFormat::R8};
  Graphics::SetCapabilities(caps);
  EXPECT_FALSE(Graphics::SupportsRenderTextureFormat(RenderTextureFormat::R8));
  // Depth is not in the unsupported list; it is refused because supportsDepthRenderTexture is off.
  // RGB565 is hit by neither rule and stays supported.
  EXPECT_FALSE(Graphics::SupportsRenderTextureFormat(RenderTextureFormat::Depth));
  EXPECT_TRUE(Graphics::SupportsRenderTextureFormat(RenderTextureFormat::RGB565));
}

TEST_F(GraphicsTest, QualityLevelsAndValues) {
  EXPECT_EQ(QualitySettings::names().size(), 6u);
  QualitySettings::SetQualityLevel(0);
  EXPECT_EQ(QualitySettings::shadows(), ShadowQuality::Disable);
  QualitySettings::set_shadows(ShadowQuality::HardOnly);
  QualitySettings::set_shadowResolution(ShadowResolution::Medium);
  EXPECT_EQ(QualitySettings::shadows(), ShadowQuality::HardOnly);
  QualitySettings::SetQualityLevel(0);
  EXPECT_EQ(QualitySettings::shadows(), ShadowQuality::Disable)
      << "setting a level applies its values again";

  // Sample counts that are not accepted drop to a lower accepted one (3 to 2, 16 to 8), and a
  // negative count becomes 0.
  struct Case {
    int given, kept;
  };
  LogCapture log;
  for (Case c :
       {Case{0, 0}, Case{1, 1}, Case{4, 4}, Case{8, 8}, Case{3, 2}, Case{16, 8}, Case{-1, 0}}) {
    QualitySettings::set_antiAliasing(c.given);
    EXPECT_EQ(QualitySettings::antiAliasing(), c.kept) << c.given;
  }
  // Matches the three adjusted inputs, 3, 16 and -1; the four kept as given add no warning.
  EXPECT_EQ(log.Count(LogType::Warning), 3);
  QualitySettings::set_masterTextureLimit(7);
  EXPECT_EQ(QualitySettings::masterTextureLimit(), 3);
  // Six levels have indices 0 to 5, so 42 ends at the last one.
  QualitySettings::SetQualityLevel(42);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 5);

  QualityLevelValues only;
  only.pixelLightCount = 9;
  EXPECT_TRUE(QualitySettings::SetLevels({"Only"}, {only}));
  // The current level was 5, but the new list has a single entry; its values apply without another
  // SetQualityLevel call.
  EXPECT_EQ(QualitySettings::pixelLightCount(), 9);
  // An empty list is refused, as there would be no level to select.
  EXPECT_FALSE(QualitySettings::SetLevels({}, {}));
}

TEST_F(GraphicsTest, PostProcessingProfilesAndVolumes) {
  auto profile = Object::Create<PostProcessProfile>("Map");
  auto vignette = profile->AddSettings("Vignette");
  // Reading 0 instead of the fallback -1 shows that a known effect starts with its parameters
  // present, though not overridden until one is set. An unknown name such as "HeatHaze" below
  // starts with none and gains them as they are set.
  EXPECT_FLOAT_EQ(vignette->GetFloat("intensity", -1), 0.0f);
  EXPECT_FALSE(vignette->GetOverride("intensity"));
  vignette->SetFloat("intensity", 0.2f);
  EXPECT_TRUE(vignette->GetOverride("intensity"));
  EXPECT_TRUE(vignette->IsEnabled());
  vignette->active = false;
  EXPECT_FALSE(vignette->IsEnabled());
  auto custom = profile->AddSettings("HeatHaze");
  EXPECT_TRUE(custom->parameters.empty());
  custom->SetColor("tint", Color::red);
  EXPECT_EQ(custom->GetColor("tint"), Color::red);
  EXPECT_TRUE(profile->HasSettings("Vignette"));
  EXPECT_FALSE(profile->HasSettings("Bloom"));

  // A volume's own profile is a copy; the shared one changes for everyone.
  auto go = GameObject::Create("PostProcessingVolume");
  go->set_layer(8);
  auto volume = go->AddComponent<PostProcessVolume>();
  volume->isGlobal = true;
  volume->sharedProfile = profile;
  auto own = volume->profile();
  ASSERT_TRUE(own);
  own->GetSetting("Vignette")->SetFloat("intensity", 0.9f);
  EXPECT_FLOAT_EQ(vignette->GetFloat("intensity"), 0.2f);

  // The setting of a removed (destroyed) entry counts as absent.
  profile->RemoveSettings("Vignette");
  // Removing the entry destroys it, so handles still held elsewhere turn null.
  EXPECT_FALSE(vignette);

  auto layer = GameObject::Create("cam")->AddComponent<PostProcessLayer>();
  EXPECT_TRUE(layer->ActiveVolumes().empty());
  // The mask has one bit per layer: bit 8 matches the volume's object, which was put on layer 8
  // above.
  layer->volumeLayer = 1 << 8;
  EXPECT_EQ(layer->ActiveVolumes().size(), 1u);
  go->SetActive(false);
  EXPECT_TRUE(layer->ActiveVolumes().empty());
}

TEST_F(GraphicsTest, LightsAndLightmaps) {
  auto sun = GameObject::Create("Sun")->AddComponent<Light>();
  sun->type = LightType::Directional;
  // Clears bit 3 only, so the sun is found for layer 0 but not for layer 3.
  sun->cullingMask = ~(1 << 3);
  auto lamp = GameObject::Create("Lamp")->AddComponent<Light>();
  (void)lamp;
  EXPECT_EQ(Light::GetLights(LightType::Directional, 0), std::vector<Handle<Light>>{sun});
  EXPECT_TRUE(Light::GetLights(LightType::Directional, 3).empty());
  // The lamp's type was never set, so this also fixes Point as the default for a new light.
  EXPECT_EQ(Light::GetLights(LightType::Point, 3).size(), 1u);

  RenderSettings::values().fog = true;
  EXPECT_TRUE(RenderSettings::Get().fog);
  EXPECT_EQ(LightmapSettings::installCount(), 0);
  LightmapSettings::set_lightmaps({LightmapData{}, LightmapData{}});
  EXPECT_EQ(LightmapSettings::lightmaps().size(), 2u);
  // Counts installs, not maps: two lightmaps set in one call make one.
  EXPECT_EQ(LightmapSettings::installCount(), 1);
}

TEST_F(GraphicsTest, ComponentsAreMadeByNameWithTheirFields) {
  RegisterRenderComponents();
  RegisterRenderComponents();  // idempotent
  // Names work both with the "engine." prefix and without it.
  for (const char* name :
       {"engine.Camera", "MeshRenderer", "MeshFilter", "BoxCollider", "NavMeshAgent", "Animator",
        "PlayableDirector", "ParticleSystem", "Light", "PostProcessVolume", "VideoPlayer"})
    EXPECT_TRUE(ComponentFactory::Make(name)) << name;
  EXPECT_FALSE(ComponentFactory::Make("engine.Collider")) << "abstract: not made by name";

  const nlohmann::json node = {
      {"name", "Main Camera"},
      {"tag", "MainCamera"},
      {"components",
       {{{"type", "engine.Camera"},
         {"fields",
          {{"fieldOfView", 45},
           {"orthographic", true},
           {"orthographicSize", 7.5},
           {"cullingMask", 33},
           {"backgroundColor", {1, 0, 0}},
           {"rect", {0, 0, 0.5, 1}}}}},
        {{"type", "BoxCollider"}, {"fields", {{"size", {2, 3, 4}}, {"isTrigger", true}}}}}}};
  auto go = BuildTemplateObject(node, "test");
  ASSERT_TRUE(go);
  auto cam = go->GetComponent<Camera>();
  ASSERT_TRUE(cam);
  EXPECT_EQ(cam->fieldOfView(), 45.0f);
  EXPECT_TRUE(cam->orthographic());
  EXPECT_EQ(cam->orthographicSize(), 7.5f);
  // 33 is 1 + 32, that is layers 0 and 5.
  EXPECT_EQ(cam->cullingMask, 33);
  // The node gives three components; the missing alpha must come out equal to that of Color::red.
  EXPECT_EQ(cam->backgroundColor, Color::red);
  EXPECT_EQ(cam->rect(), Rect(0, 0, 0.5f, 1));
  // The node tags its object "MainCamera", and the camera built from it is the one main() returns.
  EXPECT_TRUE(Camera::main() == cam);
  auto box = go->GetComponent<BoxCollider>();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->size, Vector3(2, 3, 4));
  EXPECT_TRUE(box->isTrigger);
}

}  // namespace
}  // namespace engine

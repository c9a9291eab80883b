// The terrain painter's material fill and shader LOD, through the quality
// manager.

#include <gtest/gtest.h>

#include "engine/graphics/data_assets.h"
#include "engine/graphics/graphics.h"
#include "engine/runtime/log.h"
#include "render/quality/dezididi.h"
#include "render/quality/quality_test_support.h"

namespace DEzididi::Runtime {
namespace {

using engine::GameObject;
using engine::Handle;
using Korvane::Quality::Runtime::EQualityFeature;
using Korvane::Quality::Runtime::QualityManager;

// One quality row with three levels, 0 to 2, between which the LOD test switches. SetUp serves it
// as the quality asset, so it needs no file on disk.
const std::string kRows = Korvane::testing::QualityAsset(R"(
  {"Name":"Terrain","Levels":3,"Feature":7,"Preset":[0,1,2]})");

// Each test gets its own shader, data asset and atlas, because a fill marks the data as done and
// would carry over into the next test. The data starts with a shader and both maps; a test changes
// what it needs before the fill.
class DEzididiTest : public Korvane::testing::QualityTest {
 protected:
  void SetUp() override {
    // The quality asset must be in place before ReadConfig on the next line reads it, and the
    // levels must be known before Make registers a controller.
    Start({{Korvane::testing::kQualityAssetPath, kRows}});
    QualityManager::Instance().ReadConfig();
    shader = engine::Object::Create<engine::Shader>(std::string("korvane/Terrain"), "");
    data = engine::Object::Create<DEzididiData>(std::string("Island"));
    data->PaintShader = shader;
    data->IndexMap = engine::Object::Create<engine::Texture2D>(std::string("index"), 4, 4);
    data->BlendMap = engine::Object::Create<engine::Texture2D>(std::string("blend"), 4, 4);
    // Only entry 3 is set, with values unlike the zero default, so a check on that index also
    // shows that the order of the array is kept.
    data->TilingOffset[3] = engine::Vector4(2, 2, 0.5f, 0);
    // The atlas is built but not attached to the data: tests that want texture arrays assign it
    // themselves, and the others run without one.
    atlas = engine::Object::Create<DEzididiAtlas>(std::string("Atlas"));
    // The three arrays are separate objects, so a fill that bound one of them under the wrong
    // property name would fail the handle comparisons.
    atlas->AlbedoMapsArray =
        engine::Object::Create<engine::Texture2DArray>(std::string("albedo"), 256, 256, 16);
    atlas->NormalMapsArray =
        engine::Object::Create<engine::Texture2DArray>(std::string("normal"), 256, 256, 16);
    atlas->SpecularMapsArray =
        engine::Object::Create<engine::Texture2DArray>(std::string("specular"), 256, 256, 16);
  }

  // Builds a terrain object with a controller on the shared data. The object is inactive while the
  // component is added, so PainterData is already set when SetActive(true) brings the controller
  // to life; added to an active object, it would wake up without data.
  Handle<DEzididiController> Make(const std::string& name) {
    auto go = GameObject::Create(name);
    go->SetActive(false);
    auto controller = go->AddComponent<DEzididiController>();
    controller->PainterData = data;
    go->SetActive(true);
    return controller;
  }
  // Gives the handle itself, so comparisons check for the very same texture object. A slot that
  // the fill left out gives an empty handle, which tests as false.
  static Handle<engine::Object> Tex(const engine::Material& m, std::string_view name) {
    return engine::GetMaterialTexture(m, name);
  }

  Handle<engine::Shader> shader;
  Handle<DEzididiData> data;
  Handle<DEzididiAtlas> atlas;
};

// Follows one fill from controller to material: creation alone leaves the data unfilled, the first
// frame fills it, and a second controller on the same data must not fill it again.
TEST_F(DEzididiTest, FillsTheMaterialOnceBeforeTheFirstFrame) {
  data->Atlas = atlas;
  data->EnableNormalMap = true;
  data->BumpScale = 0.5f;
  data->SpecualrColor = engine::Color::red;
  auto first = Make("Terrain A");
  // Make has activated the controller, yet the fill is still to come: it happens within the frame
  // run below.
  EXPECT_FALSE(data->Synced());
  loop.RunFrame(0.02f);
  ASSERT_TRUE(data->Synced());
  auto material = data->PainterMaterial;
  ASSERT_TRUE(material);
  EXPECT_EQ(material->shaderName(), "korvane/Terrain");
  EXPECT_EQ(Tex(*material, "_IndexMap"), data->IndexMap);
  EXPECT_EQ(Tex(*material, "_BlendMap"), data->BlendMap);
  const auto tiling =
      engine::GetMaterialVectorArray(*material, engine::PropertyToID("_TextonTillingOffsets"));
  // The whole array of 16 is passed on, not just the entry that was set.
  ASSERT_EQ(tiling.size(), 16u);
  EXPECT_EQ(tiling[3], engine::Vector4(2, 2, 0.5f, 0));
  EXPECT_EQ(Tex(*material, "_AlbedoMapsArray"), atlas->AlbedoMapsArray);
  EXPECT_EQ(Tex(*material, "_NormalMapsArray"), atlas->NormalMapsArray);
  EXPECT_FALSE(Tex(*material, "_SpecularMapsArray"));  // not asked for
  // Normal mapping needs both its flag and the atlas, and both are given here. The other flags are
  // off and LayerCount is the default 2, so their keywords stay off.
  EXPECT_TRUE(material->IsKeywordEnabled("_ENABLE_NORMALMAP"));
  EXPECT_FALSE(material->IsKeywordEnabled("_ENABLE_SPECULAR"));
  EXPECT_FALSE(material->IsKeywordEnabled("_ENABLE_HEIGHT_BASED_BLEND"));
  EXPECT_FALSE(material->IsKeywordEnabled("_ENABLE_THREELAYER"));
  // 0.5 and the red colour below differ from the defaults 1 and white, so they show that the
  // data's values arrive. The other three floats are the data's defaults.
  EXPECT_EQ(material->GetFloat("_BumpScale"), 0.5f);
  EXPECT_EQ(material->GetFloat("_HeightBlendWeight"), 0.2f);
  EXPECT_EQ(material->GetFloat("_Metallic"), 1.0f);
  EXPECT_EQ(material->GetFloat("_Smoothness"), 1.0f);
  EXPECT_EQ(material->GetColor("_SpecualrColor"), engine::Color::red);

  // A second terrain on the same data finds it filled and changes nothing.
  data->BumpScale = 3;
  // The 3 set above would show up in the material if this controller filled it again; the 0.5 from
  // the first fill has to remain.
  auto second = Make("Terrain B");
  loop.RunFrame(0.02f);
  EXPECT_EQ(data->PainterMaterial, material);
  EXPECT_EQ(material->GetFloat("_BumpScale"), 0.5f);
}

// Runs the fill over combinations of flags and atlas, and compares keywords and bound arrays with
// the expected outcome of each row.
TEST_F(DEzididiTest, KeywordsFollowTheFlagsAndWhatTheAtlasHas) {
  struct Case {
    bool atlas, normal, specular, height;
    int layers;
    bool normalOn, specularOn, threeOn;
  };
  // Each row lists the inputs atlas, normal, specular, height and layers, then the expected
  // normal, specular and three-layer keywords. In the last row 5 layers are above 2, so the
  // three-layer variant is on, while normal stays off because its flag is false.
  const Case cases[] = {
      {true, true, true, true, 3, true, true, true},
      {true, false, false, false, 2, false, false, false},
      {false, true, true, false, 2, false, false, false},  // flags without an atlas
      {true, false, true, false, 5, false, true, true},
  };
  for (const Case& c : cases) {
    // A fresh data asset per row is needed, since a filled one ignores later changes and would
    // repeat the first row's result.
    auto d = engine::Object::Create<DEzididiData>(std::string("Case"));
    d->PaintShader = shader;
    if (c.atlas) d->Atlas = atlas;
    d->EnableNormalMap = c.normal;
    d->EnableSpecular = c.specular;
    d->EnableHeightBasedBlend = c.height;
    d->LayerCount = c.layers;
    ASSERT_TRUE(d->SyncMaterialData());
    const engine::Material& m = *d->PainterMaterial;
    EXPECT_EQ(m.IsKeywordEnabled("_ENABLE_NORMALMAP"), c.normalOn);
    EXPECT_EQ(m.IsKeywordEnabled("_ENABLE_SPECULAR"), c.specularOn);
    // Height blending has no expected column: the keyword is compared with the flag itself. No row
    // sets that flag without an atlas.
    EXPECT_EQ(m.IsKeywordEnabled("_ENABLE_HEIGHT_BASED_BLEND"), c.height);
    EXPECT_EQ(m.IsKeywordEnabled("_ENABLE_THREELAYER"), c.threeOn);
    EXPECT_EQ(static_cast<bool>(Tex(m, "_NormalMapsArray")), c.normalOn);
    // The albedo array has no flag of its own, so it is bound whenever there is an atlas.
    EXPECT_EQ(static_cast<bool>(Tex(m, "_AlbedoMapsArray")), c.atlas);
  }
}

// A failed fill must leave an existing material untouched and must not count as done, so that the
// same data can be filled once a shader is there.
TEST_F(DEzididiTest, WithoutAShaderItLogsAndTriesAgainLater) {
  data->PaintShader = {};
  auto existing = engine::Object::Create<engine::Material>(std::string("Painted"));
  existing->set_shaderName("old/Shader");
  data->PainterMaterial = existing;
  EXPECT_FALSE(data->SyncMaterialData());
  EXPECT_EQ(log.Count(engine::LogType::Error, "DEzididi Island Shader is null!!"), 1);
  EXPECT_EQ(existing->shaderName(), "old/Shader");
  // The missing shader is noticed before any value is written, so the material has not even gained
  // the property.
  EXPECT_FALSE(existing->HasProperty("_BumpScale"));
  data->PaintShader = shader;
  EXPECT_TRUE(data->SyncMaterialData());
  EXPECT_EQ(data->PainterMaterial, existing);  // kept, given the shader
  EXPECT_EQ(existing->shaderName(), "korvane/Terrain");
}

// Follows the terrain level from the manager through the controller to the shader's maximumLOD,
// then calls the controller directly with levels outside the configured range.
TEST_F(DEzididiTest, TheTerrainLevelSetsTheShadersOwnLod) {
  auto controller = Make("Terrain");  // registered at level 2
  // No frame has run yet: registering the controller is enough to apply the level.
  EXPECT_EQ(shader->maximumLOD, 500);
  auto& quality = QualityManager::Instance();
  quality.SwitchFeatureLevel(EQualityFeature::Terrain, 1);
  EXPECT_EQ(shader->maximumLOD, 300);
  quality.SwitchFeatureLevel(EQualityFeature::Terrain, 0);
  EXPECT_EQ(shader->maximumLOD, 200);
  EXPECT_EQ(engine::GraphicsGlobals::globalMaximumLOD(), -1);  // only this shader
  // Goes past the manager to reach levels it has no row for: -1 and 7 both fall back to 200. The 7
  // comes last, so the loop ends with the LOD at 200.
  for (auto [level, lod] : {std::pair{-1, 200}, {0, 200}, {1, 300}, {2, 500}, {7, 200}}) {
    controller->set_QualityLevel(level);
    EXPECT_EQ(shader->maximumLOD, lod) << level;
  }
  // Without data or shader there is nothing to lower.
  controller->PainterData = {};
  // Level 1 would set 300 if the data were still there; the 200 left by the loop shows that
  // nothing was written.
  controller->set_QualityLevel(1);
  EXPECT_EQ(shader->maximumLOD, 200);
}

// Covers the lazily added renderer and the copying of a data asset.
TEST_F(DEzididiTest, TheRendererIsFoundOrAddedAndCopiesKeepTheirOwnMaterial) {
  auto controller = Make("Bare");
  // The object has no renderer, so this call adds one. The second call must return the same one,
  // and the count of 1 rules out a duplicate.
  auto renderer = controller->DEzididiRenderer();
  ASSERT_TRUE(renderer);
  EXPECT_EQ(controller->DEzididiRenderer(), renderer);
  EXPECT_EQ(controller->gameObject()->GetComponents<engine::MeshRenderer>().size(), 1u);

  data->LayerCount = 3;
  // The source is filled first, so that it has a material and a set fill state which the copy
  // could wrongly take over.
  ASSERT_TRUE(data->SyncMaterialData());
  auto copy = engine::Object::Create<DEzididiData>(std::string("Copy"));
  copy->CopyFrom(*data);
  EXPECT_EQ(copy->LayerCount, 3);
  EXPECT_EQ(copy->PaintShader, shader);
  EXPECT_FALSE(copy->PainterMaterial);
  EXPECT_FALSE(copy->Synced());
  EXPECT_EQ(DEzididiDontCopyAttribute::Fields[0], "PainterMaterial");
}

// Decodes two JSON assets: one with good fields and a material path that leads nowhere, one with
// fields of the wrong type. In both, a bad field costs only itself and the asset still loads.
TEST_F(DEzididiTest, DataAssetsLoadTheirFieldsAndKeepDefaultsWhereAFieldIsWrong) {
  // This log and the data below hide the fixture's members of the same names within this test.
  engine::LogCapture log;
  const auto data = nlohmann::json::parse(R"({
    "type": "DEzididi.Runtime.DEzididiData",
    "TilingOffset": [[1, 1, 0, 0], [2, 2, 0.5, 0.5]],
    "EnableNormalMap": true, "EnableSpecular": true, "EnableHeightBasedBlend": true,
    "LayerCount": 3, "BumpScale": 0.5, "Metallic": 0.25, "Smoothness": 0.75,
    "SpecualrColor": [1, 0, 0, 1], "HeightBlendWeight": 0.4,
    "PainterMaterial": "Assets/Terrain/Missing.mat.json",
    "Atlas": null
  })");
  // The decoder is chosen by the "type" entry of the JSON.
  const auto* decode = engine::DataAssetTypes::Find(data);
  ASSERT_NE(decode, nullptr);
  std::string error;
  auto asset = (*decode)("Island", data, &error).As<DEzididiData>();
  ASSERT_TRUE(asset) << error;
  EXPECT_EQ(asset->name(), "Island");
  // The two listed entries fill slots 0 and 1 of the 16.
  EXPECT_EQ(asset->TilingOffset[1], engine::Vector4(2, 2, 0.5f, 0.5f));
  EXPECT_EQ(asset->TilingOffset[2], engine::Vector4()) << "the rest stay zero";
  EXPECT_TRUE(asset->EnableNormalMap && asset->EnableSpecular && asset->EnableHeightBasedBlend);
  EXPECT_EQ(asset->LayerCount, 3);
  EXPECT_EQ(asset->BumpScale, 0.5f);
  EXPECT_EQ(asset->Metallic, 0.25f);
  EXPECT_EQ(asset->Smoothness, 0.75f);
  EXPECT_EQ(asset->SpecualrColor, engine::Color(1, 0, 0, 1));
  EXPECT_EQ(asset->HeightBlendWeight, 0.4f);
  EXPECT_FALSE(asset->PainterMaterial);
  EXPECT_TRUE(log.Contains("Template Island"));
  EXPECT_TRUE(log.Contains("DEzididiData.PainterMaterial: no engine.Material asset"));

  // LayerCount and the second tiling entry have the wrong type; BumpScale is valid and comes after
  // them, so it shows that decoding goes on past a bad field.
  const auto wrong = nlohmann::json::parse(R"({"type": "DEzididi.Runtime.DEzididiData",
      "LayerCount": "three", "TilingOffset": [[1, 1, 0, 0], "x"], "BumpScale": 2})");
  auto kept = (*decode)("Wrong", wrong, &error).As<DEzididiData>();
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->LayerCount, 2) << "the default";
  EXPECT_EQ(kept->TilingOffset[0], engine::Vector4()) << "a list with a bad entry is not taken";
  EXPECT_EQ(kept->BumpScale, 2.0f) << "the other fields still apply";
}
}  // namespace
}  // namespace DEzididi::Runtime

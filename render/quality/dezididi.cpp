#include "render/quality/dezididi.h"

#include <vector>

#include "core/logman.h"
#include "engine/graphics/graphics.h"

namespace DEzididi::Runtime {
namespace {

struct TerrainIds {
  int indexMap = engine::PropertyToID("_IndexMap");
  int blendMap = engine::PropertyToID("_BlendMap");
  int tilingOffsets = engine::PropertyToID("_TextonTillingOffsets");
  int albedoMaps = engine::PropertyToID("_AlbedoMapsArray");
  int normalMaps = engine::PropertyToID("_NormalMapsArray");
  int specularMaps = engine::PropertyToID("_SpecularMapsArray");
  int bumpScale = engine::PropertyToID("_BumpScale");
  int heightBlendWeight = engine::PropertyToID("_HeightBlendWeight");
  int metallic = engine::PropertyToID("_Metallic");
  int smoothness = engine::PropertyToID("_Smoothness");
  int specularColor = engine::PropertyToID("_SpecualrColor");
};

const TerrainIds& Ids() {
  static const TerrainIds ids;
  return ids;
}

constexpr std::string_view kNormalMapKeyword = "_ENABLE_NORMALMAP";
constexpr std::string_view kSpecularKeyword = "_ENABLE_SPECULAR";
constexpr std::string_view kHeightBlendKeyword = "_ENABLE_HEIGHT_BASED_BLEND";
constexpr std::string_view kThreeLayerKeyword = "_ENABLE_THREELAYER";

void Keyword(engine::Material& m, std::string_view keyword, bool on) {
  if (on)
    m.EnableKeyword(keyword);
  else
    m.DisableKeyword(keyword);
}

}  // namespace

engine::Handle<engine::Texture2DArray> DEzididiAtlas::Maps(DEzididiTextonType type) const {
  switch (type) {
    case DEzididiTextonType::Albedo:
      return AlbedoMapsArray;
    case DEzididiTextonType::Normal:
      return NormalMapsArray;
    case DEzididiTextonType::Specular:
      return SpecularMapsArray;
  }
  return {};
}

bool DEzididiData::SyncMaterialData() {
  if (mSync) return true;
  engine::Shader* shader = PaintShader.Get();
  if (!shader) {
    Korvane::Logman::LogErrorFormat("DEzididi {0} Shader is null!!", {name()});
    return false;
  }
  if (!PainterMaterial) {
    auto material = engine::Object::Create<engine::Material>(name());
    material->set_shaderName(shader->name());
    PainterMaterial = material;
  } else if (PainterMaterial->shaderName() != shader->name()) {
    PainterMaterial->set_shaderName(shader->name());
  }
  engine::Material& m = *PainterMaterial;
  const TerrainIds& ids = Ids();
  engine::SetMaterialTexture(m, ids.indexMap, IndexMap);
  engine::SetMaterialTexture(m, ids.blendMap, BlendMap);
  engine::SetMaterialVectorArray(
      m, ids.tilingOffsets, std::vector<engine::Vector4>(TilingOffset.begin(), TilingOffset.end()));

  const DEzididiAtlas* atlas = Atlas.Get();
  engine::Handle<engine::Texture2DArray> albedo = atlas ? atlas->AlbedoMapsArray : nullptr;
  engine::Handle<engine::Texture2DArray> normal =
      atlas && EnableNormalMap ? atlas->NormalMapsArray : nullptr;
  engine::Handle<engine::Texture2DArray> specular =
      atlas && EnableSpecular ? atlas->SpecularMapsArray : nullptr;
  engine::SetMaterialTexture(m, ids.albedoMaps, albedo);
  engine::SetMaterialTexture(m, ids.normalMaps, normal);
  engine::SetMaterialTexture(m, ids.specularMaps, specular);
  Keyword(m, kNormalMapKeyword, EnableNormalMap && normal);
  Keyword(m, kSpecularKeyword, EnableSpecular && specular);

  engine::SetMaterialFloat(m, ids.bumpScale, BumpScale);
  engine::SetMaterialFloat(m, ids.heightBlendWeight, HeightBlendWeight);
  engine::SetMaterialFloat(m, ids.metallic, Metallic);
  engine::SetMaterialFloat(m, ids.smoothness, Smoothness);
  engine::SetMaterialColor(m, ids.specularColor, SpecualrColor);
  Keyword(m, kHeightBlendKeyword, EnableHeightBasedBlend);
  Keyword(m, kThreeLayerKeyword, LayerCount > 2);
  mSync = true;
  return true;
}

void DEzididiData::CopyFrom(const DEzididiData& other) {
  IndexMap = other.IndexMap;
  BlendMap = other.BlendMap;
  TilingOffset = other.TilingOffset;
  EnableNormalMap = other.EnableNormalMap;
  EnableSpecular = other.EnableSpecular;
  EnableHeightBasedBlend = other.EnableHeightBasedBlend;
  Atlas = other.Atlas;
  LayerCount = other.LayerCount;
  PaintShader = other.PaintShader;
  BumpScale = other.BumpScale;
  Metallic = other.Metallic;
  Smoothness = other.Smoothness;
  SpecualrColor = other.SpecualrColor;
  HeightBlendWeight = other.HeightBlendWeight;
}

// ---- controller ----

int DEzididiController::LodOf(int level) {
  switch (level) {
    case 1:
      return 300;
    case 2:
      return 500;
    default:
      return 200;
  }
}

void DEzididiController::Start() { SetData(); }

void DEzididiController::SetData() {
  if (DEzididiData* data = PainterData.Get()) data->SyncMaterialData();
}

void DEzididiController::set_QualityLevel(int level) {
  QualityFeatureUnitBase::set_QualityLevel(level);
  lod();
}

void DEzididiController::lod() {
  DEzididiData* data = PainterData.Get();
  if (!data) return;
  if (engine::Shader* shader = data->PaintShader.Get()) shader->maximumLOD = LodOf(QualityLevel());
}

engine::Handle<engine::MeshRenderer> DEzididiController::DEzididiRenderer() {
  if (!m_Renderer) m_Renderer = gameObject()->GetComponent<engine::MeshRenderer>();
  if (!m_Renderer) m_Renderer = gameObject()->AddComponent<engine::MeshRenderer>();
  return m_Renderer;
}

}  // namespace DEzididi::Runtime

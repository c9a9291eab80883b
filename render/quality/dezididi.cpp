/*
 * Writes terrain painting data into a material and registers the readers that fill such data from
 * JSON. The controller's Start has its data asset make or adopt a material and write textures,
 * numbers and keywords to it; once that has succeeded, a flag makes further calls return at once.
 * Quality changes take a separate path and only set the LOD limit of the paint shader. The readers
 * are registered by a static initialiser, so no explicit call is needed.
 */
#include "render/quality/dezididi.h"

#include <vector>

#include "core/logman.h"
#include "engine/graphics/data_assets.h"
#include "engine/graphics/graphics.h"
#include "engine/object/field_table.h"

namespace DEzididi::Runtime {
namespace {

// The strings are lookup keys, so their spelling, odd or not, cannot be changed here alone.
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
  // Built on the first call, which keeps the property lookups out of static initialisation.
  static const TerrainIds ids;
  return ids;
}

constexpr std::string_view kNormalMapKeyword = "_ENABLE_NORMALMAP";
constexpr std::string_view kSpecularKeyword = "_ENABLE_SPECULAR";
constexpr std::string_view kHeightBlendKeyword = "_ENABLE_HEIGHT_BASED_BLEND";
constexpr std::string_view kThreeLayerKeyword = "_ENABLE_THREELAYER";

// Sets the keyword both ways, because an adopted material may already have it switched on.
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
  // Reached only by a value outside the enumeration, which gets an empty handle.
  return {};
}

bool DEzididiData::SyncMaterialData() {
  if (mSync) return true;
  engine::Shader* shader = PaintShader.Get();
  if (!shader) {
    Korvane::Logman::LogErrorFormat("DEzididi {0} Shader is null!!", {name()});
    return false;
  }
  // A material that came with the asset is kept and only switched to the paint shader when the
  // names differ. Otherwise one is made under the asset's own name.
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
  // The whole array is sent whatever LayerCount says, so its length is the same for each data
  // asset.
  engine::SetMaterialVectorArray(
      m, ids.tilingOffsets, std::vector<engine::Vector4>(TilingOffset.begin(), TilingOffset.end()));

  // A missing atlas or a disabled feature gives an empty handle. It is still written to the
  // material, so a texture set there earlier does not stay behind.
  const DEzididiAtlas* atlas = Atlas.Get();
  engine::Handle<engine::Texture2DArray> albedo = atlas ? atlas->AlbedoMapsArray : nullptr;
  engine::Handle<engine::Texture2DArray> normal =
      atlas && EnableNormalMap ? atlas->NormalMapsArray : nullptr;
  engine::Handle<engine::Texture2DArray> specular =
      atlas && EnableSpecular ? atlas->SpecularMapsArray : nullptr;
  engine::SetMaterialTexture(m, ids.albedoMaps, albedo);
  engine::SetMaterialTexture(m, ids.normalMaps, normal);
  engine::SetMaterialTexture(m, ids.specularMaps, specular);
  // The keyword needs both the setting and a texture: with EnableNormalMap on but no normal maps
  // in the atlas it is turned off, and the shader variant that expects them is not selected.
  Keyword(m, kNormalMapKeyword, EnableNormalMap && normal);
  Keyword(m, kSpecularKeyword, EnableSpecular && specular);

  engine::SetMaterialFloat(m, ids.bumpScale, BumpScale);
  engine::SetMaterialFloat(m, ids.heightBlendWeight, HeightBlendWeight);
  engine::SetMaterialFloat(m, ids.metallic, Metallic);
  engine::SetMaterialFloat(m, ids.smoothness, Smoothness);
  engine::SetMaterialColor(m, ids.specularColor, SpecualrColor);
  Keyword(m, kHeightBlendKeyword, EnableHeightBasedBlend);
  // Two layers leave the keyword off; three or more turn it on.
  Keyword(m, kThreeLayerKeyword, LayerCount > 2);
  // Set only after everything is written, so a call that stopped at a missing shader is repeated
  // in full next time.
  mSync = true;
  return true;
}

// Copies the settings but not PainterMaterial, so this asset keeps its own material and does not
// share the other's.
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
  // Level 1 gives 300 and level 2 gives 500; any other value, zero and negatives included, falls
  // back to the lowest limit, 200.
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
  // The base call comes first because lod() reads the level back through QualityLevel().
  QualityFeatureUnitBase::set_QualityLevel(level);
  lod();
}

void DEzididiController::lod() {
  DEzididiData* data = PainterData.Get();
  if (!data) return;
  // The limit is set on the shader object and not on the material, so data assets that use the
  // same shader share it.
  if (engine::Shader* shader = data->PaintShader.Get()) shader->maximumLOD = LodOf(QualityLevel());
}

// The renderer is looked up on first use and then cached. If the object has none, one is added, so
// this getter can change the object.
engine::Handle<engine::MeshRenderer> DEzididiController::DEzididiRenderer() {
  if (!m_Renderer) m_Renderer = gameObject()->GetComponent<engine::MeshRenderer>();
  if (!m_Renderer) m_Renderer = gameObject()->AddComponent<engine::MeshRenderer>();
  return m_Renderer;
}

namespace {

using json = nlohmann::json;

// The data asset's fields as the painting tools save them: textures,
// material and shader by bundle path, the atlas as a data asset of its own.
engine::FieldTable<DEzididiData> DataTable() {
  return engine::FieldTable<DEzididiData>()
      .Field("IndexMap", &DEzididiData::IndexMap)
      .Field("BlendMap", &DEzididiData::BlendMap)
      .Custom(
          "TilingOffset",
          [](DEzididiData& d, const json& v, const engine::TemplateContext& ctx) {
            engine::field_detail::Site site{&ctx, DEzididiData::StaticTypeName(), "TilingOffset"};
            // A longer list is refused as a whole, while a shorter one is accepted.
            if (!v.is_array() || v.size() > d.TilingOffset.size()) {
              engine::field_detail::Warn(site, "expected a list of up to 16 vectors");
              return;
            }
            // Entries are read into a temporary array, so a bad one leaves the present offsets
            // untouched: if entry 5 fails, entries 0 to 4 are dropped too. After a valid list of
            // 3, entries 3 to 15 hold default vectors, not their earlier values.
            std::array<engine::Vector4, DEzididiData::kTextonCount> read{};
            for (std::size_t i = 0; i < v.size(); ++i) {
              const std::string err = engine::field_detail::ReadValue(v[i], read[i]);
              if (!err.empty()) {
                engine::field_detail::Warn(site, "expected " + err);
                return;
              }
            }
            d.TilingOffset = read;
          },
          [](const DEzididiData& from, DEzididiData& to, const engine::CopyMap&) {
            to.TilingOffset = from.TilingOffset;
          },
          [](const DEzididiData& d) {
            json out = json::array();
            for (const auto& t : d.TilingOffset) out.push_back(engine::field_detail::WriteValue(t));
            return out;
          })
      .Field("EnableNormalMap", &DEzididiData::EnableNormalMap)
      .Field("EnableSpecular", &DEzididiData::EnableSpecular)
      .Field("EnableHeightBasedBlend", &DEzididiData::EnableHeightBasedBlend)
      .Field("PainterMaterial", &DEzididiData::PainterMaterial)
      .Field("Atlas", &DEzididiData::Atlas)
      .Field("LayerCount", &DEzididiData::LayerCount)
      .Field("PaintShader", &DEzididiData::PaintShader)
      .Field("BumpScale", &DEzididiData::BumpScale)
      .Field("Metallic", &DEzididiData::Metallic)
      .Field("Smoothness", &DEzididiData::Smoothness)
      .Field("SpecualrColor", &DEzididiData::SpecualrColor)
      .Field("HeightBlendWeight", &DEzididiData::HeightBlendWeight);
}

// A data asset of type T read through its table; a field of the wrong form
// is logged with the asset's name and keeps its default.
template <class T>
void RegisterDataAsset(engine::FieldTable<T> table) {
  // The registered reader outlives this function, so the table moves into shared ownership that
  // the lambda holds.
  auto shared = std::make_shared<engine::FieldTable<T>>(std::move(table));
  engine::DataAssetTypes::Register(
      std::string(T::StaticTypeName()),
      [shared](std::string name, const json& data, std::string*) -> engine::Handle<engine::Object> {
        // The name is passed without std::move because the context below still needs it for its
        // warnings.
        auto asset = engine::Object::Create<T>(name);
        const engine::TemplateContext ctx{name, nullptr, nullptr};
        const engine::field_detail::Site site{&ctx, T::StaticTypeName(), ""};
        shared->ReadInto(*asset, data, site, [] { return true; });
        return asset;
      });
}

// The variable exists only so that its initialiser runs at program start. Data assets are
// registered under their type name with a reader that creates them, while the controller, being a
// component, registers its table directly.
[[maybe_unused]] const bool kTerrainPainterFields = [] {
  RegisterDataAsset(DataTable());
  RegisterDataAsset(engine::FieldTable<DEzididiAtlas>()
                        .Field("TextonSize", &DEzididiAtlas::TextonSize)
                        .Field("DataGUID", &DEzididiAtlas::DataGUID));
  engine::FieldTable<DEzididiController>()
      .Field("PainterData", &DEzididiController::PainterData)
      .Register();
  return true;
}();

}  // namespace

}  // namespace DEzididi::Runtime

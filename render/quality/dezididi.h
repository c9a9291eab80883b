#pragma once
// The terrain painter's run-time side. A data asset (DEzididiData) holds the
// painted index and blend maps, the per-texton tiling and a few material
// values over an atlas of texture arrays; the controller on a terrain renderer
// pushes them into the terrain material once and lowers the terrain shader's
// LOD with the terrain quality level. The painting tools themselves live in
// the engine's editor; the brush-preview marker and the list of fields a copy
// leaves out exist for them.
//
//   auto data = engine::Object::Create<DEzididiData>("Island");
//   data->PaintShader = shader;
//   terrain->AddComponent<DEzididiController>()->PainterData = data;

#include <array>
#include <string>
#include <string_view>

#include "engine/graphics/assets.h"
#include "engine/graphics/renderer.h"
#include "render/quality/quality_manager.h"

namespace DEzididi::Runtime {

enum class DEzididiTextonType : int { Albedo = 0, Normal = 1, Specular = 2 };

class DEzididiAtlas final : public engine::Object {
  ENGINE_TYPE(DEzididiAtlas, "DEzididi.Runtime.DEzididiAtlas")

  explicit DEzididiAtlas(std::string name) : engine::Object(std::move(name)) {}

  // Edge length of one texton texture.
  int TextonSize = 256;
  std::string DataGUID;
  // One slice per texton.
  engine::Handle<engine::Texture2DArray> AlbedoMapsArray;
  engine::Handle<engine::Texture2DArray> NormalMapsArray;
  engine::Handle<engine::Texture2DArray> SpecularMapsArray;

  // The array of a texture kind.
  engine::Handle<engine::Texture2DArray> Maps(DEzididiTextonType type) const;
};

// Marks the data fields that the tools do not take over when they copy a data
// asset: the copy gets a material of its own.
struct DEzididiDontCopyAttribute {
  static constexpr std::array<std::string_view, 1> Fields{"PainterMaterial"};
};

class DEzididiData final : public engine::Object {
  ENGINE_TYPE(DEzididiData, "DEzididi.Runtime.DEzididiData")

  static constexpr int kTextonCount = 16;

  explicit DEzididiData(std::string name) : engine::Object(std::move(name)) {}

  engine::Handle<engine::Object> IndexMap;
  engine::Handle<engine::Object> BlendMap;
  std::array<engine::Vector4, kTextonCount> TilingOffset{};
  bool EnableNormalMap = false;
  bool EnableSpecular = false;
  bool EnableHeightBasedBlend = false;
  // Not copied (DEzididiDontCopyAttribute).
  engine::Handle<engine::Material> PainterMaterial;
  engine::Handle<DEzididiAtlas> Atlas;
  // Textons blended per texel; above 2 selects the three-layer variant.
  int LayerCount = 2;
  engine::Handle<engine::Shader> PaintShader;
  float BumpScale = 1.0f;
  float Metallic = 1.0f;
  float Smoothness = 1.0f;
  engine::Color SpecualrColor = engine::Color::white;
  float HeightBlendWeight = 0.2f;

  // Fills the material once per loaded asset; true when it is filled. Without
  // a shader it logs and answers false, and the next call tries again.
  bool SyncMaterialData();
  bool Synced() const { return mSync; }

  // Takes over every field of other except those DEzididiDontCopyAttribute
  // names; the fill state is not taken over.
  void CopyFrom(const DEzididiData& other);

 private:
  bool mSync = false;
};

// Marks the brush preview object of the painting tools.
class DEzididiBrushPreview final : public engine::Behaviour {
  ENGINE_TYPE(DEzididiBrushPreview, "DEzididi.Runtime.DEzididiBrushPreview")
  DEzididiBrushPreview() = default;
};

class DEzididiController final : public Korvane::Quality::Runtime::QualityFeatureUnitBase {
  ENGINE_TYPE(DEzididiController, "DEzididi.Runtime.DEzididiController")

  DEzididiController() = default;

  engine::Handle<DEzididiData> PainterData;

  Korvane::Quality::Runtime::EQualityFeature Feature() const override {
    return Korvane::Quality::Runtime::EQualityFeature::Terrain;
  }
  void set_QualityLevel(int level) override;

  void SetData();
  // Sets the paint shader's own maximum LOD for the current level.
  void lod();
  // The object's mesh renderer; one is added when there is none.
  engine::Handle<engine::MeshRenderer> DEzididiRenderer();

  // The shader LOD of a terrain level: 200, 300, 500 for 0, 1, 2, else 200.
  static int LodOf(int level);

 protected:
  void Start() override;

 private:
  engine::Handle<engine::MeshRenderer> m_Renderer;
};

}  // namespace DEzididi::Runtime

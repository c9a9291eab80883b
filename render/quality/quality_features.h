#pragma once
// The feature objects: each turns its feature's level into a global engine
// setting (shadows, anti-aliasing, shader LOD, screen resolution, frame rate,
// texture limit) and says whether the device supports the feature.
//
//   auto shadow = MakeQualityFeature(EQualityFeature::Shadow);
//   shadow->Switch(2);   // hard shadows, high resolution; then the units
//
// Main thread only.

#include <memory>
#include <vector>

#include "engine/math/math.h"
#include "render/quality/quality_manager.h"

namespace Korvane::Quality::Runtime {

class QualityFeatureShadowQuality final : public QualityFeatureBase {
 public:
  QualityFeatureShadowQuality() : QualityFeatureBase(EQualityFeature::Shadow) {}

 protected:
  void OnSwitch(int level) override;
};

class QualityFeatureAntiAnlising final : public QualityFeatureBase {
 public:
  QualityFeatureAntiAnlising() : QualityFeatureBase(EQualityFeature::AntiAnlising) {}
  bool IsSupported() const override;

 protected:
  void OnSwitch(int level) override;
};

class QualityFeatureRenderQuality final : public QualityFeatureBase {
 public:
  QualityFeatureRenderQuality() : QualityFeatureBase(EQualityFeature::RenderQuality) {}
  static int PBRQualityPropertyId();

 protected:
  void OnSwitch(int level) override;
};

class QualityFeatureResolutionQuality final : public QualityFeatureBase {
 public:
  static constexpr float mPresetRatio = 0.5625f;
  // The candidates are taken from the screen as it is now.
  QualityFeatureResolutionQuality();
  const std::vector<engine::Vector2Int>& PresetResolution() const { return mPresetResolution; }

 protected:
  void OnSwitch(int level) override;

 private:
  std::vector<engine::Vector2Int> mPresetResolution;
};

class QualityFeatureFPS final : public QualityFeatureBase {
 public:
  static constexpr int GameFrameRate = 30;
  static constexpr int GameHighFrameRate = 60;
  QualityFeatureFPS() : QualityFeatureBase(EQualityFeature::FPS) {}

 protected:
  void OnSwitch(int level) override;
};

class QualityFeaturePostProcessing final : public QualityFeatureBase {
 public:
  QualityFeaturePostProcessing() : QualityFeatureBase(EQualityFeature::PostProcessing) {}
  bool IsSupported() const override;
};

class QualityFeatureTextureQuality final : public QualityFeatureBase {
 public:
  QualityFeatureTextureQuality() : QualityFeatureBase(EQualityFeature::TextureQuality) {}

 protected:
  void OnSwitch(int level) override;
};

// Directional lightmaps need shader level 3.5; the manager makes none.
class QualityFeatureLightmap final : public QualityFeatureBase {
 public:
  QualityFeatureLightmap() : QualityFeatureBase(EQualityFeature::None) {}
  bool IsSupported() const override;
};

// The feature object the manager makes for a feature (a plain base for
// Distortion, Terrain and EffectDetail); null for None.
std::unique_ptr<QualityFeatureBase> MakeQualityFeature(EQualityFeature feature);

}  // namespace Korvane::Quality::Runtime

/*
 * Maps quality levels to process-wide engine settings. MakeQualityFeature creates the object for a
 * feature, and switching that object runs its OnSwitch, which overwrites the setting with no
 * memory of the earlier value. Levels are not limited beforehand, so an OnSwitch has its own
 * answer for values outside its range. The resolution object differs in that it collects its
 * candidate sizes once, when it is built, and later picks from that list.
 */
#include "render/quality/quality_features.h"

#include <cmath>
#include <limits>

#include "engine/graphics/graphics.h"
#include "engine/graphics/quality_settings.h"
#include "engine/runtime/application.h"
#include "engine/runtime/log.h"

namespace Korvane::Quality::Runtime {

// Any level outside 1 to 3, negative ones too, lands in the default and turns shadows off.
void QualityFeatureShadowQuality::OnSwitch(int level) {
  using engine::QualitySettings;
  switch (level) {
    case 1:
      QualitySettings::set_shadows(engine::ShadowQuality::HardOnly);
      QualitySettings::set_shadowResolution(engine::ShadowResolution::Medium);
      break;
    case 2:
      QualitySettings::set_shadows(engine::ShadowQuality::HardOnly);
      QualitySettings::set_shadowResolution(engine::ShadowResolution::High);
      break;
    case 3:
      QualitySettings::set_shadows(engine::ShadowQuality::All);
      QualitySettings::set_shadowResolution(engine::ShadowResolution::VeryHigh);
      break;
    default:
      QualitySettings::set_shadows(engine::ShadowQuality::Disable);
      QualitySettings::set_shadowResolution(engine::ShadowResolution::Low);
      break;
  }
}

namespace {

// A device of 1 GB (1024 MB, as devices report it) is too small for either
// feature; only more than that counts.
constexpr int kSmallDeviceMemory = 1024;

}  // namespace

bool QualityFeatureAntiAnlising::IsSupported() const {
  return engine::SystemInfo::systemMemorySize() > kSmallDeviceMemory;
}

// Levels 1 to 3 give 2, 4 and 8 samples; any other level stays at 1.
void QualityFeatureAntiAnlising::OnSwitch(int level) {
  int samples = 1;
  if (level == 1) samples = 2;
  if (level == 2) samples = 4;
  if (level == 3) samples = 8;
  engine::QualitySettings::set_antiAliasing(samples);
}

int QualityFeatureRenderQuality::PBRQualityPropertyId() {
  static const int id = engine::PropertyToID("_PBRQuality");
  return id;
}

// Level 3 and other levels not listed leave the LOD value at 0, while the shader float gets the
// level as it is: level 1 sets 300 and 1.0.
void QualityFeatureRenderQuality::OnSwitch(int level) {
  int lod = 0;
  if (level == 0) lod = 200;
  if (level == 1) lod = 300;
  if (level == 2) lod = 500;
  engine::GraphicsGlobals::set_globalMaximumLOD(lod);
  engine::GraphicsGlobals::SetGlobalFloat(PBRQualityPropertyId(), static_cast<float>(level));
}

QualityFeatureResolutionQuality::QualityFeatureResolutionQuality()
    : QualityFeatureBase(EQualityFeature::ResolutionQuality) {
  const int width = engine::Screen::width();
  const int height = engine::Screen::height();
  const float ratio = static_cast<float>(height) / static_cast<float>(width);
  // The smallest positive float as tolerance makes this an exact comparison. A 1280 by 720 screen
  // gives exactly 0.5625 and keeps the preset heights; 2400 by 1080 gives 0.45 and refits them.
  const bool refit = std::fabs(mPresetRatio - ratio) > std::numeric_limits<float>::denorm_min();
  auto offer = [&](int w, int h, bool fit) {
    if (w > width || h > height) return;
    // On 2340 by 1080, a width of 1280 gives 590.77, cut to 590.
    if (fit) h = static_cast<int>(std::floor(static_cast<float>(w) * ratio));
    mPresetResolution.push_back({w, h});
  };
  offer(1280, 720, refit);
  offer(1600, 900, refit);
  offer(1920, 1080, refit);
  // The screen's own size passes the size test and comes last, even when it repeats a preset.
  offer(width, height, true);
  if (mPresetResolution.empty()) mPresetResolution.push_back({width, height});
}

void QualityFeatureResolutionQuality::OnSwitch(int level) {
  if (level < 0 || mPresetResolution.empty()) return;
  // Levels past the end take the last candidate, the screen size found at construction.
  const std::size_t index =
      std::min<std::size_t>(static_cast<std::size_t>(level), mPresetResolution.size() - 1);
  const engine::Vector2Int to = mPresetResolution[index];
  // Logged first, while Screen still reports the old size.
  engine::Debug::Log("分辨率由 : " + std::to_string(engine::Screen::width()) + " X " +
                     std::to_string(engine::Screen::height()) + " 修改为 " + std::to_string(to.x) +
                     " X " + std::to_string(to.y));
  engine::Screen::SetResolution(to.x, to.y, true);
}

void QualityFeatureFPS::OnSwitch(int level) {
  engine::Application::set_targetFrameRate(level < 1 ? GameFrameRate : GameHighFrameRate);
}

bool QualityFeaturePostProcessing::IsSupported() const {
  return engine::Graphics::supportsImageEffects() &&
         engine::SystemInfo::systemMemorySize() > kSmallDeviceMemory;
}

// Levels 0 to 2 give 3 minus the level; any other level gives 0.
void QualityFeatureTextureQuality::OnSwitch(int level) {
  int limit = 0;
  if (level == 0) limit = 3;
  if (level == 1) limit = 2;
  if (level == 2) limit = 1;
  engine::QualitySettings::set_masterTextureLimit(limit);
}

bool QualityFeatureLightmap::IsSupported() const {
  return engine::Graphics::graphicsShaderLevel() > 34;
}

// The resolution object reads the screen when it is made here, so the time of this call decides
// its candidates.
std::unique_ptr<QualityFeatureBase> MakeQualityFeature(EQualityFeature feature) {
  switch (feature) {
    case EQualityFeature::None:
      return nullptr;
    case EQualityFeature::Shadow:
      return std::make_unique<QualityFeatureShadowQuality>();
    case EQualityFeature::AntiAnlising:
      return std::make_unique<QualityFeatureAntiAnlising>();
    case EQualityFeature::RenderQuality:
      return std::make_unique<QualityFeatureRenderQuality>();
    case EQualityFeature::ResolutionQuality:
      return std::make_unique<QualityFeatureResolutionQuality>();
    case EQualityFeature::FPS:
      return std::make_unique<QualityFeatureFPS>();
    case EQualityFeature::PostProcessing:
      return std::make_unique<QualityFeaturePostProcessing>();
    case EQualityFeature::TextureQuality:
      return std::make_unique<QualityFeatureTextureQuality>();
    default:
      return std::make_unique<QualityFeatureBase>(feature);
  }
}

}  // namespace Korvane::Quality::Runtime

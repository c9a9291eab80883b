#pragma once
// The engine's quality settings: named levels, each a set of values, and the
// current values (those of the current level, as changed since).
//
//   engine::QualitySettings::SetQualityLevel(2);
//   engine::QualitySettings::set_shadows(engine::ShadowQuality::HardOnly);
//   engine::QualitySettings::set_antiAliasing(4);
//
// Per world: a new world starts at the last level with its values.

#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Numbered as the original engine numbers them.
enum class ShadowQuality : int { Disable = 0, HardOnly = 1, All = 2 };
enum class ShadowResolution : int { Low = 0, Medium = 1, High = 2, VeryHigh = 3 };
enum class ShadowProjection : int { CloseFit = 0, StableFit = 1 };
enum class ShadowmaskMode : int { Shadowmask = 0, DistanceShadowmask = 1 };
enum class SkinWeights : int {
  None = 0,
  OneBone = 1,
  TwoBones = 2,
  FourBones = 4,
  Unlimited = 255
};
enum class AnisotropicFiltering : int { Disable = 0, Enable = 1, ForceEnable = 2 };
enum class ColorSpace : int { Uninitialized = -1, Gamma = 0, Linear = 1 };

struct QualityLevelValues {
  int pixelLightCount = 2;
  ShadowQuality shadows = ShadowQuality::All;
  ShadowResolution shadowResolution = ShadowResolution::Medium;
  ShadowProjection shadowProjection = ShadowProjection::StableFit;
  float shadowDistance = 40.0f;
  int shadowCascades = 2;
  float shadowNearPlaneOffset = 3.0f;
  ShadowmaskMode shadowmaskMode = ShadowmaskMode::DistanceShadowmask;
  float lodBias = 1.0f;
  int maximumLODLevel = 0;
  // MSAA samples: 0 (off), 2, 4 or 8; 1 is kept as given (one sample).
  int antiAliasing = 0;
  // Mip levels dropped from every texture: 0 full resolution, 1 half, ...
  int masterTextureLimit = 0;
  AnisotropicFiltering anisotropicFiltering = AnisotropicFiltering::Enable;
  // 0: no vertical sync; 1 to 4: every n-th blank.
  int vSyncCount = 1;
  bool softParticles = false;
  bool softVegetation = true;
  bool realtimeReflectionProbes = true;
  bool billboardsFaceCameraPosition = true;
  SkinWeights skinWeights = SkinWeights::TwoBones;
  int particleRaycastBudget = 256;
  int asyncUploadTimeSlice = 2;
  int asyncUploadBufferSize = 16;
  float resolutionScalingFixedDPIFactor = 1.0f;
};

class QualitySettings {
 public:
  // The level names, lowest first; by default "Very Low", "Low", "Medium",
  // "High", "Very High", "Ultra".
  static std::vector<std::string> names();
  // Replaces the levels (names and values); an empty list is refused. The
  // current level becomes the last one.
  static bool SetLevels(std::vector<std::string> names, std::vector<QualityLevelValues> values);
  static QualityLevelValues LevelValues(int level);

  static int GetQualityLevel();
  // Applies the level's values. Out of range: logged and clamped.
  static void SetQualityLevel(int index, bool applyExpensiveChanges = true);
  static void IncreaseLevel(bool applyExpensiveChanges = false);
  static void DecreaseLevel(bool applyExpensiveChanges = false);

  // The current values.
  static QualityLevelValues current();

  static int pixelLightCount();
  static void set_pixelLightCount(int n);
  static ShadowQuality shadows();
  static void set_shadows(ShadowQuality q);
  static ShadowResolution shadowResolution();
  static void set_shadowResolution(ShadowResolution r);
  static ShadowProjection shadowProjection();
  static void set_shadowProjection(ShadowProjection p);
  static float shadowDistance();
  static void set_shadowDistance(float d);
  // 1, 2 or 4.
  static int shadowCascades();
  static void set_shadowCascades(int n);
  static ShadowmaskMode shadowmaskMode();
  static void set_shadowmaskMode(ShadowmaskMode m);
  static float lodBias();
  static void set_lodBias(float bias);
  static int maximumLODLevel();
  static void set_maximumLODLevel(int level);
  // 0, 1, 2, 4 or 8; other values are logged and the nearest lower one is used.
  static int antiAliasing();
  static void set_antiAliasing(int samples);
  // Clamped to [0, 3].
  static int masterTextureLimit();
  static void set_masterTextureLimit(int limit);
  static AnisotropicFiltering anisotropicFiltering();
  static void set_anisotropicFiltering(AnisotropicFiltering f);
  // Clamped to [0, 4].
  static int vSyncCount();
  static void set_vSyncCount(int n);
  static bool softParticles();
  static void set_softParticles(bool on);
  static bool softVegetation();
  static void set_softVegetation(bool on);
  static bool realtimeReflectionProbes();
  static void set_realtimeReflectionProbes(bool on);
  static bool billboardsFaceCameraPosition();
  static void set_billboardsFaceCameraPosition(bool on);
  static SkinWeights skinWeights();
  static void set_skinWeights(SkinWeights w);
  static int particleRaycastBudget();
  static void set_particleRaycastBudget(int n);
  static int asyncUploadTimeSlice();
  static void set_asyncUploadTimeSlice(int ms);
  static int asyncUploadBufferSize();
  static void set_asyncUploadBufferSize(int mb);
  static float resolutionScalingFixedDPIFactor();
  static void set_resolutionScalingFixedDPIFactor(float f);

  static ColorSpace activeColorSpace();
  static void set_activeColorSpace(ColorSpace space);
  static ColorSpace desiredColorSpace() { return activeColorSpace(); }
};

}  // namespace engine

/*
 * Keeps a table of named quality levels for each world, plus one working copy of values that the
 * getters read and the setters change. Choosing a level copies its row over the working copy, so
 * values set one by one before that are lost, while the rows themselves change only through
 * SetLevels. Numeric setters bring their input into range before storing it; enum and bool setters
 * store it as given. The colour space lies outside the working copy and survives a change of
 * level.
 */
#include "engine/graphics/quality_settings.h"

#include <algorithm>

#include "engine/detail/graphics_state.h"
#include "engine/runtime/log.h"

namespace engine {
namespace {

// Builds one row of the default table. Fields without a parameter, such as the shadow projection
// and the upload settings, keep the defaults of QualityLevelValues. Arguments go by position and
// aa, texture_limit and vsync are neighbouring ints, so a swapped pair still compiles.
QualityLevelValues Level(int pixel_lights, ShadowQuality shadows, ShadowResolution res,
                         float distance, int cascades, float lod_bias, int aa, int texture_limit,
                         int vsync, bool soft_particles, bool probes, SkinWeights weights,
                         int raycast_budget) {
  QualityLevelValues v;
  v.pixelLightCount = pixel_lights;
  v.shadows = shadows;
  v.shadowResolution = res;
  v.shadowDistance = distance;
  v.shadowCascades = cascades;
  v.lodBias = lod_bias;
  v.antiAliasing = aa;
  v.masterTextureLimit = texture_limit;
  v.vSyncCount = vsync;
  v.softParticles = soft_particles;
  v.realtimeReflectionProbes = probes;
  v.skinWeights = weights;
  v.particleRaycastBudget = raycast_budget;
  // Derived from the texture limit: of the six default rows only the first passes 1 and gets
  // Disable, the others pass 0 and get Enable.
  v.anisotropicFiltering =
      texture_limit > 0 ? AnisotropicFiltering::Disable : AnisotropicFiltering::Enable;
  return v;
}

// Invariant: names and levels have the same length, at least one, and level is a valid index into
// both. The lookups below rely on it.
struct QualityState {
  std::vector<std::string> names{"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
  std::vector<QualityLevelValues> levels{
      Level(0, ShadowQuality::Disable, ShadowResolution::Low, 15, 1, 0.3f, 0, 1, 0, false, false,
            SkinWeights::OneBone, 4),
      Level(0, ShadowQuality::Disable, ShadowResolution::Low, 20, 1, 0.4f, 0, 0, 0, false, false,
            SkinWeights::TwoBones, 16),
      Level(1, ShadowQuality::HardOnly, ShadowResolution::Low, 20, 1, 0.7f, 0, 0, 1, false, false,
            SkinWeights::TwoBones, 64),
      Level(2, ShadowQuality::All, ShadowResolution::Medium, 40, 2, 1.0f, 0, 0, 1, false, true,
            SkinWeights::TwoBones, 256),
      Level(3, ShadowQuality::All, ShadowResolution::High, 70, 2, 1.5f, 2, 0, 1, true, true,
            SkinWeights::FourBones, 1024),
      Level(4, ShadowQuality::All, ShadowResolution::VeryHigh, 150, 4, 2.0f, 2, 0, 1, true, true,
            SkinWeights::Unlimited, 4096)};
  // The index of the last of the six rows, written out; it has to change with the number of rows,
  // because current is taken from the back of the list.
  int level = 5;
  // A copy, so setters leave the row intact. Members are initialised in order of declaration, so
  // levels has to stay above this one.
  QualityLevelValues current = levels.back();
  ColorSpace color_space = ColorSpace::Gamma;
};

QualityState& State() { return detail::PerWorldState<QualityState>(); }
QualityLevelValues& Cur() { return State().current; }

}  // namespace

std::vector<std::string> QualitySettings::names() { return State().names; }

// Checks its input before touching the state, so a refused call leaves levels, index and current
// values as they were.
bool QualitySettings::SetLevels(std::vector<std::string> level_names,
                                std::vector<QualityLevelValues> values) {
  if (level_names.empty() || level_names.size() != values.size()) {
    Debug::LogError("QualitySettings.SetLevels: " + std::to_string(level_names.size()) +
                    " names for " + std::to_string(values.size()) +
                    " levels; there must be at least one, with one name each");
    return false;
  }
  auto& s = State();
  s.names = std::move(level_names);
  s.levels = std::move(values);
  // Counted from s.levels because the parameter has been moved from. Three new levels give index 2
  // and the third row as current values.
  s.level = static_cast<int>(s.levels.size()) - 1;
  s.current = s.levels.back();
  return true;
}

// Gives the stored row, without changes made by the setters. Clamps silently: with six levels, 9
// gives row 5 and -1 gives row 0.
QualityLevelValues QualitySettings::LevelValues(int level) {
  const auto& s = State();
  level = std::clamp(level, 0, static_cast<int>(s.levels.size()) - 1);
  return s.levels[static_cast<std::size_t>(level)];
}

int QualitySettings::GetQualityLevel() { return State().level; }

// The second argument has no effect. Selecting the level that is already set still copies its row,
// which undoes individual changes.
void QualitySettings::SetQualityLevel(int index, bool /*applyExpensiveChanges*/) {
  auto& s = State();
  const int last = static_cast<int>(s.levels.size()) - 1;
  if (index < 0 || index > last) {
    Debug::LogError("QualitySettings.SetQualityLevel: level " + std::to_string(index) +
                    " is outside [0, " + std::to_string(last) + "]; clamped");
    index = std::clamp(index, 0, last);
  }
  s.level = index;
  s.current = s.levels[static_cast<std::size_t>(index)];
}

// The cap keeps the index in range, so at the top no error is logged, but the top level's values
// are applied again.
void QualitySettings::IncreaseLevel(bool apply) {
  SetQualityLevel(std::min(GetQualityLevel() + 1, static_cast<int>(State().levels.size()) - 1),
                  apply);
}

void QualitySettings::DecreaseLevel(bool apply) {
  SetQualityLevel(std::max(GetQualityLevel() - 1, 0), apply);
}

QualityLevelValues QualitySettings::current() { return Cur(); }

int QualitySettings::pixelLightCount() { return Cur().pixelLightCount; }
void QualitySettings::set_pixelLightCount(int n) { Cur().pixelLightCount = std::max(0, n); }
ShadowQuality QualitySettings::shadows() { return Cur().shadows; }
void QualitySettings::set_shadows(ShadowQuality q) { Cur().shadows = q; }
ShadowResolution QualitySettings::shadowResolution() { return Cur().shadowResolution; }
void QualitySettings::set_shadowResolution(ShadowResolution r) { Cur().shadowResolution = r; }
ShadowProjection QualitySettings::shadowProjection() { return Cur().shadowProjection; }
void QualitySettings::set_shadowProjection(ShadowProjection p) { Cur().shadowProjection = p; }
float QualitySettings::shadowDistance() { return Cur().shadowDistance; }
// Negative distances become 0, and so does NaN, since std::max returns its first argument when the
// comparison fails.
void QualitySettings::set_shadowDistance(float d) { Cur().shadowDistance = std::max(0.0f, d); }
int QualitySettings::shadowCascades() { return Cur().shadowCascades; }
void QualitySettings::set_shadowCascades(int n) {
  // Rounds down to a supported count: 3 becomes 2, 7 becomes 4, and 0 or less becomes 1.
  Cur().shadowCascades = n >= 4 ? 4 : (n >= 2 ? 2 : 1);
}
ShadowmaskMode QualitySettings::shadowmaskMode() { return Cur().shadowmaskMode; }
void QualitySettings::set_shadowmaskMode(ShadowmaskMode m) { Cur().shadowmaskMode = m; }
float QualitySettings::lodBias() { return Cur().lodBias; }
void QualitySettings::set_lodBias(float bias) { Cur().lodBias = std::max(0.0f, bias); }
int QualitySettings::maximumLODLevel() { return Cur().maximumLODLevel; }
void QualitySettings::set_maximumLODLevel(int level) { Cur().maximumLODLevel = std::max(0, level); }
int QualitySettings::antiAliasing() { return Cur().antiAliasing; }
void QualitySettings::set_antiAliasing(int samples) {
  int v = samples;
  if (v != 0 && v != 1 && v != 2 && v != 4 && v != 8) {
    // Tested from the highest count down: 6 becomes 4, 3 becomes 2, 16 becomes 8 and a negative
    // number 0.
    v = samples >= 8 ? 8 : samples >= 4 ? 4 : samples >= 2 ? 2 : 0;
    Debug::LogWarning("QualitySettings.antiAliasing: " + std::to_string(samples) +
                      " is not a sample count of 0, 1, 2, 4 or 8; using " + std::to_string(v));
  }
  Cur().antiAliasing = v;
}
int QualitySettings::masterTextureLimit() { return Cur().masterTextureLimit; }
void QualitySettings::set_masterTextureLimit(int limit) {
  Cur().masterTextureLimit = std::clamp(limit, 0, 3);
}
AnisotropicFiltering QualitySettings::anisotropicFiltering() { return Cur().anisotropicFiltering; }
void QualitySettings::set_anisotropicFiltering(AnisotropicFiltering f) {
  Cur().anisotropicFiltering = f;
}
int QualitySettings::vSyncCount() { return Cur().vSyncCount; }
void QualitySettings::set_vSyncCount(int n) { Cur().vSyncCount = std::clamp(n, 0, 4); }
bool QualitySettings::softParticles() { return Cur().softParticles; }
void QualitySettings::set_softParticles(bool on) { Cur().softParticles = on; }
bool QualitySettings::softVegetation() { return Cur().softVegetation; }
void QualitySettings::set_softVegetation(bool on) { Cur().softVegetation = on; }
bool QualitySettings::realtimeReflectionProbes() { return Cur().realtimeReflectionProbes; }
void QualitySettings::set_realtimeReflectionProbes(bool on) { Cur().realtimeReflectionProbes = on; }
bool QualitySettings::billboardsFaceCameraPosition() { return Cur().billboardsFaceCameraPosition; }
void QualitySettings::set_billboardsFaceCameraPosition(bool on) {
  Cur().billboardsFaceCameraPosition = on;
}
SkinWeights QualitySettings::skinWeights() { return Cur().skinWeights; }
void QualitySettings::set_skinWeights(SkinWeights w) { Cur().skinWeights = w; }
int QualitySettings::particleRaycastBudget() { return Cur().particleRaycastBudget; }
void QualitySettings::set_particleRaycastBudget(int n) {
  Cur().particleRaycastBudget = std::max(0, n);
}
int QualitySettings::asyncUploadTimeSlice() { return Cur().asyncUploadTimeSlice; }
void QualitySettings::set_asyncUploadTimeSlice(int ms) {
  // At least 1 and at most 33: 0 is stored as 1, 100 as 33.
  Cur().asyncUploadTimeSlice = std::clamp(ms, 1, 33);
}
int QualitySettings::asyncUploadBufferSize() { return Cur().asyncUploadBufferSize; }
void QualitySettings::set_asyncUploadBufferSize(int mb) {
  Cur().asyncUploadBufferSize = std::clamp(mb, 2, 2047);
}
float QualitySettings::resolutionScalingFixedDPIFactor() {
  return Cur().resolutionScalingFixedDPIFactor;
}
void QualitySettings::set_resolutionScalingFixedDPIFactor(float f) {
  Cur().resolutionScalingFixedDPIFactor = std::max(0.0f, f);
}

ColorSpace QualitySettings::activeColorSpace() { return State().color_space; }
// Written to the state itself and not to current, so SetQualityLevel and SetLevels leave it alone.
void QualitySettings::set_activeColorSpace(ColorSpace space) { State().color_space = space; }

}  // namespace engine

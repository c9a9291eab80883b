#pragma once
// QualityManager: the graphics quality of the game, by preset and by feature.
// This holds the preset and the recommended level (kept in the player
// preferences) and the release of its configuration asset; the per-feature
// levels and the configuration rows come with the feature objects.
//
//   auto& quality = QualityManager::Instance();
//   EQualityPresetLevel preset = quality.PresetLevel();   // Recommend until chosen
//   quality.Reset();                                      // the launcher's reboot
//
// Main thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/singleton.h"
#include "engine/object/object.h"

namespace Korvane::Quality::Runtime {

enum class EQualityFeature : std::int32_t {
  None = 0,
  Distortion = 1,
  Shadow = 2,
  AntiAnlising = 3,
  RenderQuality = 4,
  ResolutionQuality = 5,
  FPS = 6,
  Terrain = 7,
  EffectDetail = 8,
  PostProcessing = 9,
  TextureQuality = 10,
};

enum class EQualityPresetLevel : std::int32_t {
  None = -1,
  Low = 0,
  Middle = 1,
  High = 2,
  Recommend = 100,
  Custom = 101,
};

// The enumerator name ("High"), or the number for any other value.
std::string EQualityPresetLevelName(EQualityPresetLevel level);

class QualityManager : public Core::Runtime::Singleton<QualityManager> {
 public:
  static constexpr std::string_view PresetKey = "Quality_PresetLevelKey";
  static constexpr std::string_view RecommendLevelKey = "Quality_RecommendLevelKey";
  static constexpr std::string_view PrefsKeyFormat = "QualityLevel_";
  static constexpr std::string_view ConfigFilePath = "DynLoad/Quality/QualityConfigs.asset";

  QualityManager();

  // The chosen preset; Recommend is stored and saved when none is stored.
  EQualityPresetLevel PresetLevel();
  void set_PresetLevel(EQualityPresetLevel level);
  // The recommended level; High is stored and saved when none is stored.
  EQualityPresetLevel RecommendLevel();
  void set_RecommendLevel(EQualityPresetLevel level);

  // The loaded configuration asset; null while none is held.
  engine::Handle<engine::Object> Configs;

  // Hands the configuration asset back to the asset loader.
  void Reset();

 private:
  EQualityPresetLevel m_PresetLevel = EQualityPresetLevel::None;
  EQualityPresetLevel m_RecommendLevel = EQualityPresetLevel::None;
};

}  // namespace Korvane::Quality::Runtime

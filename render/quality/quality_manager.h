#pragma once
// QualityManager: the graphics quality of the game, by preset and by feature.
// Ten features each have an integer level, applied by the feature's object
// (a global engine setting, quality_features.h) and by the quality units that
// registered for the feature (components on scene objects). The levels come
// from the configuration asset's rows and from presets; the preset, the
// recommended level and every feature level live in the player preferences.
//
//   auto& quality = QualityManager::Instance();   // reads the asset, applies the preset
//   quality.SwitchPresetLevel(EQualityPresetLevel::Custom);
//   quality.SwitchFeatureLevel(EQualityFeature::Shadow, 2);
//   quality.Reset();                              // the launcher's reboot
//
// Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/singleton.h"
#include "engine/object/game_object.h"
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
std::string EQualityFeatureName(EQualityFeature feature);

// One row of the configuration asset.
struct QualityConfig {
  std::string Name;
  int Levels = 2;
  bool CanSetting = true;
  EQualityFeature Feature = EQualityFeature::None;
  std::vector<int> Preset{0, 0, 1};
  // Not stored in the asset.
  int CurrentLevel = -1;
  bool IsSupported = true;
};
using QualityConfigPtr = std::shared_ptr<QualityConfig>;

// The configuration asset: the rows, at most one per feature.
class QualityConfigs final : public engine::Object {
  ENGINE_TYPE(QualityConfigs, "Korvane.Quality.Runtime.QualityConfigs")

  QualityConfigs() = default;
  std::vector<QualityConfigPtr> Configs;

  // The rows of a data asset {"Configs": [{"Name", "Levels", "CanSetting",
  // "Feature" (number or name), "Preset"}, ...]}; null when it is no such
  // asset. A row that cannot be read is logged and left out.
  static engine::Handle<QualityConfigs> FromAsset(const engine::Handle<engine::Object>& asset);
};

class QualityFeatureUnitBase;

// The object of one feature: its level and its registered units.
class QualityFeatureBase {
 public:
  explicit QualityFeatureBase(EQualityFeature feature) : mFeature(feature) {}
  virtual ~QualityFeatureBase() = default;

  virtual bool IsSupported() const { return true; }
  int Level() const { return mLevel; }
  EQualityFeature Feature() const { return mFeature; }

  // Stores the level, applies it, then passes it to every live unit.
  void Switch(int level);
  void AddQualityFeatureUnit(QualityFeatureUnitBase* unit);
  void RemoveQualityFeatureUnit(QualityFeatureUnitBase* unit);
  const std::vector<engine::Handle<QualityFeatureUnitBase>>& QualityFeatureUnitBases() const {
    return mUnits;
  }

 protected:
  virtual void OnSwitch(int /*level*/) {}

 private:
  EQualityFeature mFeature;
  int mLevel = -1;
  std::vector<engine::Handle<QualityFeatureUnitBase>> mUnits;
};

// The base of every quality unit: registers with the manager when it wakes
// and leaves it when destroyed; its level arrives through set_QualityLevel.
class QualityFeatureUnitBase : public engine::Behaviour {
  ENGINE_TYPE(QualityFeatureUnitBase, "Korvane.Quality.Runtime.QualityFeatureUnitBase")

  virtual EQualityFeature Feature() const { return EQualityFeature::None; }
  virtual void Refresh() {}
  virtual void Clear() {}
  virtual void OnAwake() {}
  virtual void set_QualityLevel(int level) { mQualityLevel = level; }
  virtual int QualityLevel() const { return mQualityLevel; }

 protected:
  QualityFeatureUnitBase() = default;
  void Awake() override;
  void OnDestroy() override;

 private:
  int mQualityLevel = 0;
};

class QualityManager : public Core::Runtime::Singleton<QualityManager> {
 public:
  static constexpr std::string_view PresetKey = "Quality_PresetLevelKey";
  static constexpr std::string_view RecommendLevelKey = "Quality_RecommendLevelKey";
  static constexpr std::string_view PrefsKeyFormat = "QualityLevel_";
  static constexpr std::string_view ConfigFilePath = "DynLoad/Quality/QualityConfigs.asset";

  // Makes the ten feature objects and reads the configuration asset.
  QualityManager();
  ~QualityManager();

  // The chosen preset; Recommend is stored and saved when none is stored.
  EQualityPresetLevel PresetLevel();
  void set_PresetLevel(EQualityPresetLevel level);
  // The recommended level; High is stored and saved when none is stored.
  EQualityPresetLevel RecommendLevel();
  void set_RecommendLevel(EQualityPresetLevel level);
  // Whether the first read of the recommended level found one stored (false
  // until it was read).
  bool RecommendLevelWasStored() const { return mRecommendStored; }

  // The rows by feature; empty until the asset was read.
  std::map<int, QualityConfigPtr> ConfigMap() const;
  void set_ConfigMap(const std::map<int, QualityConfigPtr>& map);
  bool HasConfigMap() const { return mHasConfigMap; }
  // The rows in asset order.
  const std::vector<QualityConfigPtr>& Rows() const { return mRows; }
  // The rows of the loaded configuration asset; null while none is held.
  engine::Handle<QualityConfigs> Configs;

  void ReadConfig();
  void SwitchPresetLevel(EQualityPresetLevel level);
  void SwitchFeatureLevel(EQualityFeature feature, int level);
  void SwitchRecommendLevel(EQualityPresetLevel recommendLevel);
  static std::vector<EQualityPresetLevel> GetPresetLevels();
  QualityConfigPtr GetQualityConfigByFeatureType(EQualityFeature feature);
  int GetFeatureQualityLevel(EQualityFeature feature);
  static int GetFeatureLevel(EQualityFeature feature, int defaultValue);
  static void SaveFeatureLevel(EQualityFeature feature, int level, bool save);
  static std::string GetPrefsKey(EQualityFeature feature);

  void Register(QualityFeatureUnitBase* qualityUnit);
  void Remove(QualityFeatureUnitBase* qualityUnit);

  // Hands the configuration asset back to the asset loader; the rows stay.
  void Reset();

  // The feature object of a feature; null for None.
  QualityFeatureBase* Feature(EQualityFeature feature) const;

  // Forgets rows, caches and feature levels and drops every unit, as before
  // the first read: for a new engine world.
  void Clear();

 private:
  QualityConfigPtr Row(EQualityFeature feature) const;
  void switchFeature(QualityConfig& row, int level, bool save);
  void MakeFeatures();

  std::map<EQualityFeature, std::unique_ptr<QualityFeatureBase>> mQualityFeatures;
  std::vector<QualityConfigPtr> mRows;
  bool mHasConfigMap = false;
  engine::Handle<engine::Object> mConfigAsset;
  // The asset the rows were last built from, and those rows; kept through
  // Reset, so that a read of the same asset object finds its rows again.
  engine::Handle<engine::Object> mConfigSource;
  engine::Handle<QualityConfigs> mSourceConfigs;
  EQualityPresetLevel m_PresetLevel = EQualityPresetLevel::None;
  EQualityPresetLevel m_RecommendLevel = EQualityPresetLevel::None;
  bool mRecommendRead = false;
  bool mRecommendStored = false;
};

}  // namespace Korvane::Quality::Runtime

/*
 * Turns the configuration asset, the player preferences and a preset into one integer level per
 * graphics feature, and delivers it. ReadConfig builds the rows and then applies the preset;
 * preset and single-feature switches both end in switchFeature, which updates the row, the
 * preference and the feature object, and that object passes the level on to its registered units.
 * A level therefore lives in three places, and calling Switch on a feature object directly changes
 * only its own copy and its units. Feature objects must exist before the rows are read, because
 * each read asks them whether they are supported.
 */
#include "render/quality/quality_manager.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "assets/game_loader.h"
#include "core/logman.h"
#include "engine/graphics/assets.h"
#include "engine/runtime/application.h"
#include "engine/runtime/log.h"
#include "engine/runtime/player_prefs.h"
#include "render/quality/quality_features.h"
#include "render/quality/quality_units.h"

namespace Korvane::Quality::Runtime {

std::string EQualityPresetLevelName(EQualityPresetLevel level) {
  switch (level) {
    case EQualityPresetLevel::None:
      return "None";
    case EQualityPresetLevel::Low:
      return "Low";
    case EQualityPresetLevel::Middle:
      return "Middle";
    case EQualityPresetLevel::High:
      return "High";
    case EQualityPresetLevel::Recommend:
      return "Recommend";
    case EQualityPresetLevel::Custom:
      return "Custom";
  }
  return std::to_string(static_cast<int>(level));
}

namespace {

// Indexed by the value of EQualityFeature, so the order must follow the enum. The spelling matters
// beyond log texts: FromAsset matches feature names against it and GetPrefsKey builds keys from
// it, so a respelled entry would no longer find levels already stored.
constexpr const char* kFeatureNames[] = {
    "None", "Distortion", "Shadow",       "AntiAnlising",   "RenderQuality", "ResolutionQuality",
    "FPS",  "Terrain",    "EffectDetail", "PostProcessing", "TextureQuality"};

}  // namespace

std::string EQualityFeatureName(EQualityFeature feature) {
  const int value = static_cast<int>(feature);
  // 10 is the last index of the table. A new feature needs a table entry, a higher bound here and
  // a longer loop in MakeFeatures.
  if (value >= 0 && value <= 10) return kFeatureNames[value];
  return std::to_string(value);
}

// ---- the asset ----

engine::Handle<QualityConfigs> QualityConfigs::FromAsset(
    const engine::Handle<engine::Object>& asset) {
  auto json = asset.As<engine::JsonAsset>();
  if (!json) return nullptr;
  const nlohmann::json& data = json->data();
  // A missing or non-array "Configs" rejects the whole asset, while an unreadable row further down
  // costs only that row.
  if (!data.is_object() || !data.contains("Configs") || !data.at("Configs").is_array())
    return nullptr;
  auto configs = engine::Object::Create<QualityConfigs>();
  configs->set_name(json->name());
  for (const nlohmann::json& item : data.at("Configs")) {
    // value() returns its default for an absent key but throws for a present key of the wrong
    // type. The row is appended last, so a half-filled one never gets into the list.
    try {
      auto row = std::make_shared<QualityConfig>();
      row->Name = item.value("Name", std::string());
      row->Levels = item.value("Levels", 2);
      row->CanSetting = item.value("CanSetting", true);
      if (item.contains("Feature")) {
        const nlohmann::json& f = item.at("Feature");
        if (f.is_string()) {
          const auto name = f.get<std::string>();
          auto at = std::find(std::begin(kFeatureNames), std::end(kFeatureNames), name);
          if (at == std::end(kFeatureNames))
            throw std::runtime_error("unknown feature \"" + name + "\"");
          // The position in the name table is the enum value: "AntiAnlising" stands at index 3,
          // which is EQualityFeature::AntiAnlising.
          row->Feature = static_cast<EQualityFeature>(at - std::begin(kFeatureNames));
        } else {
          row->Feature = static_cast<EQualityFeature>(f.get<int>());
        }
      }
      if (item.contains("Preset")) row->Preset = item.at("Preset").get<std::vector<int>>();
      configs->Configs.push_back(std::move(row));
    } catch (const std::exception& e) {
      engine::Debug::LogError(std::string("QualityConfigs: a row cannot be read: ") + e.what());
    }
  }
  return configs;
}

// ---- feature objects and units ----

void QualityFeatureBase::Switch(int level) {
  // Stored before anything reacts, so Level() already answers with the new value inside OnSwitch
  // and the units. A unit added during the walk is missing from the copy but gets this level from
  // AddQualityFeatureUnit.
  mLevel = level;
  OnSwitch(level);
  // A unit may go while it is switched: walk a copy.
  const auto units = mUnits;
  for (const auto& unit : units)
    if (QualityFeatureUnitBase* u = unit.Get()) u->set_QualityLevel(level);
}

void QualityFeatureBase::AddQualityFeatureUnit(QualityFeatureUnitBase* unit) {
  if (!unit) {
    Logman::LogError("Unit is null!!!");
    return;
  }
  const engine::Handle<QualityFeatureUnitBase> handle(unit);
  if (std::find(mUnits.begin(), mUnits.end(), handle) != mUnits.end()) {
    Logman::LogError("Already contain unit " + EQualityFeatureName(mFeature) + " " +
                     (unit->gameObject() ? unit->gameObject()->name() : std::string()) + "!!!");
    return;
  }
  // Until the first Switch this is -1, and it replaces the level that Register has just set from
  // the row.
  unit->set_QualityLevel(mLevel);
  mUnits.push_back(handle);
}

void QualityFeatureBase::RemoveQualityFeatureUnit(QualityFeatureUnitBase* unit) {
  if (!unit) {
    Logman::LogError("Unit is null!!!");
    return;
  }
  const engine::Handle<QualityFeatureUnitBase> handle(unit);
  // Units already gone are dropped on the way.
  std::erase_if(mUnits, [&](const auto& h) { return h == handle || !h; });
}

void QualityFeatureUnitBase::Awake() {
  // Runs before Register, because registration already delivers levels through set_QualityLevel
  // and the unit must be set up by then.
  OnAwake();
  QualityManager::Instance().Register(this);
}

void QualityFeatureUnitBase::OnDestroy() {
  Clear();
  QualityManager::Instance().Remove(this);
}

// ---- the manager ----

QualityManager::QualityManager() {
  RegisterQualityComponents();
  MakeFeatures();
  m_PresetLevel = EQualityPresetLevel::None;
  m_RecommendLevel = EQualityPresetLevel::None;
  ReadConfig();
}

QualityManager::~QualityManager() = default;

// Features 1 to 10 get an object and None gets none. The old objects go together with their unit
// lists; a unit that lives on is not carried over to the new ones.
void QualityManager::MakeFeatures() {
  mQualityFeatures.clear();
  for (int f = 1; f <= 10; ++f) {
    const auto feature = static_cast<EQualityFeature>(f);
    mQualityFeatures.emplace(feature, MakeQualityFeature(feature));
  }
}

// Unlike Reset, this also forgets the source asset and its rows, so the next read builds new ones.
// The preferences stay, and the next PresetLevel() looks them up again.
void QualityManager::Clear() {
  MakeFeatures();
  mRows.clear();
  mHasConfigMap = false;
  Configs = nullptr;
  mConfigAsset = nullptr;
  mConfigSource = nullptr;
  mSourceConfigs = nullptr;
  m_PresetLevel = EQualityPresetLevel::None;
  m_RecommendLevel = EQualityPresetLevel::None;
  mRecommendRead = false;
  mRecommendStored = false;
}

namespace {

void WriteLevel(EQualityPresetLevel& cache, std::string_view key, EQualityPresetLevel level) {
  // The comparison saves a disk write: ReadConfig fills the cache through PresetLevel() and later
  // sets the same preset again, which must not save the file each time.
  if (level == cache) return;
  cache = level;
  engine::PlayerPrefs::SetInt(key, static_cast<int>(level));
  engine::PlayerPrefs::Save();
}

}  // namespace

EQualityPresetLevel QualityManager::PresetLevel() {
  if (m_PresetLevel != EQualityPresetLevel::None) return m_PresetLevel;
  // -1 serves both as "no such key" and as the value of None, so a stored None counts as nothing
  // stored.
  const int stored = engine::PlayerPrefs::GetInt(PresetKey, -1);
  if (stored != -1) {
    m_PresetLevel = static_cast<EQualityPresetLevel>(stored);
    return m_PresetLevel;
  }
  set_PresetLevel(EQualityPresetLevel::Recommend);
  return m_PresetLevel;
}

void QualityManager::set_PresetLevel(EQualityPresetLevel level) {
  WriteLevel(m_PresetLevel, PresetKey, level);
}

EQualityPresetLevel QualityManager::RecommendLevel() {
  if (m_RecommendLevel != EQualityPresetLevel::None) return m_RecommendLevel;
  const int stored = engine::PlayerPrefs::GetInt(RecommendLevelKey, -1);
  if (!mRecommendRead) {
    mRecommendRead = true;
    // Uses the value found before the High default is written below, so the default stored here
    // does not count as one that was already there.
    mRecommendStored = stored != -1;
  }
  if (stored != -1) {
    m_RecommendLevel = static_cast<EQualityPresetLevel>(stored);
    return m_RecommendLevel;
  }
  set_RecommendLevel(EQualityPresetLevel::High);
  return m_RecommendLevel;
}

void QualityManager::set_RecommendLevel(EQualityPresetLevel level) {
  WriteLevel(m_RecommendLevel, RecommendLevelKey, level);
}

std::map<int, QualityConfigPtr> QualityManager::ConfigMap() const {
  std::map<int, QualityConfigPtr> map;
  for (const auto& row : mRows) map.emplace(static_cast<int>(row->Feature), row);
  return map;
}

// The map's keys only decide the order: Row() searches by each row's own Feature field. Levels are
// not applied here, and even an empty map counts as a present configuration.
void QualityManager::set_ConfigMap(const std::map<int, QualityConfigPtr>& map) {
  mRows.clear();
  for (const auto& [feature, row] : map)
    if (row) mRows.push_back(row);
  mHasConfigMap = true;
}

QualityConfigPtr QualityManager::Row(EQualityFeature feature) const {
  for (const auto& row : mRows)
    if (row->Feature == feature) return row;
  return nullptr;
}

QualityFeatureBase* QualityManager::Feature(EQualityFeature feature) const {
  auto at = mQualityFeatures.find(feature);
  return at == mQualityFeatures.end() ? nullptr : at->second.get();
}

void QualityManager::ReadConfig() {
  // Asked for before the asset is loaded, so a first launch stores Recommend even when no
  // configuration can be read.
  const EQualityPresetLevel preset = PresetLevel();
  engine::Handle<engine::Object> asset;
  if (auto loader = Asset::Runtime::GameLoader::Instance())
    asset = loader->LoadAssetSync(ConfigFilePath, {}, false, false);
  // The same asset read again gives the same rows: their levels stay, so only
  // a level that differs is switched, and rows that scripts edited are kept.
  engine::Handle<QualityConfigs> configs;
  if (asset && asset == mConfigSource && mSourceConfigs)
    configs = mSourceConfigs;
  else
    configs = QualityConfigs::FromAsset(asset);
  // A failed read leaves the earlier rows, Configs and held asset as they were; only the asset
  // just loaded goes back.
  if (!configs) {
    if (asset) {
      if (auto loader = Asset::Runtime::GameLoader::Instance()) loader->UnLoadGameObject(asset);
    }
    engine::Debug::LogError("质量配置文件为空！");
    return;
  }
  // The asset read before goes back to the loader (a second load of the same
  // asset counted one more reference).
  if (mConfigAsset) {
    if (auto loader = Asset::Runtime::GameLoader::Instance())
      loader->UnLoadGameObject(mConfigAsset);
  }
  mConfigAsset = asset;
  mConfigSource = asset;
  mSourceConfigs = configs;
  Configs = configs;

  mRows.clear();
  mHasConfigMap = true;
  for (const auto& row : configs->Configs) {
    if (Row(row->Feature)) {
      engine::Debug::LogError("质量配置重复 : " + EQualityFeatureName(row->Feature) + " (" +
                              row->Name + ")，只使用第一行！");
      continue;
    }
    // Must precede SwitchFeatureLevel below, which finds the row through mRows and does nothing
    // without it.
    mRows.push_back(row);
    if (QualityFeatureBase* feature = Feature(row->Feature))
      row->IsSupported = feature->IsSupported();
    // Only Custom uses the levels stored per feature; for the other presets SwitchPresetLevel sets
    // them after the loop.
    if (preset != EQualityPresetLevel::Custom) continue;
    int level = 0;
    const std::string key = GetPrefsKey(row->Feature);
    if (row->IsSupported && engine::PlayerPrefs::HasKey(key)) {
      level = engine::PlayerPrefs::GetInt(key, 0);
      // With 3 levels, a stored 5 becomes 2. It is saved here because SwitchFeatureLevel writes
      // nothing when the row is already at 2.
      if (level >= row->Levels) {
        level = row->Levels > 0 ? row->Levels - 1 : 0;
        SaveFeatureLevel(row->Feature, level, true);
      }
    }
    SwitchFeatureLevel(row->Feature, level);
  }
  SwitchPresetLevel(preset);
}

void QualityManager::SwitchPresetLevel(EQualityPresetLevel level) {
  if (static_cast<int>(level) < 0) {
    engine::Debug::LogError("非法参数 : " + EQualityPresetLevelName(level) + " 切换预设等级失败！");
    return;
  }
  set_PresetLevel(level);
  if (level == EQualityPresetLevel::Custom) return;
  // Recommend is 100 and no index itself, so it is replaced by the recommended level: High gives
  // 2, the third entry of Preset.
  const int index =
      static_cast<int>(level == EQualityPresetLevel::Recommend ? RecommendLevel() : level);
  // Rows may be replaced by a unit's reaction: walk a copy.
  const auto rows = mRows;
  for (const auto& row : rows) {
    int target = 0;
    // An unsupported feature or a Preset too short for the index gets level 0: [1] at index 2
    // gives 0.
    if (row->IsSupported && index >= 0 && static_cast<std::size_t>(index) < row->Preset.size())
      target = row->Preset[static_cast<std::size_t>(index)];
    // Applied even when the level is unchanged, so units hear of every preset switch. The levels
    // are set in the preferences without a save here.
    switchFeature(*row, target, false);
  }
}

// Leaves the preset alone: under any preset but Custom, the next ReadConfig applies that preset's
// level again instead of this one.
void QualityManager::SwitchFeatureLevel(EQualityFeature feature, int level) {
  auto row = Row(feature);
  if (!row) return;
  if (level < 0) level = 0;
  if (level != row->CurrentLevel) switchFeature(*row, level, true);
}

void QualityManager::switchFeature(QualityConfig& row, int level, bool save) {
  if (level < 0) level = 0;
  // Row and preference change before the feature object, so a unit that reacts by asking for its
  // row sees the new level. Callers hold a shared pointer, which keeps the row alive if mRows is
  // replaced meanwhile.
  row.CurrentLevel = level;
  SaveFeatureLevel(row.Feature, level, save);
  if (QualityFeatureBase* feature = Feature(row.Feature)) feature->Switch(level);
}

void QualityManager::SwitchRecommendLevel(EQualityPresetLevel recommendLevel) {
  const int value = static_cast<int>(recommendLevel);
  // The upper bound keeps out Recommend (100), which would otherwise refer to itself, and Custom
  // (101), which has no entry in Preset.
  if (value < 0 || value >= 100) {
    engine::Debug::LogError("非法参数 : " + EQualityPresetLevelName(recommendLevel) +
                            "，切换推荐等级失败！");
    return;
  }
  set_RecommendLevel(recommendLevel);
  if (PresetLevel() == EQualityPresetLevel::Recommend)
    SwitchPresetLevel(EQualityPresetLevel::Recommend);
}

std::vector<EQualityPresetLevel> QualityManager::GetPresetLevels() {
  return {EQualityPresetLevel::Low, EQualityPresetLevel::Middle, EQualityPresetLevel::High,
          EQualityPresetLevel::Recommend, EQualityPresetLevel::Custom};
}

QualityConfigPtr QualityManager::GetQualityConfigByFeatureType(EQualityFeature feature) {
  if (!mHasConfigMap) return nullptr;
  auto row = Row(feature);
  if (!row) engine::Debug::LogError(EQualityFeatureName(feature) + "功能质量未找到！");
  return row;
}

int QualityManager::GetFeatureQualityLevel(EQualityFeature feature) {
  // The object's level comes first and is -1 until it is first switched; the row answers only for
  // a feature without an object.
  if (QualityFeatureBase* object = Feature(feature)) return object->Level();
  if (auto row = Row(feature)) return row->CurrentLevel;
  if (engine::Application::isPlaying())
    engine::Debug::LogError(EQualityFeatureName(feature) + "功能质量设置未找到！");
  return 0;
}

int QualityManager::GetFeatureLevel(EQualityFeature feature, int defaultValue) {
  // The stored level, which can differ from the applied one that GetFeatureQualityLevel returns.
  return engine::PlayerPrefs::GetInt(GetPrefsKey(feature), defaultValue);
}

void QualityManager::SaveFeatureLevel(EQualityFeature feature, int level, bool save) {
  engine::PlayerPrefs::SetInt(GetPrefsKey(feature), std::max(level, 0));
  if (save) engine::PlayerPrefs::Save();
}

std::string QualityManager::GetPrefsKey(EQualityFeature feature) {
  return std::string(PrefsKeyFormat) + EQualityFeatureName(feature);
}

void QualityManager::Register(QualityFeatureUnitBase* qualityUnit) {
  if (!qualityUnit) {
    engine::Debug::LogError("功能单元为空！");
    return;
  }
  const EQualityFeature feature = qualityUnit->Feature();
  // Such a unit gets 0 once and joins no list, so later switches do not reach it.
  if (feature == EQualityFeature::None) {
    qualityUnit->set_QualityLevel(0);
    return;
  }
  auto row = Row(feature);
  qualityUnit->set_QualityLevel(row ? row->CurrentLevel : 0);
  if (QualityFeatureBase* object = Feature(feature)) {
    object->AddQualityFeatureUnit(qualityUnit);
  } else {
    engine::Debug::LogError(EQualityFeatureName(feature) + "功能单元未找到！");
  }
}

void QualityManager::Remove(QualityFeatureUnitBase* qualityUnit) {
  if (!qualityUnit) return;
  // Looks the object up by the unit's present Feature(), which must still be the one it registered
  // with for its handle to be found.
  if (QualityFeatureBase* object = Feature(qualityUnit->Feature()))
    object->RemoveQualityFeatureUnit(qualityUnit);
}

void QualityManager::Reset() {
  if (mConfigAsset) {
    if (auto loader = Asset::Runtime::GameLoader::Instance())
      loader->UnLoadGameObject(mConfigAsset);
  }
  // Cleared so that a second Reset does not unload the same asset again.
  mConfigAsset = nullptr;
  Configs = nullptr;
}

}  // namespace Korvane::Quality::Runtime

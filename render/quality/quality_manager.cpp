#include "render/quality/quality_manager.h"

#include "assets/game_loader.h"
#include "engine/runtime/player_prefs.h"

namespace Korvane::Quality::Runtime {

std::string EQualityPresetLevelName(EQualityPresetLevel level) {
  switch (level) {
    case EQualityPresetLevel::None: return "None";
    case EQualityPresetLevel::Low: return "Low";
    case EQualityPresetLevel::Middle: return "Middle";
    case EQualityPresetLevel::High: return "High";
    case EQualityPresetLevel::Recommend: return "Recommend";
    case EQualityPresetLevel::Custom: return "Custom";
  }
  return std::to_string(static_cast<int>(level));
}

QualityManager::QualityManager() = default;

namespace {

// The cache when read; else the stored preference; else `absent`, stored.
EQualityPresetLevel ReadLevel(EQualityPresetLevel& cache, std::string_view key, EQualityPresetLevel absent,
                              void (QualityManager::*setter)(EQualityPresetLevel), QualityManager& manager) {
  if (cache != EQualityPresetLevel::None) return cache;
  const int stored = engine::PlayerPrefs::GetInt(key, -1);
  if (stored != -1) {
    cache = static_cast<EQualityPresetLevel>(stored);
    return cache;
  }
  (manager.*setter)(absent);
  return cache;
}

void WriteLevel(EQualityPresetLevel& cache, std::string_view key, EQualityPresetLevel level) {
  if (level == cache) return;
  cache = level;
  engine::PlayerPrefs::SetInt(key, static_cast<int>(level));
  engine::PlayerPrefs::Save();
}

}  // namespace

EQualityPresetLevel QualityManager::PresetLevel() {
  return ReadLevel(m_PresetLevel, PresetKey, EQualityPresetLevel::Recommend, &QualityManager::set_PresetLevel,
                   *this);
}

void QualityManager::set_PresetLevel(EQualityPresetLevel level) { WriteLevel(m_PresetLevel, PresetKey, level); }

EQualityPresetLevel QualityManager::RecommendLevel() {
  return ReadLevel(m_RecommendLevel, RecommendLevelKey, EQualityPresetLevel::High,
                   &QualityManager::set_RecommendLevel, *this);
}

void QualityManager::set_RecommendLevel(EQualityPresetLevel level) {
  WriteLevel(m_RecommendLevel, RecommendLevelKey, level);
}

void QualityManager::Reset() {
  if (!Configs) return;
  if (auto loader = Asset::Runtime::GameLoader::Instance()) loader->UnLoadGameObject(Configs);
  Configs.Reset();
}

}  // namespace Korvane::Quality::Runtime

// The quality manager as scripts drive it, over a real quality asset read
// through the loader and real player preferences.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/graphics/graphics.h"
#include "engine/graphics/quality_settings.h"
#include "engine/runtime/application.h"
#include "render/quality/quality_features.h"
#include "render/quality/quality_test_support.h"

namespace Korvane {
namespace {

using engine::PlayerPrefs;
using Quality::Runtime::EQualityFeature;
using Quality::Runtime::QualityManager;

// The tests lean on these details. Shadow comes first, so scripts find it at Configs[1]. AA names
// its feature as a string while the others use numbers, which covers both ways of reading it.
// Distortion has a single Preset entry, so the High index 2 lies beyond it. Terrain has no row, so
// its lookup in ConfigMap gives nil.
const std::string kRows = testing::QualityAsset(R"(
  {"Name":"Shadow","Levels":4,"Feature":2,"Preset":[0,1,2]},
  {"Name":"AA","Levels":4,"Feature":"AntiAnlising","Preset":[0,1,2]},
  {"Name":"Render","Levels":3,"Feature":4,"Preset":[0,1,2]},
  {"Name":"FPS","Levels":2,"Feature":6,"Preset":[0,1,1]},
  {"Name":"Effect","Levels":3,"Feature":8,"Preset":[0,1,2]},
  {"Name":"Texture","Levels":4,"Feature":10,"Preset":[0,2,3]},
  {"Name":"Distortion","Levels":2,"Feature":1,"Preset":[1]})");

class QualityManagerTest : public testing::QualityTest {
 protected:
  void SetUp() override { Start({{testing::kQualityAssetPath, kRows}}); }
  // Bound while the fixture is constructed, which GoogleTest does before SetUp makes the asset
  // available. The tests therefore call ReadConfig themselves instead of relying on the read in
  // the manager's constructor.
  QualityManager& quality = QualityManager::Instance();
};

// With empty preferences the preset becomes Recommend and the recommendation High, so each row
// takes the Preset entry at index 2: Texture's [0,2,3] gives 3, FPS's [0,1,1] gives 1, and
// Distortion's [1] is too short and gives 0.
TEST_F(QualityManagerTest, AFirstLaunchStoresRecommendAndHighAndAppliesTheThirdPreset) {
  Run(R"lua(
    local Q = Korvane.Quality.Runtime
    local quality = Q.QualityManager.Instance
    quality:ReadConfig()
    assert(quality.PresetLevel == Q.EQualityPresetLevel.Recommend)
    assert(quality.RecommendLevel == Q.EQualityPresetLevel.High)
    local F = Q.EQualityFeature
    local expected = {[F.Shadow] = 2, [F.AntiAnlising] = 2, [F.RenderQuality] = 2, [F.FPS] = 1,
                      [F.EffectDetail] = 2, [F.TextureQuality] = 3, [F.Distortion] = 0}
    for feature, level in pairs(expected) do
      local row = quality:GetQualityConfigByFeatureType(feature)
      assert(row.CurrentLevel == level, row.Name .. " at " .. row.CurrentLevel)
      assert(quality:GetFeatureQualityLevel(feature) == level)
    end
    assert(quality.Configs.Configs[1].Name == "Shadow")
    assert(quality.ConfigMap[F.Shadow] == quality:GetQualityConfigByFeatureType(F.Shadow))
    assert(quality.ConfigMap[F.Terrain] == nil)
    assert(Q.QualityManager.ConfigFilePath == "DynLoad/Quality/QualityConfigs.asset")
    assert(Q.QualityManager.GetPrefsKey(F.AntiAnlising) == "QualityLevel_AntiAnlising")
  )lua");
  // 100 is Recommend and 2 is High.
  EXPECT_EQ(PlayerPrefs::GetInt("Quality_PresetLevelKey", -1), 100);
  EXPECT_EQ(PlayerPrefs::GetInt("Quality_RecommendLevelKey", -1), 2);
  // From here on the engine's own settings are checked, which shows that the feature objects
  // applied the levels and did not just record them: FPS level 1, for instance, arrives as a
  // target frame rate of 60.
  EXPECT_EQ(engine::QualitySettings::shadows(), engine::ShadowQuality::HardOnly);
  EXPECT_EQ(engine::QualitySettings::shadowResolution(), engine::ShadowResolution::High);
  EXPECT_EQ(engine::QualitySettings::antiAliasing(), 4);
  EXPECT_EQ(engine::GraphicsGlobals::globalMaximumLOD(), 500);
  EXPECT_EQ(engine::GraphicsGlobals::GetGlobalFloat("_PBRQuality"), 2.0f);
  EXPECT_EQ(engine::Application::targetFrameRate(), 60);
  EXPECT_EQ(engine::QualitySettings::masterTextureLimit(), 0);
  // High is in the preferences by now, but the manager put it there itself; the flag tells only
  // what the first look found.
  EXPECT_TRUE(quality.RecommendLevelWasStored() == false);
  // The two levels are saved to disk at once.
  const auto saved = nlohmann::json::parse(testing::ReadFile(PlayerPrefs::FilePath()));
  EXPECT_NE(saved.dump().find("Quality_RecommendLevelKey"), std::string::npos);
  EXPECT_NE(saved.dump().find("Quality_PresetLevelKey"), std::string::npos);
}

// Covers the two ways a stored Custom level is overruled: it is beyond the row's Levels, or the
// feature is not supported on the device.
TEST_F(QualityManagerTest, CustomClampsStoredLevelsAndZeroesUnsupportedFeatures) {
  auto info = engine::SystemInfo::Get();
  info.systemMemorySize = 1024;
  // Must be in place before ReadConfig, which is where each row's IsSupported is taken from its
  // feature object.
  engine::SystemInfo::Set(info);
  PlayerPrefs::SetInt("Quality_PresetLevelKey", 101);
  // RenderQuality has 3 levels, so the stored 5 must become 2.
  PlayerPrefs::SetInt("QualityLevel_RenderQuality", 5);
  // 3 is within the row's 4 levels, so the 0 expected below can come only from the missing
  // support.
  PlayerPrefs::SetInt("QualityLevel_AntiAnlising", 3);
  PlayerPrefs::SetInt("QualityLevel_Shadow", 1);
  Run(R"lua(
    local Q = Korvane.Quality.Runtime
    local quality = Q.QualityManager.Instance
    quality:ReadConfig()
    local F = Q.EQualityFeature
    assert(quality:GetQualityConfigByFeatureType(F.RenderQuality).CurrentLevel == 2)
    local aa = quality:GetQualityConfigByFeatureType(F.AntiAnlising)
    assert(aa.IsSupported == false, "supported")
    assert(aa.CurrentLevel == 0, "at " .. aa.CurrentLevel)
    assert(quality:GetQualityConfigByFeatureType(F.Shadow).CurrentLevel == 1)
    -- No stored level: 0.
    assert(quality:GetQualityConfigByFeatureType(F.TextureQuality).CurrentLevel == 0)
    assert(quality.PresetLevel == Q.EQualityPresetLevel.Custom)
  )lua");
  // The clamped level is written back, not just applied.
  EXPECT_EQ(PlayerPrefs::GetInt("QualityLevel_RenderQuality", -1), 2);
  EXPECT_EQ(engine::QualitySettings::antiAliasing(), 1);
  // The system information is shared by the whole process, so the default values are put back for
  // the tests that follow.
  engine::SystemInfo::Set(engine::SystemInfoValues{});
}

// A single-feature switch is skipped when the row already has the level, whereas a preset switch
// goes through every time; the unit's record of received levels tells the two apart.
TEST_F(QualityManagerTest, SwitchesReachUnitsOnlyWhenTheLevelChangesUnlessAPresetIsApplied) {
  quality.ReadConfig();
  auto go = engine::GameObject::Create("Units");
  auto unit = go->AddComponent<testing::RecordingUnit<EQualityFeature::Shadow>>();
  // Registration: the row's level, then the feature object's.
  EXPECT_EQ(unit->levels, (std::vector<int>{2, 2}));
  // Drops the two levels from registration, so that only the switches below are counted.
  unit->levels.clear();
  Run(R"lua(
    local Q = Korvane.Quality.Runtime
    local quality = Q.QualityManager.Instance
    quality:SwitchFeatureLevel(Q.EQualityFeature.Shadow, 2)   -- already 2
    quality:SwitchFeatureLevel(Q.EQualityFeature.Shadow, -4)  -- 0
    quality:SwitchFeatureLevel(Q.EQualityFeature.Shadow, 0)   -- already 0
    quality:SwitchPresetLevel(Q.EQualityPresetLevel.High)
    quality:SwitchPresetLevel(Q.EQualityPresetLevel.High)
  )lua");
  // Five calls leave three entries: -4 arrives as 0, and each of the two High presets delivers 2.
  // The repeated 2 and the repeated 0 are filtered out by SwitchFeatureLevel.
  EXPECT_EQ(unit->levels, (std::vector<int>{0, 2, 2}));
  EXPECT_EQ(engine::QualitySettings::shadows(), engine::ShadowQuality::HardOnly);
  EXPECT_EQ(PlayerPrefs::GetInt("Quality_PresetLevelKey", -1), 2);

  // A unit goes: it is no longer switched.
  engine::Object::DestroyImmediate(go);
  // Switches after the unit was destroyed: its OnDestroy has taken it off the list, so the walk
  // has nothing to visit.
  quality.SwitchPresetLevel(Quality::Runtime::EQualityPresetLevel::Low);
  EXPECT_TRUE(quality.Feature(EQualityFeature::Shadow)->QualityFeatureUnitBases().empty());
}

// Runs under Custom, because any other preset would make ReadConfig switch every row again through
// SwitchPresetLevel.
TEST_F(QualityManagerTest, ALaterReadOfTheSameRowsActsOnlyWhereTheLevelDiffers) {
  PlayerPrefs::SetInt("Quality_PresetLevelKey", 101);
  PlayerPrefs::SetInt("QualityLevel_Shadow", 2);
  PlayerPrefs::SetInt("QualityLevel_TextureQuality", 3);
  quality.ReadConfig();
  auto go = engine::GameObject::Create("Units");
  auto shadow = go->AddComponent<testing::RecordingUnit<EQualityFeature::Shadow>>();
  auto texture = go->AddComponent<testing::RecordingUnit<EQualityFeature::TextureQuality>>();
  // Forgets the levels received at registration, so whatever is recorded later comes from the
  // second read.
  shadow->levels.clear();
  texture->levels.clear();
  // A script edits a row; the player's stored shadow level changes meanwhile.
  Run(R"lua(
    local Q = Korvane.Quality.Runtime
    local quality = Q.QualityManager.Instance
    local row = quality:GetQualityConfigByFeatureType(Q.EQualityFeature.Shadow)
    row.Name = "edited"
    row.Levels = 2
    edited = row
  )lua");
  // Written past the manager, so the row still says 2 while the preferences say 3; only the next
  // read brings them together.
  PlayerPrefs::SetInt("QualityLevel_Shadow", 3);
  Run(R"lua(
    local Q = Korvane.Quality.Runtime
    local quality = Q.QualityManager.Instance
    quality:ReadConfig()
    local row = quality:GetQualityConfigByFeatureType(Q.EQualityFeature.Shadow)
    assert(row == edited, "the rows were made again")
    assert(row.Name == "edited", row.Name)
    -- The stored 3 is beyond the edited row's 2 levels: 1 is applied and stored.
    assert(row.CurrentLevel == 1, "at " .. row.CurrentLevel)
    assert(quality.Configs.Configs[1] == row)
  )lua");
  // The stored 3 is clamped to 1 by the edited Levels of 2. The row was at 2, so exactly one
  // switch follows.
  EXPECT_EQ(shadow->levels, (std::vector<int>{1}));
  // The stored 3 equals the row's current level, so SwitchFeatureLevel returns before reaching the
  // unit.
  EXPECT_TRUE(texture->levels.empty()) << "an unchanged feature is switched again";
  EXPECT_EQ(PlayerPrefs::GetInt("QualityLevel_Shadow", -1), 1);
  EXPECT_EQ(engine::QualitySettings::masterTextureLimit(), 0);

  // Nothing differs now: a third read switches nothing and saves nothing.
  shadow->levels.clear();
  // Writes out anything still pending, so that a change of the file's time after this point can
  // come only from the read under test.
  PlayerPrefs::Save();
  const auto savedAgain = std::filesystem::last_write_time(PlayerPrefs::FilePath());
  // Moves the file's time ten seconds back. A save during the read would then show even if it fell
  // within the same tick of the file clock.
  std::filesystem::last_write_time(PlayerPrefs::FilePath(),
                                   savedAgain - std::chrono::seconds(10));
  quality.ReadConfig();
  EXPECT_TRUE(shadow->levels.empty());
  EXPECT_TRUE(texture->levels.empty());
  EXPECT_EQ(std::filesystem::last_write_time(PlayerPrefs::FilePath()),
            savedAgain - std::chrono::seconds(10))
      << "the preferences were saved although no level changed";
}

TEST_F(QualityManagerTest, BadLevelsAreRejectedAndThePresetLevelsListed) {
  quality.ReadConfig();
  // Drops messages from the first read, so the counts below cover only the calls in this test.
  log.Clear();
  Run(R"lua(
    local Q = Korvane.Quality.Runtime
    local quality = Q.QualityManager.Instance
    quality:SwitchRecommendLevel(100)
    quality:SwitchRecommendLevel(-1)
    quality:SwitchPresetLevel(Q.EQualityPresetLevel.None)
    assert(quality.RecommendLevel == Q.EQualityPresetLevel.High)
    local levels = quality:GetPresetLevels()
    assert(#levels == 5)
    for i, v in ipairs({0, 1, 2, 100, 101}) do assert(levels[i] == v) end
    -- A new recommendation under the Recommend preset applies at once.
    quality:SwitchRecommendLevel(Q.EQualityPresetLevel.Low)
    assert(quality:GetQualityConfigByFeatureType(Q.EQualityFeature.Shadow).CurrentLevel == 0)
  )lua");
  // Recommend is a proper enumerator, yet it is refused as a recommendation because it would refer
  // to itself. The two calls with -1 are reported as None, the enumerator with that value.
  EXPECT_EQ(log.Count(engine::LogType::Error, "非法参数 : Recommend，切换推荐等级失败！"), 1);
  EXPECT_EQ(log.Count(engine::LogType::Error, "非法参数 : None，切换推荐等级失败！"), 1);
  EXPECT_EQ(log.Count(engine::LogType::Error, "非法参数 : None 切换预设等级失败！"), 1);
  // 0 is Low from the last call; the assertion in the script has already shown that the refused
  // calls left High in place.
  EXPECT_EQ(PlayerPrefs::GetInt("Quality_RecommendLevelKey", -1), 0);
}

// Has no SetUp of its own, so each test decides which asset is there before it touches the
// manager.
class QualityManagerAssetTest : public testing::QualityTest {};

TEST_F(QualityManagerAssetTest, WithoutTheAssetNothingIsAppliedAndUnitsStartAtMinusOne) {
  Start({});
  auto& quality = QualityManager::Instance();
  quality.ReadConfig();
  EXPECT_EQ(log.Count(engine::LogType::Error, "质量配置文件为空！"), 1);
  EXPECT_EQ(quality.GetQualityConfigByFeatureType(EQualityFeature::Shadow), nullptr);
  auto unit = engine::GameObject::Create("u")
                  ->AddComponent<testing::RecordingUnit<EQualityFeature::Shadow>>();
  // 0 comes from Register, which finds no row, and -1 from the feature object, which was never
  // switched.
  EXPECT_EQ(unit->levels, (std::vector<int>{0, -1}));
  // Without a row this returns before it reaches the feature object, so the unit stays at -1.
  quality.SwitchFeatureLevel(EQualityFeature::Shadow, 2);
  quality.SwitchPresetLevel(Quality::Runtime::EQualityPresetLevel::High);
  EXPECT_EQ(unit->QualityLevel(), -1);
  EXPECT_EQ(quality.GetFeatureQualityLevel(EQualityFeature::RenderQuality), -1);
  // The preset is stored before the rows are walked, so the choice is kept even though there was
  // no row to apply it to.
  EXPECT_EQ(PlayerPrefs::GetInt("Quality_PresetLevelKey", -1), 2);
}

TEST_F(QualityManagerAssetTest, OfTwoRowsOfOneFeatureTheFirstIsKept) {
  Start({{testing::kQualityAssetPath, testing::QualityAsset(R"(
    {"Name":"first","Levels":4,"Feature":2,"Preset":[0,1,3]},
    {"Name":"second","Levels":4,"Feature":2,"Preset":[0,1,1]})")}});
  auto& quality = QualityManager::Instance();
  quality.ReadConfig();
  EXPECT_EQ(quality.GetQualityConfigByFeatureType(EQualityFeature::Shadow)->Name, "first");
  // The first row's third entry is 3, which shows as All; the second row would have given level 1.
  EXPECT_EQ(engine::QualitySettings::shadows(), engine::ShadowQuality::All);
  // The message about the repeated feature names the row that was left out.
  EXPECT_EQ(log.Count(engine::LogType::Error, "second"), 1);
  EXPECT_EQ(quality.Rows().size(), 1u);
}

TEST_F(QualityManagerAssetTest, ResetHandsTheAssetBackAndKeepsTheRows) {
  Start({{testing::kQualityAssetPath, kRows}});
  auto& quality = QualityManager::Instance();
  quality.ReadConfig();
  ASSERT_TRUE(quality.Configs);
  quality.Reset();
  // Only the manager's hold on the asset and its Configs ends. The rows are shared pointers in the
  // manager's own list, so the lookup below still finds Shadow.
  EXPECT_FALSE(quality.Configs);
  EXPECT_EQ(log.Count(engine::LogType::Error), 0);
  EXPECT_NE(quality.GetQualityConfigByFeatureType(EQualityFeature::Shadow), nullptr);
}

}  // namespace
}  // namespace Korvane

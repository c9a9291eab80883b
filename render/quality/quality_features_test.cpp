// What each feature object sets per level, its support test, and the
// resolution candidates of a few screens.

#include <gtest/gtest.h>

#include "engine/graphics/graphics.h"
#include "engine/graphics/quality_settings.h"
#include "engine/runtime/application.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "render/quality/quality_features.h"

namespace Korvane::Quality::Runtime {
namespace {

class QualityFeaturesTest : public ::testing::Test {
 protected:
  // Device values, capabilities and screen size are process-wide, so they are put back here or the
  // next test would start from this one's.
  ~QualityFeaturesTest() override {
    engine::SystemInfo::Set(engine::SystemInfoValues{});
    engine::Graphics::SetCapabilities(engine::GraphicsCapabilities{});
    engine::Screen::SetResolution(1280, 720);
  }
  engine::EngineLoop loop;
  engine::LogCapture log;
};

TEST_F(QualityFeaturesTest, EachLevelSetsItsEngineValue) {
  struct Case {
    EQualityFeature feature;
    int level;
    int (*read)();
    int expected;
  };
  // Enum settings are compared as integers. The rows include levels out of range, such as shadow
  // level 7 and texture level -1, to pin the fallback values. Texture level 1 is left out: it sets
  // 2, the same value the loop writes first.
  const Case cases[] = {
      {EQualityFeature::Shadow, 0,
       [] { return static_cast<int>(engine::QualitySettings::shadows()); }, 0},
      {EQualityFeature::Shadow, 7,
       [] { return static_cast<int>(engine::QualitySettings::shadowResolution()); }, 0},
      {EQualityFeature::Shadow, 1,
       [] { return static_cast<int>(engine::QualitySettings::shadowResolution()); }, 1},
      {EQualityFeature::Shadow, 3,
       [] { return static_cast<int>(engine::QualitySettings::shadows()); }, 2},
      {EQualityFeature::Shadow, 3,
       [] { return static_cast<int>(engine::QualitySettings::shadowResolution()); }, 3},
      {EQualityFeature::AntiAnlising, 0, [] { return engine::QualitySettings::antiAliasing(); }, 1},
      {EQualityFeature::AntiAnlising, 1, [] { return engine::QualitySettings::antiAliasing(); }, 2},
      {EQualityFeature::AntiAnlising, 3, [] { return engine::QualitySettings::antiAliasing(); }, 8},
      {EQualityFeature::RenderQuality, 0,
       [] { return engine::GraphicsGlobals::globalMaximumLOD(); }, 200},
      {EQualityFeature::RenderQuality, 1,
       [] { return engine::GraphicsGlobals::globalMaximumLOD(); }, 300},
      {EQualityFeature::RenderQuality, 3,
       [] { return engine::GraphicsGlobals::globalMaximumLOD(); }, 0},
      {EQualityFeature::RenderQuality, 3,
       [] { return static_cast<int>(engine::GraphicsGlobals::GetGlobalFloat("_PBRQuality")); }, 3},
      {EQualityFeature::FPS, 0, [] { return engine::Application::targetFrameRate(); }, 30},
      {EQualityFeature::FPS, 2, [] { return engine::Application::targetFrameRate(); }, 60},
      {EQualityFeature::TextureQuality, 0,
       [] { return engine::QualitySettings::masterTextureLimit(); }, 3},
      {EQualityFeature::TextureQuality, 2,
       [] { return engine::QualitySettings::masterTextureLimit(); }, 1},
      {EQualityFeature::TextureQuality, -1,
       [] { return engine::QualitySettings::masterTextureLimit(); }, 0},
      {EQualityFeature::TextureQuality, 4,
       [] { return engine::QualitySettings::masterTextureLimit(); }, 0},
  };
  for (const Case& c : cases) {
    // Start from another value so that each case shows its own write.
    engine::QualitySettings::set_masterTextureLimit(2);
    auto feature = MakeQualityFeature(c.feature);
    feature->Switch(c.level);
    // The level is kept as given, even when OnSwitch treats it as out of range.
    EXPECT_EQ(feature->Level(), c.level);
    EXPECT_EQ(c.read(), c.expected) << EQualityFeatureName(c.feature) << " at " << c.level;
  }
  EXPECT_EQ(MakeQualityFeature(EQualityFeature::None), nullptr);
  // Terrain gets the plain base object, whose level is -1 until the first Switch.
  EXPECT_EQ(MakeQualityFeature(EQualityFeature::Terrain)->Level(), -1);
}

TEST_F(QualityFeaturesTest, SmallDevicesSupportNeitherAntiAliasingNorPostProcessing) {
  struct Case {
    int memory;
    bool imageEffects;
    bool antiAliasing;
    bool postProcessing;
  };
  // 1024 and 1025 MB sit on either side of the limit. With 4096 MB but no image effects,
  // post-processing alone is refused, since anti-aliasing looks at memory only.
  for (const Case& c : {Case{1024, true, false, false}, Case{1025, true, true, true},
                        Case{4096, false, true, false}, Case{512, true, false, false}}) {
    // The current values are copied and one field changed, so the others stay as they were.
    auto info = engine::SystemInfo::Get();
    info.systemMemorySize = c.memory;
    engine::SystemInfo::Set(info);
    auto caps = engine::Graphics::Capabilities();
    caps.supportsImageEffects = c.imageEffects;
    engine::Graphics::SetCapabilities(caps);
    EXPECT_EQ(MakeQualityFeature(EQualityFeature::AntiAnlising)->IsSupported(), c.antiAliasing)
        << c.memory;
    EXPECT_EQ(MakeQualityFeature(EQualityFeature::PostProcessing)->IsSupported(), c.postProcessing)
        << c.memory;
    // Shadow has no support test of its own, so small memory does not affect it.
    EXPECT_TRUE(MakeQualityFeature(EQualityFeature::Shadow)->IsSupported());
  }
  auto info = engine::SystemInfo::Get();
  // The check is greater than 34, so 34 fails and 35 is the lowest level that passes.
  info.graphicsShaderLevel = 34;
  engine::SystemInfo::Set(info);
  EXPECT_FALSE(QualityFeatureLightmap().IsSupported());
  info.graphicsShaderLevel = 35;
  engine::SystemInfo::Set(info);
  EXPECT_TRUE(QualityFeatureLightmap().IsSupported());
}

TEST_F(QualityFeaturesTest, ResolutionCandidatesFollowTheScreen) {
  using V = engine::Vector2Int;
  struct Case {
    int width, height;
    std::vector<V> expected;
  };
  // The first three screens are not 16:9, so preset heights follow the screen: 1080 / 2400 is
  // 0.45, and 1600 times that is 720. On 1280 by 720 the preset and the screen's own size coincide
  // and both stay in the list. 960 by 540 is smaller than every preset, so its own size is the one
  // entry.
  const Case cases[] = {
      {2400, 1080, {{1280, 576}, {1600, 720}, {1920, 864}, {2400, 1080}}},
      {2340, 1080, {{1280, 590}, {1600, 738}, {1920, 886}, {2340, 1080}}},
      {2048, 1536, {{1280, 960}, {1600, 1200}, {1920, 1440}, {2048, 1536}}},
      {1280, 720, {{1280, 720}, {1280, 720}}},
      {960, 540, {{960, 540}}},
  };
  for (const Case& c : cases) {
    engine::Screen::SetResolution(c.width, c.height);
    // Built after the screen is set, because the constructor reads the screen size.
    QualityFeatureResolutionQuality feature;
    EXPECT_EQ(feature.PresetResolution(), c.expected) << c.width << " x " << c.height;
  }
}

TEST_F(QualityFeaturesTest, ResolutionLevelsPickFromTheEndAndNegativeKeepsTheScreen) {
  engine::Screen::SetResolution(2400, 1080);
  QualityFeatureResolutionQuality feature;
  // A negative level returns before anything is set or logged.
  feature.Switch(-1);
  EXPECT_EQ(engine::Screen::width(), 2400);
  feature.Switch(1);
  EXPECT_EQ(engine::Screen::width(), 1600);
  EXPECT_EQ(engine::Screen::height(), 720);
  EXPECT_TRUE(engine::Screen::fullScreen());
  EXPECT_EQ(log.Count(engine::LogType::Log, "分辨率由 : 2400 X 1080 修改为 1600 X 720"), 1);
  // Level 9 is clamped to the last of four candidates. The list dates from construction, so 2400
  // by 1080 is still in it although the screen is now 1600 by 720.
  feature.Switch(9);
  EXPECT_EQ(engine::Screen::width(), 2400);
  EXPECT_EQ(engine::Screen::height(), 1080);
}

}  // namespace
}  // namespace Korvane::Quality::Runtime

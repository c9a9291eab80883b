// The benchmark object and its launch step over packed content, the loader
// and the quality manager.

#include <gtest/gtest.h>

#include "engine/graphics/graphics.h"
#include "engine/runtime/application.h"
#include "launch/steps/benchmark_step.h"
#include "render/quality/benchmark.h"
#include "render/quality/quality_test_support.h"

namespace Korvane::Core::Launch::Runtime {
namespace {

using Quality::Runtime::Benchmark;
using Quality::Runtime::EQualityFeature;
using Quality::Runtime::QualityManager;

// Both rows hold 1 at index 1 of Preset, in line with the RenderQuality level of 1 that the first
// test expects after measuring level 1.
const std::string kRows = testing::QualityAsset(R"(
  {"Name":"FPS","Levels":2,"Feature":6,"Preset":[0,1,1]},
  {"Name":"Render","Levels":3,"Feature":4,"Preset":[0,1,2]})");

// The fields text goes in unescaped, so it must be a complete JSON object. Without the camera
// child the benchmark has nothing to render with, which one of the failure cases uses.
std::string Prefab(const std::string& fields, bool camera) {
  return R"({"name":"Benchmark","components":[{"type":"Korvane.Quality.Runtime.Benchmark","fields":)" +
         fields + "}]" +
         (camera ? R"(,"children":[{"name":"Cam","components":[{"type":"engine.Camera"}]}])" : "") +
         "}";
}

class BenchmarkStepTest : public testing::QualityTest {
 protected:
  // The quality asset has to be in the started package before ReadConfig can load it, so the order
  // here matters.
  void Pack(const std::string& prefab) {
    engine::RegisterRenderComponents();
    Start({{testing::kQualityAssetPath, kRows},
           {"Assets/DynLoad/Launcher/Benchmark.prefab.json", prefab},
           {"Assets/DynLoad/Launcher/Bench.mat.json", R"({"shader":"Bench/Poly"})"}});
    QualityManager::Instance().ReadConfig();  // the environment step's first read
  }

  // Runs the step as the launcher does; the frame count of the step's end.
  int RunStep(BenchmarkTest& step, float dt) {
    // The first Update gets frame 101. The bound of 200 keeps a step that never finishes from
    // hanging the test; the check for NextStep then fails instead. A step that is done in Init
    // returns 100.
    LauncherOperation op = step.Init(true);
    int frame = 100;
    while (op == LauncherOperation::UpdateProgressUI && frame < 200) op = step.Update(++frame, dt);
    EXPECT_EQ(op, LauncherOperation::NextStep);
    step.FinishStep();
    return frame;
  }
};

const char* kMeasured =
    R"({"TestCount":4,"PolygonTestMaterial":"Assets/DynLoad/Launcher/Bench.mat.json","PolygonTestShape":5,)"
    R"("PolygonTestCount":1,"AndroidBenchmarkPassLine":[20,40]})";

TEST_F(BenchmarkStepTest, AFirstLaunchMeasuresOnceAndKeepsTheLevel) {
  Pack(Prefab(kMeasured, true));
  BenchmarkTest step;
  // 30 frames a second: above 20, not above 40.
  const int end = RunStep(step, 1.0f / 30.5f);
  // Ten updates, although TestCount is 4: six frames beyond the measured ones pass before the step
  // gives NextStep.
  EXPECT_EQ(end, 100 + 4 + 1 + 5);
  EXPECT_EQ(log.Count(engine::LogType::Log, "Benchmark Average : 30"), 1);
  EXPECT_EQ(log.Count(engine::LogType::Log, "Benchmark Level : 1"), 1);
  // The default of -1 tells a missing key apart from a stored level 0.
  EXPECT_EQ(engine::PlayerPrefs::GetInt("Quality_RecommendLevelKey", -1), 1);
  auto& quality = QualityManager::Instance();
  EXPECT_EQ(quality.GetFeatureQualityLevel(EQualityFeature::RenderQuality), 1);
  EXPECT_EQ(engine::Application::targetFrameRate(), 60);
  EXPECT_EQ(step.StepName(), "基准测试");

  // The next launch finds the stored recommendation and does not measure.
  quality.Clear();
  // Clearing and reading again stands in for a restart within one process; the stored preference
  // is what carries the level over.
  quality.ReadConfig();
  // Emptied so that the check below sees the second step's lines alone.
  log.Clear();
  BenchmarkTest next;
  EXPECT_EQ(next.Init(true), LauncherOperation::NextStep);
  EXPECT_FALSE(log.Contains("BenchmarkTest"));
  EXPECT_EQ(quality.RecommendLevel(), Quality::Runtime::EQualityPresetLevel::Middle);
}

TEST_F(BenchmarkStepTest, ThresholdsAreExclusiveAndEmptyFramesDoNotCount) {
  struct Case {
    float fps;
    int level;
  };
  for (const Case& c : {Case{40.5f, 1}, Case{41.5f, 2}, Case{20.5f, 0}}) {
    Pack(Prefab(kMeasured, true));
    BenchmarkTest step;
    LauncherOperation op = step.Init(true);
    ASSERT_EQ(op, LauncherOperation::UpdateProgressUI);
    // The frame rate target is lifted while measuring, since a normal cap would limit the result;
    // the first test sees 60 again after the step.
    EXPECT_EQ(engine::Application::targetFrameRate(), 999);
    EXPECT_EQ(step.Total(), 4);
    // A frame of zero length has no usable rate, so the progress must stay at 0.
    step.Update(1, 0.0f);  // not counted
    EXPECT_EQ(step.Current(), 0);
    for (int i = 0; i < 5; ++i) step.Update(2 + i, 1.0f / c.fps);
    // The cases expect different levels, so a count of one holds even if lines of earlier cases
    // are still in the log.
    EXPECT_EQ(log.Count(engine::LogType::Log, "Benchmark Level : " + std::to_string(c.level)), 1)
        << c.fps;
    step.FinishStep();
    QualityManager::Instance().Clear();
  }
}

TEST_F(BenchmarkStepTest, FailuresAreLoggedAndTheLaunchGoesOn) {
  struct Case {
    std::string prefab;
    const char* error;
  };
  // Each case leaves out one thing the benchmark needs: the camera, the polygon material, then the
  // component itself.
  const Case cases[] = {
      {Prefab(kMeasured, false), "基准测试相机为空!"},
      {Prefab(R"({"TestCount":4})", true), "多边形测试材质球为空"},
      {R"({"name":"Benchmark"})", "获取基准测试脚本失败!"},
  };
  for (const Case& c : cases) {
    Pack(c.prefab);
    BenchmarkTest step;
    // A failure shows as NextStep straight from Init, so no Update is needed and a broken
    // benchmark cannot hold up the launch.
    EXPECT_EQ(step.Init(true), LauncherOperation::NextStep) << c.error;
    EXPECT_TRUE(log.Contains(c.error)) << c.error;
    step.FinishStep();
    QualityManager::Instance().Clear();
  }
}

TEST_F(BenchmarkStepTest, AQuadBenchmarkDraws5000QuadsIn71Rows) {
  // This only brings up the engine and its content; the benchmark below is built by hand, and the
  // prefab's values do not apply to it.
  Pack(Prefab(kMeasured, true));
  auto go = engine::GameObject::Create("Bench");
  auto cam = engine::GameObject::Create("Cam");
  // The camera sits on a child, as in the prefab, and must be there before Init looks for it.
  cam->transform().SetParent(&go->transform());
  auto camera = cam->AddComponent<engine::Camera>();
  auto bench = go->AddComponent<Benchmark>();
  bench->PolygonTestMaterial = engine::Object::Create<engine::Material>("m");
  bench->PolygonTestShape = Core::Runtime::PrimitiveType::Quad;
  bench->PolygonTestCount = 1;
  ASSERT_TRUE(bench->Init());
  EXPECT_EQ(camera->depth, -100.0f);
  const auto& commands = bench->BenchmarkBuffer()->commands();
  // 71 rows for 5000 quads means 71 to a full row: 70 rows hold 4970, and the last one holds the
  // remaining 30.
  ASSERT_EQ(commands.size(), 5000u);
  float maxY = commands.front().matrix.GetPosition().y;
  for (const auto& c : commands) maxY = std::max(maxY, c.matrix.GetPosition().y);
  // Rows from -35 to 35 (two units apart): 71 rows, the last partly filled.
  EXPECT_EQ(commands.front().matrix.GetPosition().y, -70.0f);
  EXPECT_EQ(maxY, 70.0f);
  EXPECT_EQ(commands.front().matrix.GetPosition().x, -70.0f);
  EXPECT_TRUE(camera->forceIntoRenderTexture);
  // A pixel shader the device cannot run adds nothing.
  bench->Release();
  EXPECT_EQ(camera->commandBufferCount(), 0);
  // With the polygon material gone, the pixel test is the sole source of commands, so the count
  // further down belongs to it alone.
  bench->PolygonTestMaterial = nullptr;
  bench->PixelTestShader = engine::Object::Create<engine::Shader>("Bench/Pixel", "");
  bench->PixelTestShader->isSupported = false;
  EXPECT_FALSE(bench->Init());
  EXPECT_TRUE(log.Contains("设备不支持下该像素测试着色器!"));
  // The same object can be initialized again after an Init that returned false.
  bench->PixelTestShader->isSupported = true;
  ASSERT_TRUE(bench->Init());
  EXPECT_EQ(bench->PixelTestMaterial()->name(), "PixelTestMat");
  EXPECT_EQ(bench->BenchmarkBuffer()->commands().size(), 7u);
  bench->Release();
}

}  // namespace
}  // namespace Korvane::Core::Launch::Runtime

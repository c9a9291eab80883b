/*
 * Rates the device by its frame rate and feeds the result to the quality manager. Init decides
 * whether a measurement is needed and loads the object that carries its settings. Update then adds
 * up one sample per frame, rates the average and lingers a few frames, with mFinishFrameCount
 * telling the measuring phase from the waiting one. FinishStep releases the object and clears the
 * counters, so the step can run again.
 */
#include "launch/steps/benchmark_step.h"

#include <cmath>

#include "assets/game_loader.h"
#include "engine/runtime/application.h"
#include "engine/runtime/log.h"
#include "launch/launcher_multi_language.h"
#include "render/quality/quality_manager.h"

namespace Korvane::Core::Launch::Runtime {

using Quality::Runtime::EQualityPresetLevel;
using Quality::Runtime::QualityManager;

std::string BenchmarkTest::Tips() {
  if (mTip.empty()) mTip = LauncherMultiLanguage::Instance().GetText("BENCHMARK_TEST");
  return mTip;
}

std::int64_t BenchmarkTest::Total() { return mBenchmark ? mBenchmark->TestCount : -1; }

LauncherOperation BenchmarkTest::Init(bool /*first*/) {
  auto& quality = QualityManager::Instance();
  // Read first, because the stored flag queried next belongs to this read.
  quality.RecommendLevel();
  // A stored recommendation means this device was rated (or chosen) before.
  if (quality.RecommendLevelWasStored()) return LauncherOperation::NextStep;
  engine::Debug::Log("BenchmarkTest");
  auto loader = Asset::Runtime::GameLoader::Instance();
  auto go = loader ? loader
                         ->LoadAssetSync(BenchmarkPath,
                                         engine::ObjectType::Of<engine::GameObject>(), true, false)
                         .As<engine::GameObject>()
                   : engine::Handle<engine::GameObject>();
  if (!go) {
    engine::Debug::LogError("加载基准测试对象失败!");
    return LauncherOperation::NextStep;
  }
  // Kept before the script lookup, so that FinishStep can unload the object even when it carries
  // no Benchmark script.
  mBenchmarkGo = go;
  mBenchmark = go->GetComponent<Quality::Runtime::Benchmark>();
  if (!mBenchmark) {
    engine::Debug::LogError("获取基准测试脚本失败!");
    return LauncherOperation::NextStep;
  }
  // A TestCount of at least 1 also keeps the average in Update from dividing by zero.
  if (mBenchmark->TestCount >= 1 && mBenchmark->Init()) {
    engine::Application::set_targetFrameRate(999);
    return LauncherOperation::UpdateProgressUI;
  }
  setBenchmarkResule(-1);
  return LauncherOperation::NextStep;
}

LauncherOperation BenchmarkTest::Update(int frameCount, float unscaledDeltaTime) {
  Quality::Runtime::Benchmark* bench = mBenchmark.Get();
  if (!bench) return LauncherOperation::NextStep;
  if (mIndex < bench->TestCount) {
    // A frame without measurable time says nothing about the device.
    if (unscaledDeltaTime > 0.0f) {
      // Each sample is rounded down on its own: a frame of 0.03 s adds 33.
      mTotal += static_cast<std::int64_t>(std::floor(1.0f / unscaledDeltaTime));
      ++mIndex;
    }
    return LauncherOperation::UpdateProgressUI;
  }
  // The result is already in: with mFinishFrameCount at 100, frames up to 104 still show progress
  // and frame 105 ends the step.
  if (mFinishFrameCount >= 0)
    return frameCount - mFinishFrameCount > 4 ? LauncherOperation::NextStep
                                              : LauncherOperation::UpdateProgressUI;
  const int average = static_cast<int>(
      std::floor(static_cast<float>(mTotal) / static_cast<float>(bench->TestCount)));
  engine::Debug::Log("Benchmark Average : " + std::to_string(average));
  int level = 0;
  // Both limits are strict: with x = 30 and y = 50, an average of 50 gives level 1 and an average
  // of 30 gives level 0.
  if (average > bench->AndroidBenchmarkPassLine.y) {
    level = 2;
  } else if (average > bench->AndroidBenchmarkPassLine.x) {
    level = 1;
  }
  engine::Debug::Log("Benchmark Level : " + std::to_string(level));
  setBenchmarkResule(level);
  mFinishFrameCount = frameCount;
  return LauncherOperation::UpdateProgressUI;
}

void BenchmarkTest::FinishStep() {
  // The script is released while its object is still loaded; the unloading comes after.
  if (Quality::Runtime::Benchmark* bench = mBenchmark.Get()) bench->Release();
  if (mBenchmarkGo) {
    if (auto loader = Asset::Runtime::GameLoader::Instance())
      loader->UnLoadGameObject(mBenchmarkGo);
  }
  mBenchmark = nullptr;
  mBenchmarkGo = nullptr;
  mFinishFrameCount = -1;
  mTotal = 0;
  mIndex = 0;
}

void BenchmarkTest::setBenchmarkResule(int level) {
  auto& quality = QualityManager::Instance();
  if (level >= 0) quality.SwitchRecommendLevel(static_cast<EQualityPresetLevel>(level));
  quality.SwitchPresetLevel(EQualityPresetLevel::Recommend);
}

}  // namespace Korvane::Core::Launch::Runtime

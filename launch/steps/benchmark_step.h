#pragma once
// BenchmarkTest: a launch step that loads the benchmark object, lets the
// frame rate run free, averages the frames per second over the benchmark's
// TestCount frames and hands the level it rates the device at to the quality
// manager. Not in the default sequence; a launcher may add it. It measures
// only when the quality manager found no stored recommendation at its first
// read (the first launch), and ends at once otherwise.
//
// Main thread only.

#include <cstdint>
#include <string>

#include "engine/object/game_object.h"
#include "launch/launcher_step.h"
#include "render/quality/benchmark.h"

namespace Korvane::Core::Launch::Runtime {

class BenchmarkTest : public LauncherStep {
 public:
  static constexpr std::string_view BenchmarkPath = "DynLoad/Launcher/Benchmark.prefab";

  std::string Tips() override;
  std::int64_t Total() override;
  std::int64_t Current() override { return mIndex; }
  std::string StepName() override { return "基准测试"; }
  LauncherOperation Init(bool first) override;
  LauncherOperation Update(int frameCount, float unscaledDeltaTime) override;
  void FinishStep() override;

  // The result: the measured level (0 to 2) becomes the recommendation, then
  // the Recommend preset is applied; a negative level only applies it.
  static void setBenchmarkResule(int level);

 private:
  engine::Handle<Quality::Runtime::Benchmark> mBenchmark;
  engine::Handle<engine::GameObject> mBenchmarkGo;
  int mFinishFrameCount = -1;
  std::int64_t mTotal = 0;
  std::int64_t mIndex = 0;
  std::string mTip;
};

}  // namespace Korvane::Core::Launch::Runtime

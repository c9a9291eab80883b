#pragma once
// LauncherStep: one step of the launch sequence, and LauncherOperation, what a
// step's Init or Update asks the launcher to do next.
//
//   class MyStep : public LauncherStep {
//     std::string StepName() override { return "my step"; }
//     LauncherOperation Init(bool first) override { return LauncherOperation::Stop; }
//     LauncherOperation Update(int, float) override { return LauncherOperation::NextStep; }
//   };
//
// Main thread only.

#include <cstdint>
#include <string>

namespace Korvane::Core::Launch::Runtime {

enum class LauncherOperation : std::int32_t {
  None = 0,
  UpdateProgressUI = 1,
  NextStep = 2,
  Stop = 3,
  Reboot = 4,
};

class LauncherStep {
 public:
  LauncherStep() = default;
  virtual ~LauncherStep() = default;
  LauncherStep(const LauncherStep&) = delete;
  LauncherStep& operator=(const LauncherStep&) = delete;

  // Whether the step wants the progress panel.
  virtual bool UI() { return true; }
  virtual std::string Tips() { return {}; }
  virtual std::int64_t Total() { return -1; }
  virtual std::int64_t Current() { return -1; }
  // The cached name; by default the class name with its namespace, dotted
  // ("Korvane.Core.Launch.Runtime.DeleteObsoleteAsset").
  virtual std::string StepName();

  virtual LauncherOperation Init(bool first);
  virtual LauncherOperation Update(int frameCount, float unscaledDeltaTime);
  // The launcher leaves the step normally.
  virtual void FinishStep() {}
  // A reboot passes over the step.
  virtual void ResetStep() {}

 protected:
  std::string mStepName;
};

}  // namespace Korvane::Core::Launch::Runtime

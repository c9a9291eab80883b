#pragma once
// Launcher: drives the eight launch steps, one at a time, from the first scene
// to the running script host. LaunchAgent (launch_agent.h) starts it; the
// scripts restart it after a logout.
//
//   Launcher::Instance()->Init();              // start, or restart, the sequence
//   Launcher::Instance()->GameLogoutState = true;
//
// A step answers from Init and Update with a LauncherOperation; Reboot resets
// every step up to the current one and starts again from the first after two
// end-of-frame waits. Main thread only.

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/game_object_singleton.h"
#include "engine/runtime/routine.h"
#include "launch/launcher_step.h"
#include "launch/progress_panel.h"

namespace Korvane::Core::Launch::Runtime {

class Launcher : public Core::Runtime::GameObjectSingleton<Launcher> {
  ENGINE_TYPE(Launcher, "Korvane.Core.Launch.Runtime.Launcher")

  static constexpr std::string_view FIRST_LAUNCH_KEY = "FIRST_LAUNCH_KEY";

  using StepList = std::list<std::unique_ptr<LauncherStep>>;

  Launcher();
  ~Launcher() override;

  void Init();

  bool GameLogoutState() const { return mGameLogoutState; }
  void set_GameLogoutState(bool value) { mGameLogoutState = value; }

  // The step list and the current step, for inspection; steps stay owned here.
  const StepList& Steps() const { return mSteps; }
  LauncherStep* CurrentStep() const;
  bool First() const { return mFirst; }
  const engine::Handle<ProgressPanel>& ProgressUI() const { return mProgressUI; }

  // Replaces the step at a position of the list (0 = the first), handing back
  // the one that was there; null for a position outside the list or while that
  // step is current. Lets a harness wrap a step.
  std::unique_ptr<LauncherStep> ReplaceStep(std::size_t index, std::unique_ptr<LauncherStep> step);

  // A step that cannot go on calls this: the error is logged, the sequence
  // stops where it is and the reason stays readable, so a headless client can
  // end with a failure status instead of waiting forever.
  void Fail(std::string reason);
  const std::optional<std::string>& FailureReason() const { return mFailure; }

  void Update() override;

 private:
  void nextStep();
  void reboot();
  engine::Routine beginLauncher();
  void refreshProgress();

  bool mFirst = false;
  StepList mSteps;
  StepList::iterator mCurrentStep;
  bool mHasCurrent = false;
  engine::Handle<ProgressPanel> mProgressUI;
  bool mGameLogoutState = false;
  std::optional<std::string> mFailure;
};

// The current local date and time as the launcher's log lines show it.
std::string LauncherNow();

}  // namespace Korvane::Core::Launch::Runtime

/*
 * Runs the launch steps as a small state machine. nextStep enters steps in a row until one needs
 * frames of its own, Update then polls that step once a frame and acts on its answer, and reboot
 * walks back over the entered steps and starts over through a coroutine. mCurrentStep may be
 * dereferenced only while mHasCurrent is true; otherwise it stands at the end of the list. A step
 * can call Fail from inside Init or Update, so both callers look at mFailure before they use the
 * step's answer.
 */
#include "launch/launcher.h"

#include <chrono>
#include <ctime>
#include <iterator>

#include "core/logman.h"
#include "engine/runtime/log.h"
#include "engine/runtime/player_prefs.h"
#include "engine/runtime/time.h"
#include "launch/steps/early_steps.h"
#include "launch/steps/init_environment.h"
#include "launch/steps/late_steps.h"
#include "launch/ui_manager.h"

namespace Korvane::Core::Launch::Runtime {

ENGINE_REGISTER_COMPONENT(Launcher);

std::string LauncherNow() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local);
  return text;
}

// The order here is the order of execution, and reboot resets in the reverse order.
Launcher::Launcher() {
  mSteps.push_back(std::make_unique<InitEnvironment>());
  mSteps.push_back(std::make_unique<OpenUI>());
  mSteps.push_back(std::make_unique<DeleteObsoleteAsset>());
  mSteps.push_back(std::make_unique<GameCheckNet>(1.0f));
  mSteps.push_back(std::make_unique<InitSDK>());
  mSteps.push_back(std::make_unique<DownloadAssets>());
  mSteps.push_back(std::make_unique<WarmupShaders>());
  mSteps.push_back(std::make_unique<GameStart>());
  mCurrentStep = mSteps.end();
}

Launcher::~Launcher() = default;

LauncherStep* Launcher::CurrentStep() const { return mHasCurrent ? mCurrentStep->get() : nullptr; }

// A refused call returns null and destroys the step passed in, since the parameter owns it.
// Otherwise the swap exchanges pointers inside the list node, so mCurrentStep and other iterators
// stay valid.
std::unique_ptr<LauncherStep> Launcher::ReplaceStep(std::size_t index, std::unique_ptr<LauncherStep> step) {
  if (index >= mSteps.size() || !step) return nullptr;
  auto it = std::next(mSteps.begin(), static_cast<std::ptrdiff_t>(index));
  if (mHasCurrent && it == mCurrentStep) return nullptr;
  std::swap(*it, step);
  return step;
}

// Dropping the current step keeps Update from polling it again. The step object itself stays in
// the list, so a step may call this from its own methods and still return normally.
void Launcher::Fail(std::string reason) {
  engine::Debug::LogError("启动失败 : " + reason);
  mFailure = std::move(reason);
  mHasCurrent = false;
  mCurrentStep = mSteps.end();
}

void Launcher::Init() {
  Logman::LogFormat("------------启动器开始启动 {0}------------", {LauncherNow()});
  // mFirst is true for the first Init of an installation only: without the stored key it becomes
  // true and the key is saved, the next Init in the same process turns it off, and later processes
  // find the key and leave it false.
  if (mFirst) {
    mFirst = false;
  } else if (!engine::PlayerPrefs::HasKey(FIRST_LAUNCH_KEY)) {
    mFirst = true;
    engine::PlayerPrefs::SetString(FIRST_LAUNCH_KEY, "NO");
    engine::PlayerPrefs::Save();
  }
  nextStep();
}

void Launcher::refreshProgress() {
  if (!mProgressUI || !mHasCurrent) return;
  LauncherStep& step = **mCurrentStep;
  mProgressUI->SetShowContent(static_cast<long>(step.Current()), static_cast<long>(step.Total()), step.Tips());
}

void Launcher::nextStep() {
  if (mSteps.empty()) return;
  auto& ui = UiManager::Instance();
  // Each round finishes the current step, if there is one, and enters the one after it; with no
  // current step the round begins at the head of the list.
  while (true) {
    StepList::iterator next;
    if (mHasCurrent) {
      LauncherStep& left = **mCurrentStep;
      Logman::LogFormat("------------启动步骤 : {0} 完成, {1}------------", {left.StepName(), LauncherNow()});
      left.FinishStep();
      ui.CloseUIById(UIDefine::eProgressPanel);
      mProgressUI.Reset();
      // After the last step nothing is current, so Update idles and a later Init starts from the
      // first step again.
      if (std::next(mCurrentStep) == mSteps.end()) {
        mHasCurrent = false;
        mCurrentStep = mSteps.end();
        return;
      }
      next = std::next(mCurrentStep);
    } else {
      next = mSteps.begin();
    }
    mCurrentStep = next;
    mHasCurrent = true;
    LauncherStep& step = **mCurrentStep;

    if (step.UI()) {
      if (!mProgressUI) {
        mProgressUI = ui.OpenUI(UIDefine::eProgressPanel, nullptr).As<ProgressPanel>();
      } else {
        mProgressUI->Hide(false);
      }
    } else if (mProgressUI) {
      mProgressUI->Hide(true);
    }

    Logman::LogFormat("------------开始启动步骤 : {0}, {1} ------------", {step.StepName(), LauncherNow()});
    const LauncherOperation op = step.Init(mFirst);
    // A step may have stopped the sequence from inside its Init.
    if (mFailure) return;
    if (op == LauncherOperation::Reboot) {
      reboot();
      return;
    }
    // Stop keeps the step current without drawing progress, and Update goes on polling it.
    // UpdateProgressUI leaves the loop to draw once. Any answer not handled here goes round again,
    // finishing this step at once.
    if (op == LauncherOperation::Stop) return;
    if (op == LauncherOperation::UpdateProgressUI) break;
  }
  refreshProgress();
}

void Launcher::Update() {
  if (!mHasCurrent) return;
  const LauncherOperation op =
      (*mCurrentStep)->Update(engine::Time::frameCount(), engine::Time::unscaledDeltaTime());
  if (mFailure) return;
  // An answer without a case of its own leaves the step current, to be polled again next frame.
  switch (op) {
    case LauncherOperation::UpdateProgressUI:
      refreshProgress();
      break;
    case LauncherOperation::NextStep:
      nextStep();
      break;
    case LauncherOperation::Reboot:
      reboot();
      break;
    default:
      break;
  }
}

void Launcher::reboot() {
  Logman::LogFormat("------------启动器开始重置 {0}------------", {LauncherNow()});
  auto& ui = UiManager::Instance();
  ui.CloseUIById(UIDefine::eProgressPanel);
  mProgressUI.Reset();
  ui.OpenUI(UIDefine::eBlackPanel, nullptr);
  if (!mHasCurrent) return;

  // Goes from the current step back to the first, whose test comes before the decrement because a
  // list iterator must not move before begin. From DownloadAssets the order is DownloadAssets,
  // InitSDK, GameCheckNet, DeleteObsoleteAsset, OpenUI, InitEnvironment.
  for (auto it = mCurrentStep;; --it) {
    LauncherStep& step = **it;
    if (it == mSteps.begin()) {
      step.ResetStep();
      break;
    }
    Logman::LogFormat("------------开始重置步骤 : {0}, {1}------------", {step.StepName(), LauncherNow()});
    step.ResetStep();
    Logman::LogFormat("------------重置步骤 : {0} 完成, {1}------------", {step.StepName(), LauncherNow()});
  }
  Logman::LogFormat("------------启动器重置完成 {0}------------", {LauncherNow()});
  // Cleared before the coroutine starts: Update stays idle during the waits, and nextStep then
  // enters the first step instead of finishing the old one.
  mHasCurrent = false;
  mCurrentStep = mSteps.end();
  Logman::LogFormat("------------启动器开始重启 {0}------------", {LauncherNow()});
  StartCoroutine(beginLauncher());
}

// Continues with nextStep rather than Init, so a reboot keeps the value of mFirst that the
// interrupted run had.
engine::Routine Launcher::beginLauncher() {
  co_await engine::WaitForEndOfFrame{};
  co_await engine::WaitForEndOfFrame{};
  nextStep();
}

}  // namespace Korvane::Core::Launch::Runtime

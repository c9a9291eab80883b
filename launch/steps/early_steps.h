#pragma once
// Launch steps 2 to 5: the launch panel (OpenUI), the deletion of bundles an
// installation over an older version made obsolete (DeleteObsoleteAsset), the
// wait for a network (GameCheckNet) and the wait for the channel SDK (InitSDK).

#include <functional>
#include <optional>
#include <string>

#include "engine/object/game_object.h"
#include "launch/launcher_step.h"
#include "launch/ui_component.h"
#include "update/version_infos.h"

namespace Korvane::Core::Launch::Runtime {

class OpenUI : public LauncherStep {
 public:
  bool UI() override { return false; }
  std::string StepName() override { return "打开UI"; }
  LauncherOperation Init(bool first) override;
  void ResetStep() override;

 private:
  void openLaunchPanel();
  void openLogViewer();
  void openLogReporter();

  engine::Handle<engine::GameObject> m_Reporter;
  engine::Handle<engine::GameObject> m_FPS;
  engine::Handle<engine::GameObject> m_LaunchPanel;
};

class DeleteObsoleteAsset : public LauncherStep {
 public:
  // At least this many list entries are taken in a frame before the frame's
  // work may end, so the progress panel keeps moving.
  static constexpr int DeletePerFrame = 50;

  std::string Tips() override;
  std::int64_t Total() override { return mObsoleteAssetCount; }
  std::int64_t Current() override { return mCurDeletedIndex; }
  LauncherOperation Init(bool first) override;
  LauncherOperation Update(int frameCount, float unscaledDeltaTime) override;
  void FinishStep() override;
  void ResetStep() override;

 private:
  void DeleteOldVersionAssets2();
  std::optional<ABRecordList> GetObsoleteAsset();

  std::optional<ABRecordList> mObsoleteAssetList;
  int mObsoleteAssetCount = 0;
  int mCurDeletedIndex = 0;
  std::string mTip;
};

class GameCheckNet : public LauncherStep {
 public:
  explicit GameCheckNet(float intervalTime = 1.0f) : m_IntervalTime(intervalTime) {}

  bool UI() override { return false; }
  std::string StepName() override { return "检查网络环境"; }
  std::int64_t Total() override { return 1; }
  std::int64_t Current() override { return 1; }
  LauncherOperation Init(bool first) override;
  LauncherOperation Update(int frameCount, float unscaledDeltaTime) override;

  float IntervalTime() const { return m_IntervalTime; }

 private:
  bool checkNet();
  void openConfirmPanel();

  float m_IntervalTime;
  std::optional<UIParams> m_UIComponentParam;
};

class InitSDK : public LauncherStep {
 public:
  // Seconds of real time between two requests to the channel SDK.
  static constexpr float RetryInterval = 5.0f;
  // Real seconds since application start; the engine's clock unless a
  // harness sets its own.
  static inline std::function<float()> RealTime;

  bool UI() override { return false; }
  std::string StepName() override { return "初始化SDK"; }
  LauncherOperation Init(bool first) override;
  LauncherOperation Update(int frameCount, float unscaledDeltaTime) override;

 private:
  float mStartInitSdkTime = 0.0f;
};

}  // namespace Korvane::Core::Launch::Runtime

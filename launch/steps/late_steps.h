#pragma once
// Launch steps 6 to 8: the hot update (DownloadAssets), the registration of
// the shader bundle's shaders (WarmupShaders) and the hand-over to the script
// host (GameStart).

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/assembly_linker.h"
#include "engine/graphics/assets.h"
#include "launch/launcher_step.h"

namespace Korvane::Asset::AssetBundle {
class AssetBundleUnit;
}

namespace Korvane::Core::Launch::Runtime {

class DownloadAssets : public LauncherStep {
 public:
  // Seconds of black panel before the reboot.
  static constexpr float FadeSeconds = 0.5f;

  DownloadAssets();
  ~DownloadAssets() override;

  std::string StepName() override { return "下载资源"; }
  std::string Tips() override;
  std::int64_t Total() override;
  std::int64_t Current() override;
  LauncherOperation Init(bool first) override;
  LauncherOperation Update(int frameCount, float unscaledDeltaTime) override;
  void FinishStep() override;
  void ResetStep() override;

  void message(AssemblyLinker::MessageDefine messageId, AssemblyLinker::Params& param);

  // Whether the step runs the hot update (always, unless no "HotUpdateURL"
  // is configured).
  bool Running() const { return mRunning; }

 private:
  void stop();

  std::string mDownloadTip;
  std::string mMoveFileTip;
  int mFadeState = 0;
  float mFadeTime = 0.0f;
  bool mRunning = false;
  bool mSubscribed = false;
  AssemblyLinker::AssemblyMessage mListener;
};

class WarmupShaders : public LauncherStep {
 public:
  WarmupShaders();
  ~WarmupShaders() override;

  std::string StepName() override { return "预热着色器"; }
  LauncherOperation Init(bool first) override;
  void FinishStep() override;

 private:
  std::string mTip;
  int mCurrentIndex = -4;
  std::vector<engine::Handle<engine::Object>> mAllShaders;
  bool mFirst = false;
  std::shared_ptr<Asset::AssetBundle::AssetBundleUnit> mShaderBundleUnit;
  std::shared_ptr<Asset::AssetBundle::AssetBundleUnit> mPosyProcessresourcesUnit;
  std::chrono::steady_clock::time_point mSW;
  bool mInit = false;
};

class GameStart : public LauncherStep {
 public:
  bool UI() override { return false; }
  std::string StepName() override { return "启动游戏"; }
  LauncherOperation Init(bool first) override;
};

}  // namespace Korvane::Core::Launch::Runtime

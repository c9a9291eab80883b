#pragma once
// For the launcher tests: the launch world of launch_test_support.h with the
// demo content (scripts included) packed into the package, the package's
// "config", and every further process-wide piece the launch touches emptied
// before and after each test.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "assets/game_scene_manager.h"
#include "assets/shader_helper.h"
#include "core/bind.h"
#include "core/config.h"
#include "engine/runtime/application.h"
#include "launch/launch_test_support.h"
#include "launch/launcher.h"
#include "launch/steps/early_steps.h"
#include "net/bind.h"
#include "platform/telemetry/error_record_hook.h"
#include "platform/sdk/platform_activity.h"
#include "platform/telemetry/record_point_manager.h"
#include "platform/sdk/sdk_helper.h"
#include "script_host/bind.h"
#include "update/bind.h"
#include "update/comm_tools.h"
#include "update/hot_update/hot_update_services.h"
#include "update/path_helper.h"

namespace Korvane::testing {

class LaunchTest : public LaunchWorldTest {
 protected:
  using Launcher = Core::Launch::Runtime::Launcher;

  static constexpr std::string_view kDefaultConfig =
      R"({"SDKType":"local","GroupId":"1","ChannelId":"demo","HotUpdate":"false","HotUpdateURL":"","RecodePointURL":""})";

  LaunchTest() {
    std::filesystem::create_directories(dir.path() / "data");
    Clean();
    UseEnglish();
    // The start scripts of these tests log and connect; the helper library
    // above the launcher is bound by the client's start-up only.
    GameApp::SetBinders({&BindEngine, &BindCore, &BindUpdate, &BindNet, &BindScriptHost});
  }
  ~LaunchTest() override { Clean(); }

  static void Clean() {
    CleanPanels();
    Core::Launch::Runtime::InitSDK::RealTime = nullptr;
    Asset::Scenes::Runtime::GameSceneManager::Instance().Clear();
    Asset::Runtime::ShaderHelper::Destroy();
    RemoveErrorRecordHook();
    RecordPointManager::Destroy();
    PlatformActivity::Reset();
    SDKHelper::OnChannelIdChanged = nullptr;
    Package::Runtime::HotUpdateServices::SetTextProvider(nullptr);
    Package::Runtime::HotUpdateServices::SetLanguageProvider(nullptr);
    Core::Runtime::Config::Destroy();
    CommTools::Reset();
    PathHelper::Reset();
    engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
  }

  // The demo content with the test's files applied (path below the content
  // folder -> bytes; an empty text removes the file), packed into the
  // package's StreamingAssets, and the package's configuration.
  void MakePackage(const std::map<std::string, std::string>& files = {},
                   std::string_view config = kDefaultConfig) {
    ASSERT_NO_FATAL_FAILURE(PackDemo(dir.path() / "package" / "StreamingAssets", files));
    dir.Write("package/Resources/config", std::string(config));
  }

  void Frames(int count, float dt = 1.0f / 30.0f) {
    for (int i = 0; i < count; ++i) loop.RunFrame(dt);
  }

  // Indices in the log of the entered lines, by step name, in log order.
  std::vector<std::string> EnteredSteps() const {
    std::vector<std::string> names;
    const std::string marker = "------------开始启动步骤 : ";
    for (const auto& e : log.Entries()) {
      if (e.message.rfind(marker, 0) != 0) continue;
      const std::string rest = e.message.substr(marker.size());
      names.push_back(rest.substr(0, rest.find(", ")));
    }
    return names;
  }

  int Count(std::string_view text) const { return log.Count(engine::LogType::Log, text); }
  // Entries that begin with the text (the script host also logs whole
  // scripts, which contain their own log texts).
  int Lines(std::string_view text) const {
    int n = 0;
    for (const auto& e : log.Entries()) n += e.message.rfind(text, 0) == 0 ? 1 : 0;
    return n;
  }
};

// Wraps a step: the first time it is entered it waits one frame and then asks
// for a reboot; afterwards it is the wrapped step. Checks what the launcher
// shows at the moment it resets this step.
//
//   auto wrapper = std::make_unique<RebootOnce>();
//   RebootOnce* reboot = wrapper.get();
//   reboot->Wrap(launcher->ReplaceStep(5, std::move(wrapper)));
class RebootOnce : public Core::Launch::Runtime::LauncherStep {
  using Step = Core::Launch::Runtime::LauncherStep;
  using Operation = Core::Launch::Runtime::LauncherOperation;
  using UIDefine = Core::Launch::Runtime::UIDefine;
  using UiManager = Core::Launch::Runtime::UiManager;

 public:
  void Wrap(std::unique_ptr<Step> inner) { inner_ = std::move(inner); }
  std::string StepName() override { return inner_->StepName(); }
  bool UI() override { return inner_->UI(); }
  Operation Init(bool first) override {
    firsts.push_back(first);
    if (!rebooted) return Operation::UpdateProgressUI;
    return inner_->Init(first);
  }
  Operation Update(int frame, float dt) override {
    if (!rebooted) {
      rebooted = true;
      return Operation::Reboot;
    }
    return inner_->Update(frame, dt);
  }
  void FinishStep() override { inner_->FinishStep(); }
  void ResetStep() override {
    ++resets;
    blackShownAtReset = static_cast<bool>(UiManager::Instance().GetUI(UIDefine::eBlackPanel));
    progressShownAtReset = static_cast<bool>(UiManager::Instance().GetUI(UIDefine::eProgressPanel));
    inner_->ResetStep();
  }

  bool rebooted = false;
  int resets = 0;
  bool blackShownAtReset = false;
  bool progressShownAtReset = true;
  std::vector<bool> firsts;

 private:
  std::unique_ptr<Step> inner_;
};

}  // namespace Korvane::testing

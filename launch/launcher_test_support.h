#pragma once
// For the launcher tests: a fresh engine world with its own package and data
// folders, the demo content (scripts included) packed by the real packer into
// the package, the package's "config", and every process-wide piece the
// launch touches emptied before and after each test.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "assets/asset_bundle_manager.h"
#include "assets/bundle_packer.h"
#include "assets/game_language.h"
#include "assets/game_loader.h"
#include "assets/game_scene_manager.h"
#include "assets/shader_helper.h"
#include "core/assembly_linker.h"
#include "core/bind.h"
#include "core/config.h"
#include "engine/runtime/application.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "testing/temp_dir.h"
#include "launch/launcher.h"
#include "launch/launcher_multi_language.h"
#include "launch/steps/early_steps.h"
#include "launch/ui_manager.h"
#include "net/bind.h"
#include "platform/error_record_hook.h"
#include "platform/platform_activity.h"
#include "platform/record_point_manager.h"
#include "platform/sdk_helper.h"
#include "script_host/bind.h"
#include "script_host/game_app.h"
#include "ui/ui_layers.h"
#include "ui/ui_safe_screen.h"
#include "update/bind.h"
#include "update/comm_tools.h"
#include "update/hot_update/hot_update_services.h"
#include "update/path_helper.h"

namespace Korvane::testing {

class LaunchTest : public ::testing::Test {
 protected:
  using Launcher = Core::Launch::Runtime::Launcher;
  using UIDefine = Core::Launch::Runtime::UIDefine;
  using UiManager = Core::Launch::Runtime::UiManager;

  static constexpr std::string_view kDefaultConfig =
      R"({"SDKType":"local","GroupId":"1","ChannelId":"demo","HotUpdate":"false","HotUpdateURL":"","RecodePointURL":""})";

  LaunchTest() {
    engine::Application::SetPackageFolder((dir.path() / "package").string());
    engine::Application::SetPersistentDataPath((dir.path() / "data").string());
    std::filesystem::create_directories(dir.path() / "data");
    Clean();
    GameLanguage::SystemLanguageSource = [] { return SystemLanguage::English; };
    // The start scripts of these tests log and connect; the helper library
    // above the launcher is bound by the client's start-up only.
    GameApp::SetBinders({&BindEngine, &BindCore, &BindUpdate, &BindNet, &BindScriptHost});
  }
  ~LaunchTest() override { Clean(); }

  static void Clean() {
    auto& ui = UiManager::Instance();
    ui.Reset();
    ui.UIRoot.Reset();
    ui.SetAutoAnswer(Core::Launch::Runtime::AutoAnswer::None);
    Core::Launch::Runtime::LauncherMultiLanguage::Instance().Unload();
    Core::Launch::Runtime::InitSDK::RealTime = nullptr;
    GameLanguage::DestroyInstance();
    GameLanguage::SystemLanguageSource = nullptr;
    UISafeScreen::Reset();
    AssemblyLinker::RemoveAllListeners();
    UILayers::Reset();
    GameApp::ResetConnections();
    Asset::AssetBundle::AssetBundleManager::Instance().Reset();
    Asset::Runtime::GameLoader::SetInstance({});
    Asset::Runtime::GameLoader::StaticTextAction = nullptr;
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

  static std::filesystem::path DemoContent() { return std::filesystem::path(VANTOR_SOURCE_DIR) / "demo" / "content"; }

  // The demo content with the test's files applied (path below the content
  // folder -> bytes; an empty text removes the file), packed into the
  // package's StreamingAssets, and the package's configuration.
  void MakePackage(const std::map<std::string, std::string>& files = {},
                   std::string_view config = kDefaultConfig) {
    const auto content = dir.path() / "content";
    std::filesystem::copy(DemoContent(), content, std::filesystem::copy_options::recursive);
    for (const auto& [path, bytes] : files) {
      if (bytes.empty()) {
        std::filesystem::remove(content / path);
      } else {
        dir.Write("content/" + path, bytes);
      }
    }
    BundlePacker::Options options;
    options.src = content.string();
    options.out = (dir.path() / "package" / "StreamingAssets").string();
    options.version = "1.0.0";
    const BundlePacker::Result result = BundlePacker::Pack(options);
    ASSERT_TRUE(result.ok) << result.error;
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

  engine::EngineLoop loop;
  engine::testing::TempDir dir;
  engine::LogCapture log;
};

}  // namespace Korvane::testing

#pragma once
// The world that the launcher tests and the panel tests share: a fresh engine
// loop with its own package and data folders, the demo's content (with a
// test's own files added, replaced or removed) packed by the real packer, and
// the panel manager and what the panels touch emptied before and after each
// test.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "assets/asset_bundle_manager.h"
#include "assets/assets_test_support.h"
#include "assets/bundle_packer.h"
#include "assets/game_language.h"
#include "assets/game_loader.h"
#include "core/assembly_linker.h"
#include "engine/runtime/application.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "launch/launcher_multi_language.h"
#include "launch/ui_manager.h"
#include "script_host/game_app.h"
#include "testing/engine_folders.h"
#include "testing/files.h"
#include "testing/temp_dir.h"
#include "ui/screen/ui_layers.h"
#include "ui/screen/ui_safe_screen.h"
#include "update/path_helper.h"

namespace Korvane::testing {

class LaunchWorldTest : public ::testing::Test {
 protected:
  using UIDefine = Core::Launch::Runtime::UIDefine;
  using UiManager = Core::Launch::Runtime::UiManager;

  LaunchWorldTest() {
    UseEngineFolders(dir.path());
    PathHelper::Reset();
    CleanPanels();
  }

  // The panel manager, the launcher's texts and languages, the UI layers and
  // the bundle layer emptied (the fixtures do it again when they go, before
  // their own members do).
  static void CleanPanels() {
    auto& ui = UiManager::Instance();
    ui.Reset();
    ui.UIRoot.Reset();
    ui.SetAutoAnswer(Core::Launch::Runtime::AutoAnswer::None);
    Core::Launch::Runtime::LauncherMultiLanguage::Instance().Unload();
    GameLanguage::DestroyInstance();
    GameLanguage::SystemLanguageSource = nullptr;
    UISafeScreen::Reset();
    AssemblyLinker::RemoveAllListeners();
    UILayers::Reset();
    GameApp::ResetConnections();
    Asset::AssetBundle::AssetBundleManager::Instance().Reset();
    Asset::Runtime::GameLoader::SetInstance({});
    Asset::Runtime::GameLoader::StaticTextAction = nullptr;
  }

  // The device's language is the test's, not the machine's.
  static void UseEnglish() {
    GameLanguage::SystemLanguageSource = [] { return SystemLanguage::English; };
  }

  static std::filesystem::path DemoContent() {
    return std::filesystem::path(VANTOR_SOURCE_DIR) / "demo" / "content";
  }

  // Copies the demo content to <dir>/content without the paths left out,
  // applies the test's files (path below the content folder -> bytes; an
  // empty text removes the file) and packs it into out.
  void PackDemo(const std::filesystem::path& out, const std::map<std::string, std::string>& files,
                const std::vector<std::string>& left_out = {}) {
    const auto content = dir.path() / "content";
    std::filesystem::copy(DemoContent(), content, std::filesystem::copy_options::recursive);
    for (const auto& path : left_out) std::filesystem::remove_all(content / path);
    ApplyFiles(content, files);
    const BundlePacker::Result result = PackFolder(content, out);
    ASSERT_TRUE(result.ok) << result.error;
  }

  engine::EngineLoop loop;
  TempDir dir;
  engine::LogCapture log;
};

}  // namespace Korvane::testing

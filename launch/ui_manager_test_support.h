#pragma once
// For the panel tests: a fresh engine world with its own folders, the demo's
// launcher content (with a test's own files added or replaced) packed by the
// real packer into the persistent data folder, a real asset loader, and the
// UI root loaded and handed to the panel manager. Every process-wide piece the
// panels touch is emptied before and after each test.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "assets/asset_bundle_manager.h"
#include "assets/bundle_packer.h"
#include "assets/game_language.h"
#include "assets/game_loader.h"
#include "core/assembly_linker.h"
#include "engine/runtime/application.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "testing/temp_dir.h"
#include "launch/launcher_multi_language.h"
#include "launch/ui_manager.h"
#include "script_host/game_app.h"
#include "ui/ui_layers.h"
#include "ui/ui_safe_screen.h"
#include "update/path_helper.h"

namespace Korvane::testing {

class PanelsTest : public ::testing::Test {
 protected:
  using UIDefine = Core::Launch::Runtime::UIDefine;
  using UiManager = Core::Launch::Runtime::UiManager;

  PanelsTest() {
    engine::Application::SetPackageFolder((dir.path() / "package").string());
    engine::Application::SetPersistentDataPath((dir.path() / "data").string());
    PathHelper::Reset();
    Clean();
    // The device's language is the test's, not the machine's.
    GameLanguage::SystemLanguageSource = [] { return SystemLanguage::English; };
  }
  ~PanelsTest() override { Clean(); }

  static void Clean() {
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

  // The demo content folder of the source tree.
  static std::filesystem::path DemoAssets() {
    return std::filesystem::path(VANTOR_SOURCE_DIR) / "demo" / "content" / "Assets";
  }

  // Copies the demo's launcher content (its scripts left out), applies the
  // test's files (path below the content folder → bytes; an empty text
  // removes the file) and packs it into the persistent data folder.
  void PackContent(const std::map<std::string, std::string>& files = {}) {
    const auto content = dir.path() / "content";
    std::filesystem::create_directories(content / "Assets");
    for (const auto& entry : std::filesystem::directory_iterator(DemoAssets())) {
      if (entry.path().filename() == "Lua") continue;
      std::filesystem::copy(entry.path(), content / "Assets" / entry.path().filename(),
                            std::filesystem::copy_options::recursive);
    }
    for (const auto& [path, bytes] : files) {
      if (bytes.empty()) {
        std::filesystem::remove(content / path);
      } else {
        dir.Write("content/" + path, bytes);
      }
    }
    BundlePacker::Options options;
    options.src = content.string();
    options.out = (dir.path() / "data").string();
    options.version = "1.0.0";
    const BundlePacker::Result result = BundlePacker::Pack(options);
    ASSERT_TRUE(result.ok) << result.error;
  }

  // Packs the content, starts the asset loader and hands the UI root to the
  // panel manager.
  void StartLauncher(const std::map<std::string, std::string>& files = {}) {
    ASSERT_NO_FATAL_FAILURE(PackContent(files));
    auto go = engine::GameObject::Create("Launcher");
    loader = go->AddComponent<Asset::Runtime::MobileLoader>();
    loader->Initialize();
    root = loader->LoadAssetSync("Prefabs/ui/start/Canvas.prefab", {}, true, false).As<engine::GameObject>();
    ASSERT_TRUE(root) << "the UI root template did not load";
    UiManager::Instance().Init(root);
  }

  UiManager& ui() { return UiManager::Instance(); }

  engine::EngineLoop loop;
  engine::testing::TempDir dir;
  engine::LogCapture log;
  engine::Handle<Asset::Runtime::MobileLoader> loader;
  engine::Handle<engine::GameObject> root;
};

}  // namespace Korvane::testing

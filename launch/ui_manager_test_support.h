#pragma once
// For the panel tests: the launch world of launch_test_support.h with the
// demo's launcher content (with a test's own files added or replaced) packed
// into the persistent data folder, a real asset loader, and the UI root
// loaded and handed to the panel manager.

#include <filesystem>
#include <map>
#include <string>

#include "assets/game_loader.h"
#include "engine/object/game_object.h"
#include "launch/launch_test_support.h"
#include "launch/ui_manager.h"

namespace Korvane::testing {

class PanelsTest : public LaunchWorldTest {
 protected:
  PanelsTest() { UseEnglish(); }
  ~PanelsTest() override { CleanPanels(); }

  // The demo content folder of the source tree.
  static std::filesystem::path DemoAssets() { return DemoContent() / "Assets"; }

  // The demo's launcher content (its scripts left out) with the test's files
  // applied (path below the content folder -> bytes; an empty text removes
  // the file), packed into the persistent data folder.
  void PackContent(const std::map<std::string, std::string>& files = {}) {
    ASSERT_NO_FATAL_FAILURE(PackDemo(dir.path() / "data", files, {"Assets/Lua"}));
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

  engine::Handle<Asset::Runtime::MobileLoader> loader;
  engine::Handle<engine::GameObject> root;
};

}  // namespace Korvane::testing

#pragma once
// For the tests of this folder: a fresh engine world with its own temporary
// folders, content packed by the real packer into the persistent data
// folder (where the bundle layer finds downloaded bundles first), and the
// bundle layer's singletons emptied before and after each test.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "assets/asset_bundle_manager.h"
#include "assets/bundle_packer.h"
#include "assets/game_loader.h"
#include "assets/game_scene_manager.h"
#include "assets/shader_helper.h"
#include "engine/runtime/application.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "testing/engine_folders.h"
#include "testing/files.h"
#include "testing/temp_dir.h"
#include "update/path_helper.h"

namespace Korvane::testing {

// Packs a content folder into out as the packer does, at version 1.0.0.
inline BundlePacker::Result PackFolder(const std::filesystem::path& src, const std::filesystem::path& out) {
  BundlePacker::Options options;
  options.src = src.string();
  options.out = out.string();
  options.version = "1.0.0";
  return BundlePacker::Pack(options);
}

class AssetsTest : public ::testing::Test {
 protected:
  AssetsTest() {
    UseEngineFolders(dir.path());
    PathHelper::Reset();
    Clean();
  }
  ~AssetsTest() override { Clean(); }

  static void Clean() {
    Asset::Scenes::Runtime::GameSceneManager::Instance().Clear();
    auto& abm = Asset::AssetBundle::AssetBundleManager::Instance();
    abm.Reset();
    abm.MissResAction = nullptr;
    Asset::Runtime::ShaderHelper::Destroy();
    Asset::Runtime::GameLoader::SetInstance({});
    Asset::Runtime::GameLoader::StaticTextAction = nullptr;
  }

  // Writes content files (path below the content folder → bytes).
  void WriteContent(const std::map<std::string, std::string>& files) {
    for (const auto& [path, bytes] : files) dir.Write("content/" + path, bytes);
  }

  // Packs the content folder into the persistent data folder with the
  // packer's library; fails the test when the packer does.
  void PackContent(const std::map<std::string, std::string>& files) {
    WriteContent(files);
    const BundlePacker::Result r = PackFolder(ContentDir(), DataDir());
    ASSERT_TRUE(r.ok) << r.error;
  }

  std::string ContentDir() const { return (dir.path() / "content").string(); }
  std::string DataDir() const { return (dir.path() / "data").string(); }
  std::string BundleFile(const std::string& bundle) const {
    return (dir.path() / "data" / "AssetBundles" / bundle).string();
  }

  engine::EngineLoop loop;
  TempDir dir;
  engine::LogCapture log;
};

}  // namespace Korvane::testing

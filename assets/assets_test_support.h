#pragma once
// For the tests of this folder: a fresh engine world with its own temporary
// folders, content packed by the real packer into the persistent data
// folder (where the bundle layer finds downloaded bundles first), and the
// bundle layer's singletons emptied before and after each test.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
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
#include "testing/temp_dir.h"
#include "update/path_helper.h"

namespace Korvane::testing {

struct CommandResult {
  int status = -1;
  std::string output;  // standard output and standard error
};

// Runs a shell command line and collects what it prints.
inline CommandResult RunCommand(const std::string& command) {
  CommandResult r;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return r;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) r.output.append(buffer.data(), n);
  const int raw = ::pclose(pipe);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

inline std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// A 2x2 PNG header (the engine reads only the size).
inline std::string TinyPng() {
  std::string png = "\x89PNG\r\n\x1a\n";
  png += std::string("\0\0\0\x0d", 4) + "IHDR";
  png += std::string("\0\0\0\x02\0\0\0\x02", 8);
  png += std::string("\x08\x06\x00\x00\x00", 5) + std::string(4, '\0');
  return png;
}

class AssetsTest : public ::testing::Test {
 protected:
  AssetsTest() {
    engine::Application::SetPackageFolder((dir.path() / "package").string());
    engine::Application::SetPersistentDataPath((dir.path() / "data").string());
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
    BundlePacker::Options options;
    options.src = ContentDir();
    options.out = DataDir();
    options.version = "1.0.0";
    const BundlePacker::Result r = BundlePacker::Pack(options);
    ASSERT_TRUE(r.ok) << r.error;
  }

  std::string ContentDir() const { return (dir.path() / "content").string(); }
  std::string DataDir() const { return (dir.path() / "data").string(); }
  std::string BundleFile(const std::string& bundle) const {
    return (dir.path() / "data" / "AssetBundles" / bundle).string();
  }

  engine::EngineLoop loop;
  engine::testing::TempDir dir;
  engine::LogCapture log;
};

}  // namespace Korvane::testing

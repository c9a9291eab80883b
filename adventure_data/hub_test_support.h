#pragma once
// For the tests of the data hub and of what reads through it: the hub over a
// fresh copy of the test project (testdata/project), which a test may change
// before the hub starts. Every test starts and ends with no hub, bus or
// script state.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "adventure_data/data_manager.h"
#include "engine/runtime/log.h"
#include "testing/files.h"
#include "testing/temp_dir.h"

namespace com::korvane::tools {

class TestProjectHub : public ::testing::Test {
 protected:
  static std::filesystem::path Project() {
    return std::filesystem::path(VANTOR_SOURCE_DIR) / "adventure_data/testdata/project";
  }

  void SetUp() override {
    DataManager::Release();
    EventManager::Release();
    CopyProject(dir.path());
    DataManager::projectFolder = dir.path();
  }
  void TearDown() override {
    DataManager::Release();
    EventManager::Release();
    DataManager::DisposeLua();
    DataManager::SetBinders({});
    DataManager::projectFolder = ".";
  }

  // The test project's files into a folder, replacing changed ones.
  static void CopyProject(const std::filesystem::path& to) {
    std::filesystem::create_directories(to);
    std::filesystem::copy(Project(), to,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
  }
  void Script(const std::string& relative, const std::string& text) {
    Korvane::testing::ApplyFiles(dir.path() / "LuaProj/LuaScripts", {{relative, text}});
  }
  // Replaces data table `name` with the table constructor `body`.
  void Data(const std::string& name, const std::string& body) {
    Script("config/dataConfig/" + name + ".lua", "config.dataConfig." + name + " = " + body + "\n");
  }

  Korvane::testing::TempDir dir;
  engine::LogCapture capture;
};

}  // namespace com::korvane::tools

/*
 * Makes a folder named after the running test below the system's temporary folder, and sends reads
 * and writes there through the whole-file helpers.
 */
#include "testing/temp_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <system_error>

#include "testing/files.h"

namespace Korvane::testing {

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  // Null when no test is running, for example in suite-wide set-up.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name =
      info != nullptr ? std::string(info->test_suite_name()) + "." + info->name() : "test";
  // Parameterized tests have slashes in their names, which would nest folders: "Sizes/Map.Loads/0"
  // becomes "Sizes_Map.Loads_0".
  for (char& ch : name)
    if (ch == '/' || ch == '\\' || ch == ':') ch = '_';
  // The process id and a per-process count make the name unique among the
  // test processes that ctest -j runs at once.
  path_ = std::filesystem::temp_directory_path() /
          ("vantor-" + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  // Process ids are reused, so a run that was killed may have left a folder of this name.
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  // With an error code remove_all reports failure without throwing, which in a destructor would
  // end the process.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::Write(std::string_view relative, std::string_view content) const {
  const auto file = path_ / std::filesystem::path(relative);
  WriteFile(file, content);
  return file;
}

std::string TempDir::Read(std::string_view relative) const {
  return ReadFile(path_ / std::filesystem::path(relative));
}

}  // namespace Korvane::testing

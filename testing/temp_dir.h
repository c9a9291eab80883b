#pragma once
// For tests: a fresh folder, unique to the test and the process (safe under
// ctest -j), removed with everything in it when the object goes.

#include <filesystem>
#include <string>
#include <string_view>

namespace Korvane::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  std::filesystem::path operator/(std::string_view relative) const { return path_ / relative; }

  // Writes a file below the folder, making its sub-folders.
  std::filesystem::path Write(std::string_view relative, std::string_view content) const;
  // A file below the folder; empty when it cannot be read.
  std::string Read(std::string_view relative) const;

 private:
  std::filesystem::path path_;
};

}  // namespace Korvane::testing

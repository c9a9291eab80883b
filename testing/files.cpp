/*
 * Moves whole files in binary mode, so line ends and zero bytes pass unchanged, and builds tree
 * changes on top of that.
 */
#include "testing/files.h"

#include <fstream>
#include <iterator>

namespace Korvane::testing {

void WriteFile(const std::filesystem::path& file, std::string_view content) {
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void ApplyFiles(const std::filesystem::path& root,
                const std::map<std::string, std::string>& files) {
  for (const auto& [path, bytes] : files) {
    // An empty text can't make an empty file here; removing a path that does not exist is no
    // error.
    if (bytes.empty()) {
      std::filesystem::remove(root / path);
    } else {
      WriteFile(root / path, bytes);
    }
  }
}

std::string TinyPng(std::uint32_t width, std::uint32_t height) {
  std::string png = "\x89PNG\r\n\x1a\n";
  // The explicit length keeps the leading zero bytes, which a plain literal would end at. 0x0d is
  // 13, the IHDR data size: 4 + 4 + 5.
  png += std::string("\0\0\0\x0d", 4) + "IHDR";
  // PNG numbers are big-endian: 258 goes out as 00 00 01 02.
  for (std::uint32_t v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>((v >> shift) & 0xFF);
  png += std::string("\x08\x06\x00\x00\x00", 5) + std::string(4, '\0');
  return png;
}

}  // namespace Korvane::testing

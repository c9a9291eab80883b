#pragma once
// ZipUtils: single files and byte blocks in the LZMA-alone layout: five coder
// property bytes, the uncompressed length as 8 bytes little-endian, then the
// LZMA stream without end marker. Compression uses lc 3, lp 0, pb 2 and a
// 4 MiB dictionary (properties 5D 00 00 40 00).
//
//   ZipUtils::CompressFileLZMA("in.bin", "out.lzma");      // throws on failure
//   auto bytes = ZipUtils::DecompressFileLZMA(packed);     // nullopt on failure

#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace Korvane {

class ZipUtils {
 public:
  using Bytes = std::vector<std::uint8_t>;

  class LzmaError : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
  };

  static constexpr std::uint8_t DefaultProperties[5] = {0x5D, 0x00, 0x00, 0x40, 0x00};
  static constexpr std::size_t HeaderSize = 13;

  // Creates the target's folder when missing; replaces the target.
  static void CompressFileLZMA(std::string_view sourcePath, std::string_view targetPath);

  // File to file and bytes to file: false (after an error line) on failure.
  static bool DecompressFileLZMA(std::string_view compressedPath, std::string_view targetPath);
  static bool DecompressFileLZMA(const Bytes& compressed, std::string_view targetPath);
  // Stream form: rewinds the input first; the answer is positioned at its end;
  // null (after an error line) on failure.
  static std::unique_ptr<std::stringstream> DecompressFileLZMA(std::istream& compressed);
  // Bytes form: nullopt on failure, without a log line.
  static std::optional<Bytes> DecompressFileLZMA(const Bytes& compressed);

  // Creates the folder of a file path when it does not exist.
  static void CheckFileDir(std::string_view filePath);
};

}  // namespace Korvane

#pragma once
// MD5 checksums as 32 lower-case hexadecimal characters. Downloaded and
// installed bundles are verified by comparing these texts exactly, so every
// producer of a checksum must go through here. Stateless and safe on any
// thread.
//
//   std::optional<std::string> md5 = EncryptUtil::CalculateMD5(path);
//   if (!md5 || *md5 != record.MD5()) { /* missing or corrupt */ }

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Korvane {

class EncryptUtil {
 public:
  // Nothing when the file does not exist. Read failures throw
  // std::runtime_error after the file is closed.
  static std::optional<std::string> CalculateMD5(const std::string& fileName);
  // Nothing for a null stream; otherwise the stream is rewound to position 0
  // and hashed to its end. A stream that cannot be read throws.
  static std::optional<std::string> CalculateMD5(std::istream* stream);
  // Nothing for null data.
  static std::optional<std::string> CalculateMD5(const std::vector<std::uint8_t>* data);
  // The byte range [offset, offset + count) of data; nothing for null data. A
  // negative or out-of-range offset or count throws std::out_of_range.
  static std::optional<std::string> CalculateMD5(const std::vector<std::uint8_t>* data, int offset,
                                                 int count);
  // Bytes that are always present.
  static std::string CalculateMD5(std::span<const std::uint8_t> data);

  // Each byte as two lower-case hexadecimal digits, in order.
  static std::string ConvertMD5StrFromBytes(std::span<const std::uint8_t> bytes);

  // True for exactly 32 characters of 0-9 and a-f: the only form a checksum
  // takes in a manifest or a download cell.
  static bool IsMD5Text(std::string_view text);
};

}  // namespace Korvane

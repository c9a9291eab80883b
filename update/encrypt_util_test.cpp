/*
 * Checks the checksum functions against fixed digests, and for a large file against the in-memory
 * result for the same bytes. The same texts go through spans, vectors, streams and files, so the
 * separate reading loops must agree. The remaining tests cover absent input, range limits, read
 * failure and the hex form. Tests that need files each make their own TempDir.
 */
#include "update/encrypt_util.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "update/http_test_support.h"

namespace Korvane {
namespace {

using namespace testing;

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(EncryptUtil, KnownDigestsAgreeAcrossBytesStreamsAndFiles) {
  struct Case {
    std::string text;
    std::string md5;
  };
  const std::vector<Case> cases = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto bytes = Bytes(c.text);
    EXPECT_EQ(EncryptUtil::CalculateMD5(std::span<const std::uint8_t>(bytes)), c.md5);
    EXPECT_EQ(EncryptUtil::CalculateMD5(&bytes), c.md5);
    std::istringstream stream(c.text);
    stream.seekg(0, std::ios::end);  // hashed from the start whatever its position
    EXPECT_EQ(EncryptUtil::CalculateMD5(&stream), c.md5);
    WriteFile(dir / "f", c.text);
    EXPECT_EQ(EncryptUtil::CalculateMD5(dir / "f"), c.md5);
  }
}

TEST(EncryptUtil, LargeFileMatchesItsBytes) {
  TempDir dir;
  // With 1 MiB reads this takes three full blocks and a 17-byte tail, so hashing the whole buffer
  // after a short read would change the digest.
  std::string big(3 * 1024 * 1024 + 17, '\0');
  // The pattern repeats every 251 bytes, which does not divide the block size, so swapped or
  // repeated blocks would show.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 % 251);
  WriteFile(dir / "big", big);
  const auto bytes = Bytes(big);
  EXPECT_EQ(EncryptUtil::CalculateMD5(dir / "big"),
            EncryptUtil::CalculateMD5(std::span<const std::uint8_t>(bytes)));
}

TEST(EncryptUtil, AbsentInputGivesNothingNotEmptyText) {
  TempDir dir;
  EXPECT_EQ(EncryptUtil::CalculateMD5(dir / "missing"), std::nullopt);
  // The cast picks the overload; a bare nullptr would fit both the vector and the stream pointer.
  EXPECT_EQ(EncryptUtil::CalculateMD5(static_cast<const std::vector<std::uint8_t>*>(nullptr)),
            std::nullopt);
  EXPECT_EQ(EncryptUtil::CalculateMD5(static_cast<const std::vector<std::uint8_t>*>(nullptr), 0, 0),
            std::nullopt);
  EXPECT_EQ(EncryptUtil::CalculateMD5(static_cast<std::istream*>(nullptr)), std::nullopt);
}

TEST(EncryptUtil, RangeIsHashedAndCheckedAgainstTheData) {
  const auto data = Bytes("xxabcxx");
  EXPECT_EQ(EncryptUtil::CalculateMD5(&data, 2, 3), "900150983cd24fb0d6963f7d28e17f72");
  // An offset equal to the size is allowed with a zero count and gives the digest of no bytes.
  EXPECT_EQ(EncryptUtil::CalculateMD5(&data, 7, 0), "d41d8cd98f00b204e9800998ecf8427e");
  // In turn: negative offset, negative count, offset past the end, a range ending at 8 of 7 bytes,
  // and a count larger than the data.
  for (auto [offset, count] : {std::pair{-1, 1}, {0, -1}, {8, 0}, {5, 3}, {0, 8}}) {
    SCOPED_TRACE(std::to_string(offset) + "," + std::to_string(count));
    EXPECT_THROW(EncryptUtil::CalculateMD5(&data, offset, count), std::out_of_range);
  }
}

TEST(EncryptUtil, UnreadableFileThrows) {
  TempDir dir;
  std::filesystem::create_directories(dir / "folder");
  // The folder exists and can be opened read-only on Linux, so the exception comes from the first
  // read rather than from the open.
  EXPECT_THROW(EncryptUtil::CalculateMD5(dir / "folder"), std::runtime_error);
}

TEST(EncryptUtil, HexTextAndItsCheck) {
  const std::vector<std::uint8_t> bytes = {0x00, 0xff, 0x0a, 0xb7};
  EXPECT_EQ(EncryptUtil::ConvertMD5StrFromBytes(bytes), "00ff0ab7");
  EXPECT_TRUE(EncryptUtil::IsMD5Text("900150983cd24fb0d6963f7d28e17f72"));
  // Empty, upper case, 31 characters, 33 characters, letters beyond f, and a leading space at the
  // right length: each breaks one part of the check.
  for (std::string_view bad : {"", "900150983CD24FB0D6963F7D28E17F72",
                               "900150983cd24fb0d6963f7d28e17f7", "900150983cd24fb0d6963f7d28e17f722",
                               "900150983cd24fb0d6963f7d28e17fzz", " 00150983cd24fb0d6963f7d28e17f72"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(EncryptUtil::IsMD5Text(bad));
  }
}

}  // namespace
}  // namespace Korvane

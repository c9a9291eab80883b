/*
 * Exercises the cipher from outside: a known vector, both key lengths, output sizes, padding,
 * failures and the configured key. Most tests encrypt with hexadecimal key text and decrypt again.
 * Because the padding filler is random, cipher text is compared only over blocks that hold no
 * padding, and the last block is checked by its size or by a round trip.
 */
#include "update/triple_des.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/config.h"
#include "engine/runtime/application.h"
#include "engine/runtime/engine_loop.h"
#include "update/download_queue_test_support.h"

namespace Korvane {
namespace {

using Bytes = DES3Utils::Bytes;

// Copies the characters only, without a terminating NUL, so lengths in the tests are plain
// character counts.
Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }

// 32 digits, which decode to a 16-byte key; cases below shorten or extend it to get wrong lengths.
const std::string kKey16 = "0123456789abcdef23456789abcdef01";

// Which exception a call raises, with its message ("" when it returned).
template <typename F>
std::pair<std::string, std::string> Failure(F&& f) {
  // CryptoError derives from runtime_error and invalid_argument from logic_error, so neither
  // handler can take the other's exception. Any other type escapes and fails the test.
  try {
    f();
  } catch (const DES3Utils::CryptoError& e) {
    return {"crypto", e.what()};
  } catch (const std::invalid_argument& e) {
    return {"argument", e.what()};
  }
  return {"", ""};
}

TEST(DES3UtilsTest, MatchesThePublishedThreeKeyVector) {
  // Three-key example from the TDEA recommendation, ECB over three blocks.
  const std::string key = "0123456789ABCDEF23456789ABCDEF01456789ABCDEF0123";
  // The text is exactly 24 bytes, or three blocks. Its odd spelling is part of the vector, and
  // changing a letter would no longer match the expected bytes.
  Bytes sealed = DES3Utils::EncryptByte(key, B("The qufck brown fox jump"));
  ASSERT_EQ(sealed.size(), 32u);  // a whole-block input gains a padding block
  const Bytes expected = DES3Utils::HexStrToByteArray(
      "a826fd8ce53b855fcce21c8112256fe668d5c05dd9b6b900");
  // Only the 24 expected bytes are compared; the fourth block is padding and differs from run to
  // run.
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), sealed.begin()));
  EXPECT_EQ(DES3Utils::DescryptByte(key, sealed), B("The qufck brown fox jump"));
}

TEST(DES3UtilsTest, SixteenByteKeyIsTwoKeyTripleDes) {
  const Bytes plain = B("two-key check");
  Bytes sealed = DES3Utils::EncryptByte(kKey16, plain);
  // K1 K2 K1 as a three-key key deciphers what the 16-byte key enciphered.
  EXPECT_EQ(DES3Utils::DescryptByte(kKey16 + kKey16.substr(0, 16), sealed), plain);
}

TEST(DES3UtilsTest, OutputIsWholeBlocksAndRoundTrips) {
  struct Case {
    std::size_t in, out;
  };
  // The output is the next multiple of 8 strictly above the input, so 7 gives 8 but 8 gives 16.
  for (Case c : {Case{1, 8}, Case{7, 8}, Case{8, 16}, Case{9, 16}, Case{16, 24}, Case{100, 104}}) {
    Bytes plain(c.in);
    // The cast wraps at 256, so i = 7 gives 260 and is stored as 4. As 37 is odd, no value repeats
    // within these lengths.
    for (std::size_t i = 0; i < c.in; ++i) plain[i] = static_cast<std::uint8_t>(i * 37 + 1);
    Bytes sealed = DES3Utils::EncryptByte(kKey16, plain);
    EXPECT_EQ(sealed.size(), c.out) << c.in;
    EXPECT_EQ(DES3Utils::DescryptByte(kKey16, sealed), plain) << c.in;
  }
}

TEST(DES3UtilsTest, EachBlockStandsAloneAndOnlyThePaddingIsRandom) {
  // 19 bytes: two equal blocks, then "xyz" followed by 4 random bytes and the length byte 5.
  const Bytes plain = B("ABCDEFGHABCDEFGHxyz");
  Bytes a = DES3Utils::EncryptByte(kKey16, plain);
  Bytes b = DES3Utils::EncryptByte(kKey16, plain);
  ASSERT_EQ(a.size(), 24u);
  // The first two blocks hold no filler, so they are the same in both runs.
  EXPECT_TRUE(std::equal(a.begin(), a.begin() + 16, b.begin()));
  // Equal plain blocks give equal cipher blocks under one key, because no block depends on its
  // neighbour or on a starting value.
  EXPECT_TRUE(std::equal(a.begin(), a.begin() + 8, a.begin() + 8, a.begin() + 16));
  // 5 random filler bytes in the last block: equal outputs twice in a row
  // would mean the filler is not random.
  Bytes c = DES3Utils::EncryptByte(kKey16, plain);
  // The test fails only if both later runs match the first, so a single chance match does not
  // break it.
  EXPECT_FALSE(std::equal(a.begin() + 16, a.end(), b.begin() + 16) &&
               std::equal(a.begin() + 16, a.end(), c.begin() + 16));
}

TEST(DES3UtilsTest, KeyTextForms) {
  const Bytes plain = B("key forms");
  // Blanks around the key text must not change the key: the upper-case form without them decrypts
  // the result.
  Bytes sealed = DES3Utils::EncryptByte("  " + kKey16 + "\t\n", plain);
  std::string upper = kKey16;
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  EXPECT_EQ(DES3Utils::DescryptByte(upper, sealed), plain);
  EXPECT_EQ(DES3Utils::HexStrToByteArray(" 0aFf "), (Bytes{0x0a, 0xff}));
}

TEST(DES3UtilsTest, BadArgumentsFailWithTheirMessages) {
  struct Case {
    const char* what;
    std::function<void()> call;
    std::string kind, message;
  };
  const std::string arg = "参数错误";
  // Each case is a stored call, run later inside Failure. The 20-byte key is valid hexadecimal and
  // gets past decoding, so it is the cipher's key-size check that refuses it. The last case passes
  // key bytes directly and so reaches the block check without the text overload.
  const std::vector<Case> cases = {
      {"empty key", [] { DES3Utils::EncryptByte("", B("x")); }, "argument", arg},
      {"blank key", [] { DES3Utils::EncryptByte("   ", B("x")); }, "argument", arg},
      {"empty data", [] { DES3Utils::EncryptByte(kKey16, Bytes{}); }, "argument", arg},
      {"decrypt 7 bytes", [] { DES3Utils::DescryptByte(kKey16, Bytes(7)); }, "argument", arg},
      {"decrypt no key", [] { DES3Utils::DescryptByte("", Bytes(8)); }, "argument", arg},
      {"31 digits", [] { DES3Utils::EncryptByte(kKey16.substr(1), B("x")); }, "argument",
       "十六进制字符串长度不对"},
      {"not hex", [] { DES3Utils::HexStrToByteArray("zz"); }, "argument",
       "invalid hexadecimal digit pair"},
      {"20-byte key", [] { DES3Utils::EncryptByte(kKey16 + "00112233", B("x")); }, "crypto",
       "triple DES key must be 16 or 24 bytes"},
      {"12 bytes to decipher",
       [] { DES3Utils::DescryptByte(DES3Utils::HexStrToByteArray(kKey16), Bytes(12)); }, "crypto",
       "cipher text is not a whole number of blocks"},
  };
  for (const Case& c : cases) {
    auto [kind, message] = Failure(c.call);
    EXPECT_EQ(kind, c.kind) << c.what;
    EXPECT_EQ(message, c.message) << c.what;
  }
}

TEST(DES3UtilsTest, BadPaddingFailsCleanly) {
  // In ECB the first block of a longer cipher text deciphers on its own; its
  // last plain byte then stands where the padding length is read.
  for (std::uint8_t last : {std::uint8_t{0}, std::uint8_t{9}, std::uint8_t{0xff}}) {
    // Seven characters plus the chosen byte fill one block, so encryption puts its own padding
    // into a second block, which is cut off below. The values 0, 9 and 255 all lie outside 1 to 8.
    Bytes plain = B("1234567");
    plain.push_back(last);
    Bytes sealed = DES3Utils::EncryptByte(kKey16, plain);
    Bytes firstBlock(sealed.begin(), sealed.begin() + 8);
    auto [kind, message] = Failure([&] { DES3Utils::DescryptByte(kKey16, firstBlock); });
    EXPECT_EQ(kind, "crypto") << int(last);
    EXPECT_EQ(message, "bad padding");
  }
}

TEST(DES3UtilsTest, WrongKeyNeverGivesThePlainTextBack) {
  const Bytes plain = B("secret message!");
  Bytes sealed = DES3Utils::EncryptByte(kKey16, plain);
  const std::string wrong = "fedcba9876543210fedcba9876543211";
  // A wrong key can by chance produce a last byte from 1 to 8, and then the call returns normally.
  // Both outcomes are accepted, as long as the original text does not come back.
  try {
    EXPECT_NE(DES3Utils::DescryptByte(wrong, sealed), plain);
  } catch (const DES3Utils::CryptoError&) {
    // the usual outcome: the padding byte is out of range
  }
}

TEST(DES3UtilsTest, GeneratedKeysAreLowerHexAndWork) {
  std::string a = DES3Utils::GenerateKeybuilder();
  std::string b = DES3Utils::GenerateKeybuilder();
  ASSERT_EQ(a.size(), 32u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  // Each key has 128 random bits, so two equal ones would point to a broken generator.
  EXPECT_NE(a, b);
  const Bytes plain = B("generated");
  EXPECT_EQ(DES3Utils::DescryptByte(a, DES3Utils::EncryptByte(a, plain)), plain);
}

TEST(DES3UtilsTest, TheKeyIsADeploymentSetting) {
  testing::TempDir dir;
  engine::EngineLoop loop;
  engine::Application::SetPackageFolder(dir.str());
  Core::Runtime::Config::Destroy();
  testing::WriteFile(dir / "Resources/config", R"({"SDKType":"none"})");
  EXPECT_EQ(DES3Utils::EncryptKey(), "");  // no key is built in

  // The configuration read above has no key, so it is dropped before the file is replaced and the
  // next read sees the new one.
  Core::Runtime::Config::Destroy();
  // The raw string pieces close around the key to form a JSON object with one quoted value.
  testing::WriteFile(dir / "Resources/config", R"({"TextCipherKey":")" + kKey16 + R"("})");
  EXPECT_EQ(DES3Utils::EncryptKey(), kKey16);
  const Bytes plain = B("configured");
  EXPECT_EQ(DES3Utils::DescryptByte(kKey16, DES3Utils::EncryptByte(DES3Utils::EncryptKey(), plain)),
            plain);
  // Drops the loaded configuration so that this test's key does not stay behind for later tests.
  Core::Runtime::Config::Destroy();
}

}  // namespace
}  // namespace Korvane

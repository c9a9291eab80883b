/*
 * Checks the codec against independent references: ReferenceZlib compresses with zlib's one-shot
 * call and Mask applies the key byte by byte, so a body must equal Mask(ReferenceZlib(text), key).
 * Round trips, damaged bodies, the inflate limit, UTF-8 repair and Base64 are tested on top of
 * that. Spans returned by the codec are copied with ToBytes before the same instance works again,
 * because its next operation invalidates them.
 */
#include "net/packet_encrypt.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/frame.h"
#include "net/net_test_support.h"

namespace Korvane::Net {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::RandomText;

Bytes ToBytes(std::span<const std::uint8_t> s) { return Bytes(s.begin(), s.end()); }

// zlib's one-shot compressor at the default level and window: what every body
// must be before masking.
Bytes ReferenceZlib(std::string_view text) {
  // len goes in as the space available, a worst-case bound, and comes back as the size actually
  // used.
  uLongf len = compressBound(text.size());
  Bytes out(len);
  EXPECT_EQ(Z_OK, compress2(out.data(), &len, reinterpret_cast<const Bytef*>(text.data()),
                            text.size(), Z_DEFAULT_COMPRESSION));
  out.resize(len);
  return out;
}

// Works on its own copy and undoes itself when applied twice. The key must have at least eight
// characters.
Bytes Mask(Bytes bytes, std::string_view key) {
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] ^= static_cast<std::uint8_t>(key[i % 8]);
  return bytes;
}

TEST(PacketEncrypt, EmptyTextGivesTheZlibStreamOfNoDataMaskedAndHead00000008) {
  for (std::string_view key : {PacketEncrypt::XOR_KEY, std::string_view("QWERTYUI")}) {
    PacketEncrypt codec(key);
    const Bytes golden = {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
    EXPECT_EQ(Mask(golden, key), ToBytes(codec.Encrypt("")));

    const std::string frame = EncodeFrame(codec, "");
    // Eight head digits and eight body bytes make 16, and the head gives the length of the body
    // alone.
    ASSERT_EQ(16u, frame.size());
    EXPECT_EQ("00000008", frame.substr(0, 8));
    EXPECT_EQ(Mask(golden, key), Bytes(frame.begin() + 8, frame.end()));
  }
}

TEST(PacketEncrypt, BodyIsTheMaskedZlibStreamAndTheMaskRestartsForEveryBody) {
  PacketEncrypt codec("ABCDEFGH");
  const std::string texts[] = {"{\"cmd\":\"login\",\"user\":\"ann\"}", "x",
                               "\xE4\xBD\xA0\xE5\xA5\xBD, world", RandomText(3000, 1)};
  for (const auto& text : texts) {
    const Bytes first = ToBytes(codec.Encrypt(text));
    // The second call on the same instance shows that neither compression history nor mask
    // position carries over from the first.
    const Bytes second = ToBytes(codec.Encrypt(text));
    EXPECT_EQ(first, second) << "equal texts give equal bodies";
    EXPECT_EQ(Mask(ReferenceZlib(text), "ABCDEFGH"), first);
    // Decrypt unmasks in place, so it gets a copy and first stays as it was.
    Bytes body = first;
    EXPECT_EQ(text, codec.Decrypt(body));
  }
}

TEST(PacketEncrypt, ReaderAndWriterInstancesInteroperate) {
  PacketEncrypt writer, reader;
  for (const std::string& text : {std::string("hello"), std::string(), RandomText(100, 2)}) {
    Bytes body = ToBytes(writer.Encrypt(text));
    EXPECT_EQ(text, reader.Decrypt(body));
  }
}

TEST(PacketEncrypt, TextsBeyondTheResultBufferRoundTripAndShortTextsFollow) {
  PacketEncrypt writer, reader;
  // Random text compresses poorly, so its body is longer than the buffer;
  // the repeated one inflates far beyond the buffer from a short body.
  const std::string big = RandomText(200'000, 3);
  const std::string repeated(1'000'000, 'a');
  // The long text comes both first and last, so the large memory is used, released and used again,
  // with a short text after each round to show that nothing of the long result remains.
  for (const std::string* text : {&big, &repeated, &big}) {
    const auto body = writer.Encrypt(*text);
    if (text == &big) {
      EXPECT_GT(body.size(), PacketEncrypt::kBufferSize);
    }
    EXPECT_EQ(Mask(ReferenceZlib(*text), PacketEncrypt::XOR_KEY), ToBytes(body));
    // A copy is needed twice over: Decrypt wants writable bytes, and encoding "short" below ends
    // the life of body.
    Bytes copy = ToBytes(body);
    EXPECT_EQ(*text, reader.Decrypt(copy));

    Bytes small = ToBytes(writer.Encrypt("short"));
    EXPECT_EQ("short", reader.Decrypt(small));
  }
}

TEST(PacketEncrypt, CipherTextTwiceRestoresTheBytes) {
  PacketEncrypt codec("KEYKEYKE");
  // 37 is four words of eight and five bytes more, so both the word loop and the byte loop run.
  Bytes data(37);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  Bytes masked = data;
  codec.CipherText(masked);
  EXPECT_EQ(Mask(data, "KEYKEYKE"), masked);
  codec.CipherText(masked);
  EXPECT_EQ(data, masked);
}

TEST(PacketEncrypt, BodiesThatAreNotOneCompleteStreamFail) {
  PacketEncrypt codec;
  const Bytes good = ToBytes(codec.Encrypt("some text to send"));
  struct Case {
    const char* name;
    Bytes body;
  };
  // Cuts into the four-byte checksum at the end of the stream, so the text itself inflates but the
  // stream never finishes.
  Bytes truncated(good.begin(), good.end() - 3);
  Bytes damaged = good;
  // A bit flipped in the masked body is the same bit flipped after unmasking. This one hits the
  // compressed data and the next one the checksum.
  damaged[4] ^= 0x55;
  damaged[damaged.size() - 1] ^= 0x01;
  // Removing the built-in key from this body leaves a first byte of 0x78 ^ 'Z' ^ 'V' = 0x74, which
  // is not a valid zlib header.
  Bytes wrong_key = Mask(ReferenceZlib("some text to send"), "ZZZZZZZZ");
  const Case cases[] = {{"empty", {}},
                        {"truncated", truncated},
                        {"damaged", damaged},
                        {"other key", wrong_key},
                        {"garbage", Bytes(100, 0x42)}};
  // Each case is taken by value because Decrypt writes into its body.
  for (auto c : cases) {
    EXPECT_THROW(codec.Decrypt(c.body), PacketError) << c.name;
    // The instance stays usable after a failure.
    Bytes again = ToBytes(codec.Encrypt("after"));
    EXPECT_EQ("after", codec.Decrypt(again)) << c.name;
  }
}

TEST(PacketEncrypt, InflatingBeyondTheMaximumFailsAndTheMaximumItselfPasses) {
  const std::size_t max = 100'000;
  PacketEncrypt writer, reader(PacketEncrypt::XOR_KEY, max);
  // The maximum limits inflating only, so the writer can produce bodies that the reader must
  // refuse. Here 100000 bytes just pass and 100001 do not.
  Bytes at_max = ToBytes(writer.Encrypt(std::string(max, 'b')));
  EXPECT_EQ(max, reader.Decrypt(at_max).size());
  Bytes over = ToBytes(writer.Encrypt(std::string(max + 1, 'b')));
  EXPECT_THROW(reader.Decrypt(over), PacketError);
  // A bomb: a few kilobytes that would inflate to 50 MB.
  PacketEncrypt big_writer;
  Bytes bomb = ToBytes(big_writer.Encrypt(std::string(50'000'000, '\0')));
  EXPECT_LT(bomb.size(), 100'000u);
  PacketEncrypt default_reader;
  // The 50,000,000 bytes exceed the default maximum of 16,777,216, so inflating stops there and
  // never produces the whole text.
  EXPECT_THROW(default_reader.Decrypt(bomb), PacketError);
}

TEST(PacketEncrypt, KeysOfAnotherLengthAreRefused) {
  // The last key has the right length, 3 + 2 + 3 = 8 bytes, and is refused because two of them are
  // not ASCII.
  for (std::string_view key : {"", "SHORT", "NINECHARS", "KEY\xC3\xA9KEY"})
    EXPECT_THROW(PacketEncrypt codec(key), PacketError) << key;
}

TEST(DecodeUtf8, IllFormedSequencesBecomeReplacementCharacters) {
  const std::string R = "\xEF\xBF\xBD";
  struct Case {
    std::string in, out;
  };
  // The count of replacements matters: C0 can never begin a sequence, so C0 AF gives two, while E4
  // BD is the start of a valid one and gives one. The literal "a\xFF" "b" is split because b would
  // otherwise be read as a further hex digit.
  const Case cases[] = {
      {"plain", "plain"},
      {"\xE4\xBD\xA0\xF0\x9F\x98\x80", "\xE4\xBD\xA0\xF0\x9F\x98\x80"},
      {"a\xFF" "b", "a" + R + "b"},
      {"\xC0\xAF", R + R},                 // overlong
      {"\xED\xA0\x80", R + R + R},         // surrogate
      {"\xE4\xBD", R},                     // truncated at the end
      {"\xF0\x9F\x98" "x", R + "x"},       // truncated in the middle
      {"\xF4\x90\x80\x80", R + R + R + R}, // beyond U+10FFFF
      {std::string("\0a", 2), std::string("\0a", 2)},
  };
  for (const auto& c : cases) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(c.in.data());
    EXPECT_EQ(c.out, DecodeUtf8({p, c.in.size()})) << c.in;
  }
}

TEST(PacketEncrypt, IllFormedOutgoingTextIsSentRepaired) {
  PacketEncrypt codec;
  // The bad byte is replaced before compression, so the receiver gets valid text and has nothing
  // to repair.
  Bytes body = ToBytes(codec.Encrypt("a\xFFz"));
  EXPECT_EQ("a\xEF\xBF\xBDz", codec.Decrypt(body));
}

TEST(Base64ReportUtil, DecodesBase64OfAnUnmaskedStream) {
  // Base64 of zlib's stream of "hello report".
  const Bytes z = ReferenceZlib("hello report");
  static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  auto encode = [&](const Bytes& b) {
    std::string s;
    // Packs three bytes into 24 bits and emits four symbols. Bytes missing at the end count as
    // zero bits, and '=' takes the place of symbols that would hold none of the input.
    for (std::size_t i = 0; i < b.size(); i += 3) {
      std::uint32_t v = b[i] << 16;
      if (i + 1 < b.size()) v |= b[i + 1] << 8;
      if (i + 2 < b.size()) v |= b[i + 2];
      s += abc[(v >> 18) & 63];
      s += abc[(v >> 12) & 63];
      s += i + 1 < b.size() ? abc[(v >> 6) & 63] : '=';
      s += i + 2 < b.size() ? abc[v & 63] : '=';
    }
    return s;
  };
  Base64ReportUtil util;
  EXPECT_EQ("hello report", util.Decrypt(encode(z)));
  EXPECT_EQ("hello report", util.Decrypt(encode(z) + "\r\n"));
  // The Base64 itself is valid here; the failure comes from inflating, since this path never
  // removes a mask.
  EXPECT_THROW(util.Decrypt(encode(Mask(z, PacketEncrypt::XOR_KEY))), PacketError);
  // In turn: an unfinished quantum, data after padding, padding in second place, a character
  // outside the alphabet, and a second quantum after a padded one.
  for (const char* bad : {"abc", "ab=c", "a===", "ab*d", "YQ==YQ=="})
    EXPECT_THROW(util.Decrypt(bad), PacketError) << bad;
  EXPECT_EQ((Bytes{'a'}), DecodeBase64("YQ=="));
  EXPECT_EQ((Bytes{'a', 'b'}), DecodeBase64("YWI="));
  EXPECT_EQ((Bytes{'a', 'b', 'c'}), DecodeBase64("YWJj"));
}

}  // namespace
}  // namespace Korvane::Net

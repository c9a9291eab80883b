/*
 * Checks head formatting and parsing on their own, then runs whole streams through FrameDecoder by
 * way of Feed, which plays the part of the socket reader. Feed collects decoded texts, skipped
 * heads and the error that stopped it, so a test compares plain values.
 */
#include "net/frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace Korvane::Net {
namespace {

TEST(Frame, HeadsAreEightZeroPaddedDigits) {
  auto text = [](std::size_t n) {
    const auto h = FormatHead(n);
    return std::string(h.data(), h.size());
  };
  EXPECT_EQ("00000000", text(0));
  EXPECT_EQ("00001234", text(1234));
  EXPECT_EQ("99999999", text(kMaxFramedBody));
  EXPECT_THROW(FormatHead(kMaxFramedBody + 1), PacketError);
}

TEST(Frame, ParseHeadAcceptsDecimalWithWhiteSpaceAndSign) {
  struct Case {
    std::string text;
    std::optional<std::int32_t> value;
  };
  // The last rows are refused: a stray letter, blanks only, a sign without digits, an inner space,
  // a double sign, a hex prefix and a non-ASCII character.
  const Case cases[] = {
      {"00000012", 12},   {"00000000", 0},     {" +12    ", 12},  {"\t-5\r\n  ", -5},
      {"-0000005", -5},   {"99999999", 99999999},
      {"0000001x", {}},   {"        ", {}},    {"+       ", {}},  {"1 2     ", {}},
      {"--000001", {}},   {"0x000010", {}},    {"\xEF\xBF\xBD" "00001", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value, ParseHead(c.text)) << '"' << c.text << '"';
}

// Drives the decoder as the reader does: each receive hands over at most what
// the decoder wants, here at most `step` bytes.
struct Fed {
  std::vector<std::string> texts;
  std::vector<std::string> skipped;  // heads that were not numbers
  std::string error;
};

Fed Feed(PacketEncrypt& codec, const std::string& stream, std::size_t step) {
  FrameDecoder decoder(codec);
  Fed fed;
  std::size_t pos = 0;
  try {
    while (pos < stream.size()) {
      if (decoder.InHead()) {
        auto space = decoder.HeadSpace();
        // Copies no more than the step, the free head space and the rest of the stream allow, so a
        // step of 3 fills a head in receives of 3, 3 and 2 bytes.
        const std::size_t n = std::min({step, space.size(), stream.size() - pos});
        std::memcpy(space.data(), stream.data() + pos, n);
        pos += n;
        const auto head = decoder.HeadReceived(n);
        if (head.kind == FrameDecoder::Head::Kind::NotNumeric) fed.skipped.push_back(head.text);
      } else {
        const std::size_t n = std::min({decoder.BodyWanted(step), stream.size() - pos});
        const auto* p = reinterpret_cast<const std::uint8_t*>(stream.data() + pos);
        pos += n;
        if (auto text = decoder.BodyReceived({p, n})) fed.texts.push_back(*text);
      }
    }
    // A stream that ends right after a head leaves the loop before the body length is looked at;
    // this call makes the decoder check it.
    if (!decoder.InHead()) decoder.BodyWanted(step);
  } catch (const PacketError& e) {
    fed.error = e.what();
  }
  return fed;
}

TEST(FrameDecoder, CutsTheStreamIntoTextsWhateverTheReceiveSizes) {
  PacketEncrypt codec;
  const std::string big(40'000, 'q');
  // The zero head and the eight letters are complete heads without a body, so the frame after each
  // must still be read from its first byte.
  std::string stream = EncodeFrame(codec, "first") + "00000000" + EncodeFrame(codec, big) +
                       "abcdefgh" + EncodeFrame(codec, "last");
  for (std::size_t step : {1u, 3u, 8u, 5120u, 1u << 20}) {
    const Fed fed = Feed(codec, stream, step);
    EXPECT_EQ((std::vector<std::string>{"first", big, "last"}), fed.texts) << step;
    EXPECT_EQ((std::vector<std::string>{"abcdefgh"}), fed.skipped) << step;
    EXPECT_EQ("", fed.error) << step;
  }
}

TEST(FrameDecoder, BadLengthsFailBeforeTheBody) {
  // With a limit of 1000, a head of 1001 is the smallest that must fail.
  PacketEncrypt codec(PacketEncrypt::XOR_KEY, 1000);
  for (const char* head : {"-0000001", "00001001", "99999999"}) {
    const Fed fed = Feed(codec, head, 8);
    EXPECT_TRUE(fed.texts.empty()) << head;
    EXPECT_NE("", fed.error) << head;
  }
  PacketEncrypt writer;
  const Fed at_limit = Feed(codec, EncodeFrame(writer, std::string(1000, 'z')), 5120);
  EXPECT_EQ("", at_limit.error);
  ASSERT_EQ(1u, at_limit.texts.size());
}

}  // namespace
}  // namespace Korvane::Net

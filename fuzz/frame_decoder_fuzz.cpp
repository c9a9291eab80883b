// libFuzzer target for the reader's frame path: arbitrary bytes go through
// the same head parsing, length checks and body decoding as the connection's
// reader, once in the reader's own receive sizes and once a byte at a time.
// Both passes must agree, and every decoded text must be valid UTF-8.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "net/frame.h"
#include "net/packet_encrypt.h"

namespace {

using namespace Korvane::Net;

// Small enough that a bomb is refused quickly, large enough for real bodies.
constexpr std::size_t kMaxLength = 1u << 20;
constexpr std::size_t kReadChunk = 5120;

struct Outcome {
  std::vector<std::string> texts;
  int empty_heads = 0;
  int skipped_heads = 0;
  bool failed = false;
  bool operator==(const Outcome&) const = default;
};

Outcome Run(const std::uint8_t* data, std::size_t size, std::size_t step) {
  PacketEncrypt codec(PacketEncrypt::XOR_KEY, kMaxLength);
  FrameDecoder decoder(codec);
  Outcome out;
  std::size_t pos = 0;
  try {
    while (pos < size) {
      if (decoder.InHead()) {
        const auto space = decoder.HeadSpace();
        const std::size_t n = std::min({step, space.size(), size - pos});
        std::memcpy(space.data(), data + pos, n);
        pos += n;
        const auto head = decoder.HeadReceived(n);
        if (head.kind == FrameDecoder::Head::Kind::Empty) ++out.empty_heads;
        if (head.kind == FrameDecoder::Head::Kind::NotNumeric) ++out.skipped_heads;
      } else {
        const std::size_t n = std::min(decoder.BodyWanted(std::min(step, kReadChunk)), size - pos);
        const std::span<const std::uint8_t> got(data + pos, n);
        pos += n;
        if (auto text = decoder.BodyReceived(got)) out.texts.push_back(std::move(*text));
      }
    }
    // A length announced at the end must still pass the checks the reader
    // makes before its next receive.
    if (!decoder.InHead()) decoder.BodyWanted(kReadChunk);
  } catch (const PacketError&) {
    out.failed = true;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Outcome whole = Run(data, size, kReadChunk);
  const Outcome bytewise = Run(data, size, 1);
  if (!(whole == bytewise)) std::abort();
  for (const auto& text : whole.texts) {
    if (text.size() > kMaxLength) std::abort();
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    if (DecodeUtf8({p, text.size()}) != text) std::abort();
  }
  return 0;
}

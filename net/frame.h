#pragma once
// Frames on the stream: an eight-digit decimal head with the body's length,
// then the body. FrameDecoder is the reader's state machine, kept apart from
// the socket so that the game server and the fuzz target run the same path.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/packet_encrypt.h"

namespace Korvane::Net {

inline constexpr std::size_t HEADER_LENGTH = 8;
// The largest length eight decimal digits can carry.
inline constexpr std::size_t kMaxFramedBody = 99'999'999;

// The head of a body of `length` bytes, zero-padded ("00001234"). Throws
// PacketError when the length does not fit in eight digits.
std::array<char, HEADER_LENGTH> FormatHead(std::size_t length);

// A head's text as a decimal integer: surrounding ASCII white space and one
// leading sign are accepted. No value when the text is not such a number.
std::optional<std::int32_t> ParseHead(std::string_view text);

// Head text followed by the encoded body of `msg`, ready to send.
std::string EncodeFrame(PacketEncrypt& codec, std::string_view msg);

class FrameDecoder {
 public:
  // What a completed head turned out to be.
  struct Head {
    enum class Kind {
      Incomplete,  // fewer than 8 bytes so far; receive more into HeadSpace()
      Body,        // a body of `length` bytes follows (possibly invalid, see BodyWanted)
      Empty,       // a head of 0: no body, the next bytes are a head
      NotNumeric,  // not a number: skipped, the next bytes are a head
    };
    Kind kind = Kind::Incomplete;
    std::string text;        // the head decoded as UTF-8 (when complete)
    std::int32_t length = 0; // the parsed value (Body)
  };

  // `codec` decodes the bodies; its maximum length also bounds the head.
  explicit FrameDecoder(PacketEncrypt& codec);

  bool InHead() const { return content_length_ == 0; }

  // Head phase: the unfilled rest of the 8-byte head; after receiving n bytes
  // into it, call HeadReceived(n).
  std::span<std::uint8_t> HeadSpace();
  Head HeadReceived(std::size_t n);

  // Body phase: how many bytes to receive next (at most `chunk`, never beyond
  // the current body). Throws PacketError, before anything is allocated, when
  // the announced length is negative or above the codec's maximum.
  std::size_t BodyWanted(std::size_t chunk) const;
  // Appends received body bytes (at most BodyWanted). When the body is
  // complete returns its decoded text; throws PacketError when it does not
  // decode. The decoder is then back in the head phase.
  std::optional<std::string> BodyReceived(std::span<const std::uint8_t> bytes);

  // Bytes of the current body still missing.
  std::int32_t ContentLength() const { return content_length_; }

 private:
  PacketEncrypt& codec_;
  std::array<std::uint8_t, HEADER_LENGTH> head_{};
  std::size_t head_filled_ = 0;
  std::int32_t content_length_ = 0;
  std::vector<std::uint8_t> receive_stream_;
};

}  // namespace Korvane::Net

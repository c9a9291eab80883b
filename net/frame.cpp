/*
 * Writes and reads length-prefixed frames. EncodeFrame encodes the text and puts the body's size
 * in front as eight digits; FrameDecoder reverses this as a state machine driven by
 * content_length_, where zero means the next bytes belong to a head. The caller alternates
 * HeadSpace with HeadReceived, or BodyWanted with BodyReceived, as InHead tells it.
 */
#include "net/frame.h"

#include <algorithm>

namespace Korvane::Net {
namespace {

bool IsHeadSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::array<char, HEADER_LENGTH> FormatHead(std::size_t length) {
  if (length > kMaxFramedBody)
    throw PacketError("a body of " + std::to_string(length) +
                      " bytes does not fit in an eight-digit head");
  std::array<char, HEADER_LENGTH> head;
  // Fills from the last digit backwards and always runs eight times, which gives the zero padding:
  // 1234 becomes "00001234".
  for (std::size_t i = HEADER_LENGTH; i-- > 0;) {
    head[i] = static_cast<char>('0' + length % 10);
    length /= 10;
  }
  return head;
}

std::optional<std::int32_t> ParseHead(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && IsHeadSpace(text[b])) ++b;
  while (e > b && IsHeadSpace(text[e - 1])) --e;
  bool negative = false;
  if (b < e && (text[b] == '+' || text[b] == '-')) {
    negative = text[b] == '-';
    ++b;
  }
  if (b == e) return std::nullopt;
  std::int64_t value = 0;
  for (std::size_t i = b; i < e; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Eight characters cannot overflow, but the text may come from elsewhere.
    if (value > std::int64_t{1} << 31) return std::nullopt;
  }
  if (negative) value = -value;
  // The loop lets 2147483648 through so that its negative, the smallest 32-bit value, can be
  // parsed; the positive one is refused here.
  if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::string EncodeFrame(PacketEncrypt& codec, std::string_view msg) {
  // The head carries the encoded size, so the body has to be encoded first.
  const auto body = codec.Encrypt(msg);
  const auto head = FormatHead(body.size());
  std::string frame;
  frame.reserve(HEADER_LENGTH + body.size());
  frame.append(head.data(), head.size());
  frame.append(reinterpret_cast<const char*>(body.data()), body.size());
  return frame;
}

FrameDecoder::FrameDecoder(PacketEncrypt& codec) : codec_(codec) {}

std::span<std::uint8_t> FrameDecoder::HeadSpace() {
  return {head_.data() + head_filled_, HEADER_LENGTH - head_filled_};
}

FrameDecoder::Head FrameDecoder::HeadReceived(std::size_t n) {
  head_filled_ += std::min(n, HEADER_LENGTH - head_filled_);
  Head head;
  if (head_filled_ < HEADER_LENGTH) return head;
  // Reset before parsing, so that the next head starts at the first byte whatever this one turns
  // out to be.
  head_filled_ = 0;
  head.text = DecodeUtf8(head_);
  const auto value = ParseHead(head.text);
  if (!value) {
    head.kind = Head::Kind::NotNumeric;
    return head;
  }
  head.length = *value;
  if (*value == 0) {
    head.kind = Head::Kind::Empty;
    return head;
  }
  head.kind = Head::Kind::Body;
  // A negative length is stored too; it ends the head phase and makes BodyWanted throw.
  content_length_ = *value;
  receive_stream_.clear();
  return head;
}

std::size_t FrameDecoder::BodyWanted(std::size_t chunk) const {
  if (content_length_ < 0)
    throw PacketError("invalid body length " + std::to_string(content_length_));
  // Received plus missing bytes give the announced length at any point: 400 received and 600
  // missing make 1000.
  const std::size_t announced = receive_stream_.size() + static_cast<std::size_t>(content_length_);
  if (announced > codec_.MaxLength())
    throw PacketError("body length " + std::to_string(announced) + " exceeds the limit of " +
                      std::to_string(codec_.MaxLength()) + " bytes");
  return std::min(chunk, static_cast<std::size_t>(content_length_));
}

std::optional<std::string> FrameDecoder::BodyReceived(std::span<const std::uint8_t> bytes) {
  // Clamping at zero keeps a negative length from turning into a huge unsigned count.
  const std::size_t n = std::min(bytes.size(), static_cast<std::size_t>(std::max(content_length_, 0)));
  receive_stream_.insert(receive_stream_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
  content_length_ -= static_cast<std::int32_t>(n);
  if (content_length_ != 0) return std::nullopt;
  // The body is complete: whatever the decode gives, the next bytes are a head.
  struct Clear {
    std::vector<std::uint8_t>& v;
    ~Clear() { v.clear(); }
  } clear{receive_stream_};
  // The guard empties the buffer after the decode has read it, also when the decode throws.
  return codec_.Decrypt(receive_stream_);
}

}  // namespace Korvane::Net

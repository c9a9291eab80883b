#pragma once
// Little-endian byte helpers of the voice formats, and the 44-byte header of
// a 16-bit PCM RIFF WAVE buffer.

#include <cstdint>
#include <span>
#include <vector>

namespace Korvane::voice_bytes {

inline std::uint32_t U32(std::span<const std::uint8_t> b, std::uint64_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
inline std::uint16_t U16(std::span<const std::uint8_t> b, std::uint64_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// "RIFF", the length after it, "WAVE", a 16-byte "fmt " chunk (PCM), and
// the head of the "data" chunk of dataBytes bytes that follow.
inline void PutWavHeader(std::vector<std::uint8_t>& out, std::uint16_t channels, std::uint32_t rate,
                         std::uint32_t dataBytes) {
  out.reserve(out.size() + 44 + dataBytes);
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  Put32(out, 36 + dataBytes);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(out, 16);
  Put16(out, 1);
  Put16(out, channels);
  Put32(out, rate);
  Put32(out, channels * 2u * rate);
  Put16(out, static_cast<std::uint16_t>(channels * 2));
  Put16(out, 16);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  Put32(out, dataBytes);
}

}  // namespace Korvane::voice_bytes

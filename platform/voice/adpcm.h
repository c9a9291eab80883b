#pragma once
// Adpcm: an IMA ADPCM codec (4 bits per 16-bit sample). Encode and Decode
// each start from the reset state, so a buffer decodes on its own:
//
//   Adpcm adpcm;
//   std::vector<std::uint8_t> packed = adpcm.Encode(samples);   // two samples a byte, low nibble
//   first std::vector<std::int16_t> back = adpcm.Decode(packed);       // an even count
//
// Not thread-safe: one codec per thread.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Korvane {

class Adpcm {
 public:
  static const std::array<int, 16> indexTable;
  static const std::array<int, 89> stepsizeTable;

  int predictedSample = 0;
  int stepsize = 7;
  int index = 0;
  int newSample = 0;

  // Predicted sample 0, step 7, index 0.
  void Init();
  // Half the sample count in bytes, plus one when the count is odd (its last
  // byte then carries only a low nibble).
  std::vector<std::uint8_t> Encode(std::span<const std::int16_t> samples);
  // Two samples per byte.
  std::vector<std::int16_t> Decode(std::span<const std::uint8_t> data);

  // One sample to one nibble, and back, advancing the state.
  std::uint8_t ADPCM_Encode(std::int16_t sample);
  std::int16_t ADPCM_Decode(std::uint8_t code);
};

}  // namespace Korvane

/*
 * Packs 16-bit samples into 4-bit codes by coding the difference from a predicted sample, in a
 * step that grows after large differences and shrinks after small ones. Encoding and decoding both
 * pass the code through Reconstruct, which moves the shared state, so equal codes from an equal
 * start give equal states. The one-sample calls carry on from the current state; Encode and Decode
 * reset it first.
 */
#include "platform/voice/adpcm.h"

#include <algorithm>

namespace Korvane {

const std::array<int, 16> Adpcm::indexTable = {-1, -1, -1, -1, 2, 4, 6, 8,
                                               -1, -1, -1, -1, 2, 4, 6, 8};

const std::array<int, 89> Adpcm::stepsizeTable = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

void Adpcm::Init() {
  predictedSample = 0;
  stepsize = 7;
  index = 0;
  newSample = 0;
}

namespace {

// The sample the nibble stands for, from the state before it; the state's
// step then moves by the index table.
int Reconstruct(Adpcm& a, std::uint8_t code) {
  // An eighth of the step is added for every code, and the three low bits add a whole, a half and
  // a quarter step. With step 16, code 5 gives 2 + 16 + 4 = 22.
  int diff = a.stepsize >> 3;
  if (code & 4) diff += a.stepsize;
  if (code & 2) diff += a.stepsize >> 1;
  if (code & 1) diff += a.stepsize >> 2;
  int sample = (code & 8) ? a.predictedSample - diff : a.predictedSample + diff;
  sample = std::clamp(sample, -32768, 32767);
  a.predictedSample = sample;
  // Clamping keeps the index inside the 89 entries of stepsizeTable.
  a.index = std::clamp(a.index + Adpcm::indexTable[code & 0x0F], 0, 88);
  a.stepsize = Adpcm::stepsizeTable[static_cast<std::size_t>(a.index)];
  return sample;
}

}  // namespace

std::uint8_t Adpcm::ADPCM_Encode(std::int16_t sample) {
  int diff = sample - predictedSample;
  std::uint8_t code = 0;
  if (diff < 0) {
    code = 8;
    diff = -diff;
  }
  int step = stepsize;
  // From reset, sample 10 exceeds step 7 and leaves 3, which meets the half step 3 and leaves 0.
  // The code is 6, the new prediction 7 + 3 = 10, and index 6 makes the next step 13.
  if (diff >= step) {
    code |= 4;
    diff -= step;
  }
  step >>= 1;
  if (diff >= step) {
    code |= 2;
    diff -= step;
  }
  step >>= 1;
  if (diff >= step) code |= 1;
  // The encoder follows the decoder's reconstruction so that both stay in step.
  newSample = Reconstruct(*this, code);
  return code;
}

std::int16_t Adpcm::ADPCM_Decode(std::uint8_t code) {
  newSample = Reconstruct(*this, code & 0x0F);
  return static_cast<std::int16_t>(newSample);
}

std::vector<std::uint8_t> Adpcm::Encode(std::span<const std::int16_t> samples) {
  Init();
  std::vector<std::uint8_t> out((samples.size() + 1) / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const std::uint8_t code = ADPCM_Encode(samples[i]);
    out[i / 2] |= (i % 2 == 0) ? code : static_cast<std::uint8_t>(code << 4);
  }
  return out;
}

std::vector<std::int16_t> Adpcm::Decode(std::span<const std::uint8_t> data) {
  Init();
  std::vector<std::int16_t> out;
  out.reserve(data.size() * 2);
  for (std::uint8_t b : data) {
    out.push_back(ADPCM_Decode(b & 0x0F));
    out.push_back(ADPCM_Decode(static_cast<std::uint8_t>(b >> 4)));
  }
  return out;
}

}  // namespace Korvane

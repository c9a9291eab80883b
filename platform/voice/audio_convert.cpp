/*
 * Converts voice clips between 16-bit mono PCM WAV and AMR-WB, one codec frame at a time. To
 * AMR-WB, ReadPcm finds the samples in the WAV and the encoder appends each frame after the magic
 * text; the way back checks the whole stream before it decodes. Both build the result in a vector
 * and pass it to Hand, whose malloc'd block the caller must give to free_memory. A null result
 * comes with a status that tells the reason.
 */
#include "platform/voice/audio_convert.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/voice/bytes.h"

extern "C" {
#include <opencore-amrwb/dec_if.h>
#include <vo-amrwbenc/enc_if.h>
}

namespace Korvane {
namespace {

using namespace voice_bytes;

constexpr std::string_view kMagic = "#!AMR-WB\n";
// The highest bit rate (23.85 kbit/s): voice messages are short and clarity
// matters more than size.
constexpr int kEncodeMode = 8;
// Bytes of one frame after its table-of-contents byte, by frame type; -1 for
// the reserved types.
constexpr int kFrameBytes[16] = {17, 23, 32, 36, 40, 46, 50, 58, 60, 5, -1, -1, -1, -1, 0, 0};

struct EncoderExit {
  void operator()(void* s) const { E_IF_exit(s); }
};
struct DecoderExit {
  void operator()(void* s) const { D_IF_exit(s); }
};

// A malloc'd copy of the bytes: what free_memory releases.
std::uint8_t* Hand(const std::vector<std::uint8_t>& bytes, int& size) {
  // malloc may return null for 0 bytes, so at least one is requested and null can only mean
  // failure.
  auto* block = static_cast<std::uint8_t*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
  if (block == nullptr) return nullptr;
  if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
  size = static_cast<int>(bytes.size());
  return block;
}

// The samples of a 16-bit mono 16 kHz PCM WAV; the status otherwise.
int ReadPcm(const std::uint8_t* wav, std::size_t size, const std::uint8_t*& samples,
            std::size_t& count) {
  const std::span<const std::uint8_t> bytes(wav, wav == nullptr ? 0 : size);
  if (wav == nullptr || size < 12 || std::memcmp(wav, "RIFF", 4) != 0 ||
      std::memcmp(wav + 8, "WAVE", 4) != 0)
    return AudioConvert::StatusBadInput;
  bool haveFormat = false;
  // 64-bit offsets hold the sum of a position and a 32-bit chunk length, so a huge length ends the
  // loop instead of wrapping round.
  std::uint64_t at = 12;
  while (at + 8 <= size) {
    const std::uint8_t* chunk = wav + at;
    const std::uint64_t length = U32(bytes, at + 4);
    const std::uint64_t body = at + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (length < 16 || body + 16 > size) return AudioConvert::StatusBadInput;
      if (U16(bytes, body) != 1 || U16(bytes, body + 2) != 1 ||
          U32(bytes, body + 4) != AudioConvert::SampleRate || U16(bytes, body + 14) != 16)
        return AudioConvert::StatusUnsupported;
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) return AudioConvert::StatusBadInput;
      const std::uint64_t available = size - body;
      samples = wav + body;
      // A length beyond the end of the buffer is cut to what is there, and an odd last byte is
      // dropped: 7 bytes give 3 samples.
      count = static_cast<std::size_t>((length < available ? length : available) / 2);
      return AudioConvert::StatusOk;
    }
    // Chunks are padded to an even length.
    at = body + length + (length & 1);
  }
  return AudioConvert::StatusBadInput;
}

}  // namespace

std::uint8_t* AudioConvert::convert_wav_to_amrwb(const std::uint8_t* wavSrc, int wavSrcSize,
                                                 int& status, int& amrSize) {
  amrSize = 0;
  const std::uint8_t* pcm = nullptr;
  std::size_t count = 0;
  status = wavSrcSize < 0 ? StatusBadInput
                          : ReadPcm(wavSrc, static_cast<std::size_t>(wavSrcSize), pcm, count);
  if (status != StatusOk) return nullptr;

  std::unique_ptr<void, EncoderExit> encoder(E_IF_init());
  if (!encoder) {
    status = StatusCodecFailure;
    return nullptr;
  }
  std::vector<std::uint8_t> out(kMagic.begin(), kMagic.end());
  // Rounds up, so one sample more than a full frame costs a second frame; with no samples the
  // result is the magic text alone.
  const std::size_t frames = (count + FrameSamples - 1) / FrameSamples;
  out.reserve(out.size() + frames * 61);
  short speech[FrameSamples];
  unsigned char frame[64];
  for (std::size_t f = 0; f < frames; ++f) {
    // The last frame is padded with silence.
    for (std::size_t i = 0; i < FrameSamples; ++i) {
      const std::size_t s = f * FrameSamples + i;
      // Low byte first: 0x34 0x12 becomes 0x1234. The cast then turns 0xFFFF into -1.
      speech[i] = s < count ? static_cast<short>(pcm[2 * s] | pcm[2 * s + 1] << 8) : 0;
    }
    const int n = E_IF_encode(encoder.get(), kEncodeMode, speech, frame, 0);
    if (n <= 0 || n > static_cast<int>(sizeof frame)) {
      status = StatusCodecFailure;
      return nullptr;
    }
    out.insert(out.end(), frame, frame + n);
  }
  std::uint8_t* block = Hand(out, amrSize);
  if (block == nullptr) status = StatusCodecFailure;
  return block;
}

std::uint8_t* AudioConvert::convert_amrwb_to_wav(const std::uint8_t* amrSrc, int amrSrcSize,
                                                 int& status, int& wavSize) {
  wavSize = 0;
  // The signed comparison also refuses a negative size before it is cast to size_t.
  if (amrSrc == nullptr || amrSrcSize < static_cast<int>(kMagic.size()) ||
      std::memcmp(amrSrc, kMagic.data(), kMagic.size()) != 0) {
    status = StatusBadInput;
    return nullptr;
  }
  const std::size_t size = static_cast<std::size_t>(amrSrcSize);
  // Walk the frames first: a bad or too long stream is refused before any
  // sample buffer is made.
  std::vector<std::size_t> starts;
  for (std::size_t at = kMagic.size(); at < size;) {
    // The frame type sits in bits 3 to 6 of the leading byte: 0x44 >> 3 is 8, for which
    // kFrameBytes gives 60 bytes, so the next frame starts 61 bytes on.
    const int bytes = kFrameBytes[(amrSrc[at] >> 3) & 0x0F];
    if (bytes < 0 || at + 1 + static_cast<std::size_t>(bytes) > size) {
      status = StatusBadInput;
      return nullptr;
    }
    // Tested before the frame is added, so a stream of exactly the limit passes.
    if (starts.size() >= static_cast<std::size_t>(MaxDecodeSeconds) * SampleRate / FrameSamples) {
      status = StatusTooLong;
      return nullptr;
    }
    starts.push_back(at);
    at += 1 + static_cast<std::size_t>(bytes);
  }
  if (starts.empty()) {
    status = StatusBadInput;
    return nullptr;
  }

  std::unique_ptr<void, DecoderExit> decoder(D_IF_init());
  if (!decoder) {
    status = StatusCodecFailure;
    return nullptr;
  }
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(starts.size() * FrameSamples * 2);
  std::vector<std::uint8_t> out;
  PutWavHeader(out, 1, SampleRate, dataBytes);
  short synth[FrameSamples];
  // The first walk has checked that each of these frames ends within the buffer, so the decoder
  // gets no cut-off frame.
  for (std::size_t at : starts) {
    D_IF_decode(decoder.get(), amrSrc + at, synth, _good_frame);
    for (short s : synth) Put16(out, static_cast<std::uint16_t>(s));
  }
  std::uint8_t* block = Hand(out, wavSize);
  status = block == nullptr ? StatusCodecFailure : StatusOk;
  return block;
}

// The release for blocks from both conversions, as Hand takes them from malloc; free does nothing
// for null.
void AudioConvert::free_memory(void* ptr) { std::free(ptr); }

}  // namespace Korvane

/*
 * Codes 16-bit samples as narrow-band Speex frames and back, and converts samples to and from
 * audio clips. MicrophoneLua joins the two halves: End goes from clip to shorts to frames to
 * Base64 text, and Decode runs the same way back. The codec calls share one encoder and one
 * decoder held in this file, so an init call has to come before coding, and what one caller sets
 * up or disposes affects the others.
 */
#include "platform/voice/nspeex.h"

#include <speex/speex.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "core/log.h"
#include "platform/voice/base64.h"
#include "platform/voice/bytes.h"

namespace Korvane::NSpeexInterface {
namespace {

// One codec state with its bit buffer; released when replaced or disposed.
class SpeexCoder {
 public:
  // A failed init throws before speex_bits_init has run, and as the destructor does not run for a
  // half-built object, nothing is left to release. Only an encoder gets the quality.
  SpeexCoder(bool encoder, int quality) : encoder_(encoder) {
    state_ = encoder ? speex_encoder_init(&speex_nb_mode) : speex_decoder_init(&speex_nb_mode);
    if (state_ == nullptr) throw std::runtime_error("NSpeex: the codec could not be set up");
    speex_bits_init(&bits_);
    if (encoder) speex_encoder_ctl(state_, SPEEX_SET_QUALITY, &quality);
  }
  // A copy would own the same state and bits, and both would release them.
  SpeexCoder(const SpeexCoder&) = delete;
  SpeexCoder& operator=(const SpeexCoder&) = delete;
  ~SpeexCoder() {
    speex_bits_destroy(&bits_);
    if (encoder_) {
      speex_encoder_destroy(state_);
    } else {
      speex_decoder_destroy(state_);
    }
  }
  void* state() const { return state_; }
  SpeexBits& bits() { return bits_; }

 private:
  bool encoder_;
  void* state_ = nullptr;
  SpeexBits bits_{};
};

std::unique_ptr<SpeexCoder> g_encoder;
std::unique_ptr<SpeexCoder> g_decoder;

}  // namespace

// The new coder is built before the old one is released, so if set-up throws, the earlier encoder
// stays in place.
void NSpeex::encoder_init(int quality) { g_encoder = std::make_unique<SpeexCoder>(true, quality); }

int NSpeex::encoder_encode(const std::int16_t* data, std::uint8_t* output) {
  if (!g_encoder) throw std::logic_error("NSpeex: encoder_encode before encoder_init");
  spx_int16_t frame[FrameSize];
  // The encoder may overwrite its input, so it works on a copy and the caller's samples stay as
  // they were.
  std::copy_n(data, FrameSize, frame);
  // Clears the previous frame's bits, which would otherwise be written out again. The codec state
  // is kept, as Speex carries its history from frame to frame.
  speex_bits_reset(&g_encoder->bits());
  speex_encode_int(g_encoder->state(), frame, &g_encoder->bits());
  return speex_bits_write(&g_encoder->bits(), reinterpret_cast<char*>(output), MaxFrameBytes);
}

void NSpeex::encoder_dispose() { g_encoder.reset(); }

void NSpeex::decoder_init() { g_decoder = std::make_unique<SpeexCoder>(false, 0); }

void NSpeex::decoder_decode(int nbBytes, const std::uint8_t* data, std::int16_t* output) {
  if (!g_decoder) throw std::logic_error("NSpeex: decoder_decode before decoder_init");
  speex_bits_read_from(&g_decoder->bits(), reinterpret_cast<const char*>(data), nbBytes);
  spx_int16_t frame[FrameSize];
  // A frame that does not decode becomes 160 zeros, so the output is filled either way and later
  // frames keep their place in time.
  if (speex_decode_int(g_decoder->state(), &g_decoder->bits(), frame) != 0)
    std::fill_n(frame, FrameSize, 0);
  std::copy_n(frame, FrameSize, output);
}

void NSpeex::decoder_dispose() { g_decoder.reset(); }

// 480 samples give three frames. No samples at all give an empty stream, not an empty optional.
std::optional<std::vector<std::uint8_t>> NSpeex::Encode(std::span<const std::int16_t> data) {
  if (data.size() % FrameSize != 0) {
    Log::e("Invalid Data Length.");
    return std::nullopt;
  }
  std::vector<std::uint8_t> out;
  std::int16_t FrameSizeBuffer[FrameSize];
  std::uint8_t buffer[MaxFrameBytes];
  for (std::size_t at = 0; at < data.size(); at += FrameSize) {
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(at), FrameSize, FrameSizeBuffer);
    const int n = encoder_encode(FrameSizeBuffer, buffer);
    voice_bytes::Put32(out, static_cast<std::uint32_t>(n));
    out.insert(out.end(), buffer, buffer + n);
  }
  return out;
}

std::vector<std::int16_t> NSpeex::Decode(std::span<const std::uint8_t> data) {
  // The frames are checked first so that a bad count decodes nothing.
  std::size_t frames = 0;
  // The 64-bit offset lets the largest 32-bit count be added without wrapping round before it is
  // compared with the size.
  for (std::uint64_t at = 0; at < data.size();) {
    // One to three bytes left over cannot hold a count, so they spoil the whole stream.
    if (at + 4 > data.size()) return {};
    const std::int32_t n = static_cast<std::int32_t>(voice_bytes::U32(data, at));
    if (n < 0 || at + 4 + static_cast<std::uint64_t>(n) > data.size()) return {};
    at += 4 + static_cast<std::uint64_t>(n);
    ++frames;
  }
  std::vector<std::int16_t> out(frames * FrameSize);
  std::size_t at = 0;
  for (std::size_t f = 0; f < frames; ++f) {
    // Read without checks, since the first pass has proved that each count and its bytes lie
    // inside the data.
    const int n = static_cast<int>(voice_bytes::U32(data, at));
    decoder_decode(n, data.data() + at + 4, out.data() + f * FrameSize);
    at += 4 + static_cast<std::size_t>(n);
  }
  return out;
}

std::vector<std::uint8_t> NSpeakAudioClipConverter::AudioClipToBytes(
    const engine::AudioClip& clip) {
  std::vector<std::uint8_t> out;
  out.reserve(clip.data().size());
  for (float s : clip.data()) {
    // 0.5 gives 64 + 127 = 191, and 1.0 gives 255. The clamp below must come before the cast,
    // which is undefined for a float outside the byte's range.
    const float v = std::nearbyint(s * 128.0f) + 127.0f;
    out.push_back(static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f)));
  }
  return out;
}

std::vector<std::int16_t> NSpeakAudioClipConverter::AudioClipToShorts(const engine::AudioClip& clip,
                                                                      float gain) {
  std::vector<std::int16_t> out;
  out.reserve(clip.data().size());
  for (float s : clip.data())
    out.push_back(static_cast<std::int16_t>(std::clamp(s * gain, -1.0f, 1.0f) * 3267.0f));
  return out;
}

namespace {

// Shared by both conversions to a clip. The channel test stands first because the later ones
// divide by it, and the frame count must fit the int that Create takes. Four samples in two
// channels make a clip of length 2.
template <class S, class F>
engine::Handle<engine::AudioClip> MakeClip(std::span<const S> data, int channels, int frequency,
                                           F toFloat) {
  if (channels <= 0 || frequency <= 0 || data.size() < static_cast<std::size_t>(channels) ||
      data.size() / static_cast<std::size_t>(channels) > INT32_MAX)
    return nullptr;
  const int length = static_cast<int>(data.size() / static_cast<std::size_t>(channels));
  auto clip = engine::AudioClip::Create("clip", length, channels, frequency);
  std::vector<float> samples(data.size());
  std::transform(data.begin(), data.end(), samples.begin(), toFloat);
  clip->SetData(samples, 0);
  return clip;
}

}  // namespace

engine::Handle<engine::AudioClip> NSpeakAudioClipConverter::BytesToAudioClip(
    std::span<const std::uint8_t> data, int channels, int frequency, bool /*threedimensional*/,
    float gain) {
  return MakeClip(data, channels, frequency, [gain](std::uint8_t b) {
    // 255 becomes 1, 127 becomes 0 and 0 becomes -127/128, each then times gain.
    return (static_cast<float>(b) - 127.0f) / 128.0f * gain;
  });
}

engine::Handle<engine::AudioClip> NSpeakAudioClipConverter::ShortsToAudioClip(
    std::span<const std::int16_t> data, int channels, int frequency, bool /*threedimensional*/,
    float gain) {
  return MakeClip(data, channels, frequency,
                  [gain](std::int16_t s) { return static_cast<float>(s) / 3267.0f * gain; });
}

std::string MicrophoneLua::End() {
  const engine::AudioClip* clip = recordedClip.Get();
  if (clip == nullptr) return {};
  const std::vector<std::int16_t> pcm = NSpeakAudioClipConverter::AudioClipToShorts(*clip, 1.0f);
  // A fresh encoder each time, so no history from an earlier recording enters this one. It stays
  // set up after the return.
  NSpeex::encoder_init(8);
  const std::optional<std::vector<std::uint8_t>> stream = NSpeex::Encode(pcm);
  return stream ? VoiceToBase64(*stream) : std::string();
}

// This replaces any decoder set up through NSpeex and then disposes of it, so a caller in the
// middle of its own decoding must call decoder_init again afterwards. An unreadable stream yields
// no samples, which ShortsToAudioClip turns into null.
engine::Handle<engine::AudioClip> MicrophoneLua::Decode(const std::string& str) {
  const std::optional<std::vector<std::uint8_t>> bytes = VoiceFromBase64(str);
  if (!bytes) return nullptr;
  NSpeex::decoder_init();
  const std::vector<std::int16_t> pcm = NSpeex::Decode(*bytes);
  NSpeex::decoder_dispose();
  return NSpeakAudioClipConverter::ShortsToAudioClip(pcm, 1, frequency, false, 1.0f);
}

}  // namespace Korvane::NSpeexInterface

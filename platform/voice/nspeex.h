#pragma once
// The Speex voice path: recordings as narrow-band Speex frames, carried as
// Base64 text. Nothing in the framework uses it; voice messages travel as
// AMR-WB (record_audio.h).
//
//   std::vector<std::int16_t> pcm = NSpeakAudioClipConverter::AudioClipToShorts(clip, 1.0f);
//   NSpeex::encoder_init(8);
//   std::optional<std::vector<std::uint8_t>> stream = NSpeex::Encode(pcm);   // whole frames only
//   NSpeex::decoder_init();
//   std::vector<std::int16_t> back = NSpeex::Decode(*stream);                // 160 a frame
//   NSpeex::decoder_dispose();
//
// The stream: frames one after another, each a 32-bit little-endian byte
// count followed by that many bytes of one encoded 160-sample frame. The
// codec keeps one encoder and one decoder for the process; encoding or
// decoding before its init throws std::logic_error. Main thread only.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace Korvane::NSpeexInterface {

class NSpeex {
 public:
  static constexpr int FrameSize = 160;
  static constexpr const char* LUADLL = "NSpeex";
  // The most bytes one encoded frame takes.
  static constexpr int MaxFrameBytes = 200;

  // None (and the error "Invalid Data Length.") unless the count is a whole
  // number of frames.
  static std::optional<std::vector<std::uint8_t>> Encode(std::span<const std::int16_t> data);
  // FrameSize samples per frame. A frame whose byte count is negative or runs
  // past the end makes the stream unreadable: nothing is decoded.
  static std::vector<std::int16_t> Decode(std::span<const std::uint8_t> data);

  // The codec's own calls.
  static void encoder_init(int quality);
  // One frame of FrameSize samples into at most MaxFrameBytes bytes; their count.
  static int encoder_encode(const std::int16_t* data, std::uint8_t* output);
  static void encoder_dispose();
  static void decoder_init();
  static void decoder_decode(int nbBytes, const std::uint8_t* data, std::int16_t* output);
  static void decoder_dispose();
};

// Sample conversions between clips and 8-bit or 16-bit samples.
class NSpeakAudioClipConverter {
 public:
  // Each sample times 128, rounded half to even, plus 127, held to 0..255.
  static std::vector<std::uint8_t> AudioClipToBytes(const engine::AudioClip& clip);
  // Each sample times gain, held to [-1, 1], times 3267, truncated.
  static std::vector<std::int16_t> AudioClipToShorts(const engine::AudioClip& clip, float gain);
  // Clips named "clip" of (count / channels) sample frames; null when that
  // is no whole frame. `threedimensional` has no effect.
  static engine::Handle<engine::AudioClip> BytesToAudioClip(std::span<const std::uint8_t> data,
                                                            int channels, int frequency,
                                                            bool threedimensional, float gain);
  static engine::Handle<engine::AudioClip> ShortsToAudioClip(std::span<const std::int16_t> data,
                                                             int channels, int frequency,
                                                             bool threedimensional, float gain);
};

// The entry that would turn a recording into Base64 text and back.
class MicrophoneLua {
 public:
  static constexpr int frequency = 6400;
  // The clip End encodes; nothing in the framework records into it.
  static inline engine::Handle<engine::AudioClip> recordedClip;

  static bool HasDevices() { return false; }
  static void Start() {}
  // Base64 of the Speex stream of recordedClip; empty text without a
  // recording or when it is no whole number of frames.
  static std::string End();
  // A one-channel clip at `frequency` Hz; null for text that is not Base64 or
  // holds no frame.
  static engine::Handle<engine::AudioClip> Decode(const std::string& str);
};

}  // namespace Korvane::NSpeexInterface

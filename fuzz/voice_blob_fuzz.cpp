// libFuzzer target for received voice messages: arbitrary bytes go through
// RecordAudio::GetClipByData (header blocks, the AMR-WB decoder, the decoded
// WAV's checks). A clip that comes out must be a one-channel clip of at most
// two minutes at a rate between 8,000 and 48,000 Hz.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/audio/audio_clip.h"
#include "engine/runtime/engine_loop.h"
#include "platform/voice/record_audio.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One engine world for the whole run; every clip is destroyed again.
  static engine::EngineLoop loop;
  auto clip = Korvane::RecordAudio::GetClipByData(std::span<const std::uint8_t>(data, size));
  if (clip) {
    if (clip->channels() != 1 || clip->frequency() < 8000 || clip->frequency() > 48000 ||
        clip->length() > Korvane::RecordAudio::MaxPlaySeconds)
      std::abort();
    engine::Object::DestroyImmediate(clip);
  }
  return 0;
}

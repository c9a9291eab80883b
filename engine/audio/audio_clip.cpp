/*
 * Copies float samples in and out of a clip and answers playback questions from the clock alone.
 * Play only records a start time; isPlaying and time compare it with the current unscaled time
 * when asked. Nothing runs per frame, so a source whose clip has ended keeps its playing flag
 * until Stop.
 */
#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "engine/runtime/time.h"

namespace engine {

AudioClip::AudioClip(std::string name, int lengthSamples, int channels, int frequency)
    : Object(std::move(name)), samples_(lengthSamples), channels_(channels), frequency_(frequency) {
  // Checked before the casts below, where a negative value would turn into a huge size.
  if (lengthSamples <= 0 || channels <= 0 || frequency <= 0)
    throw std::invalid_argument("AudioClip: length, channels and frequency must be positive");
  data_.assign(static_cast<std::size_t>(lengthSamples) * static_cast<std::size_t>(channels), 0.0f);
}

Handle<AudioClip> AudioClip::Create(std::string name, int lengthSamples, int channels,
                                    int frequency) {
  return Object::Create<AudioClip>(std::move(name), lengthSamples, channels, frequency);
}

bool AudioClip::GetData(std::span<float> out, int offsetSamples) const {
  if (offsetSamples < 0 || offsetSamples >= samples_) return false;
  const std::size_t start =
      static_cast<std::size_t>(offsetSamples) * static_cast<std::size_t>(channels_);
  // The check above keeps start below data_.size(), so the subtraction cannot wrap. With 4 stereo
  // frames and offset 1, start is 2 and at most 6 values are copied.
  const std::size_t n = std::min(out.size(), data_.size() - start);
  std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(start), n, out.begin());
  return true;
}

bool AudioClip::SetData(std::span<const float> in, int offsetSamples) {
  if (offsetSamples < 0 || offsetSamples >= samples_) return false;
  const std::size_t start =
      static_cast<std::size_t>(offsetSamples) * static_cast<std::size_t>(channels_);
  const std::size_t n = std::min(in.size(), data_.size() - start);
  std::copy_n(in.begin(), n, data_.begin() + static_cast<std::ptrdiff_t>(start));
  return true;
}

void AudioSource::Play() {
  // Set even without a clip; one assigned later joins partway, as the clock already runs.
  playing_ = true;
  started_ = Time::unscaledTimeAsDouble();
  ++play_count_;
}

void AudioSource::Stop() { playing_ = false; }

bool AudioSource::isPlaying() const {
  if (!playing_) return false;
  const AudioClip* c = clip.Get();
  if (c == nullptr) return false;
  return loop || Time::unscaledTimeAsDouble() - started_ < c->length();
}

float AudioSource::time() const {
  if (!isPlaying()) return 0.0f;
  const double elapsed = Time::unscaledTimeAsDouble() - started_;
  const double len = clip->length();
  // Looping takes off whole laps: 1.25 s into a 0.5 s clip is 2 laps, leaving 0.25 s.
  return static_cast<float>(loop ? elapsed - len * static_cast<std::int64_t>(elapsed / len)
                                 : elapsed);
}

ENGINE_REGISTER_COMPONENT(AudioSource);

}  // namespace engine

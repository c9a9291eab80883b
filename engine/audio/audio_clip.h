#pragma once
// Audio as plain data: clips of float samples and the source that plays them.
//
//   auto clip = engine::AudioClip::Create("beep", 16000, 1, 16000);  // one second, mono
//   clip->SetData(samples, 0);
//   auto source = go->AddComponent<engine::AudioSource>();
//   source->clip = clip;
//   source->Play();                  // once; isPlaying() until the clip's length has passed
//
// Nothing is heard: a source only keeps what it plays and for how long, in
// unscaled game time.

#include <span>
#include <string>
#include <vector>

#include "engine/object/game_object.h"
#include "engine/object/object.h"

namespace engine {

class AudioClip final : public Object {
  ENGINE_TYPE(AudioClip, "engine.AudioClip")

  // Use AudioClip::Create; public only for the engine's object maker.
  // Throws std::invalid_argument unless all three values are positive.
  AudioClip(std::string name, int lengthSamples, int channels, int frequency);

  // A silent clip of lengthSamples sample frames of `channels` interleaved
  // samples each, at `frequency` Hz.
  static Handle<AudioClip> Create(std::string name, int lengthSamples, int channels, int frequency);

  // Sample frames (per channel).
  int samples() const { return samples_; }
  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  // Seconds: samples / frequency.
  float length() const { return static_cast<float>(samples_) / static_cast<float>(frequency_); }

  // Interleaved samples from sample frame `offsetSamples` on, as many as fit in
  // `out` and in the clip; the rest of `out` is left as it is. False (and
  // nothing copied) for an offset outside the clip.
  bool GetData(std::span<float> out, int offsetSamples) const;
  // The same in the other direction; samples past the clip's end are dropped.
  bool SetData(std::span<const float> in, int offsetSamples);
  // Every interleaved sample.
  std::span<const float> data() const { return data_; }

 private:
  int samples_;
  int channels_;
  int frequency_;
  std::vector<float> data_;
};

class AudioSource final : public Behaviour {
  ENGINE_TYPE(AudioSource, "engine.AudioSource")

  Handle<AudioClip> clip;
  bool loop = false;
  float volume = 1.0f;

  // Plays `clip` from its start (again, when it was playing).
  void Play();
  void Stop();
  // Playing a live clip, and (unless looping) its length has not passed yet.
  bool isPlaying() const;
  // Seconds into the clip; 0 when not playing.
  float time() const;
  // How often Play was called: what a test can see of a sound.
  int playCount() const { return play_count_; }

 private:
  bool playing_ = false;
  double started_ = 0.0;
  int play_count_ = 0;
};

}  // namespace engine

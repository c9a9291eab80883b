#pragma once
// The device's microphones. What they hear is a signal the client or a test
// sets; a recording fills its clip from that signal as unscaled game time
// passes, so a test that steps the frame loop decides how long was spoken.
//
//   engine::Microphone::SetSignal([](std::int64_t i, int rate) {
//     return 0.5f * std::sin(2 * pi * 440.0 * i / rate);
//   });
//   auto clip = engine::Microphone::Start("", false, 60, 16000);   // default device
//   loop.RunFrame(1.5f);
//   int pos = engine::Microphone::GetPosition("");                 // 24000
//   engine::Microphone::End("");
//
// A recording without looping stops by itself at its clip's end; with
// looping it wraps around. The state belongs to the engine world: a new frame
// loop starts with the default device and silence. Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace engine {

class Microphone {
 public:
  // The sample value heard at sample index i (from the start of a recording)
  // at the recording's rate.
  using Signal = std::function<float(std::int64_t i, int frequency)>;

  // The name a device starts with when nothing was set.
  static constexpr const char* DefaultDevice = "Built-in Microphone";

  static std::vector<std::string> devices();
  // A new clip of lengthSec seconds (one channel) that the recording fills;
  // an empty name means the first device. Null, with an error logged, for an
  // unknown device, no device or non-positive length or rate. Starting a
  // device that records restarts it.
  static Handle<AudioClip> Start(const std::string& deviceName, bool loop, int lengthSec,
                                 int frequency);
  // Stops the device's recording; what was recorded stays in its clip.
  static void End(const std::string& deviceName);
  static bool IsRecording(const std::string& deviceName);
  // The sample position the recording has reached: the clip's length once a
  // recording without looping has filled it (until End), 0 when the device
  // does not record.
  static int GetPosition(const std::string& deviceName);

  // ---- simulating ----
  static void SetDevices(std::vector<std::string> names);
  // Silence when null.
  static void SetSignal(Signal signal);
};

}  // namespace engine

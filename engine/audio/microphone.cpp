#include "engine/audio/microphone.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/detail/world.h"
#include "engine/runtime/log.h"
#include "engine/runtime/time.h"

namespace engine {
namespace {

struct Recording {
  Handle<AudioClip> clip;
  bool loop = false;
  double started = 0.0;
  // Samples heard so far (not wrapped).
  std::int64_t written = 0;
  bool ended = false;
};

struct MicState {
  int generation = 0;
  std::vector<std::string> devices{Microphone::DefaultDevice};
  Microphone::Signal signal;
  std::map<std::string, Recording> recordings;
};

// Belongs to the live world: a reset world gives a fresh state.
MicState& State() {
  static MicState state;
  const int generation = detail::World::Get().generation;
  if (state.generation != generation) {
    state = MicState{};
    state.generation = generation;
  }
  return state;
}

// The device a name means; empty when there is none.
std::string Resolve(const MicState& s, const std::string& name) {
  if (name.empty()) return s.devices.empty() ? std::string() : s.devices.front();
  return std::find(s.devices.begin(), s.devices.end(), name) != s.devices.end() ? name
                                                                                : std::string();
}

// Brings the clip up to now; a recording without looping ends at the clip's end.
void Advance(MicState& s, Recording& r) {
  if (r.ended) return;
  AudioClip* clip = r.clip.Get();
  if (clip == nullptr) {
    r.ended = true;
    return;
  }
  const std::int64_t total = clip->samples();
  // Frame times are floats: a thousandth of a sample absorbs their rounding.
  std::int64_t heard = static_cast<std::int64_t>(
      std::floor((Time::unscaledTimeAsDouble() - r.started) * clip->frequency() + 1e-3));
  if (!r.loop) heard = std::min(heard, total);
  // Looping past a whole clip again only overwrites it: write the last lap.
  std::int64_t from = std::max(r.written, heard - total);
  while (from < heard) {
    // Up to the clip's end at most, then wrap.
    const std::int64_t at = from % total;
    const std::int64_t n = std::min(heard - from, total - at);
    std::vector<float> block(static_cast<std::size_t>(n));
    for (std::int64_t k = 0; k < n; ++k)
      block[static_cast<std::size_t>(k)] = s.signal ? s.signal(from + k, clip->frequency()) : 0.0f;
    clip->SetData(block, static_cast<int>(at));
    from += n;
  }
  r.written = std::max(r.written, heard);
  if (!r.loop && heard >= total) r.ended = true;
}

Recording* Find(MicState& s, const std::string& name) {
  const std::string device = Resolve(s, name);
  auto it = s.recordings.find(device);
  return it == s.recordings.end() ? nullptr : &it->second;
}

}  // namespace

std::vector<std::string> Microphone::devices() { return State().devices; }

Handle<AudioClip> Microphone::Start(const std::string& deviceName, bool loop, int lengthSec,
                                    int frequency) {
  MicState& s = State();
  const std::string device = Resolve(s, deviceName);
  if (device.empty()) {
    Debug::LogError("Microphone.Start: no microphone named '" + deviceName + "'");
    return nullptr;
  }
  if (lengthSec <= 0 || frequency <= 0 ||
      static_cast<std::int64_t>(lengthSec) * frequency > INT32_MAX) {
    Debug::LogError("Microphone.Start: length and frequency must be positive");
    return nullptr;
  }
  Recording r;
  r.clip = AudioClip::Create("Microphone", lengthSec * frequency, 1, frequency);
  r.loop = loop;
  r.started = Time::unscaledTimeAsDouble();
  s.recordings[device] = r;
  return r.clip;
}

void Microphone::End(const std::string& deviceName) {
  MicState& s = State();
  if (Recording* r = Find(s, deviceName)) {
    Advance(s, *r);
    s.recordings.erase(Resolve(s, deviceName));
  }
}

bool Microphone::IsRecording(const std::string& deviceName) {
  MicState& s = State();
  Recording* r = Find(s, deviceName);
  if (r == nullptr) return false;
  Advance(s, *r);
  return !r->ended;
}

int Microphone::GetPosition(const std::string& deviceName) {
  MicState& s = State();
  Recording* r = Find(s, deviceName);
  if (r == nullptr) return 0;
  Advance(s, *r);
  AudioClip* clip = r->clip.Get();
  if (clip == nullptr) return 0;
  if (r->ended) return clip->samples();
  return static_cast<int>(r->written % clip->samples());
}

void Microphone::SetDevices(std::vector<std::string> names) { State().devices = std::move(names); }

void Microphone::SetSignal(Signal signal) { State().signal = std::move(signal); }

}  // namespace engine

#pragma once
// RecordAudio: chat voice messages. It records from the microphone (16,000 Hz,
// one channel, at least 1 and at most 60 seconds), converts the recording to
// AMR-WB, wraps it in the voice blob and hands it to the scripts as Base64
// through PlatformHelper::SendAudioDataToLua; received blobs are decoded,
// kept by message id and played on the main camera's audio source, with
// PlatformHelper::SendAudioStatus reporting playing and stopped.
//
//   RecordAudio& voice = RecordAudio::Instance();
//   if (voice.StartInput()) { ... }          // false: no microphone
//   voice.FinishInput();                     // delivers, or logs why not
//   voice.PlayAudio(7, base64FromPeer);
//
// The voice blob (integers little-endian): 01 00 01, a count of header
// blocks, each a signed 32-bit length and that many bytes (the first a
// MessagePack map {"lang":"zh-CN","dur":ms,"srate":16000}), then the AMR-WB
// stream. Everything read from a peer is checked before it is used; a blob
// that does not hold a playable clip gives none.
//
// Main thread only; `locker` serialises stopping the microphone and copying
// the recording.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/graphics/camera.h"
#include "platform/voice/adpcm.h"

namespace Korvane {

// A value of the voice header as MessagePack writes it: nil, an integer, a
// text or a map with its entries in order.
struct MsgPackEntry;
struct MsgPackValue {
  std::variant<std::monostate, std::int64_t, std::string, std::vector<MsgPackEntry>> value;
};
struct MsgPackEntry {
  std::string key;
  MsgPackValue value;
};
// How the writer packs: integers in their smallest signed form (positive
// fixint up to 127, then int 16, then int 32 / int 64), maps and texts in their
// compact forms.
struct MsgPackSerializationContext {};

class RecordAudio {
 public:
  static constexpr int MaxTime = 60;
  static constexpr int SampleRate = 16000;
  // Longer received audio is refused.
  static constexpr int MaxPlaySeconds = 120;

  // The camera whose object carries the playback source; the engine's main
  // camera when not set. The client's start-up points it at its camera
  // registry.
  static inline std::function<engine::Handle<engine::Camera>()> MainCamera;

  static RecordAudio& Instance();

  // ---- recording ----
  bool StartInput();
  void StartInput(int time, int rate);
  void CancelInput();
  void FinishInput();

  // ---- playback ----
  void PlayAudio(int audioId, const std::string& audioData);
  void PlayAudioById(int audioId);
  void StopAudio();
  void PlayAudioStatus(int id, bool playing);

  // ---- blobs and conversions ----
  static engine::Handle<engine::AudioClip> GetClipByData(std::span<const std::uint8_t> data);
  static engine::Handle<engine::AudioClip> WavToAudioClip(std::span<const std::uint8_t> wav);
  static std::optional<std::vector<std::uint8_t>> AddRtmAudioHeader(
      std::span<const std::uint8_t> data, int duration);
  // The clip as WAV, converted to AMR-WB; none when the conversion fails.
  static std::optional<std::vector<std::uint8_t>> AudioClipToBytes(const engine::AudioClip& clip);
  static void WriteWavHeader(std::vector<std::uint8_t>& out, const engine::AudioClip& clip);
  static void ConvertAndWriteWav(std::vector<std::uint8_t>& out, const engine::AudioClip& clip);
  static std::optional<std::vector<std::uint8_t>> ConvertToAmrwb(std::span<const std::uint8_t> wav);
  static std::optional<std::vector<std::uint8_t>> ConvertToWav(std::span<const std::uint8_t> amr);
  static std::vector<std::int16_t> AudioClipToShorts(const engine::AudioClip& clip, float gain);
  static engine::Handle<engine::AudioClip> ShortsToAudioClip(std::span<const std::int16_t> samples,
                                                             int channels, int frequency,
                                                             float gain);
  // The first endPosition sample frames of the clip; null when there are none.
  engine::Handle<engine::AudioClip> GetRealTimeAudio(const engine::AudioClip& clip) const;
  // 32-bit little-endian at offset; throws std::out_of_range past the end.
  static int BytesToInt(std::span<const std::uint8_t> bytes, std::size_t offset);
  static float BytesToFloat(std::uint8_t first, std::uint8_t second);
  static engine::Handle<engine::AudioClip> CreateClipByData(int sampleCount, int frequency,
                                                            std::span<const float> data);
  // Writes one value as MessagePack (nil for a null value); a null stream or
  // context throws std::invalid_argument naming it.
  static void Serialize(const MsgPackValue* value, std::ostream* msgPackOutput,
                        const MsgPackSerializationContext* context);

  // ---- the ADPCM form ----
  // 32-bit channel count and frequency, then the ADPCM data of the clip's
  // 16-bit samples.
  std::vector<std::uint8_t> EncodeAudioClip(const engine::AudioClip& clip);
  // Null for 7 bytes or fewer, or a header that makes no clip.
  engine::Handle<engine::AudioClip> DncodeAdpcmData(std::span<const std::uint8_t> bytes);

  engine::Handle<engine::AudioClip> clipRecord;
  std::string deviceName;
  bool isRecording = false;
  int endPosition = 0;
  float startTime = 0.0f;
  std::mutex locker;
  std::map<int, engine::Handle<engine::AudioClip>> playerAudios;
  engine::Handle<engine::AudioSource> audioSource;
  int currentAudioId = 0;
  // The delayed call on PlatformHelper that reports the end of the message
  // playing (engine-scaled time).
  std::string playbackTimer = "RecordAudio.PlaybackTimer";
  std::vector<engine::Handle<engine::AudioClip>> clipPool;
  Adpcm adpcm;

  // Back to a fresh instance (the engine world of a test went away).
  static void Reset();

 private:
  engine::Handle<engine::AudioClip> GetAudioClip();
  void OnRecord(const engine::AudioClip& clip);
  void PlayClip(int audioId, const engine::Handle<engine::AudioClip>& clip);
};

}  // namespace Korvane

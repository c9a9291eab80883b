/*
 * Carries voice messages both ways between the microphone or speaker and Base64 text. A finished
 * recording is cut to its real length, written as WAV, encoded as AMR-WB, given a MessagePack
 * header and handed as text to PlatformHelper. Playback undoes these steps, keeps the clip under
 * its id and plays it on one audio source, with a timer on PlatformHelper to report the end. The
 * single instance holds the recording state, the kept clips and the current id. A message that
 * cannot be converted ends there, with no call to the script. The ADPCM methods stand apart from
 * this path.
 */
#include "platform/voice/record_audio.h"

#include <msgpack.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "core/log.h"
#include "engine/audio/microphone.h"
#include "engine/runtime/time.h"
#include "platform/sdk/platform_helper.h"
#include "platform/voice/audio_convert.h"
#include "platform/voice/base64.h"
#include "platform/voice/bytes.h"
#include "platform/voice/nspeex.h"

namespace Korvane {
namespace {

using namespace voice_bytes;

// A function-local static, so the slot is ready at the first call whatever order other globals are
// built in.
std::unique_ptr<RecordAudio>& Slot() {
  static std::unique_ptr<RecordAudio> instance;
  return instance;
}

// A stream adaptor for msgpack's packer.
struct OstreamWriter {
  std::ostream& out;
  void write(const char* data, std::size_t size) {
    out.write(data, static_cast<std::streamsize>(size));
  }
};

void PackInteger(msgpack::packer<OstreamWriter>& pk, std::int64_t v) {
  // The smallest signed form: msgpack packs non-negative values unsigned
  // (0xcc, 0xcd, ...) by default, which readers of the voice header do not expect.
  if (v >= -32 && v <= 127) {
    // One byte holding the value itself: 5 is 0x05 and -1 is 0xff.
    pk.pack_int8(static_cast<std::int8_t>(v));
  } else if (v >= INT8_MIN && v < -32) {
    pk.pack_fix_int8(static_cast<std::int8_t>(v));
  } else if (v >= INT16_MIN && v <= INT16_MAX) {
    // Values from 128 up land here, because the signed 8-bit form ends at 127: 16000 becomes 0xd1
    // 0x3e 0x80.
    pk.pack_fix_int16(static_cast<std::int16_t>(v));
  } else if (v >= INT32_MIN && v <= INT32_MAX) {
    pk.pack_fix_int32(static_cast<std::int32_t>(v));
  } else {
    pk.pack_fix_int64(v);
  }
}

// Writes the form that fits what the variant holds: nil, an integer, a string or a map. Map values
// go through this function again, so maps can nest, and entries keep the order of the vector.
void PackValue(msgpack::packer<OstreamWriter>& pk, const MsgPackValue& value) {
  std::visit(
      [&pk](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::monostate>) {
          pk.pack_nil();
        } else if constexpr (std::is_same_v<V, std::int64_t>) {
          PackInteger(pk, v);
        } else if constexpr (std::is_same_v<V, std::string>) {
          pk.pack_str(static_cast<std::uint32_t>(v.size()));
          pk.pack_str_body(v.data(), static_cast<std::uint32_t>(v.size()));
        } else {
          // The count must match the pairs written after it, since a reader takes exactly that
          // many keys and values.
          pk.pack_map(static_cast<std::uint32_t>(v.size()));
          for (const MsgPackEntry& e : v) {
            pk.pack_str(static_cast<std::uint32_t>(e.key.size()));
            pk.pack_str_body(e.key.data(), static_cast<std::uint32_t>(e.key.size()));
            PackValue(pk, e.value);
          }
        }
      },
      value.value);
}

}  // namespace

RecordAudio& RecordAudio::Instance() {
  auto& slot = Slot();
  if (!slot) slot = std::make_unique<RecordAudio>();
  return *slot;
}

// References taken from Instance earlier are dead after this; the next Instance call builds a new
// object with none of the kept clips.
void RecordAudio::Reset() { Slot().reset(); }

// ---- recording ----------------------------------------------------------------------------------

bool RecordAudio::StartInput() {
  // False only means that there is no device. A recording already running also gives true and is
  // left as it is.
  if (engine::Microphone::devices().empty()) return false;
  StartInput(MaxTime, SampleRate);
  return true;
}

void RecordAudio::StartInput(int time, int rate) {
  // Must come before the destroy below, which would otherwise take away the clip being recorded
  // into.
  if (isRecording) return;
  // The recording before this one is no longer needed: clips live until destroyed.
  engine::Object::DestroyImmediate(clipRecord);
  endPosition = 0;
  startTime = engine::Time::time();
  clipRecord = engine::Microphone::Start(deviceName, false, time, rate);
  // Set again once the microphone has started; this is the value FinishInput measures from.
  startTime = engine::Time::time();
  isRecording = true;
}

void RecordAudio::CancelInput() {
  std::lock_guard<std::mutex> lock(locker);
  if (!isRecording) return;
  isRecording = false;
  // Read while the device is still recording, since this position decides how much of the clip
  // FinishInput keeps.
  endPosition = engine::Microphone::GetPosition(deviceName);
  engine::Microphone::End(deviceName);
}

// Stops the device, then checks, cuts and sends the recording. It must not hold locker itself:
// CancelInput and GetAudioClip each take it, and a std::mutex cannot be locked twice by one
// thread.
void RecordAudio::FinishInput() {
  CancelInput();
  const engine::AudioClip* record = clipRecord.Get();
  if (record == nullptr) {
    Log::c("Error  没有生成录音文件");
    return;
  }
  const float elapsed = engine::Time::time() - startTime;
  if (elapsed < 1.0f) {
    Log::c("录音时间小于1s");
    return;
  }
  // Without a usable position, the length is estimated from the time: the clip spans MaxTime
  // seconds, so a quarter of that time gives a quarter of its samples.
  if (endPosition < 1)
    endPosition = static_cast<int>(static_cast<double>(elapsed) * record->samples() / MaxTime);
  // Elapsed time can run past the clip's length, so the estimate may exceed the samples there are.
  endPosition = std::min(endPosition, record->samples());
  Log::f("Time:{0}  position:{1}", elapsed, endPosition);
  if (auto clip = GetAudioClip()) {
    OnRecord(*clip);
    // The cut clip was made for this one message, and clips live until they are destroyed.
    engine::Object::DestroyImmediate(clip);
  }
}

// Passes the recording through 16-bit samples and back, which clamps it to [-1, 1], then cuts it
// at endPosition. The caller owns the clip returned and must destroy it. Null means no recording
// or nothing to keep.
engine::Handle<engine::AudioClip> RecordAudio::GetAudioClip() {
  std::lock_guard<std::mutex> lock(locker);
  const engine::AudioClip* record = clipRecord.Get();
  if (record == nullptr) return nullptr;
  const std::vector<std::int16_t> shorts = AudioClipToShorts(*record, 1.0f);
  auto copy = ShortsToAudioClip(shorts, record->channels(), record->frequency(), 1.0f);
  if (!copy) return nullptr;
  auto cut = GetRealTimeAudio(*copy);
  // The cut has its own clip, so the full-length copy can go now.
  engine::Object::DestroyImmediate(copy);
  return cut;
}

void RecordAudio::OnRecord(const engine::AudioClip& clip) {
  const std::optional<std::vector<std::uint8_t>> amr = AudioClipToBytes(clip);
  if (!amr) return;
  // Milliseconds from whole seconds: a clip of 2.7 s is written as 2000. The script gets the exact
  // length instead.
  const int duration = static_cast<int>(clip.length()) * 1000;
  const std::optional<std::vector<std::uint8_t>> blob = AddRtmAudioHeader(*amr, duration);
  if (!blob) return;
  const std::string base64 = VoiceToBase64(*blob);
  Log::f("SendAudioData：time:{0} samples:{1}  data.length:{2}  base64.length:{3}", clip.length(),
         clip.samples(), blob->size(), base64.size());
  // Without a helper the finished text is dropped.
  if (auto helper = PlatformHelper::Instance()) helper->SendAudioDataToLua(base64, clip.length());
}

// ---- playback -----------------------------------------------------------------------------------

void RecordAudio::PlayAudio(int audioId, const std::string& audioData) {
  engine::Handle<engine::AudioClip> clip;
  // Text that is not Base64 and a blob that cannot be read both leave the clip empty, so one check
  // below covers them.
  if (auto bytes = VoiceFromBase64(audioData)) clip = GetClipByData(*bytes);
  if (!clip) {
    Log::e("语音转码失败：id:{0}  Data.Length:{1} ", audioId, audioData.size());
    return;
  }
  // emplace leaves an existing entry alone. For a known id the stored clip stays unless it has
  // been destroyed, while the clip just decoded is the one played.
  auto [it, added] = playerAudios.emplace(audioId, clip);
  if (!added) {
    if (it->second) {
      Log::c("语音消息ID重复：" + std::to_string(audioId));
    } else {
      it->second = clip;  // the stored clip was destroyed
    }
  }
  PlayClip(audioId, clip);
}

void RecordAudio::PlayAudioById(int audioId) {
  auto it = playerAudios.find(audioId);
  // An entry can outlive its clip, so the handle is tested as well as the key.
  if (it == playerAudios.end() || !it->second) {
    Log::e("请求语音不存在：" + std::to_string(audioId));
    return;
  }
  PlayClip(audioId, it->second);
}

// Starts a clip, or stops it when the same id is already playing, so a second request for a
// message works as an off switch. A different id stops the old message first and then plays.
void RecordAudio::PlayClip(int audioId, const engine::Handle<engine::AudioClip>& clip) {
  if (!audioSource) {
    // The source is found once and reused; it is looked up again only when its handle has gone
    // empty. MainCamera, when set, takes the place of the engine's own main camera.
    auto camera = MainCamera ? MainCamera() : engine::Camera::main();
    if (!camera) return;
    auto go = camera->gameObject();
    audioSource = go->GetComponent<engine::AudioSource>();
    if (!audioSource) audioSource = go->AddComponent<engine::AudioSource>();
  }
  if (audioSource->isPlaying()) {
    // Saved before StopAudio, which calls into the script, where another request could change
    // currentAudioId.
    const int playing = currentAudioId;
    StopAudio();
    if (audioId == playing) return;
  }
  auto helper = PlatformHelper::Instance();
  // A timer still waiting while nothing plays (the time scale made the clip
  // end first): its message has stopped, so it says so now.
  if (helper && helper->IsInvoking(playbackTimer)) {
    helper->CancelInvoke(playbackTimer);
    // Has to run before currentAudioId is overwritten, as it reports the end of the earlier
    // message.
    PlayAudioStatus(currentAudioId, false);
  }
  currentAudioId = audioId;
  audioSource->clip = clip;
  audioSource->loop = false;
  audioSource->Play();
  PlayAudioStatus(audioId, true);
  // The timer captures only the id and asks for the instance when it fires, so a Reset in between
  // leaves no dangling pointer.
  if (helper)
    helper->Invoke(playbackTimer, clip->length(),
                   [audioId] { RecordAudio::Instance().PlayAudioStatus(audioId, false); });
}

void RecordAudio::StopAudio() {
  // When the clip has already ended nothing is reported here; the waiting timer does that, or the
  // next PlayClip.
  if (!audioSource || !audioSource->isPlaying()) return;
  audioSource->Stop();
  PlayAudioStatus(currentAudioId, false);
  // Without this the timer would report the same message as stopped a second time.
  if (auto helper = PlatformHelper::Instance()) helper->CancelInvoke(playbackTimer);
}

void RecordAudio::PlayAudioStatus(int id, bool playing) {
  if (auto helper = PlatformHelper::Instance()) helper->SendAudioStatus(id, playing);
}

// ---- blobs --------------------------------------------------------------------------------------

engine::Handle<engine::AudioClip> RecordAudio::GetClipByData(std::span<const std::uint8_t> data) {
  // Three fixed bytes, then the number of header blocks, which may be zero.
  if (data.size() < 4 || data[0] != 0x01 || data[1] != 0x00 || data[2] != 0x01) return nullptr;
  std::uint64_t at = 4;
  // Steps over each block by its length without reading what it holds. One block of 28 bytes puts
  // the audio at 4 + 4 + 28 = 36. Each step is checked against the size before the next read.
  for (int block = 0; block < data[3]; ++block) {
    if (at + 4 > data.size()) return nullptr;
    const auto length = static_cast<std::int32_t>(U32(data, at));
    if (length < 0) return nullptr;
    at += 4 + static_cast<std::uint64_t>(length);
    if (at > data.size()) return nullptr;
  }
  // A blob that ends with its header has no audio to decode.
  if (at >= data.size()) return nullptr;
  const std::optional<std::vector<std::uint8_t>> wav =
      ConvertToWav(data.subspan(static_cast<std::size_t>(at)));
  if (!wav) return nullptr;
  return WavToAudioClip(*wav);
}

// Reads channels and rate at their fixed places in the header, then looks for the "data" chunk.
// The result has one channel: stereo input keeps the first sample of each pair.
engine::Handle<engine::AudioClip> RecordAudio::WavToAudioClip(std::span<const std::uint8_t> wav) {
  // The rate is the last fixed field read and ends at byte 28.
  if (wav.size() < 28) return nullptr;
  const int channels = wav[22];
  const auto rate = static_cast<std::int32_t>(U32(wav, 24));
  if (channels == 0 || rate < 8000 || rate > 48000) return nullptr;
  std::uint64_t at = 12;
  // Walks the chunks from byte 12, after "WAVE". In a 44-byte header, the 16-byte "fmt " chunk
  // leads to 12 + 8 + 16 = 36, where "data" stands, and the samples start at 44.
  while (true) {
    if (at + 8 > wav.size()) return nullptr;
    if (std::memcmp(wav.data() + at, "data", 4) == 0) break;
    const auto size = static_cast<std::int32_t>(U32(wav, at + 4));
    const std::int64_t next = static_cast<std::int64_t>(at) + 8 + size;
    // A size of -8 or less would not move forward; refusing it makes the offset grow on each
    // round, so the loop ends.
    if (next <= static_cast<std::int64_t>(at)) return nullptr;
    at = static_cast<std::uint64_t>(next);
  }
  const std::uint64_t first = at + 8;
  const std::uint64_t stride = channels == 2 ? 4 : 2;
  // The samples are taken to the end of the buffer. The subtraction cannot wrap, as the loop has
  // checked that the 8 bytes of the chunk head fit.
  const std::uint64_t count = (wav.size() - first) / stride;
  if (count == 0 ||
      count > static_cast<std::uint64_t>(MaxPlaySeconds) * static_cast<std::uint64_t>(rate))
    return nullptr;
  std::vector<float> samples(static_cast<std::size_t>(count));
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t p = first + i * stride;
    samples[static_cast<std::size_t>(i)] = BytesToFloat(wav[p], wav[p + 1]);
  }
  return CreateClipByData(static_cast<int>(count), rate, samples);
}

// Builds what GetClipByData reads: the three fixed bytes, a block count of 1, the block's length,
// the packed map and then the audio. A failure while packing is logged and gives an empty
// optional.
std::optional<std::vector<std::uint8_t>> RecordAudio::AddRtmAudioHeader(
    std::span<const std::uint8_t> data, int duration) {
  std::ostringstream map;
  try {
    const MsgPackValue header{std::vector<MsgPackEntry>{
        {"lang", MsgPackValue{std::string("zh-CN")}},
        {"dur", MsgPackValue{static_cast<std::int64_t>(duration)}},
        {"srate", MsgPackValue{static_cast<std::int64_t>(SampleRate)}},
    }};
    const MsgPackSerializationContext context;
    Serialize(&header, &map, &context);
  } catch (const std::exception& e) {
    Log::e(e.what());
    return std::nullopt;
  }
  const std::string packed = map.str();
  std::vector<std::uint8_t> out{0x01, 0x00, 0x01, 0x01};
  out.reserve(8 + packed.size() + data.size());
  Put32(out, static_cast<std::uint32_t>(packed.size()));
  out.insert(out.end(), packed.begin(), packed.end());
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

void RecordAudio::Serialize(const MsgPackValue* value, std::ostream* msgPackOutput,
                            const MsgPackSerializationContext* context) {
  if (msgPackOutput == nullptr) throw std::invalid_argument("msgPackOutput");
  if (context == nullptr) throw std::invalid_argument("context");
  OstreamWriter writer{*msgPackOutput};
  msgpack::packer<OstreamWriter> pk(writer);
  if (value == nullptr) {
    pk.pack_nil();
  } else {
    PackValue(pk, *value);
  }
  // Stream writes fail silently, so the state is tested once after packing; a throw here reaches
  // the catch in AddRtmAudioHeader.
  if (!*msgPackOutput) throw std::runtime_error("MessagePack: the stream refused the header");
}

// ---- WAV and AMR-WB -----------------------------------------------------------------------------

std::optional<std::vector<std::uint8_t>> RecordAudio::AudioClipToBytes(
    const engine::AudioClip& clip) {
  std::vector<std::uint8_t> wav;
  WriteWavHeader(wav, clip);
  ConvertAndWriteWav(wav, clip);
  return ConvertToAmrwb(wav);
}

void RecordAudio::WriteWavHeader(std::vector<std::uint8_t>& out, const engine::AudioClip& clip) {
  PutWavHeader(out, static_cast<std::uint16_t>(clip.channels()),
               static_cast<std::uint32_t>(clip.frequency()),
               static_cast<std::uint32_t>(clip.data().size() * 2));
}

// Expects samples within [-1, 1], as GetAudioClip delivers them; beyond that the product may not
// fit 16 bits. 0.5 becomes 16383, cut from 16383.5.
void RecordAudio::ConvertAndWriteWav(std::vector<std::uint8_t>& out,
                                     const engine::AudioClip& clip) {
  for (float s : clip.data())
    Put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(s * 32767.0f)));
}

std::optional<std::vector<std::uint8_t>> RecordAudio::ConvertToAmrwb(
    std::span<const std::uint8_t> wav) {
  // The converter takes its size as an int.
  if (wav.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
  // The converter reads its own copy of the input, as a native call would.
  const std::vector<std::uint8_t> input(wav.begin(), wav.end());
  int status = 0;
  int size = 0;
  // Owned from the start, so the block is freed on every return, also when the status is a
  // failure.
  AudioConvertBlock result(AudioConvert::convert_wav_to_amrwb(
      input.data(), static_cast<int>(input.size()), status, size));
  if (status != AudioConvert::StatusOk || !result) return std::nullopt;
  return std::vector<std::uint8_t>(result.get(), result.get() + size);
}

// The mirror of ConvertToAmrwb, with the same size limit and ownership. It also yields nothing
// when the stream would decode past the converter's time limit.
std::optional<std::vector<std::uint8_t>> RecordAudio::ConvertToWav(
    std::span<const std::uint8_t> amr) {
  if (amr.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
  const std::vector<std::uint8_t> input(amr.begin(), amr.end());
  int status = 0;
  int size = 0;
  AudioConvertBlock result(AudioConvert::convert_amrwb_to_wav(
      input.data(), static_cast<int>(input.size()), status, size));
  if (status != AudioConvert::StatusOk || !result) return std::nullopt;
  return std::vector<std::uint8_t>(result.get(), result.get() + size);
}

// ---- samples ------------------------------------------------------------------------------------

std::vector<std::int16_t> RecordAudio::AudioClipToShorts(const engine::AudioClip& clip,
                                                         float gain) {
  return NSpeexInterface::NSpeakAudioClipConverter::AudioClipToShorts(clip, gain);
}

engine::Handle<engine::AudioClip> RecordAudio::ShortsToAudioClip(
    std::span<const std::int16_t> samples, int channels, int frequency, float gain) {
  return NSpeexInterface::NSpeakAudioClipConverter::ShortsToAudioClip(samples, channels, frequency,
                                                                      false, gain);
}

// Copies the first endPosition sample frames into a new clip. Positions count frames while the
// data is interleaved, so 16000 frames of two channels take 32000 floats.
engine::Handle<engine::AudioClip> RecordAudio::GetRealTimeAudio(
    const engine::AudioClip& clip) const {
  const int length = std::min(endPosition, clip.samples());
  if (length < 1) return nullptr;
  auto cut = engine::AudioClip::Create(clip.name(), length, clip.channels(), clip.frequency());
  cut->SetData(clip.data().first(static_cast<std::size_t>(length) *
                                 static_cast<std::size_t>(clip.channels())),
               0);
  return cut;
}

int RecordAudio::BytesToInt(std::span<const std::uint8_t> bytes, std::size_t offset) {
  // Written as a subtraction because offset + 4 could wrap round for a huge offset.
  if (offset > bytes.size() || bytes.size() - offset < 4)
    throw std::out_of_range("BytesToInt: past the end");
  return static_cast<std::int32_t>(U32(bytes, offset));
}

float RecordAudio::BytesToFloat(std::uint8_t first, std::uint8_t second) {
  // Low byte first: 0x00, 0x40 is 16384, which gives 0.5, and 0x00, 0x80 is -32768, which gives
  // -1.0.
  return static_cast<float>(static_cast<std::int16_t>(first | second << 8)) / 32768.0f;
}

engine::Handle<engine::AudioClip> RecordAudio::CreateClipByData(int sampleCount, int frequency,
                                                                std::span<const float> data) {
  auto clip = engine::AudioClip::Create("chatSound", sampleCount, 1, frequency);
  clip->SetData(data, 0);
  return clip;
}

// ---- the ADPCM form -----------------------------------------------------------------------------

std::vector<std::uint8_t> RecordAudio::EncodeAudioClip(const engine::AudioClip& clip) {
  std::vector<std::uint8_t> out;
  Put32(out, static_cast<std::uint32_t>(clip.channels()));
  Put32(out, static_cast<std::uint32_t>(clip.frequency()));
  const std::vector<std::uint8_t> packed = adpcm.Encode(AudioClipToShorts(clip, 1.0f));
  out.insert(out.end(), packed.begin(), packed.end());
  return out;
}

engine::Handle<engine::AudioClip> RecordAudio::DncodeAdpcmData(
    std::span<const std::uint8_t> bytes) {
  // Anything shorter than the 8-byte head is refused, which also keeps the two reads and the
  // subspan in range.
  if (bytes.size() <= 7) return nullptr;
  const int channels = BytesToInt(bytes, 0);
  const int frequency = BytesToInt(bytes, 4);
  const std::vector<std::int16_t> samples = adpcm.Decode(bytes.subspan(8));
  // Zero or negative channels or frequency from the head give null here, as does an empty sample
  // list.
  return ShortsToAudioClip(samples, channels, frequency, 1.0f);
}

}  // namespace Korvane

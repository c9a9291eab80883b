/*
 * Feeds a steady 440 Hz tone to a simulated microphone, drives recording and playback through the
 * script-side helper, and checks what the scripts receive. Recording tests run frames between
 * start and finish, then unpack the Base64 text stored in the Lua table `sent`; playback tests
 * compare the order of the lines that the callbacks record. The remaining tests call the static
 * conversions directly with hand-built blobs, WAV buffers and packed integers, mostly at the edges
 * of what is accepted. The fixture must set up the signal, the tagged camera and the callbacks
 * before a test records or plays.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/microphone.h"
#include "engine/graphics/camera.h"
#include "platform/push_voice_test_support.h"
#include "platform/voice/audio_convert.h"
#include "platform/voice/base64.h"
#include "platform/voice/record_audio.h"

namespace Korvane::platform_test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using engine::LogType;

// Half of full scale, so the tone cannot clip, and a level changed by a conversion shows up in the
// RMS check.
constexpr float kAmplitude = 0.5f;

// Serves both as the microphone signal and as the source of hand-made clips. The index is a sample
// number, so the pitch stays 440 Hz at any rate: one cycle takes about 36.4 samples at 16000 and
// 18.2 at 8000.
float Tone(std::int64_t i, int rate) {
  return kAmplitude * static_cast<float>(
                          std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(i) / rate));
}

// The frequency between lo and hi (1 Hz steps) with the most energy.
double DominantFrequency(std::span<const float> s, int rate, int lo, int hi) {
  // Starting below zero lets even silence, whose power is 0, select `lo` instead of returning 0.
  // The strict comparison further down keeps the lower frequency on a tie.
  double best = 0, bestPower = -1;
  for (int f = lo; f <= hi; ++f) {
    // Correlates the samples with a cosine and a sine of f; using both makes the result
    // independent of the tone's phase. The cost is the number of candidates times the number of
    // samples, so callers keep the range narrow.
    double re = 0, im = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      const double a = 2.0 * std::numbers::pi * f * static_cast<double>(i) / rate;
      re += s[i] * std::cos(a);
      im += s[i] * std::sin(a);
    }
    if (re * re + im * im > bestPower) {
      bestPower = re * re + im * im;
      best = f;
    }
  }
  return best;
}

// A sine of amplitude a gives a divided by the square root of 2. The span must not be empty, since
// the mean would be 0/0.
double Rms(std::span<const float> s) {
  double sum = 0;
  for (float v : s) sum += static_cast<double>(v) * v;
  return std::sqrt(sum / static_cast<double>(s.size()));
}

// Lowest byte first: 22050 is 0x5622 and goes out as 22 56 00 00. Negative lengths and rates are
// passed as their two's complement bits.
void Put32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A mono clip of the tone.
engine::Handle<engine::AudioClip> ToneClip(int samples, int rate = 16000) {
  auto clip = engine::AudioClip::Create("tone", samples, 1, rate);
  std::vector<float> data(static_cast<std::size_t>(samples));
  for (int i = 0; i < samples; ++i) data[static_cast<std::size_t>(i)] = Tone(i, rate);
  clip->SetData(data, 0);
  return clip;
}

// The AMR-WB stream of a tone clip.
Bytes Amr(int samples) {
  // A fatal assertion cannot be used in a function that returns a value, so a failed conversion is
  // reported here and the caller goes on with an empty stream.
  auto amr = RecordAudio::AudioClipToBytes(*ToneClip(samples));
  EXPECT_TRUE(amr);
  return amr.value_or(Bytes{});
}

// The duration counts whole seconds because the integer division comes first: 8000 samples give 0
// ms and 16000 give 1000 ms.
std::string VoiceText(int samples) {
  auto blob = RecordAudio::AddRtmAudioHeader(Amr(samples), samples / 16000 * 1000);
  return VoiceToBase64(*blob);
}

class VoiceTest : public PushVoiceTest {
 protected:
  VoiceTest() {
    // The microphone calls Tone for its samples, so a recording's content is known in advance.
    engine::Microphone::SetSignal(&Tone);
    auto cam = engine::GameObject::Create("Main Camera");
    cam->set_tag("MainCamera");
    camera_ = cam->AddComponent<engine::Camera>();
    // The voice callback keeps the text in `sent` but records only whether it is non-empty, so
    // expected lines stay short, such as "true|1.5".
    state.DoString(R"(
      local helper = Korvane.PlatformHelper.Instance
      helper:PlayAudioCallBack(owner, function(self, id, playing) record(id, playing) end)
      sent = {}
      function onVoice(self, data, seconds) sent[#sent + 1] = data; record(#data > 0, seconds) end
    )");
  }

  // Starts recording through the facade, runs `seconds` of frames and finishes.
  void RecordFor(float seconds, float step = 0.5f) {
    // A failed assertion leaves only this helper, not the test that called it.
    ASSERT_TRUE(
        state.Load("return Korvane.PlatformHelper.Instance:RecordAudioStart(owner, onVoice)")
            .Call<bool>());
    // The last step is shortened to land on the requested time: 0.9 s runs as 0.5 and 0.4. The
    // small tolerance stops float rounding from adding a tiny extra frame.
    for (float t = 0; t + 1e-4f < seconds; t += step) loop_->RunFrame(std::min(step, seconds - t));
    state.DoString("Korvane.PlatformHelper.Instance:RecordAudioFinish()");
  }
  std::vector<std::string> Sent() { return state.Get<std::vector<std::string>>("sent"); }
  Bytes Blob(std::size_t i) { return VoiceFromBase64(Sent().at(i)).value(); }

  engine::Handle<engine::Camera> camera_;
};

TEST_F(VoiceTest, RecordingsUnderOneSecondDeliverNothing) {
  RecordFor(0.9f);
  EXPECT_TRUE(Calls().empty());
  // The log text says that the recording is shorter than one second.
  EXPECT_TRUE(capture_.Contains("录音时间小于1s"));
  // Finishing again without a start: still too short by the clock.
  state.DoString("Korvane.PlatformHelper.Instance:RecordAudioFinish()");
  EXPECT_TRUE(Calls().empty());
}

TEST_F(VoiceTest, ARecordingIsDeliveredAsABlobWithItsHeaderAndWholeSeconds) {
  RecordFor(1.5f);
  ASSERT_EQ(Calls(), std::vector<std::string>{"true|1.5"});
  const Bytes blob = Blob(0);
  // One block of 0x1c = 28 bytes: 0x83 opens a map of three entries, 0xa4, 0xa5 and 0xa3 introduce
  // texts of 4, 5 and 3 bytes, and 0xd1 introduces an int 16. Here 03 e8 is 1000 and 3e 80 is
  // 16000. The script is told 1.5 seconds while the header carries the whole second, 1000 ms. The
  // AMR signature follows directly.
  const Bytes head{0x01, 0x00, 0x01, 0x01, 0x1c, 0x00, 0x00, 0x00, 0x83, 0xa4, 'l',
                   'a',  'n',  'g',  0xa5, 'z',  'h',  '-',  'C',  'N',  0xa3, 'd',
                   'u',  'r',  0xd1, 0x03, 0xe8, 0xa5, 's',  'r',  'a',  't',  'e',
                   0xd1, 0x3e, 0x80, '#',  '!',  'A',  'M',  'R',  '-'};
  // Must be fatal: the next line would otherwise build a range past the end of a short blob.
  ASSERT_GT(blob.size(), head.size());
  EXPECT_EQ(Bytes(blob.begin(), blob.begin() + static_cast<std::ptrdiff_t>(head.size())), head);
  EXPECT_TRUE(capture_.Contains("================回掉lua SendAudioDataToLua"));

  // Finishing again delivers the stopped recording once more.
  state.DoString("Korvane.PlatformHelper.Instance:RecordAudioFinish()");
  ASSERT_EQ(Sent().size(), 2u);
  EXPECT_EQ(Sent()[1], Sent()[0]);

  // The next start lets the old recording go.
  const engine::Handle<engine::AudioClip> old = RecordAudio::Instance().clipRecord;
  // Without a live clip here, the later check that the handle has gone empty would prove nothing.
  ASSERT_TRUE(old);
  RecordFor(1.0f);
  EXPECT_FALSE(old);
  EXPECT_TRUE(RecordAudio::Instance().clipRecord);
  EXPECT_EQ(Sent().size(), 3u);
}

TEST_F(VoiceTest, ARecordingHeldPastSixtySecondsKeepsTheWholeBuffer) {
  RecordFor(61.0f, 1.0f);
  ASSERT_EQ(Calls(), std::vector<std::string>{"true|60"});
  const Bytes blob = Blob(0);
  // The block's content starts at byte 8; the map byte, "lang" (5 bytes), "zh-CN" (6) and the text
  // mark of "dur" put its letters at 21. 60000 does not fit an int 16, hence 0xd2 and four bytes,
  // big-endian as MessagePack requires.
  EXPECT_EQ(Bytes(blob.begin() + 21, blob.begin() + 29),
            (Bytes{'d', 'u', 'r', 0xd2, 0x00, 0x00, 0xea, 0x60}));
  EXPECT_TRUE(capture_.Contains("samples:960000"));
  auto clip = RecordAudio::GetClipByData(blob);
  ASSERT_TRUE(clip);
  // 960000 samples are exactly 3000 frames of 320, so no padding lengthens the decoded clip.
  EXPECT_EQ(clip->samples(), 960000);
}

TEST_F(VoiceTest, ARecordedToneComesBackAsTheSameToneAtSixteenKilohertz) {
  RecordFor(2.0f);
  ASSERT_EQ(Sent().size(), 1u);
  state.DoString("Korvane.PlatformHelper.Instance:PlayAudioByData(3, sent[1])");
  EXPECT_EQ(Calls().back(), "3|true");
  auto source = camera_->gameObject()->GetComponent<engine::AudioSource>();
  ASSERT_TRUE(source);
  ASSERT_TRUE(source->isPlaying());
  const engine::AudioClip& clip = *source->clip;
  EXPECT_EQ(clip.name(), "chatSound");
  EXPECT_EQ(clip.frequency(), 16000);
  EXPECT_EQ(clip.channels(), 1);
  // The tolerance is one codec frame: 20 ms at 16000 Hz is 320 samples.
  EXPECT_NEAR(clip.samples(), 32000, 320);
  // The codec needs a moment to settle: measure past its first frames.
  auto steady = clip.data().subspan(3200, 16000);
  // Two percent allows 8.8 Hz either way, well inside the searched range, so a shifted pitch is
  // seen and not cut off at an edge.
  EXPECT_NEAR(DominantFrequency(steady, 16000, 380, 500), 440.0, 440.0 * 0.02);
  // The expected level is about 0.354, accepted from 0.283 to 0.424; the codec is lossy, so
  // samples are not compared one by one.
  EXPECT_NEAR(Rms(steady), kAmplitude / std::sqrt(2.0), kAmplitude / std::sqrt(2.0) * 0.2);
}

TEST_F(VoiceTest, NoMicrophoneMeansNoRecording) {
  engine::Microphone::SetDevices({});
  EXPECT_FALSE(state.Load("return Korvane.PlatformHelper.Instance:RecordAudioStart(owner, onVoice)")
                   .Call<bool>());
  state.DoString("Korvane.PlatformHelper.Instance:RecordAudioFinish()");
  // The log says that no recording was produced; finishing without one must not reach the script
  // callback.
  EXPECT_TRUE(capture_.Contains("Error  没有生成录音文件"));
  EXPECT_TRUE(Calls().empty());
}

TEST_F(VoiceTest, PlaybackReportsPlayingAndStoppedOncePerMessage) {
  state.Set("half", VoiceText(8000));    // 0.5 s
  state.Set("whole", VoiceText(16000));  // 1 s
  state.DoString(R"(
    local helper = Korvane.PlatformHelper.Instance
    helper:PlayAudioByData(7, half)
    helper:PlayAudioById(7)     -- the playing message again: stops it
  )");
  EXPECT_EQ(Calls(), (std::vector<std::string>{"7|true", "7|false"}));
  ClearCalls();
  state.DoString(R"(
    local helper = Korvane.PlatformHelper.Instance
    helper:PlayAudioById(7)
    helper:PlayAudioByData(8, whole)
  )");
  // Switching messages reports the old one stopped before the new one playing, so a script can
  // keep a single "now playing" mark.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"7|true", "7|false", "8|true"}));
  ClearCalls();
  // 7's timer was stopped with it; 8's runs out after one second.
  for (int i = 0; i < 40; ++i) Frame();
  // A leftover timer for 7 would have fired by now, as its clip lasts only half a second, while 8
  // is still within its full second.
  EXPECT_TRUE(Calls().empty());
  for (int i = 0; i < 12; ++i) Frame();
  EXPECT_EQ(Calls(), std::vector<std::string>{"8|false"});
  state.DoString("Korvane.PlatformHelper.Instance:StopAudio()");
  EXPECT_EQ(Calls(), std::vector<std::string>{"8|false"}) << "nothing plays: nothing to stop";
}

TEST_F(VoiceTest, AReusedIdPlaysTheNewDataAndKeepsTheFirstClip) {
  state.Set("half", VoiceText(8000));
  state.Set("whole", VoiceText(16000));
  // Looks the source up at each call, so each check reads the clip set by the latest playback.
  auto source = [this] { return camera_->gameObject()->GetComponent<engine::AudioSource>(); };
  state.DoString("Korvane.PlatformHelper.Instance:PlayAudioByData(9, half)");
  const int first = source()->clip->samples();
  state.DoString("Korvane.PlatformHelper.Instance:StopAudio()");
  state.DoString("Korvane.PlatformHelper.Instance:PlayAudioByData(9, whole)");
  EXPECT_TRUE(capture_.Contains("语音消息ID重复：9"));
  // The repeated id is logged, yet the new, longer data is what plays.
  EXPECT_GT(source()->clip->samples(), first);
  // Needed before the replay: asking for the id that is playing would stop it instead of starting
  // the stored clip.
  state.DoString("Korvane.PlatformHelper.Instance:StopAudio()");
  state.DoString("Korvane.PlatformHelper.Instance:PlayAudioById(9)");
  EXPECT_EQ(source()->clip->samples(), first);

  ClearCalls();
  state.DoString("Korvane.PlatformHelper.Instance:PlayAudioById(42)");
  // The log says that the requested message does not exist.
  EXPECT_EQ(capture_.Count(LogType::Error, "请求语音不存在：42"), 1);
  EXPECT_TRUE(Calls().empty()) << "an unknown id leaves the playing message alone";
}

TEST_F(VoiceTest, WithoutAMainCameraNothingPlays) {
  engine::Object::DestroyImmediate(camera_->gameObject());
  RecordAudio::Instance().PlayAudio(1, VoiceText(8000));
  EXPECT_TRUE(Calls().empty());
  // The clip is stored even though nothing could play it, so the id stays known.
  EXPECT_TRUE(RecordAudio::Instance().playerAudios.count(1));
}

TEST_F(VoiceTest, HeaderBlocksAreCountedAndSkipped) {
  // Ten full frames of 320 samples, which lets the decoded length be compared exactly.
  const Bytes amr = Amr(3200);
  Bytes none{0x01, 0x00, 0x01, 0x00};
  none.insert(none.end(), amr.begin(), amr.end());
  Bytes two{0x01, 0x00, 0x01, 0x02};
  Put32(two, 3);
  // These bytes are not a MessagePack map: block contents are stepped over by length, not parsed.
  // The second block shows that a length of zero is accepted.
  two.insert(two.end(), {'a', 'b', 'c'});
  Put32(two, 0);
  two.insert(two.end(), amr.begin(), amr.end());
  for (const Bytes* blob : {&none, &two}) {
    auto clip = RecordAudio::GetClipByData(*blob);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->samples(), 3200);
    EXPECT_EQ(clip->frequency(), 16000);
  }
}

TEST_F(VoiceTest, MalformedVoiceTextsGiveNoClip) {
  const Bytes amr = Amr(3200);
  // Takes the declared length and the real body size separately so that they can disagree. With a
  // 64-byte body, 65 reaches one byte too far, 64 leaves no audio behind it, and 0xFFFFFFF0 reads
  // as -16 when signed.
  auto withLength = [&](std::uint32_t length, std::size_t bodyBytes) {
    Bytes b{0x01, 0x00, 0x01, 0x01};
    Put32(b, length);
    b.insert(b.end(), bodyBytes, 0x80);
    return b;
  };
  Bytes garbage{0x01, 0x00, 0x01, 0x00};
  // A fixed formula gives noise-like bytes that are the same on each run.
  for (int i = 0; i < 400; ++i) garbage.push_back(static_cast<std::uint8_t>(i * 37 + 11));
  Bytes truncatedFrame{0x01, 0x00, 0x01, 0x00};
  // Thirty bytes hold the 9-byte signature and 21 bytes of a 61-byte frame.
  truncatedFrame.insert(truncatedFrame.end(), amr.begin(), amr.begin() + 30);
  struct Case {
    const char* name;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"empty", ""},
      {"under four bytes", VoiceToBase64(Bytes{0x01, 0x00, 0x01})},
      {"wrong magic", VoiceToBase64(Bytes{0x02, 0x00, 0x01, 0x00, 1, 2, 3})},
      {"header alone", VoiceToBase64(Bytes{0x01, 0x00, 0x01, 0x00})},
      {"a block count without blocks", VoiceToBase64(Bytes{0x01, 0x00, 0x01, 0x03, 0, 0})},
      {"negative length", VoiceToBase64(withLength(0xFFFFFFF0u, 64))},
      {"huge length", VoiceToBase64(withLength(0x7FFFFFFFu, 64))},
      {"length past the end", VoiceToBase64(withLength(65, 64))},
      {"nothing after the block", VoiceToBase64(withLength(64, 64))},
      {"random audio bytes", VoiceToBase64(garbage)},
      {"a cut frame", VoiceToBase64(truncatedFrame)},
      {"bad Base64", "@@not base64@@"},
  };
  int id = 100;
  for (const Case& c : cases) {
    // Clearing the capture makes the count of one below belong to this case alone.
    capture_.Clear();
    RecordAudio::Instance().PlayAudio(id, c.text);
    // The logged length is that of the Base64 text, not of the decoded bytes.
    EXPECT_EQ(
        capture_.Count(LogType::Error, "语音转码失败：id:" + std::to_string(id) +
                                           "  Data.Length:" + std::to_string(c.text.size()) + " "),
        1)
        << c.name;
    EXPECT_EQ(RecordAudio::Instance().playerAudios.count(id), 0u) << c.name;
    ++id;
  }
  EXPECT_TRUE(Calls().empty());
}

// A WAV buffer as the converter gives it, with parts to spoil.
Bytes Wav(int channels, std::int32_t rate, std::size_t samples, bool withData = true) {
  // The RIFF size stays 0, and clips are still expected from these buffers, so the reader must not
  // depend on it. `samples` counts 16-bit values across the channels, not frames.
  Bytes w{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  Put32(w, 16);
  w.insert(w.end(), {1, 0, static_cast<std::uint8_t>(channels), 0});
  Put32(w, static_cast<std::uint32_t>(rate));
  Put32(w, static_cast<std::uint32_t>(rate * 2 * channels));
  w.insert(w.end(), {static_cast<std::uint8_t>(2 * channels), 0, 16, 0});
  if (withData) {
    w.insert(w.end(), {'d', 'a', 't', 'a'});
    Put32(w, static_cast<std::uint32_t>(samples * 2));
    w.resize(w.size() + samples * 2, 0x10);
  }
  return w;
}

TEST_F(VoiceTest, DecodedWavesAreCheckedBeforeTheyBecomeClips) {
  // A hundred values in two channels make 50 frames. The fill byte 0x10 makes each value 0x1010 =
  // 4112, or about 0.125 after scaling.
  auto stereo = RecordAudio::WavToAudioClip(Wav(2, 22050, 100));
  ASSERT_TRUE(stereo);
  EXPECT_EQ(stereo->samples(), 50) << "two channels: the first of each pair";
  EXPECT_EQ(stereo->frequency(), 22050);
  EXPECT_FLOAT_EQ(stereo->data()[0], static_cast<float>(0x1010) / 32768.0f);

  Bytes backwards = Wav(1, 16000, 10);
  // The chunk's body starts at 20, so adding -8 leads back to 12, the start of the same chunk; a
  // walk that accepted it would not end.
  backwards[16] = 0xF8;  // the "fmt " chunk's size: -8
  backwards[17] = backwards[18] = backwards[19] = 0xFF;
  Bytes past = Wav(1, 16000, 10);
  // The size becomes 0x7FFFFFF0; adding the body's offset of 20 would overflow a signed 32-bit
  // position.
  past[16] = 0xF0;  // far past the end
  past[17] = past[18] = 0xFF;
  past[19] = 0x7F;
  struct Case {
    const char* name;
    Bytes wav;
  };
  const std::vector<Case> cases = {
      {"too short", Bytes(20, 0)},
      {"no channels", Wav(0, 16000, 10)},
      {"rate below 8000", Wav(1, 7999, 10)},
      {"rate above 48000", Wav(1, 48001, 10)},
      {"negative rate", Wav(1, -16000, 10)},
      {"no data chunk", Wav(1, 16000, 10, false)},
      {"a chunk size going backwards", backwards},
      {"a chunk size past the end", past},
      {"no samples", Wav(1, 16000, 0)},
      {"over 120 seconds", Wav(1, 8000, 120 * 8000 + 1)},
  };
  for (const Case& c : cases) EXPECT_FALSE(RecordAudio::WavToAudioClip(c.wav)) << c.name;
  // Exactly 120 seconds is still accepted, one sample more is not: 960000 against 960001 at 8000
  // Hz.
  EXPECT_TRUE(RecordAudio::WavToAudioClip(Wav(1, 8000, 120 * 8000)));
}

TEST_F(VoiceTest, TheConverterKeepsItsCallContract) {
  int status = -1, size = -1;
  AudioConvertBlock bad(AudioConvert::convert_amrwb_to_wav(nullptr, 0, status, size));
  EXPECT_NE(status, AudioConvert::StatusOk);

  // Silence frames of one byte each: more than two minutes is refused before
  // any sample buffer is made.
  Bytes longStream{'#', '!', 'A', 'M', 'R', '-', 'W', 'B', '\n'};
  // At 50 frames a second, 120 seconds are 6000 one-byte frames; the extra one crosses the limit,
  // and removing it below lands exactly on it.
  longStream.resize(longStream.size() + 120 * 50 + 1, 0x7C);
  AudioConvertBlock tooLong(AudioConvert::convert_amrwb_to_wav(
      longStream.data(), static_cast<int>(longStream.size()), status, size));
  EXPECT_EQ(status, AudioConvert::StatusTooLong);
  longStream.pop_back();
  AudioConvertBlock justRight(AudioConvert::convert_amrwb_to_wav(
      longStream.data(), static_cast<int>(longStream.size()), status, size));
  EXPECT_EQ(status, AudioConvert::StatusOk);
  // A 44-byte WAV header and 1,920,000 samples of two bytes: 3,840,044 bytes.
  EXPECT_EQ(size, 44 + 120 * 16000 * 2);

  // 640 values in two channels last exactly one 20 ms frame, so the length gives no reason to
  // refuse, only the channel count.
  const Bytes stereo = Wav(2, 16000, 640);
  AudioConvertBlock refused(AudioConvert::convert_wav_to_amrwb(
      stereo.data(), static_cast<int>(stereo.size()), status, size));
  EXPECT_EQ(status, AudioConvert::StatusUnsupported);

  // One frame per 20 ms, the last padded: 23.85 kbit/s frames of 61 bytes.
  const Bytes amr = Amr(16000 + 1);
  // 16001 samples need 51 frames of 320, the last holding a single real sample; with the 9-byte
  // signature that makes 3120 bytes.
  EXPECT_EQ(amr.size(), 9u + 51u * 61u);
}

TEST_F(VoiceTest, TheHeaderWriterUsesSignedIntegerFormsAndChecksItsArguments) {
  struct Case {
    std::int64_t value;
    Bytes packed;
  };
  // The values sit at the points where the form changes. 128 takes the signed int 16 form although
  // MessagePack also has an unsigned 8-bit one, and -33 is the first negative too small for a
  // single byte.
  const std::vector<Case> cases = {
      {0, {0x00}},
      {127, {0x7f}},
      {128, {0xd1, 0x00, 0x80}},
      {32767, {0xd1, 0x7f, 0xff}},
      {32768, {0xd2, 0x00, 0x00, 0x80, 0x00}},
      {-1, {0xff}},
      {-33, {0xd0, 0xdf}},
      {-129, {0xd1, 0xff, 0x7f}},
  };
  const MsgPackSerializationContext context;
  for (const Case& c : cases) {
    std::ostringstream out;
    const MsgPackValue v{c.value};
    RecordAudio::Serialize(&v, &out, &context);
    const std::string s = out.str();
    EXPECT_EQ(Bytes(s.begin(), s.end()), c.packed) << c.value;
  }
  std::ostringstream out;
  RecordAudio::Serialize(nullptr, &out, &context);
  EXPECT_EQ(out.str(), std::string(1, '\xc0'));
  const MsgPackValue v{std::int64_t{1}};
  // Caught by hand because the message, which names the missing argument, is checked as well as
  // the type.
  try {
    RecordAudio::Serialize(&v, nullptr, &context);
    ADD_FAILURE() << "no stream";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "msgPackOutput");
  }
  try {
    RecordAudio::Serialize(&v, &out, nullptr);
    ADD_FAILURE() << "no context";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "context");
  }
}

TEST_F(VoiceTest, TheAdpcmFormRoundTripsWithinTheCodecsError) {
  RecordAudio& voice = RecordAudio::Instance();
  auto clip = ToneClip(1601, 8000);
  const Bytes blob = voice.EncodeAudioClip(*clip);
  EXPECT_EQ(Bytes(blob.begin(), blob.begin() + 8), (Bytes{1, 0, 0, 0, 0x40, 0x1f, 0, 0}));
  // Four bits a sample put two in each byte, so 1601 samples need 801 bytes after the 8-byte
  // header.
  EXPECT_EQ(blob.size(), 8u + 801u);
  auto back = voice.DncodeAdpcmData(blob);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->frequency(), 8000);
  EXPECT_EQ(back->samples(), 1602) << "the odd last sample's byte decodes to two";
  double worst = 0;
  // The first 200 samples, 25 ms at 8000 Hz, are left out while the step size adapts; the bound of
  // 1601 also leaves out the padding sample.
  for (int i = 200; i < 1601; ++i)
    worst = std::max(worst, std::abs(double(back->data()[i]) - clip->data()[i]));
  EXPECT_LT(worst, 0.05);

  EXPECT_FALSE(voice.DncodeAdpcmData(Bytes(7, 1)));
  // Nine bytes pass the length check, so it is the zero channel count that must be refused.
  Bytes noChannels{0, 0, 0, 0, 0x40, 0x1f, 0, 0, 0x12};
  EXPECT_FALSE(voice.DncodeAdpcmData(noChannels));

  // The index stays within the step table at both ends.
  Adpcm adpcm;
  std::vector<std::int16_t> swings;
  // Full-scale jumps at each sample push the step index up as fast as possible, to 88, the top of
  // the table.
  for (int i = 0; i < 64; ++i) swings.push_back(i % 2 ? -32768 : 32767);
  const Bytes packed = adpcm.Encode(swings);
  EXPECT_EQ(adpcm.index, 88);
  const auto decoded = adpcm.Decode(packed);
  EXPECT_EQ(adpcm.index, 88);
  EXPECT_EQ(decoded.size(), 64u);
  // Decode left the index at 88. Going down one step per quiet sample, sixteen would reach only
  // 72, so ending at 0 relies on Encode starting from a cleared state.
  adpcm.Encode(std::vector<std::int16_t>(16, 0));
  EXPECT_EQ(adpcm.index, 0);
  EXPECT_EQ(adpcm.predictedSample, 0);
}

}  // namespace
}  // namespace Korvane::platform_test

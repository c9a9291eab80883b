/*
 * Checks the Speex stream layout, its refusal of damaged data, the sample conversions and the
 * round trip from clip to text. The codec and the recorded clip are process-wide, so the fixture
 * sets up an encoder before each test and clears all three afterwards. Tests that decode through
 * NSpeex set up the decoder themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "platform/voice/base64.h"
#include "platform/voice/nspeex.h"

namespace Korvane::NSpeexInterface {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t U32(const Bytes& b, std::size_t at) {
  // The top byte is widened to unsigned first; shifting it as an int could reach the sign bit.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// A sine that peaks below 3000, well inside 16 bits, and repeats about every 21 samples.
std::vector<std::int16_t> Tone(int samples) {
  std::vector<std::int16_t> out;
  for (int i = 0; i < samples; ++i)
    out.push_back(static_cast<std::int16_t>(3000 * std::sin(i * 0.3)));
  return out;
}

class NSpeexTest : public ::testing::Test {
 protected:
  NSpeexTest() { NSpeex::encoder_init(8); }
  ~NSpeexTest() override {
    NSpeex::encoder_dispose();
    // Harmless in tests that made no decoder, since resetting an empty pointer does nothing.
    NSpeex::decoder_dispose();
    MicrophoneLua::recordedClip = nullptr;
  }
  engine::EngineLoop loop;
  engine::LogCapture capture;
};

TEST_F(NSpeexTest, WholeFramesEncodeToLengthPrefixedFramesAndDecodeBack) {
  const auto stream = NSpeex::Encode(Tone(320));
  ASSERT_TRUE(stream);
  const std::uint32_t first = U32(*stream, 0);
  ASSERT_GT(first, 0u);
  ASSERT_LE(first, 200u);
  // The second count follows the first one's 4 bytes and its frame; the 8 in the size below is the
  // two counts together.
  const std::uint32_t second = U32(*stream, 4 + first);
  EXPECT_EQ(stream->size(), 8u + first + second);

  // 100 samples are no multiple of 160.
  EXPECT_FALSE(NSpeex::Encode(Tone(100)));
  EXPECT_EQ(capture.Count(engine::LogType::Error, "Invalid Data Length."), 1);

  NSpeex::decoder_init();
  for (int k : {1, 3}) {
    const auto frames = NSpeex::Encode(Tone(160 * k));
    EXPECT_EQ(NSpeex::Decode(*frames).size(), 160u * k);
  }
  EXPECT_TRUE(NSpeex::Decode({}).empty());
}

TEST_F(NSpeexTest, BadFrameCountsDecodeToNothing) {
  NSpeex::decoder_init();
  Bytes stream = *NSpeex::Encode(Tone(320));
  Bytes negative = stream;
  // Four 0xFF bytes read as the count -1.
  negative[0] = negative[1] = negative[2] = negative[3] = 0xFF;
  Bytes pastEnd = stream;
  // The first count is at most 200, so its upper bytes are zero and this makes it 240, meant to
  // pass the end of the stream.
  pastEnd[0] = 0xF0;
  // The last frame is now one byte shorter than its count says.
  Bytes cut(stream.begin(), stream.end() - 1);
  Bytes trailing = stream;
  // A single byte after the last frame is too short to be a count.
  trailing.push_back(0x01);
  for (const Bytes* b : {&negative, &pastEnd, &cut, &trailing})
    EXPECT_TRUE(NSpeex::Decode(*b).empty());
}

TEST_F(NSpeexTest, CodingBeforeItsInitThrows) {
  // The fixture has already set up an encoder, so it must go first; no decoder was ever made here.
  NSpeex::encoder_dispose();
  EXPECT_THROW(NSpeex::Encode(Tone(160)), std::logic_error);
  const std::uint8_t byte = 0;
  std::int16_t out[160];
  EXPECT_THROW(NSpeex::decoder_decode(1, &byte, out), std::logic_error);
}

TEST_F(NSpeexTest, ClipsConvertToBytesAndShorts) {
  auto clip = engine::AudioClip::Create("c", 5, 1, 8000);
  clip->SetData(std::vector<float>{-1.0f, 0.0f, 1.0f, 2.0f, 0.5f}, 0);
  EXPECT_EQ(NSpeakAudioClipConverter::AudioClipToBytes(*clip), (Bytes{0, 127, 255, 255, 191}));
  EXPECT_EQ(NSpeakAudioClipConverter::AudioClipToShorts(*clip, 1.0f),
            (std::vector<std::int16_t>{-3267, 0, 3267, 3267, 1633}));
  // 1.0 * 0.5 * 3267 is 1633.5, cut to 1633.
  EXPECT_EQ(NSpeakAudioClipConverter::AudioClipToShorts(*clip, 0.5f)[2], 1633);

  const Bytes bytes{127, 255, 0, 191};
  auto fromBytes = NSpeakAudioClipConverter::BytesToAudioClip(bytes, 2, 8000, true, 1.0f);
  ASSERT_TRUE(fromBytes);
  EXPECT_EQ(fromBytes->name(), "clip");
  EXPECT_EQ(fromBytes->samples(), 2);
  EXPECT_EQ(fromBytes->channels(), 2);
  // Samples are interleaved, so index 1 is the second channel of the first frame: (255 - 127) /
  // 128 = 1.
  EXPECT_FLOAT_EQ(fromBytes->data()[1], 1.0f);
  EXPECT_FLOAT_EQ(fromBytes->data()[2], -127.0f / 128.0f);
  auto fromShorts = NSpeakAudioClipConverter::ShortsToAudioClip(
      std::vector<std::int16_t>{3267, -3267}, 1, 6400, false, 2.0f);
  // Gain is applied after the division and is not clamped, so the sample may leave [-1, 1].
  EXPECT_FLOAT_EQ(fromShorts->data()[1], -2.0f);
  EXPECT_FALSE(NSpeakAudioClipConverter::ShortsToAudioClip({}, 1, 6400, false, 1.0f));
  // One sample cannot fill a frame of two channels.
  EXPECT_FALSE(NSpeakAudioClipConverter::BytesToAudioClip(Bytes{1}, 2, 8000, false, 1.0f));
}

TEST_F(NSpeexTest, MicrophoneLuaTurnsARecordingIntoTextAndBack) {
  EXPECT_FALSE(MicrophoneLua::HasDevices());
  EXPECT_EQ(MicrophoneLua::End(), "") << "nothing was recorded";

  // 480 is three whole frames; any remainder would make End return empty text.
  auto clip = engine::AudioClip::Create("rec", 480, 1, 8000);
  std::vector<float> data;
  for (int i = 0; i < 480; ++i) data.push_back(0.5f * static_cast<float>(std::sin(i * 0.3)));
  clip->SetData(data, 0);
  MicrophoneLua::recordedClip = clip;
  const std::string text = MicrophoneLua::End();
  ASSERT_FALSE(text.empty());
  auto back = MicrophoneLua::Decode(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->samples(), 480);
  // The text carries no rate, so Decode gives the clip its own constant.
  EXPECT_EQ(back->frequency(), 6400);
  EXPECT_EQ(back->channels(), 1);

  EXPECT_FALSE(MicrophoneLua::Decode("@@@"));
  // Valid Base64 this time, but its count is -1, so no samples come out.
  EXPECT_FALSE(MicrophoneLua::Decode(VoiceToBase64(Bytes{0xFF, 0xFF, 0xFF, 0xFF})));
}

}  // namespace
}  // namespace Korvane::NSpeexInterface

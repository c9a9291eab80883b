/*
 * Exercises clips, sources and simulated microphone recordings without waiting in real time.
 * RunFrame moves the unscaled clock that sources and recordings read, and the assertions then
 * query the state at that moment. Microphone queries also write the samples due by then into the
 * clip.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/microphone.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"

namespace engine {
namespace {

class AudioTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so devices and signals set in one do not reach
  // the next.
  EngineLoop loop;
};

TEST_F(AudioTest, ClipKeepsInterleavedSamplesWithinItsLength) {
  auto clip = AudioClip::Create("c", 4, 2, 8000);
  EXPECT_EQ(clip->samples(), 4);
  EXPECT_EQ(clip->channels(), 2);
  EXPECT_FLOAT_EQ(clip->length(), 4.0f / 8000.0f);
  ASSERT_EQ(clip->data().size(), 8u);

  const std::vector<float> in{1, 2, 3, 4, 5, 6};
  EXPECT_TRUE(clip->SetData(in, 2));  // frames 2 and 3 take four; the rest is dropped
  std::vector<float> out(8, -1.0f);
  EXPECT_TRUE(clip->GetData(out, 1));
  // Reading from frame 1 gives its two zeros, then the four values written; the clip ends there,
  // so the last two stay -1.
  EXPECT_EQ(out, (std::vector<float>{0, 0, 1, 2, 3, 4, -1, -1}));
  EXPECT_FALSE(clip->GetData(out, 4));
  EXPECT_FALSE(clip->SetData(in, -1));

  EXPECT_THROW(AudioClip("bad", 0, 1, 8000), std::invalid_argument);
  EXPECT_THROW(AudioClip("bad", 1, 0, 8000), std::invalid_argument);
  EXPECT_THROW(AudioClip("bad", 1, 1, 0), std::invalid_argument);
}

TEST_F(AudioTest, SourcePlaysOnceForTheClipsLength) {
  auto go = GameObject::Create("speaker");
  auto source = go->AddComponent<AudioSource>();
  EXPECT_FALSE(source->isPlaying());
  // Counts as a play even without a clip, hence the total of 3 below.
  source->Play();
  EXPECT_FALSE(source->isPlaying()) << "nothing plays without a clip";
  source->clip = AudioClip::Create("half a second", 8000, 1, 16000);
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  loop.RunFrame(0.25f);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_NEAR(source->time(), 0.25f, 1e-6);
  // Elapsed time now equals the length, and the comparison is strict, so playback is over.
  loop.RunFrame(0.25f);
  EXPECT_FALSE(source->isPlaying());
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(source->playCount(), 3);
}

TEST_F(AudioTest, MicrophoneFillsItsClipAsTimePassesAndStopsAtTheEnd) {
  Microphone::SetSignal([](std::int64_t i, int) { return static_cast<float>(i % 100) / 100.0f; });
  auto clip = Microphone::Start("", false, 2, 1000);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->samples(), 2000);
  EXPECT_TRUE(Microphone::IsRecording(Microphone::DefaultDevice));
  loop.RunFrame(0.5f);
  // This query is what fills the clip up to now; reading data() before it would still show
  // silence.
  EXPECT_EQ(Microphone::GetPosition(""), 500);
  EXPECT_FLOAT_EQ(clip->data()[499], 0.99f);
  EXPECT_FLOAT_EQ(clip->data()[500], 0.0f) << "not heard yet";
  // 3.5 s would be 3500 samples; without looping the count is capped at the clip's 2000.
  loop.RunFrame(3.0f);
  EXPECT_FALSE(Microphone::IsRecording(""));
  EXPECT_EQ(Microphone::GetPosition(""), 2000);
  EXPECT_FLOAT_EQ(clip->data()[1999], 0.99f);
  Microphone::End("");
  EXPECT_EQ(Microphone::GetPosition(""), 0);
}

TEST_F(AudioTest, LoopingRecordingWrapsAround) {
  Microphone::SetSignal([](std::int64_t i, int) { return static_cast<float>(i); });
  auto clip = Microphone::Start("", true, 1, 100);
  // 130 samples pass through a 100-sample clip. Only the last lap, 30 to 129, is written: 100 to
  // 129 wrap to slots 0 to 29, and slot 30 holds sample 30.
  loop.RunFrame(1.3f);
  EXPECT_TRUE(Microphone::IsRecording(""));
  EXPECT_EQ(Microphone::GetPosition(""), 30);
  EXPECT_FLOAT_EQ(clip->data()[29], 129.0f);
  EXPECT_FLOAT_EQ(clip->data()[30], 30.0f);
}

TEST_F(AudioTest, StartRefusesUnknownDevicesAndBadSizes) {
  LogCapture capture;
  EXPECT_EQ(Microphone::devices(), std::vector<std::string>{Microphone::DefaultDevice});
  EXPECT_FALSE(Microphone::Start("other", false, 1, 100));
  EXPECT_FALSE(Microphone::Start("", false, 0, 100));
  // With no devices left, the empty name has no first device to fall back on.
  Microphone::SetDevices({});
  EXPECT_FALSE(Microphone::Start("", false, 1, 100));
  EXPECT_FALSE(Microphone::IsRecording(""));
  EXPECT_EQ(Microphone::GetPosition(""), 0);
}

}  // namespace
}  // namespace engine

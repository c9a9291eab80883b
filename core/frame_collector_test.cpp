/*
 * Drives the frame rate monitor through an engine loop with hand-picked frame lengths and checks
 * its samples, warnings and log lines. The fixture fetches the singleton and can install a
 * function that records each average, while its own copy of the sampling timer lets it work out
 * frames that yield a wanted rate. Measuring needs Off unmarked first, and whenever the monitor
 * restarts its window the fixture's timer has to go back to zero too. The later tests cover
 * replacing the warning function, even from inside its own call, and a function that throws.
 */
#include "core/frame_collector.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/runtime/engine_loop.h"
#include "engine/object/game_object.h"
#include "engine/runtime/log.h"
#include "engine/runtime/time.h"

namespace Korvane::Core::Runtime {
namespace {

using engine::LogType;

class FrameCollectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The source is static and outlives the monitor, which is why TearDown empties it again.
    FrameCollector::SetSceneHierarchySource([] { return std::string("Scenes/Start"); });
    fc = FrameCollector::Instance();
    ASSERT_TRUE(fc);
  }
  void TearDown() override { FrameCollector::SetSceneHierarchySource(nullptr); }

  // Init with a function that records every warning, and a fresh window.
  void InitRecording(int sampler, int analyzer, int line) {
    fc->Init([this](int average) { warnings.push_back(average); }, sampler, analyzer, line);
    // Init zeroes the monitor's timers, and Sample computes wrong frame lengths unless this copy
    // follows.
    timer = 0.0f;
  }

  // Runs the frames that take exactly one sample of `fps`: one frame brings
  // the sampling timer to half a sampling frame below the interval, then a
  // frame of 1/(fps + 0.5) s crosses it. `timer` follows the monitor's
  // sampling timer with the same float sums.
  void Sample(int fps) {
    const float interval = fc->samplerInterval();
    // The extra 0.5 puts the rate midway between two whole numbers, so float rounding cannot
    // change the floored sample. For 20 the frame is 1 / 20.5, about 0.0488 s.
    const float frame = 1.0f / (static_cast<float>(fps) + 0.5f);
    // From a timer of 0 and an interval of 1 s, a rate of 20 gives a filler of about 0.9756 s. The
    // short frame then ends near 1.0244 s, so both sides of the interval have half a frame of
    // margin.
    const float filler = interval - timer - frame * 0.5f;
    if (filler > 0.0f) {
      loop.RunFrame(filler);
      timer += filler;
    }
    // A filler that reached the interval would itself be sampled, at its own rate of about 1.
    ASSERT_LT(timer, interval);
    loop.RunFrame(frame);
    timer += frame;
    ASSERT_GE(timer, interval);
    // The monitor also subtracts the interval instead of zeroing, so the overshoot counts towards
    // the next sample.
    timer -= interval;
  }

  engine::EngineLoop loop;
  engine::Handle<FrameCollector> fc;
  std::vector<int> warnings;
  float timer = 0.0f;
};

TEST_F(FrameCollectorTest, TheSingletonObjectIsNamedAfterTheType) {
  EXPECT_EQ(fc->gameObject()->name(), "(singleton) Korvane.Core.Runtime.FrameCollector");
  EXPECT_EQ(FrameCollector::Instance(), fc);
  EXPECT_EQ(fc->CurrentState(), EFrameState::Off);
}

// The 15 s of frames would fill many 1 s windows, but Update returns before it advances a timer
// while Off is marked. After the unmarking, a single 1 s frame both takes the sample and closes
// the window.
TEST_F(FrameCollectorTest, ANewMonitorStaysSilentUntilOffIsUnmarked) {
  InitRecording(1, 1, 1000);
  for (int i = 0; i < 30; ++i) loop.RunFrame(0.5f);
  EXPECT_TRUE(warnings.empty());
  EXPECT_TRUE(fc->samples().empty());

  fc->Unmark(EFrameState::Off);
  EXPECT_EQ(fc->CurrentState(), EFrameState::None);
  loop.RunFrame(1.0f);
  EXPECT_EQ(warnings, std::vector<int>{1});
}

TEST_F(FrameCollectorTest, WindowsAverageTheirSamplesAndWarnAtOrBelowTheLine) {
  fc->Unmark(EFrameState::Off);
  // {10, 40, 40} shows the limit for leaving out the smallest: three samples give 90 / 3 = 30, not
  // 40. With four, {26, 26, 26, 10} gives 78 / 3 = 26.
  const struct {
    std::vector<int> samples;
    int expected_average;
  } cases[] = {
      {{20, 22, 24}, 22},                              // three or fewer: the plain mean
      {{30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 5}, 30},  // more than three: the smallest is left out
      {{26, 26, 26, 10}, 26},
      {{10, 40, 40}, 30},
      {{25}, 25},  // equal to the line warns
      {{24, 25, 27}, 25},  // floored
  };
  for (const auto& c : cases) {
    const int count = static_cast<int>(c.samples.size());
    // With one sample per second, an analysis interval of count seconds closes the window on the
    // frame of the last sample.
    InitRecording(1, count, 25);
    warnings.clear();
    engine::LogCapture capture;
    for (int i = 0; i < count; ++i) {
      ASSERT_TRUE(warnings.empty()) << "analysed before the window was full";
      Sample(c.samples[static_cast<size_t>(i)]);
      // The last sample is left out of this check because the same Update that takes it also
      // empties the window.
      if (i + 1 < count) {
        EXPECT_EQ(fc->samples(), std::vector<int>(c.samples.begin(), c.samples.begin() + i + 1));
      }
    }
    EXPECT_TRUE(fc->samples().empty()) << "a new window begins";
    const std::string average = std::to_string(c.expected_average);
    EXPECT_EQ(capture.Count(LogType::Log, "FrameCollector : AverageFrame-" + average + ", GameScene-Scenes/Start"), 1);
    if (c.expected_average <= 25) {
      EXPECT_EQ(warnings, std::vector<int>{c.expected_average});
      EXPECT_EQ(capture.Count(LogType::Warning, "FrameCollector : AverageFrame-" + average + ", TimerInterval-1, TriggerInterval-" +
                                                    std::to_string(count) + ", WarningLine-25, GameScene-Scenes/Start"),
                1);
    } else {
      EXPECT_TRUE(warnings.empty()) << c.expected_average;
      EXPECT_EQ(capture.Count(LogType::Warning), 0);
    }
  }
}

TEST_F(FrameCollectorTest, MarkedStatesStopTheMeasurement) {
  // The 100 s analysis interval keeps an analysis from emptying the samples under test.
  InitRecording(1, 100, 25);
  fc->Unmark(EFrameState::Off);
  Sample(30);
  Sample(30);
  ASSERT_EQ(fc->samples().size(), 2u);

  fc->Mark(EFrameState::Idle);
  EXPECT_TRUE(fc->samples().empty()) << "marking discards the window";
  fc->Mark(EFrameState::Pause);
  EXPECT_TRUE(fc->IsMarked(EFrameState::Idle | EFrameState::Pause));
  fc->Unmark(EFrameState::Idle);
  EXPECT_FALSE(fc->IsMarked(EFrameState::Idle | EFrameState::Pause));
  EXPECT_TRUE(fc->IsMarked(EFrameState::Pause));
  for (int i = 0; i < 10; ++i) loop.RunFrame(1.0f);
  EXPECT_TRUE(fc->samples().empty()) << "still stopped while Pause is marked";

  fc->Unmark(EFrameState::Pause);
  // Mark zeroed the monitor's timers and they stood still while a state was marked, so the copy
  // restarts from 0 as well.
  timer = 0.0f;
  Sample(40);
  EXPECT_EQ(fc->samples(), std::vector<int>{40});
  fc->Mark(EFrameState::Web);
  fc->Unmark(EFrameState::Web);
  EXPECT_TRUE(fc->samples().empty());
  fc->Mark(EFrameState::ChangeScene | EFrameState::Idle);
  EXPECT_TRUE(fc->IsMarked(EFrameState::ChangeScene));
  EXPECT_TRUE(fc->IsMarked(EFrameState::Idle));
}

TEST_F(FrameCollectorTest, UnmarkingLeavesTheWindowAsItStands) {
  InitRecording(1, 100, 25);
  fc->Unmark(EFrameState::Off);
  Sample(30);
  fc->Mark(EFrameState::Web);  // a new window
  fc->Unmark(EFrameState::Web);
  timer = 0.0f;
  Sample(31);
  // This does not restart the window, so the fixture's timer keeps its overshoot for the next
  // Sample.
  fc->Unmark(EFrameState::Idle);  // not marked: nothing changes
  Sample(32);
  EXPECT_EQ(fc->samples(), (std::vector<int>{31, 32}));
}

TEST_F(FrameCollectorTest, NoneIsRefusedWithItsErrorText) {
  engine::LogCapture capture;
  fc->Mark(EFrameState::None);
  fc->Unmark(EFrameState::None);
  // Without the refusal this would be true, since a test for no bits succeeds in any state.
  EXPECT_FALSE(fc->IsMarked(EFrameState::None));
  EXPECT_EQ(fc->CurrentState(), EFrameState::Off);
  const auto entries = capture.Entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].message, "要标记的状态非法 : None");
  EXPECT_EQ(entries[1].message, "要取消标记的状态非法 : None");
  EXPECT_EQ(entries[2].message, "状态非法 : None");
  for (const auto& e : entries) EXPECT_EQ(e.type, LogType::Error);
}

TEST_F(FrameCollectorTest, GoingToTheBackgroundMarksPause) {
  InitRecording(1, 100, 25);
  fc->Unmark(EFrameState::Off);
  Sample(30);
  loop.Pause(true);
  EXPECT_TRUE(fc->IsMarked(EFrameState::Pause));
  EXPECT_TRUE(fc->samples().empty());
  loop.Pause(false);
  EXPECT_EQ(fc->CurrentState(), EFrameState::None);
}

// The timers add the scaled frame time, which is 0 here although each frame still takes 0.5 s of
// real time. At normal scale two 1 s frames then give the samples 1 and 1.
TEST_F(FrameCollectorTest, AStandingGameClockStopsBothTimers) {
  InitRecording(1, 2, 1000);
  fc->Unmark(EFrameState::Off);
  engine::Time::set_timeScale(0.0f);
  for (int i = 0; i < 20; ++i) loop.RunFrame(0.5f);
  EXPECT_TRUE(fc->samples().empty());
  EXPECT_TRUE(warnings.empty());
  engine::Time::set_timeScale(1.0f);
  loop.RunFrame(1.0f);
  loop.RunFrame(1.0f);
  EXPECT_EQ(warnings, std::vector<int>{1});
}

TEST_F(FrameCollectorTest, AFrameWithoutRealTimeTakesNoSample) {
  InitRecording(1, 100, 25);
  fc->Unmark(EFrameState::Off);
  loop.RunFrame(5.0f);  // one sample; the timer stays 4 s over
  // The timer is past its interval, but a frame of zero length has no rate. Nothing is subtracted,
  // so the sample falls to the 0.25 s frame as 1 / 0.25 = 4.
  loop.RunFrame(0.0f);
  EXPECT_EQ(fc->samples(), std::vector<int>{0});
  loop.RunFrame(0.25f);
  EXPECT_EQ(fc->samples(), (std::vector<int>{0, 4}));
}

TEST_F(FrameCollectorTest, InitReplacesTheFunctionAndReleasesTheOldOne) {
  auto first_token = std::make_shared<int>(0);
  std::weak_ptr<int> first = first_token;
  int first_calls = 0;
  // The function becomes the only owner of the token, so the weak pointer expires exactly when the
  // last copy of the function is gone.
  fc->Init([token = std::move(first_token), &first_calls](int) { ++first_calls; }, 1, 1, 1000);
  EXPECT_FALSE(first.expired()) << "the monitor holds its function";
  fc->Unmark(EFrameState::Off);
  loop.RunFrame(1.0f);
  EXPECT_EQ(first_calls, 1);

  // Half a window passes before Init. Had the timers been kept, the next 0.5 s frame would already
  // warn.
  loop.RunFrame(0.5f);
  InitRecording(1, 1, 1000);
  EXPECT_TRUE(first.expired()) << "Init released the old function";
  EXPECT_TRUE(fc->samples().empty());
  EXPECT_EQ(fc->CurrentState(), EFrameState::None) << "Init keeps the marked states";
  loop.RunFrame(0.5f);
  EXPECT_TRUE(warnings.empty()) << "the window started again at Init";
  loop.RunFrame(0.5f);
  EXPECT_EQ(first_calls, 1);
  EXPECT_EQ(warnings, std::vector<int>{2});

  fc->Init(nullptr, 1, 1, 1000);
  loop.RunFrame(1.0f);
  EXPECT_EQ(warnings, std::vector<int>{2}) << "no function: only the log lines";
}

// Init drops the stored function while it is still running. The copy made in Analyse keeps its
// captures alive until the call returns, after which the token expires.
TEST_F(FrameCollectorTest, AFunctionMayReplaceItselfWhileItRuns) {
  auto token = std::make_shared<int>(0);
  std::weak_ptr<int> held = token;
  bool token_alive_during_call = false;
  fc->Init(
      [this, token = std::move(token), &held, &token_alive_during_call](int) {
        InitRecording(1, 1, 1000);
        token_alive_during_call = !held.expired();
      },
      1, 1, 1000);
  fc->Unmark(EFrameState::Off);
  loop.RunFrame(1.0f);
  EXPECT_TRUE(token_alive_during_call);
  EXPECT_TRUE(held.expired());
  loop.RunFrame(1.0f);
  EXPECT_EQ(warnings, std::vector<int>{1});
}

TEST_F(FrameCollectorTest, AFailingFunctionIsReportedAndTheNextWindowStillComes) {
  int calls = 0;
  fc->Init(
      [&calls](int) {
        ++calls;
        throw std::runtime_error("script failed");
      },
      1, 2, 1000);
  fc->Unmark(EFrameState::Off);
  engine::LogCapture capture;
  loop.RunFrame(1.0f);
  loop.RunFrame(1.0f);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(capture.Count(LogType::Exception, "script failed"), 1);
  // The interval was subtracted before the function threw, so the analysis timer is at 1 s of 2
  // here. Subtracting after the call would have left it at 3 s and called the function again.
  loop.RunFrame(1.0f);
  EXPECT_EQ(calls, 1) << "the failed window is not analysed again";
  loop.RunFrame(1.0f);
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace Korvane::Core::Runtime

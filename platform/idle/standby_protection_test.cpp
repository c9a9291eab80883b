// The idle power saver in a real frame loop: input from the engine's
// simulated touch and keys, the brightness through the local activity.

#include <gtest/gtest.h>

#include "core/frame_collector.h"
#include "engine/runtime/application.h"
#include "engine/runtime/input.h"
#include "platform/sdk/android_sdk.h"
#include "platform/platform_test_support.h"
#include "platform/idle/standby_protection.h"

namespace Korvane::platform_test {
namespace {

using Core::Runtime::EFrameState;
using Core::Runtime::FrameCollector;
using engine::Application;
using engine::Input;
using engine::LogType;

// Runs the saver in simulated frames whose length each test chooses, so idle time passes without
// real waiting. The frame rate is set to 30 first, which gives the tests a known value to see
// restored.
class StandbyTest : public PlatformTest {
 protected:
  StandbyTest() {
    Application::set_targetFrameRate(30);
    saver = engine::GameObject::Create("Launcher")->AddComponent<StandbyProtection>();
  }

  // Seconds of frames of 0.5 s without input.
  void Idle(float seconds) {
    // Steps of 0.5 are exact in binary, so the sums carry no rounding error: Idle(14.5f) runs
    // exactly 29 frames.
    for (float t = 0.0f; t < seconds; t += 0.5f) loop_->RunFrame(0.5f);
  }
  void Touch() {
    Input::SimulateTouch(0, {10, 10}, engine::TouchPhase::Began);
    loop_->RunFrame(0.02f);
    Input::SimulateTouch(0, {10, 10}, engine::TouchPhase::Ended);
    loop_->RunFrame(0.02f);
  }
  float Brightness() {
    // Brightness changes are carried out on the activity's UI thread, so the value is read only
    // after that thread has caught up.
    activity_->WaitForUiThread();
    return activity_->GetWindowAttribute("screenBrightness");
  }
  bool IdleMarked() { return FrameCollector::Instance()->IsMarked(EFrameState::Idle); }

  engine::Handle<StandbyProtection> saver;
};

TEST_F(StandbyTest, FifteenIdleSecondsLowerFrameRateAndBrightnessUntilTheNextTouch) {
  saver->OpenStandbyProtection(true, 15, 0.2f, 15.0f);
  Idle(14.5f);
  EXPECT_FALSE(saver->bStandby);
  EXPECT_EQ(Application::targetFrameRate(), 30);
  // The 30th frame brings the clock to exactly 15.0, and reaching the limit is enough.
  Idle(0.5f);
  EXPECT_TRUE(saver->bStandby);
  EXPECT_EQ(Application::targetFrameRate(), 15);
  EXPECT_FLOAT_EQ(Brightness(), 0.2f);
  EXPECT_EQ(saver->fbrightness, -1.0f) << "the player's brightness followed the system setting";
  EXPECT_TRUE(IdleMarked());
  EXPECT_EQ(capture_.Count(LogType::Warning, "ProtectionSetting"), 1);

  // The clock keeps growing past the limit for another 120 frames; bStandby is what stops a second
  // entry, which would save the standby values as the ones to restore.
  Idle(60.0f);
  EXPECT_EQ(capture_.Count(LogType::Warning, "ProtectionSetting"), 1) << "standby is entered once";

  Touch();
  EXPECT_FALSE(saver->bStandby);
  EXPECT_EQ(Application::targetFrameRate(), 30);
  EXPECT_FLOAT_EQ(Brightness(), -1.0f);
  EXPECT_FALSE(IdleMarked());
  EXPECT_EQ(capture_.Count(LogType::Warning, "RevertSetting"), 1);
  // The first frame of the touch resets the clock, so at most the short frames of 0.02 s can have
  // been added since.
  EXPECT_LT(saver->mCurStandbyTime, 0.1f);
}

TEST_F(StandbyTest, AKeyHeldDownKeepsTheIdleClockAtZero) {
  saver->OpenStandbyProtection(true, 10, 0.3f, 2.0f);
  Input::SimulateKeyDown(engine::KeyCode::Space);
  // Five seconds exceed the limit of 2, but the held key resets the clock in every frame.
  Idle(5.0f);
  EXPECT_FALSE(saver->bStandby);
  Input::SimulateKeyUp(engine::KeyCode::Space);
  // Four frames would reach the limit of 2.0; the fifth leaves room for the release.
  Idle(2.5f);
  EXPECT_TRUE(saver->bStandby);
  EXPECT_EQ(Application::targetFrameRate(), 10);
}

TEST_F(StandbyTest, ATouchInTheFrameOfTheLimitEntersAndLeavesInThatFrame) {
  saver->OpenStandbyProtection(true, 15, 0.2f, 1.0f);
  loop_->RunFrame(0.5f);
  // The clock stands at 0.5, so the next frame reaches the limit of 1.0 and sees the touch as
  // well. Both log lines are then expected once.
  Input::SimulateTouch(0, {1, 1}, engine::TouchPhase::Began);
  loop_->RunFrame(0.5f);
  EXPECT_EQ(capture_.Count(LogType::Warning, "ProtectionSetting"), 1);
  EXPECT_EQ(capture_.Count(LogType::Warning, "RevertSetting"), 1);
  EXPECT_FALSE(saver->bStandby);
  EXPECT_EQ(Application::targetFrameRate(), 30);
  EXPECT_FALSE(IdleMarked());
}

TEST_F(StandbyTest, SwitchedOffNothingChanges) {
  Idle(30.0f);
  EXPECT_EQ(saver->mCurStandbyTime, 0.0f);
  EXPECT_FALSE(saver->bStandby);
  EXPECT_EQ(Application::targetFrameRate(), 30);
  // No task on the UI thread means that the brightness was not touched at all.
  EXPECT_EQ(activity_->UiTaskCount(), 0);
  EXPECT_EQ(capture_.Count(LogType::Warning, "ProtectionSetting"), 0);
}

TEST_F(StandbyTest, WithTheChannelBridgeTheBrightnessGoesThroughIt) {
  auto sdk = engine::GameObject::Create("KorvaneGameSDK")->AddComponent<AndroidSDK>();
  // A value other than -1 shows that the brightness to restore is really read through the bridge.
  activity_->SetWindowAttribute("screenBrightness", 0.6f);
  saver->OpenStandbyProtection(true, 15, 0.1f, 1.0f);
  Idle(1.0f);
  EXPECT_FLOAT_EQ(Brightness(), 0.1f);
  EXPECT_FLOAT_EQ(sdk->GetApplicationBrightness(), 0.1f);
  EXPECT_FLOAT_EQ(saver->fbrightness, 0.6f);
  Touch();
  EXPECT_FLOAT_EQ(Brightness(), 0.6f);
}

TEST_F(StandbyTest, WithoutAnActivityOnlyTheFrameRateChanges) {
  // The activity is taken away before the first brightness change, because the saver looks it up
  // once and keeps the result.
  PlatformActivity::Reset();
  saver->OpenStandbyProtection(true, 12, 0.2f, 1.0f);
  Idle(1.0f);
  EXPECT_TRUE(saver->bStandby);
  EXPECT_EQ(Application::targetFrameRate(), 12);
  Touch();
  EXPECT_EQ(Application::targetFrameRate(), 30);
  // The fixture still holds the old activity, so its task count proves that no change reached it.
  EXPECT_EQ(activity_->UiTaskCount(), 0);
}

}  // namespace
}  // namespace Korvane::platform_test

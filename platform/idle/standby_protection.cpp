/*
 * Counts the time without input and switches frame rate and screen brightness between their normal
 * and standby values. Update drives it each frame: it adds the elapsed time, enters standby at the
 * limit and leaves it on a touch or key. iFrame and fbrightness carry the values to restore from
 * entering to leaving, so nothing may overwrite them in between.
 */
#include "platform/idle/standby_protection.h"

#include "core/frame_collector.h"
#include "engine/runtime/application.h"
#include "engine/runtime/input.h"
#include "engine/runtime/log.h"
#include "engine/runtime/time.h"
#include "platform/sdk/android_sdk.h"

namespace Korvane {
namespace {

engine::Handle<StandbyProtection> _instance;

}  // namespace

ENGINE_REGISTER_COMPONENT(StandbyProtection);

engine::Handle<StandbyProtection> StandbyProtection::Instance() { return _instance; }

void StandbyProtection::Awake() { _instance = engine::Handle<StandbyProtection>(this); }

void StandbyProtection::OpenStandbyProtection(bool vaild, int frame, float brightness,
                                              float maxTime) {
  isVaild = vaild;
  protectFrame = frame;
  protectBrightness = brightness;
  MaxStandbyTime = maxTime;
}

void StandbyProtection::Update() {
  if (!isVaild) return;
  // Unscaled time keeps the count running when the game's time scale is zero.
  mCurStandbyTime += engine::Time::unscaledDeltaTime();
  // The limit is tested before the input, so a touch in the very frame that reaches the limit
  // enters and leaves standby within that frame.
  if (mCurStandbyTime >= MaxStandbyTime && !bStandby) EnterStandby();
  if (engine::Input::touchCount() > 0 || engine::Input::anyKey()) {
    mCurStandbyTime = 0.0f;
    if (bStandby) LeaveStandby();
  }
}

void StandbyProtection::EnterStandby() {
  bStandby = true;
  // The current target must be read before the next line replaces it, or leaving would restore the
  // standby rate.
  iFrame = engine::Application::targetFrameRate();
  engine::Application::set_targetFrameRate(protectFrame);
  SetApplicationBrightness(protectBrightness);
  engine::Debug::LogWarning("ProtectionSetting");
  Core::Runtime::FrameCollector::Instance()->Mark(Core::Runtime::EFrameState::Idle);
}

void StandbyProtection::LeaveStandby() {
  bStandby = false;
  engine::Application::set_targetFrameRate(iFrame);
  // The argument is passed by value, so it survives the call's own write to fbrightness. After
  // entering from 0.6 to 0.1 this sets 0.6 again, and fbrightness then holds 0.1.
  SetApplicationBrightness(fbrightness);
  engine::Debug::LogWarning("RevertSetting");
  Core::Runtime::FrameCollector::Instance()->Unmark(Core::Runtime::EFrameState::Idle);
}

void StandbyProtection::SetApplicationBrightness(float brightness) {
  if (auto bridge = AndroidSDK::Instance()) {
    fbrightness = bridge->GetApplicationBrightness();
    bridge->SetApplicationBrightness(brightness);
    return;
  }
  fbrightness = GetApplicationBrightness_Android();
  SetApplicationBrightness_Android(brightness);
}

void StandbyProtection::SetApplicationFrameRate(int frame) {
  engine::Application::set_targetFrameRate(frame);
}

float StandbyProtection::GetApplicationBrightness_Android() {
  return GetActivityBrightness(Activity());
}

void StandbyProtection::SetApplicationBrightness_Android(float brightness) {
  SetActivityBrightness(Activity(), brightness);
}

const std::shared_ptr<IPlatformActivity>& StandbyProtection::Activity() {
  // A flag is tested instead of the pointer, so a lookup that finds no activity is not repeated
  // either.
  if (!lookedUp_) {
    javaObject = PlatformActivity::Current();
    lookedUp_ = true;
  }
  return javaObject;
}

}  // namespace Korvane

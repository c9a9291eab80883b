#pragma once
// StandbyProtection: idle power saving. After a set number of seconds without
// input it lowers the frame rate and the screen brightness, and restores both
// at the next input. The launcher adds it at the first game start; it stays
// off until the scripts switch it on:
//
//   StandbyProtection::Instance()->OpenStandbyProtection(true, 15, 0.2f, 15.0f);
//
// Main thread only.

#include <memory>

#include "engine/object/game_object.h"
#include "platform/sdk/platform_activity.h"

namespace Korvane {

class StandbyProtection : public engine::Behaviour {
  ENGINE_TYPE(StandbyProtection, "Korvane.StandbyProtection")

  // The component that woke last; null before (or once it is destroyed).
  static engine::Handle<StandbyProtection> Instance();

  // Idle saving switched on.
  bool isVaild = false;
  // Idle seconds before standby, and so far.
  float MaxStandbyTime = 15.0f;
  float mCurStandbyTime = 0.0f;
  bool bStandby = false;
  // Target frame rate and screen brightness in standby.
  int protectFrame = 15;
  float protectBrightness = 0.2f;
  // Frame rate to restore; replaced by the current target at each standby.
  int iFrame = 30;
  // Brightness read before the last change (-1 follows the system setting).
  float fbrightness = -1.0f;
  // The activity, taken at the first brightness change made without the
  // channel SDK's bridge.
  std::shared_ptr<IPlatformActivity> javaObject;

  // Stores the switch, the standby frame rate and brightness and the idle
  // limit. Nothing else happens at the call, so switching off during standby
  // keeps the standby settings until a later switch-on and input.
  void OpenStandbyProtection(bool vaild, int frame, float brightness, float maxTime);
  // Saves the current brightness in fbrightness, then sets the new one:
  // through the channel SDK's Android bridge when it exists, otherwise
  // through the activity (looked up once).
  void SetApplicationBrightness(float brightness);
  // Sets the target frame rate.
  void SetApplicationFrameRate(int frame);
  void SetUIActive(bool /*active*/) {}
  float GetApplicationBrightness_Android();
  void SetApplicationBrightness_Android(float brightness);

 protected:
  void Awake() override;
  void Update() override;

 private:
  void EnterStandby();
  void LeaveStandby();
  // The activity, looked up at the first use.
  const std::shared_ptr<IPlatformActivity>& Activity();
  bool lookedUp_ = false;
};

}  // namespace Korvane

#pragma once
// PlatformHelper: the scripts' one entry to the platform services, a component
// of the persistent object "KorvaneGameSDK" that the launch set-up creates once
// per process and configures:
//
//   auto helper = sdkObject->AddComponent<PlatformHelper>();
//   helper->type = "android";
//   helper->Channel = Config::SDKType() == "channel";
//   ...
//   if (auto p = PlatformHelper::Instance()) p->HideSplash();
//
// Main thread only.

#include <cstdint>
#include <string>

#include "engine/object/game_object.h"

namespace Korvane {

class PlatformHelper : public engine::Behaviour {
  ENGINE_TYPE(PlatformHelper, "Korvane.PlatformHelper")

  // The component that woke last; null before (or once it is destroyed).
  static engine::Handle<PlatformHelper> Instance();

  // The platform: "android", "ios", or anything else for none.
  std::string type = "win";
  // A channel SDK is configured (SDKHelper exists); the SDK launch step only
  // waits for it on channel builds.
  bool Channel = false;

  // Telemetry state of the open play session (file times, 100 ns units since
  // 1601-01-01 UTC; 0 = none) and the player's progress as the scripts gave it.
  std::int64_t ZelmarMobileStartTime = 0;
  std::int64_t ZelmarOpenUITime = 0;
  std::string level = "1";
  std::string iosDeviceToken;
  // 1 when the application was opened from a push notification.
  int isPushOpenApp = 0;

  // "android": the activity hides its native splash screen; nothing on other
  // platforms.
  void HideSplash();

 protected:
  void Awake() override;
};

}  // namespace Korvane

#pragma once
// AndroidPlatform: the Android device services behind PlatformHelper. It takes
// the current platform activity when it wakes and calls its methods by name.
// The launch set-up puts it on "KorvaneGameSDK" on every build. Main thread only.

#include <memory>
#include <string>

#include "engine/object/game_object.h"
#include "platform/platform_activity.h"

namespace Korvane {

class AndroidPlatform : public engine::Behaviour {
  ENGINE_TYPE(AndroidPlatform, "Korvane.AndroidPlatform")

  // The component that woke last; null before (or once it is destroyed).
  static engine::Handle<AndroidPlatform> Instance();

  // The application's activity, taken once when the component wakes; null
  // when there is none, and then every call does nothing.
  std::shared_ptr<IPlatformActivity> javaObject;
  // The last push token.
  std::string deviceTokenId;

  // The activity's "HideSplash".
  void HideSplash();

 protected:
  void Awake() override;
};

}  // namespace Korvane

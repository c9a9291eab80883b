#pragma once
// AndroidSDK: the channel SDK's Android bridge. It carries out what SDKHelper
// forwards by calling the activity's methods; the channel's answers come back
// as messages to "KorvaneGameSDK". Added beside SDKHelper on channel builds.
// Main thread only.

#include <memory>
#include <string>

#include "platform/platform_activity.h"
#include "platform/sdk_base.h"

namespace Korvane {

class AndroidSDK : public SDKBase {
  ENGINE_TYPE(AndroidSDK, "Korvane.AndroidSDK")

  // The component that woke last; null before (or once it is destroyed).
  static engine::Handle<AndroidSDK> Instance();

  // The application's activity, taken once when the component wakes; null
  // when there is none, and then every call does nothing.
  std::shared_ptr<IPlatformActivity> javaObject;

  // The activity's "Android_InitSdk"; the channel answers with "SDKInit".
  void InitSDK();
  // The activity's "RecordPoint" with the event text.
  void RecordPoint(const std::string& param);

 protected:
  void Awake() override;
};

}  // namespace Korvane

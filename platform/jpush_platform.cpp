#include "platform/jpush_platform.h"

#include "engine/runtime/application.h"

namespace Korvane {

void JPushAndroid::Init(const std::string& goName) {
  if (engine::Application::isDebugBuild()) client_.debugMode = true;
  client_.initialised = true;
  client_.receiverName = goName;
  client_.notificationPermissionRequested = true;
  ClearAllNotifications();
  // Older notifications drop off the tray once five are shown.
  client_.maxNotifications = 5;
}

void JPushAndroid::SetDebug(bool isDebug) { client_.debugMode = isDebug; }

}  // namespace Korvane

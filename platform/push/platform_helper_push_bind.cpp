// PlatformHelper's push members for scripts:
//
//   local helper = Korvane.PlatformHelper.Instance
//   helper:AddCall("JPushSetTagsSuccessCB", self, function(self) ... end)
//   helper:AddCall("JPushSetTagsFailureCB", self, function(self, code) ... end)
//   helper:JPushSetTags({"vip", "cn"})
//   helper:JPushAddLocalNotification(1, "title", "text", 3600, "{}")
//
// The results arrive later through the keyed callbacks.

#include <string>
#include <vector>

#include "platform/sdk/platform_helper_bind.h"

namespace Korvane {

void BindPlatformHelperPush(Lua::ClassBuilder<PlatformHelper>& c) {
  c.Method("JPushGetRegistrationId", &PlatformHelper::JPushGetRegistrationId)
      .Method("JPushGetAlias", &PlatformHelper::JPushGetAlias)
      .Method("JPushSetAlias", &PlatformHelper::JPushSetAlias)
      .Method("JPushGetTags", &PlatformHelper::JPushGetTags)
      .Method("JPushSetTags",
              [](PlatformHelper& self, std::vector<std::string> tags) { self.JPushSetTags(tags); })
      .Method("JPushAddLocalNotification", &PlatformHelper::JPushAddLocalNotification)
      .Method("JPushAddLocalNotificationByDate", &PlatformHelper::JPushAddLocalNotificationByDate)
      .Method("JPushRemoveLocalNotification", &PlatformHelper::JPushRemoveLocalNotification)
      .Method("JPushClearAllNotifications", &PlatformHelper::JPushClearAllNotifications);
}

}  // namespace Korvane

/*
 * Runs the platform binders on one registry, with SDKBase bound before its derived bridges.
 */
#include "platform/bind.h"

namespace Korvane {

void BindPlatform(Lua::Registry& r) {
  BindPlatformHelper(r);
  BindSDKHelper(r);
  BindSDKBase(r);
  BindAndroidSDK(r);
  BindIOSSDK(r);
  BindAndroidPlatform(r);
  BindIOSPlatform(r);
  BindStandbyProtection(r);
  BindTextureFileUtils(r);
}

}  // namespace Korvane

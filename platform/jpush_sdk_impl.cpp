/*
 * Makes and initialises the push layer on first use, before SetDebug, so isDebug overrides the
 * debug mode Init chose.
 */
#include "platform/jpush_sdk_impl.h"

namespace Korvane {

ENGINE_REGISTER_COMPONENT(JPushSDKImpl);

void JPushSDKImpl::Init(bool isDebug) { JPush().SetDebug(isDebug); }

JPushPlatform& JPushSDKImpl::JPush() {
  if (!jPush) {
    jPush = std::make_unique<JPushAndroid>();
    jPush->Init(name());
  }
  return *jPush;
}

}  // namespace Korvane

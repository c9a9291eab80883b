#pragma once
// JPushSDKImpl: the framework's entry to the push service. A scene singleton
// kept across scene loads, made on first use; its object's name is what the
// push service addresses its messages to:
//
//   JPushSDKImpl::Instance()->Init(true);   // debug output of the push client on
//
// Main thread only.

#include <memory>

#include "core/game_object_singleton.h"
#include "platform/jpush_platform.h"

namespace Korvane {

class JPushSDKImpl : public Core::Runtime::GameObjectSingleton<JPushSDKImpl> {
  ENGINE_TYPE(JPushSDKImpl, "Korvane.JPushSDKImpl")

  // The next request number, shared by every alias and tag request.
  int sequence = 1;

  // Creates the platform layer if needed, then sets its debug mode.
  void Init(bool isDebug);
  // The platform layer: made on first use and initialised with the name of
  // this component's object.
  JPushPlatform& JPush();

 private:
  std::unique_ptr<JPushPlatform> jPush;
};

}  // namespace Korvane

/*
 * Publishes the component that woke last as the shared instance and passes the splash call on to
 * the Android bridge when one exists.
 */
#include "platform/platform_helper.h"

#include "platform/android_platform.h"

namespace Korvane {
namespace {

engine::Handle<PlatformHelper> _instance;

}  // namespace

ENGINE_REGISTER_COMPONENT(PlatformHelper);

engine::Handle<PlatformHelper> PlatformHelper::Instance() { return _instance; }

void PlatformHelper::Awake() { _instance = engine::Handle<PlatformHelper>(this); }

void PlatformHelper::HideSplash() {
  // Read at call time, so type may be set after Awake has run.
  if (type != "android") return;
  if (auto android = AndroidPlatform::Instance()) android->HideSplash();
}

}  // namespace Korvane

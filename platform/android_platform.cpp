/*
 * Publishes the component that woke last and forwards its requests to the activity captured in
 * Awake, so calls made before then normally do nothing.
 */
#include "platform/android_platform.h"

namespace Korvane {
namespace {

engine::Handle<AndroidPlatform> _instance;

}  // namespace

ENGINE_REGISTER_COMPONENT(AndroidPlatform);

engine::Handle<AndroidPlatform> AndroidPlatform::Instance() { return _instance; }

void AndroidPlatform::Awake() {
  _instance = engine::Handle<AndroidPlatform>(this);
  javaObject = PlatformActivity::Current();
}

void AndroidPlatform::HideSplash() {
  if (javaObject) javaObject->Call("HideSplash");
}

}  // namespace Korvane

/*
 * Passes SDK requests by method name to the activity that Awake captures, and publishes the
 * component that woke last.
 */
#include "platform/android_sdk.h"

#include "engine/runtime/log.h"

namespace Korvane {
namespace {

engine::Handle<AndroidSDK> _instance;

}  // namespace

ENGINE_REGISTER_COMPONENT(AndroidSDK);

engine::Handle<AndroidSDK> AndroidSDK::Instance() { return _instance; }

void AndroidSDK::Awake() {
  _instance = engine::Handle<AndroidSDK>(this);
  javaObject = PlatformActivity::Current();
}

void AndroidSDK::InitSDK() {
  // Logged even when there is no activity and the call below is skipped.
  engine::Debug::Log("初始化Android SDK");
  if (javaObject) javaObject->Call("Android_InitSdk");
}

void AndroidSDK::RecordPoint(const std::string& param) {
  if (javaObject) javaObject->Call("RecordPoint", {param});
}

}  // namespace Korvane

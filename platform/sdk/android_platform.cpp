/*
 * Passes device requests to the Android activity by method name and takes the device's messages
 * back through handlers registered when the component wakes. Script callbacks live in luaOT, which
 * is also handed to the shared device messages. The push token comes from the push service on
 * request or from a device message, and both paths store it in deviceTokenId. Awake must run
 * before the other calls have any effect on the activity.
 */
#include "platform/sdk/android_platform.h"

#include <utility>

#include "core/logman.h"
#include "platform/sdk/device_messages.h"
#include "platform/push/jpush_sdk_impl.h"

namespace Korvane {
namespace {

engine::Handle<AndroidPlatform> _instance;

}  // namespace

ENGINE_REGISTER_COMPONENT(AndroidPlatform);

engine::Handle<AndroidPlatform> AndroidPlatform::Instance() { return _instance; }

void AndroidPlatform::Awake() {
  // A later component replaces an earlier one here, so Instance() follows the last to wake.
  _instance = engine::Handle<AndroidPlatform>(this);
  javaObject = PlatformActivity::Current();
  RegisterDeviceMessages(*this, luaOT);
  RegisterMessage("SensorChanged", [this](const std::string& text) { SensorChanged(text); });
  RegisterMessage("SetAndroidDeviceTokenId",
                  [this](const std::string& token) { SetAndroidDeviceTokenId(token); });
  // The message is accepted and deliberately has no effect.
  RegisterMessage("huaweiNavigationBarViewChange", [](const std::string&) {});
}

void AndroidPlatform::OnDestroy() { luaOT.Destroy(); }

void AndroidPlatform::AddCall(const std::string& key, Lua::LuaTable table,
                              Lua::LuaFunction function) {
  luaOT.AddCall(key, std::move(table), std::move(function));
}

void AndroidPlatform::Call(const std::string& key, const std::string& param) {
  luaOT.Call(key, param);
}

void AndroidPlatform::RemoveCall(const std::string& key) { luaOT.Remove(key); }

void AndroidPlatform::CopyTextToClipboard(const std::string& param) {
  Logman::Log("CopyTextToClipboard:" + param);
  if (javaObject) javaObject->Call("copyTextToClipboard", {param});
}

std::string AndroidPlatform::GetTextFromClipboard() {
  // An empty text can mean either an empty clipboard or no activity.
  return javaObject ? javaObject->CallText("getTextFromClipboard") : std::string();
}

void AndroidPlatform::HideSplash() {
  if (javaObject) javaObject->Call("HideSplash");
}

void AndroidPlatform::PlatformExitGame() {
  Logman::Log("请求退出游戏");
  if (javaObject) javaObject->Call("showExitInfo");
}

std::string AndroidPlatform::GetAndroidDeviceTokenId() {
  // JPush() creates the platform layer on first use, so this works even before JPushSDKImpl::Init
  // has been called.
  deviceTokenId = JPushSDKImpl::Instance()->JPush().GetRegistrationId();
  Logman::Log("这是android PlotForm:" + deviceTokenId);
  return deviceTokenId;
}

void AndroidPlatform::SensorChanged(const std::string& text) { Logman::Log("摇一摇:" + text); }

void AndroidPlatform::SetAndroidDeviceTokenId(const std::string& token) {
  Logman::Log("SetAndroidDeviceTokenId这是android PlotForm:" + deviceTokenId);
  deviceTokenId = token;
}

}  // namespace Korvane

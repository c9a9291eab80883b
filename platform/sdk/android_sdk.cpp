/*
 * Forwards SDK requests from the game to the Android activity by method name. Requests with an
 * answer first store the script's table and function in luaOT under a key, then call the activity;
 * the rest are sent without one. The activity is taken once in Awake, and without it commands do
 * nothing while queries return false, an empty text or -1. Brightness goes through two free
 * functions that take the activity as an argument, so they can be used without this component.
 */
#include "platform/sdk/android_sdk.h"

#include <utility>

#include "core/logman.h"
#include "engine/runtime/log.h"

namespace Korvane {
namespace {

engine::Handle<AndroidSDK> _instance;

// Shared by the setter and the getter, so both address the same window attribute.
constexpr std::string_view kBrightness = "screenBrightness";

}  // namespace

ENGINE_REGISTER_COMPONENT(AndroidSDK);

void SetActivityBrightness(const std::shared_ptr<IPlatformActivity>& activity, float brightness) {
  if (!activity) return;
  // The activity's interface thread runs its tasks only while the activity
  // exists, so the task may name it directly; holding a reference here could
  // make that thread the one that ends the activity.
  IPlatformActivity* window = activity.get();
  // The value is captured by copy because the task can run after this function has returned. A
  // read made straight after the call may therefore still give the old brightness.
  activity->RunOnUiThread(
      [window, brightness] { window->SetWindowAttribute(kBrightness, brightness); });
}

float GetActivityBrightness(const std::shared_ptr<IPlatformActivity>& activity) {
  // -1 tells the caller that there was no activity to ask.
  return activity ? activity->GetWindowAttribute(kBrightness) : -1.0f;
}

engine::Handle<AndroidSDK> AndroidSDK::Instance() { return _instance; }

void AndroidSDK::Awake() {
  SDKBase::Awake();
  _instance = engine::Handle<AndroidSDK>(this);
  // Taken only here: an activity that becomes current later is not picked up.
  javaObject = PlatformActivity::Current();
}

// Common path for calls without a result. The name is resolved at run time, so a misspelt method
// is not caught by the compiler.
void AndroidSDK::Activity(std::string_view method, std::vector<ActivityArg> args) {
  if (javaObject) javaObject->Call(method, std::move(args));
}

void AndroidSDK::InitSDK() {
  engine::Debug::Log("初始化Android SDK");
  Activity("Android_InitSdk");
}

void AndroidSDK::Login(Lua::LuaTable table, Lua::LuaFunction callback) {
  // Stored before the activity is called, so an answer that comes back during the call already
  // finds its callback.
  luaOT.AddCall("Login", std::move(table), std::move(callback));
  Activity("Login");
}

void AndroidSDK::PlatformLogout(Lua::LuaTable table, Lua::LuaFunction callback) {
  luaOT.AddCall("PlatformLogout", std::move(table), std::move(callback));
  Activity("PlatformLogout");
}

void AndroidSDK::SwithAccount(Lua::LuaTable table, Lua::LuaFunction callback) {
  // The spelling serves both as callback key and as activity method name; it must match what the
  // other side uses.
  luaOT.AddCall("SwithAccount", std::move(table), std::move(callback));
  Activity("SwithAccount");
}

void AndroidSDK::PlatformAccountCenter() {
  engine::Debug::Log("安卓 PlatformAccountCenter");
  Activity("PlatformAccountCenter");
}

void AndroidSDK::PlatformRoleInfo(const std::string& param) {
  Activity("PlatformRoleInfo", {param});
}

void AndroidSDK::Pay(const std::string& param) { Activity("Pay", {param}); }

void AndroidSDK::RecordPoint(const std::string& param) { Activity("RecordPoint", {param}); }

void AndroidSDK::RecordPointRepeat(const std::string& param) {
  Activity("RecordPointRepeat", {param});
}

void AndroidSDK::ShareImage(const std::string& param, Lua::LuaTable table,
                            Lua::LuaFunction callback) {
  engine::Debug::Log("调用安卓的 ShareImage ");
  // Image, text and link sharing all register under "sdkShare" rather than under their method
  // names, so the key does not tell which kind of share was answered.
  luaOT.AddCall("sdkShare", std::move(table), std::move(callback));
  Activity("PlatformShareImage", {param});
}

void AndroidSDK::ShareText(const std::string& param, Lua::LuaTable table,
                           Lua::LuaFunction callback) {
  luaOT.AddCall("sdkShare", std::move(table), std::move(callback));
  Activity("PlatformShareText", {param});
}

void AndroidSDK::ShareUrl(const std::string& param, Lua::LuaTable table,
                          Lua::LuaFunction callback) {
  luaOT.AddCall("sdkShare", std::move(table), std::move(callback));
  Activity("PlatformShareUrl", {param});
}

void AndroidSDK::PlatformStartVerification() {
  engine::Debug::Log("调用安卓的极验 PlatformStartVerification ");
  // No callback is taken or stored here, unlike in the login and share calls.
  Activity("PlatformStartVerification");
}

void AndroidSDK::PlatformFeedback() {
  engine::Debug::Log("调用安卓的客服 PlatformFeedback ");
  Activity("PlatformFeedback");
}

void AndroidSDK::OpenActivityDetails(const std::string& activityId, const std::string& roleLevel,
                                     const std::string& roleVipLevel) {
  engine::Debug::Log("OpenActivityDetails id:" + activityId);
  // The activity receives the three texts by position, so their order matters: activity, role
  // level, VIP level.
  Activity("OpenActivityDetails", {activityId, roleLevel, roleVipLevel});
}

bool AndroidSDK::CheckMicrophonePermission(const std::string& title, const std::string& msg) {
  engine::Debug::Log("检测麦克风权限");
  // False also when there is no activity, so it does not prove that the player refused. The title
  // and message go to the activity with the question.
  return javaObject && javaObject->CallBool("checkMicrophonePermission", {title, msg});
}

bool AndroidSDK::CheckReadAlbumPermission(const std::string& title, const std::string& msg) {
  engine::Debug::Log("检测获取相册权限");
  return javaObject && javaObject->CallBool("checkReadAlbumPermission", {title, msg});
}

void AndroidSDK::PlatformShowPrivacyView() {
  engine::Debug::Log("调用安卓的 显示隐私协议页面");
  // The activity's method has no "Platform" prefix, unlike this one.
  Activity("ShowPrivacyView");
}

void AndroidSDK::PlatformShowPurchaseFailedTipView() {
  engine::Debug::Log("调用安卓的 显示充值异常界面");
  // The activity knows this view under a different name from the method here.
  Activity("ShowOrderErrorTip");
}

std::string AndroidSDK::GetAndroidDeviceTokenId() {
  // Asks the activity, whereas AndroidPlatform's method of the same name asks the push service;
  // the result is returned and not kept.
  std::string token = javaObject ? javaObject->CallText("GetAndroidDeviceTokenId") : std::string();
  Logman::Log("这是androidSDK.javaObject.Call:" + token);
  return token;
}

void AndroidSDK::SetNotificationEnable(bool enable) { Activity("SetNotificationEnable", {enable}); }

void AndroidSDK::SetApplicationBrightness(float brightness) {
  SetActivityBrightness(javaObject, brightness);
}

float AndroidSDK::GetApplicationBrightness() { return GetActivityBrightness(javaObject); }

}  // namespace Korvane

/*
 * Passes script requests on to the device services and platform outcomes back to the scripts. The
 * setters store a pair of table and function, and the matching outcome method later runs it
 * through CallPair. Keyed callbacks go to the registry that `type` selects at the moment of each
 * call, so adding, calling and removing a key must happen under the same `type`. Telemetry shares
 * two file times: OpenUIRemind stamps the latest player activity and may open a session, and the
 * periodic check in Update closes a session that has been idle too long.
 */
#include "platform/sdk/platform_helper.h"

#include <utility>

#include "engine/runtime/log.h"
#include "platform/sdk/android_platform.h"
#include "platform/giftcode/cdkey_sdk_impl.h"
#include "platform/sdk/ios_platform.h"
#include "platform/telemetry/telmark_manager.h"

namespace Korvane {
namespace {

// Awake overwrites this and OnDestroy does not clear it; the handle itself reads as null once the
// component is gone.
engine::Handle<PlatformHelper> _instance;

// Calls the pair after its log line, both only when the pair is complete.
template <class... A>
void CallPair(const ScriptPair& pair, std::string_view line, A&&... args) {
  // An incomplete pair is skipped without a log line, so a line in the log means that the script
  // function was really about to be called.
  if (!pair.Ready()) return;
  engine::Debug::Log(line);
  pair.Call(std::forward<A>(args)...);
}

}  // namespace

ENGINE_REGISTER_COMPONENT(PlatformHelper);

engine::Handle<PlatformHelper> PlatformHelper::Instance() { return _instance; }

void PlatformHelper::Awake() { _instance = engine::Handle<PlatformHelper>(this); }

void PlatformHelper::Update() {
  // Calls 1 to 99 return here; the 100th resets the counter and runs the check. At 60 frames a
  // second that is about every 1.7 seconds, so an idle stop can be late by that much.
  if (++updateNum < 100) return;
  updateNum = 0;
  CheckIdleStop();
}

void PlatformHelper::OnDestroy() {
  // Everything here holds references into the script state, which are let go together with the
  // component. A new ScriptPair member has to be added to the list below, and a new delegate or
  // reference needs its own line.
  luaOT.Destroy();
  for (ScriptPair* pair : {&loginPair_, &logoutPair_, &payPair_, &verificationSuccessPair_,
                           &verificationFailPair_, &activityDetailsPair_})
    pair->Release();
  recordAudioCallback_.Dispose();
  playAudioCallback_.Dispose();
  mFacade.Dispose();
}

// ---- outcome callbacks

void PlatformHelper::SetLuaCallBackFuns(Lua::LuaTable table, Lua::LuaFunction callback) {
  loginPair_.Set(std::move(table), std::move(callback));
}

void PlatformHelper::SetLogoutLuaCallBackFuns(Lua::LuaTable table, Lua::LuaFunction callback) {
  logoutPair_.Set(std::move(table), std::move(callback));
}

void PlatformHelper::SetPayLuaCallBackFuns(Lua::LuaTable table, Lua::LuaFunction callback) {
  payPair_.Set(std::move(table), std::move(callback));
}

void PlatformHelper::SetVerificationSuccessLuaCallBackFuns(Lua::LuaTable table,
                                                           Lua::LuaFunction callback) {
  engine::Debug::Log("================设置极验成功验证方法");
  verificationSuccessPair_.Set(std::move(table), std::move(callback));
}

void PlatformHelper::SetVerificationFailLuaCallBackFuns(Lua::LuaTable table,
                                                        Lua::LuaFunction callback) {
  engine::Debug::Log("================设置极验失败验证方法");
  verificationFailPair_.Set(std::move(table), std::move(callback));
}

void PlatformHelper::SetOpenActivityDetailsCallBackFuns(Lua::LuaTable table,
                                                        Lua::LuaFunction callback) {
  engine::Debug::Log("================设置活动详情页面方法");
  activityDetailsPair_.Set(std::move(table), std::move(callback));
}

void PlatformHelper::LoginLuaCallBack() {
  CallPair(loginPair_, "================回掉lua的登录成功");
}

void PlatformHelper::LogoutLuaCallBack() {
  CallPair(logoutPair_, "================回掉lua logout成功");
}

void PlatformHelper::PayLuaCallBack(const std::string& code) {
  CallPair(payPair_, "================回掉lua pay成功", code);
}

void PlatformHelper::PlatformVerificationSuccess() {
  CallPair(verificationSuccessPair_, "================回掉lua 验证成功");
}

void PlatformHelper::PlatformVerificationFail(const std::string& code) {
  CallPair(verificationFailPair_, "================回掉lua 验证失败", code);
}

void PlatformHelper::OpenActivityDetailsCallback(const std::string& code) {
  CallPair(activityDetailsPair_, "================回掉lua OpenActivityDetailsCallback", code);
}

// ---- keyed callbacks

void PlatformHelper::AddCall(const std::string& key, Lua::LuaTable table,
                             Lua::LuaFunction function) {
  // `type` is compared exactly; any other text, such as the default "win", falls through to the
  // component's own registry. When the chosen device services do not exist, the pair is dropped
  // with a warning and not kept in luaOT, so a later Call does not find it there.
  if (type == "android") {
    if (auto android = AndroidPlatform::Instance()) {
      android->AddCall(key, std::move(table), std::move(function));
    } else {
      engine::Debug::LogWarning("PlatformHelper.AddCall " + key +
                                ": there are no Android device services");
    }
  } else if (type == "ios") {
    if (auto ios = IOSPlatform::Instance()) {
      ios->AddCall(key, std::move(table), std::move(function));
    } else {
      engine::Debug::LogWarning("PlatformHelper.AddCall " + key +
                                ": there are no iOS device services");
    }
  } else {
    luaOT.AddCall(key, std::move(table), std::move(function));
  }
}

// Unlike AddCall, this stays silent when the device services are absent.
void PlatformHelper::Call(const std::string& key, const std::string& param) {
  if (type == "android") {
    if (auto android = AndroidPlatform::Instance()) android->Call(key, param);
  } else if (type == "ios") {
    if (auto ios = IOSPlatform::Instance()) ios->Call(key, param);
  } else {
    luaOT.Call(key, param);
  }
}

// The form without a parameter goes straight to the luaOT registry of the device services, past
// their own Call.
void PlatformHelper::Call(const std::string& key) {
  if (type == "android") {
    if (auto android = AndroidPlatform::Instance()) android->luaOT.Call(key);
  } else if (type == "ios") {
    if (auto ios = IOSPlatform::Instance()) ios->luaOT.Call(key);
  } else {
    luaOT.Call(key);
  }
}

void PlatformHelper::RemoveCall(const std::string& key) {
  if (type == "android") {
    if (auto android = AndroidPlatform::Instance()) android->RemoveCall(key);
  } else if (type == "ios") {
    if (auto ios = IOSPlatform::Instance()) ios->RemoveCall(key);
  } else {
    luaOT.Remove(key);
  }
}

// ---- device services

void PlatformHelper::CopyTextToClipboard(const std::string& param) {
  if (type == "android") {
    if (auto android = AndroidPlatform::Instance()) android->CopyTextToClipboard(param);
  } else if (type == "ios") {
    if (auto ios = IOSPlatform::Instance()) ios->CopyTextToClipboard(param);
  }
}

std::string PlatformHelper::GetTextFromClipboard() {
  if (type == "android") {
    if (auto android = AndroidPlatform::Instance()) return android->GetTextFromClipboard();
  } else if (type == "ios") {
    if (auto ios = IOSPlatform::Instance()) return ios->GetTextFromClipboard();
  }
  // Reached when `type` names no platform or its device services do not exist; the caller gets
  // empty text in both cases.
  return {};
}

void PlatformHelper::HideSplash() {
  if (type != "android") return;
  if (auto android = AndroidPlatform::Instance()) android->HideSplash();
}

void PlatformHelper::PlatformExitGame() {
  if (type != "android") return;
  if (auto android = AndroidPlatform::Instance()) android->PlatformExitGame();
}

std::string PlatformHelper::GetAndroidDeviceTokenId() {
  // `type` is not consulted here: the answer depends only on whether the Android device services
  // exist.
  auto android = AndroidPlatform::Instance();
  return android ? android->GetAndroidDeviceTokenId() : std::string();
}

void PlatformHelper::GetIosDeviceToken(Lua::LuaTable table, Lua::LuaFunction callback) {
  // The pair must be registered first, because SetIosDeviceToken calls it before this method
  // returns. It goes to the own registry even when `type` is "ios", since SetIosDeviceToken looks
  // it up there. Without iOS device services the pair is still called, with an empty token stored.
  luaOT.AddCall("GetIosDeviceToken", std::move(table), std::move(callback));
  auto ios = IOSPlatform::Instance();
  SetIosDeviceToken(ios ? ios->GetIOSDeviceToken() : std::string());
}

void PlatformHelper::SetIosDeviceToken(const std::string& deviceToken) {
  engine::Debug::Log("SetIosDeviceToken--------------------" + deviceToken);
  // Stored before the call, because the script function gets no token argument and reads this
  // field instead.
  iosDeviceToken = deviceToken;
  luaOT.LuaCall("GetIosDeviceToken");
}

// ---- gift codes

void PlatformHelper::CDKeyExchange(const std::string& json) {
  CDKeySDKImpl::Instance()->Exchange(json);
}

// ---- telemetry

void PlatformHelper::ZelmarTelmarkInitializeSdk() {
  engine::Debug::Log("PlatformHelper====ZelmarTelmarkInitializeSdk");
  if (auto telmark = TelmarkManager::Instance()) telmark->StartInitialized();
}

void PlatformHelper::ZelmarTelmarkSendMobileStart() {
  if (auto telmark = TelmarkManager::Instance()) telmark->SendMobileStart(*this);
  // Set after the send, so SendMobileStart is entered with the previous value. It is set even
  // without a TelmarkManager. A value other than 0 marks the session as open, which arms the idle
  // check and keeps OpenUIRemind from starting another one.
  ZelmarMobileStartTime = TelmarkManager::FileTimeNow();
}

void PlatformHelper::ZelmarTelmarkSendMobileStop(const std::string& stopType) {
  if (auto telmark = TelmarkManager::Instance()) telmark->SendMobileStop(*this, stopType);
}

void PlatformHelper::ZelmarTelmarkSendPlayerIap(const std::string& param) {
  if (auto telmark = TelmarkManager::Instance()) telmark->SendPlayerIap(*this, param);
}

void PlatformHelper::OpenUIRemind(const std::string& key) {
  level = key;
  // Opening a screen counts as player activity and restarts the idle period, whether or not a
  // session is open.
  ZelmarOpenUITime = TelmarkManager::FileTimeNow();
  auto telmark = TelmarkManager::Instance();
  // A session starts here only if none is open and telemetry has created its own. After an idle
  // stop has set the start time back to 0, the next opened screen therefore begins a new session.
  if (ZelmarMobileStartTime == 0 && telmark && telmark->sessionCreated)
    ZelmarTelmarkSendMobileStart();
}

void PlatformHelper::CheckIdleStop() {
  // One unit is 100 ns, so a second has 10,000,000 of them and 301 seconds make 3,010,000,000.
  // That exceeds a signed 32-bit integer, hence the 64-bit type.
  constexpr std::int64_t kIdleLimit = 3'010'000'000;  // 301 s in file-time units
  if (ZelmarMobileStartTime <= 0) return;
  // An idle time exactly equal to the limit already ends the session.
  if (TelmarkManager::FileTimeNow() - ZelmarOpenUITime < kIdleLimit) return;
  ZelmarTelmarkSendMobileStop("1");
  // Cleared only after the stop was sent, so SendMobileStop is entered with the start time still
  // set. The 0 then keeps later checks from sending a second stop for the same session.
  ZelmarMobileStartTime = 0;
}

}  // namespace Korvane

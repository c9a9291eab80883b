/*
 * Routes requests for the channel SDK to a platform bridge and stores what the channel reports
 * about its initialisation. Most requests go through Forward, which looks the bridge up again at
 * each call by the current sdkType, so sdkType has to be set before the first request. The table
 * and callback of a request are moved on to the bridge and not kept here. Awake has to run before
 * the channel answers, because it registers the "SDKInit" message whose JSON report fills the
 * feature flags, the channel id and Success. Local notifications on "android" go to the push
 * service instead of the bridge.
 */
#include "platform/sdk/sdk_helper.h"

#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/text_format.h"
#include "engine/runtime/json_text.h"
#include "engine/runtime/log.h"
#include "platform/sdk/android_sdk.h"
#include "platform/sdk/ios_sdk.h"
#include "platform/push/jpush_sdk_impl.h"

namespace Korvane {
namespace {

// Assigned in Awake, so Instance() gives an empty handle until a component has woken.
engine::Handle<SDKHelper> _instance;

// A member's value as text: a string as it stands, any other value as its JSON
// text, nothing for an absent member or null.
std::string MemberText(const nlohmann::json& object, const char* key) {
  // The dump lets SDKInit compare with "2" whether the channel sends the number 2 or the string
  // "2"; 2.0 becomes "2.0" and does not match. An absent member and an empty string both come back
  // as "".
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return {};
  return it->is_string() ? it->get<std::string>() : it->dump();
}

}  // namespace

ENGINE_REGISTER_COMPONENT(SDKHelper);

engine::Handle<SDKHelper> SDKHelper::Instance() { return _instance; }

void SDKHelper::Awake() {
  _instance = engine::Handle<SDKHelper>(this);
  // The lambda captures the bare this, so the registration must not outlive the component.
  RegisterMessage("SDKInit", [this](const std::string& param) { SDKInit(param); });
}

// Stores first, so a listener that reads channelid() already sees the new id. An empty value still
// overwrites the old id but is not announced, and an unchanged id is announced again. The test of
// OnChannelIdChanged is needed because calling an empty std::function throws.
void SDKHelper::set_channelid(const std::string& value) {
  mChannelId = value;
  if (!value.empty() && OnChannelIdChanged) OnChannelIdChanged(value);
}

// Runs `android` on the Android bridge when `sdkType` is "android" and `ios`
// on the iOS bridge when it is "ios"; a missing bridge is logged.
template <class A, class I>
void SDKHelper::Forward(std::string_view member, A&& android, I&& ios) {
  // At most one of the two callables runs, and it runs before Forward returns. The callers rely on
  // both: their lambdas capture by reference and may each move the same table and callback. Any
  // other type, such as the default "win", does nothing and logs nothing; member only serves the
  // warning.
  if (sdkType == "android") {
    if (auto bridge = AndroidSDK::Instance()) {
      android(*bridge);
    } else {
      engine::Debug::LogWarning("SDKHelper." + std::string(member) +
                                ": there is no AndroidSDK bridge");
    }
  } else if (sdkType == "ios") {
    if (auto bridge = IOSSDK::Instance()) {
      ios(*bridge);
    } else {
      engine::Debug::LogWarning("SDKHelper." + std::string(member) + ": there is no IOSSDK bridge");
    }
  }
}

namespace {
// Fills the side of a platform that lacks the request; the generic parameter accepts either
// bridge. Forward still looks the bridge up, so PreLogin on "android" without a bridge logs the
// warning although there is nothing to call.
constexpr auto kNone = [](auto&) {};
}  // namespace

// Spells the call out once per bridge because SDKBase declares none of these requests, so each
// call is resolved on the concrete bridge type. #member turns the method name into the text for
// the warning, which means the macro only fits requests named alike on both bridges and here.
#define SDK_FORWARD(member, ...)                              \
  Forward(                                                    \
      #member, [&](AndroidSDK& b) { b.member(__VA_ARGS__); }, \
      [&](IOSSDK& b) { b.member(__VA_ARGS__); })

void SDKHelper::InitSDK() { SDK_FORWARD(InitSDK); }

// When no bridge takes the request, the callback is dropped without being called, so a script must
// not count on an answer.
void SDKHelper::Login(Lua::LuaTable table, Lua::LuaFunction callback) {
  SDK_FORWARD(Login, std::move(table), std::move(callback));
}

void SDKHelper::QuickLogin(Lua::LuaTable table, Lua::LuaFunction callback) {
  Forward(
      "QuickLogin", [&](AndroidSDK& b) { b.Login(std::move(table), std::move(callback)); },
      [&](IOSSDK& b) { b.QuickLogin(std::move(table), std::move(callback)); });
}

void SDKHelper::PreLogin(const std::string& mobID_, const std::string& expandMark_,
                         Lua::LuaTable table, Lua::LuaFunction callback) {
  // The trailing underscores keep the parameters apart from the fields mobID and expandMark, which
  // this call leaves unchanged.
  Forward("PreLogin", kNone, [&](IOSSDK& b) {
    b.PreLogin(mobID_, expandMark_, std::move(table), std::move(callback));
  });
}

void SDKHelper::SDKBind(const std::string& param, Lua::LuaTable table, Lua::LuaFunction callback) {
  Forward("SDKBind", kNone,
          [&](IOSSDK& b) { b.SDKBind(param, std::move(table), std::move(callback)); });
}

void SDKHelper::PlatformLogout(Lua::LuaTable table, Lua::LuaFunction callback) {
  SDK_FORWARD(PlatformLogout, std::move(table), std::move(callback));
}

void SDKHelper::SwithAccount(Lua::LuaTable table, Lua::LuaFunction callback) {
  SDK_FORWARD(SwithAccount, std::move(table), std::move(callback));
}

void SDKHelper::OpenUserCenter() {
  Forward(
      "OpenUserCenter", [](AndroidSDK& b) { b.PlatformAccountCenter(); },
      [](IOSSDK& b) { b.PlatformAccountCenter(); });
}

void SDKHelper::PlatformRoleInfo(const std::string& param) { SDK_FORWARD(PlatformRoleInfo, param); }

void SDKHelper::Pay(const std::string& param) { SDK_FORWARD(Pay, param); }

void SDKHelper::RecordPoint(const std::string& param) { SDK_FORWARD(RecordPoint, param); }

void SDKHelper::RecordPointRepeat(const std::string& param) {
  Forward(
      "RecordPointRepeat", [&](AndroidSDK& b) { b.RecordPointRepeat(param); },
      [&](IOSSDK& b) { b.RecordPoint(param); });
}

void SDKHelper::ShareImage(const std::string& param, Lua::LuaTable table,
                           Lua::LuaFunction callback) {
  SDK_FORWARD(ShareImage, param, std::move(table), std::move(callback));
}

void SDKHelper::ShareText(const std::string& param, Lua::LuaTable table,
                          Lua::LuaFunction callback) {
  SDK_FORWARD(ShareText, param, std::move(table), std::move(callback));
}

void SDKHelper::ShareUrl(const std::string& param, Lua::LuaTable table, Lua::LuaFunction callback) {
  SDK_FORWARD(ShareUrl, param, std::move(table), std::move(callback));
}

void SDKHelper::PlatformStartVerification() { SDK_FORWARD(PlatformStartVerification); }

void SDKHelper::PlatformFeedback() { SDK_FORWARD(PlatformFeedback); }

void SDKHelper::OpenActivityDetails(const std::string& activityId, const std::string& roleLevel,
                                    const std::string& roleVipLevel) {
  SDK_FORWARD(OpenActivityDetails, activityId, roleLevel, roleVipLevel);
}

void SDKHelper::PlatformShowPrivacyView() { SDK_FORWARD(PlatformShowPrivacyView); }

void SDKHelper::PlatformShowPurchaseFailedTipView() {
  SDK_FORWARD(PlatformShowPurchaseFailedTipView);
}

bool SDKHelper::CheckMicrophonePermission(const std::string& title, const std::string& msg) {
  // This return comes before Forward because Forward would run nothing for "win" and leave granted
  // at false. On "android" a missing bridge does leave it false, so the permission then counts as
  // refused.
  if (sdkType != "android") return true;
  bool granted = false;
  Forward(
      "CheckMicrophonePermission",
      [&](AndroidSDK& b) { granted = b.CheckMicrophonePermission(title, msg); }, kNone);
  return granted;
}

bool SDKHelper::CheckReadAlbumPermission(const std::string& title, const std::string& msg) {
  if (sdkType != "android" && sdkType != "ios") return true;
  bool granted = false;
  // Forward returns nothing, so the answer comes out through the captured granted.
  Forward(
      "CheckReadAlbumPermission",
      [&](AndroidSDK& b) { granted = b.CheckReadAlbumPermission(title, msg); },
      [&](IOSSDK& b) { granted = b.CheckReadAlbumPermission(title, msg); });
  return granted;
}

void SDKHelper::AddLocalNotification(int nid, const std::string& title, const std::string& content,
                                     int delaySecond, const std::string& jsonExtra, bool repeat) {
  if (sdkType == "android") {
    JPushSDKImpl::Instance()->JPush().AddLocalNotification(nid, title, content, delaySecond,
                                                           jsonExtra);
  } else {
    // Reached for every type but "android"; Forward then narrows it to "ios", so "win" schedules
    // nothing. The iOS call drops jsonExtra, and the push service call above drops repeat.
    Forward("AddLocalNotification", kNone,
            [&](IOSSDK& b) { b.AddLocalNotification(nid, title, content, delaySecond, repeat); });
  }
}

void SDKHelper::RemoveLocalNotification(int nid) {
  if (sdkType == "android") {
    JPushSDKImpl::Instance()->JPush().RemoveLocalNotification(nid);
  } else {
    Forward("RemoveLocalNotification", kNone, [&](IOSSDK& b) { b.RemoveLocalNotification(nid); });
  }
}

void SDKHelper::ClearAllNotifications() {
  if (sdkType == "android") {
    JPushSDKImpl::Instance()->JPush().ClearAllNotifications();
  } else {
    Forward("ClearAllNotifications", kNone, [](IOSSDK& b) { b.ClearAllNotifications(); });
  }
}

std::string SDKHelper::GetAndroidDeviceTokenId() {
  // Does not look at sdkType, and a missing bridge gives an empty string without a warning.
  auto bridge = AndroidSDK::Instance();
  return bridge ? bridge->GetAndroidDeviceTokenId() : std::string();
}

#undef SDK_FORWARD

void SDKHelper::SDKInit(const std::string& param) {
  engine::Debug::Log(FormatComposite("=====初始化成功：{0}", {"====", "SDKInit:" + param}));
  nlohmann::json report = engine::ParseJson(param);
  if (!report.is_object())
    throw std::runtime_error("SDKInit: the channel's report is not a JSON object");
  // The flags are only ever switched on, so a later report with another value leaves them as they
  // are. For {"switchAccountType":2,"snid":"77"} SwitchAccountEnable becomes true, the other two
  // flags keep their values and the channel id becomes "77".
  if (MemberText(report, "switchAccountType") == "2") SwitchAccountEnable = true;
  if (MemberText(report, "userCenterType") == "2") UserCenterEnable = true;
  if (MemberText(report, "logoutType") == "2") LogoutEnable = true;
  // The listener runs inside this call, when the flags are set but Success is not; if it throws,
  // Success keeps its old value. A report without "snid" empties the stored id and notifies
  // nobody. The field snid is not written.
  set_channelid(MemberText(report, "snid"));
  Success = true;
}

}  // namespace Korvane

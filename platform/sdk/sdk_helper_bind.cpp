// SDKHelper for scripts (only on channel builds; Instance is nil otherwise):
//
//   local S = Korvane.SDKHelper.Instance
//   S:Login(self, self.OnLogin)        -- self.OnLogin(self) once the channel answered
//   S:Pay(orderJson)
//   S:ShareText(text, self, function(self, result) ... end)   -- "success" / "fail"
//   if S.SwitchAccountEnable then ... end
//   print(S.uid, S.channelid)
//
// `token` reads the channel's login token; it is never logged.

#include <optional>
#include <string>
#include <utility>

#include "binding/binding.h"
#include "platform/bind.h"
#include "platform/bind_support.h"
#include "platform/sdk/sdk_helper.h"

namespace Korvane {

// Scripts find these members by the registered strings, so spellings such as "SwithAccount" and
// "macAdress" are part of the script interface and cannot be changed here alone. Methods with
// plain arguments are bound directly; those that take a table and a callback go through a wrapper
// that converts the script's arguments with Take.
void BindSDKHelper(Lua::Registry& r) {
  using S = SDKHelper;
  using namespace platform_bind;
  using PairMember = void (S::*)(Lua::LuaTable, Lua::LuaFunction);
  using ParamPairMember = void (S::*)(const std::string&, Lua::LuaTable, Lua::LuaFunction);
  // Turns a member pointer into a callable for the registry. The inner lambda copies the pointer,
  // since it is called long after pair has returned. The PairMember type makes a method with
  // another signature fail to compile instead of being bound wrongly.
  const auto pair = [](PairMember member) {
    return [member](S& self, OptTable table, OptFunction callback) {
      (self.*member)(Take(table), Take(callback));
    };
  };
  // The same for methods with a leading string, such as SDKBind and ShareText. That string is not
  // wrapped as optional, unlike the table and the callback.
  const auto paramPair = [](ParamPairMember member) {
    return [member](S& self, const std::string& param, OptTable table, OptFunction callback) {
      (self.*member)(param, Take(table), Take(callback));
    };
  };
  // Two pairs of names reach the same storage. Assigning channelid runs set_channelid and so tells
  // OnChannelIdChanged, while mChannelId is the bare field and bypasses it. GroupId and mGroupId
  // do not differ in effect, because set_GroupId only stores. Instance is a lambda, so each read
  // asks for the current component instead of keeping the one from registration time.
  r.Class<S, engine::Behaviour>()
      .StaticProperty("Instance", [] { return S::Instance(); })
      .Field("sdkType", &S::sdkType)
      .Field("uid", &S::uid)
      .Field("gameid", &S::gameid)
      .Field("mChannelId", &S::mChannelId)
      .Property("channelid", &S::channelid, &S::set_channelid)
      .Field("token", &S::token)
      .Field("phoneModel", &S::phoneModel)
      .Field("phoneManufacturer", &S::phoneManufacturer)
      .Field("systemVersion", &S::systemVersion)
      .Field("deviceId", &S::deviceId)
      .Field("macAdress", &S::macAdress)
      .Field("mobID", &S::mobID)
      .Field("expandMark", &S::expandMark)
      .Field("serviceCode", &S::serviceCode)
      .Field("serviceId", &S::serviceId)
      .Field("snid", &S::snid)
      .Field("sid", &S::sid)
      .Field("Success", &S::Success)
      .Field("SwitchAccountEnable", &S::SwitchAccountEnable)
      .Field("UserCenterEnable", &S::UserCenterEnable)
      .Field("LogoutEnable", &S::LogoutEnable)
      .Field("mGroupId", &S::mGroupId)
      .Property("GroupId", &S::GroupId, &S::set_GroupId)
      .Method("InitSDK", &S::InitSDK)
      .Method("SDKInit", &S::SDKInit)
      .Method("Login", pair(&S::Login))
      .Method("QuickLogin", pair(&S::QuickLogin))
      .Method("PreLogin",
              [](S& self, const std::string& mobID, const std::string& expandMark, OptTable table,
                 OptFunction callback) {
                // Two leading strings fit neither wrapper, so this one is written out with the
                // same Take conversion.
                self.PreLogin(mobID, expandMark, Take(table), Take(callback));
              })
      .Method("SDKBind", paramPair(&S::SDKBind))
      .Method("PlatformLogout", pair(&S::PlatformLogout))
      .Method("SwithAccount", pair(&S::SwithAccount))
      .Method("OpenUserCenter", &S::OpenUserCenter)
      .Method("PlatformRoleInfo", &S::PlatformRoleInfo)
      .Method("Pay", &S::Pay)
      .Method("RecordPoint", &S::RecordPoint)
      .Method("RecordPointRepeat", &S::RecordPointRepeat)
      .Method("ShareImage", paramPair(&S::ShareImage))
      .Method("ShareText", paramPair(&S::ShareText))
      .Method("ShareUrl", paramPair(&S::ShareUrl))
      .Method("PlatformStartVerification", &S::PlatformStartVerification)
      .Method("PlatformFeedback", &S::PlatformFeedback)
      .Method("OpenActivityDetails", &S::OpenActivityDetails)
      .Method("PlatformShowPrivacyView", &S::PlatformShowPrivacyView)
      .Method("PlatformShowPurchaseFailedTipView", &S::PlatformShowPurchaseFailedTipView)
      .Method("CheckMicrophonePermission", &S::CheckMicrophonePermission)
      .Method("CheckReadAlbumPermission", &S::CheckReadAlbumPermission)
      .Method(
          "AddLocalNotification",
          [](S& self, int nid, const std::string& title, const std::string& content,
             int delaySecond, std::optional<std::string> jsonExtra, std::optional<bool> repeat) {
            // The C++ method has no default arguments, so the defaults are supplied here. A script
            // call with 7, "t", "c" and 60 arrives as 7, "t", "c", 60, "" and false: no extra data
            // and no repetition.
            self.AddLocalNotification(nid, title, content, delaySecond,
                                      jsonExtra.value_or(std::string()), repeat.value_or(false));
          })
      .Method("RemoveLocalNotification", &S::RemoveLocalNotification)
      .Method("ClearAllNotifications", &S::ClearAllNotifications)
      .Method("GetAndroidDeviceTokenId", &S::GetAndroidDeviceTokenId);
}

}  // namespace Korvane

// PlatformHelper for scripts:
//
//   local P = Korvane.PlatformHelper.Instance
//   P:SetLuaCallBackFuns(self, self.OnLogin)        -- self.OnLogin(self) after each login
//   P:AddCall("ViewChange", self, self.OnView)      -- routed by P.type
//   P:Call("ViewChange", "portrait")
//   local text = P:GetTextFromClipboard()
//   P:GetIosDeviceToken(self, function(self) print(P.iosDeviceToken) end)
//
// A pair set with a nil table is kept but never called. The facade releases
// its pairs and its own registry when it is destroyed.

#include <cstdint>
#include <string>
#include <utility>

#include "binding/binding.h"
#include "platform/sdk/platform_helper_bind.h"
#include "platform/bind.h"
#include "platform/bind_support.h"
#include "platform/sdk/platform_helper.h"

namespace Korvane {

// Fields are bound by member pointer, so a script's assignment changes the component directly:
// after P.type = "ios", the next AddCall or Call is already routed to the iOS device services.
void BindPlatformHelper(Lua::Registry& r) {
  using P = PlatformHelper;
  using namespace platform_bind;
  // The outcome setters share one shape: (table, function).
  using Setter = void (P::*)(Lua::LuaTable, Lua::LuaFunction);
  // Turns a member of this shape into a script method whose table and function may both be nil.
  // The member pointer is captured by value because the returned function runs long after this
  // call has ended. GetIosDeviceToken is bound through it as well, since it has the same
  // parameters, although it calls its pair at once.
  const auto setter = [](Setter member) {
    return [member](P& self, OptTable table, OptFunction callback) {
      (self.*member)(Take(table), Take(callback));
    };
  };
  // Kept in a variable and not only chained, because the push and voice members are added to the
  // same builder at the end.
  auto c = r.Class<P, engine::Behaviour>();
  // Instance is a function evaluated on each read, so scripts get the helper that is current then,
  // not the one that existed at binding time. The outcome methods are bound too, which lets a
  // script trigger a stored pair itself.
  c.StaticProperty("Instance", [] { return P::Instance(); })
      .Field("type", &P::type)
      .Field("Channel", &P::Channel)
      .Field("ZelmarMobileStartTime", &P::ZelmarMobileStartTime)
      .Field("ZelmarOpenUITime", &P::ZelmarOpenUITime)
      .Field("level", &P::level)
      .Field("iosDeviceToken", &P::iosDeviceToken)
      .Field("isPushOpenApp", &P::isPushOpenApp)
      .Property(
          "mFacade", [](const P& self) { return self.mFacade.Clone(); },
          [](P& self, Lua::LuaRef facade) { self.mFacade = std::move(facade); })
      .Method("SetLuaCallBackFuns", setter(&P::SetLuaCallBackFuns))
      .Method("SetLogoutLuaCallBackFuns", setter(&P::SetLogoutLuaCallBackFuns))
      .Method("SetPayLuaCallBackFuns", setter(&P::SetPayLuaCallBackFuns))
      .Method("SetVerificationSuccessLuaCallBackFuns",
              setter(&P::SetVerificationSuccessLuaCallBackFuns))
      .Method("SetVerificationFailLuaCallBackFuns", setter(&P::SetVerificationFailLuaCallBackFuns))
      .Method("SetOpenActivityDetailsCallBackFuns", setter(&P::SetOpenActivityDetailsCallBackFuns))
      .Method("LoginLuaCallBack", &P::LoginLuaCallBack)
      .Method("LogoutLuaCallBack", &P::LogoutLuaCallBack)
      .Method("PayLuaCallBack", &P::PayLuaCallBack)
      .Method("PlatformVerificationSuccess", &P::PlatformVerificationSuccess)
      .Method("PlatformVerificationFail", &P::PlatformVerificationFail)
      .Method("OpenActivityDetailsCallback", &P::OpenActivityDetailsCallback)
      .Method("AddCall",
              [](P& self, const std::string& key, OptTable table, OptFunction function) {
                // A lambda stands in for the member pointer because the member takes a plain table
                // and function, while scripts may pass nil for either.
                self.AddCall(key, Take(table), Take(function));
              })
      .Method("Call",
              [](P& self, const std::string& key, std::optional<std::string> param) {
                // Call is overloaded, so its bare member pointer would be ambiguous. A missing or
                // nil parameter becomes empty text: P:Call("ViewChange") runs the two-argument
                // form with an empty string, not the form that passes the table alone.
                self.Call(key, param.value_or(std::string()));
              })
      .Method("RemoveCall", &P::RemoveCall)
      .Method("CopyTextToClipboard", &P::CopyTextToClipboard)
      .Method("GetTextFromClipboard", &P::GetTextFromClipboard)
      .Method("HideSplash", &P::HideSplash)
      .Method("PlatformExitGame", &P::PlatformExitGame)
      .Method("GetAndroidDeviceTokenId", &P::GetAndroidDeviceTokenId)
      .Method("GetIosDeviceToken", setter(&P::GetIosDeviceToken))
      .Method("SetIosDeviceToken", &P::SetIosDeviceToken)
      .Method("CDKeyExchange", &P::CDKeyExchange)
      .Method("ZelmarTelmarkInitializeSdk", &P::ZelmarTelmarkInitializeSdk)
      .Method("ZelmarTelmarkSendMobileStart", &P::ZelmarTelmarkSendMobileStart)
      .Method("ZelmarTelmarkSendMobileStop", &P::ZelmarTelmarkSendMobileStop)
      .Method("ZelmarTelmarkSendPlayerIap", &P::ZelmarTelmarkSendPlayerIap)
      .Method("OpenUIRemind", &P::OpenUIRemind);
  // Both functions extend the class binding built above, so they need this builder and not a
  // second one for the same class.
  BindPlatformHelperPush(c);
  BindPlatformHelperVoice(c);
}

}  // namespace Korvane

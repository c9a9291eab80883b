// AndroidSDK for scripts: the channel SDK's Android bridge, below SDKBase.
//
//   local A = Korvane.AndroidSDK.Instance
//   A:SetApplicationBrightness(0.5)
//   local b = A:GetApplicationBrightness()

#include "binding/binding.h"
#include "platform/sdk/android_sdk.h"
#include "platform/bind.h"
#include "platform/bind_support.h"

namespace Korvane {

// Members without a table and function pair bind directly as member pointers. Those that take a
// pair go through one of the two adapters below, because a script's arguments arrive as OptTable
// and OptFunction while the members want LuaTable and LuaFunction.
void BindAndroidSDK(Lua::Registry& r) {
  using A = AndroidSDK;
  using namespace platform_bind;
  using PairMember = void (A::*)(Lua::LuaTable, Lua::LuaFunction);
  using ParamPairMember = void (A::*)(const std::string&, Lua::LuaTable, Lua::LuaFunction);
  // Take turns each argument into the type the member expects. The PairMember type fixes the
  // signature, so a member with other parameters fails to compile here.
  const auto pair = [](PairMember member) {
    // The member pointer is captured by value: the adapter's parameter is gone by the time a
    // script calls the lambda.
    return [member](A& self, OptTable table, OptFunction callback) {
      (self.*member)(Take(table), Take(callback));
    };
  };
  // The same adapter for the share calls, which take a text before the pair.
  const auto paramPair = [](ParamPairMember member) {
    return [member](A& self, const std::string& param, OptTable table, OptFunction callback) {
      (self.*member)(param, Take(table), Take(callback));
    };
  };
  // The quoted names are what scripts call, so renaming a C++ member leaves scripts working only
  // while its string stays. Instance is looked up inside a lambda, since binding can run before a
  // component has woken.
  r.Class<A, SDKBase>()
      .StaticProperty("Instance", [] { return A::Instance(); })
      .Method("InitSDK", &A::InitSDK)
      .Method("Login", pair(&A::Login))
      .Method("PlatformLogout", pair(&A::PlatformLogout))
      .Method("SwithAccount", pair(&A::SwithAccount))
      .Method("PlatformAccountCenter", &A::PlatformAccountCenter)
      .Method("PlatformRoleInfo", &A::PlatformRoleInfo)
      .Method("Pay", &A::Pay)
      .Method("RecordPoint", &A::RecordPoint)
      .Method("RecordPointRepeat", &A::RecordPointRepeat)
      .Method("ShareImage", paramPair(&A::ShareImage))
      .Method("ShareText", paramPair(&A::ShareText))
      .Method("ShareUrl", paramPair(&A::ShareUrl))
      .Method("PlatformStartVerification", &A::PlatformStartVerification)
      .Method("PlatformFeedback", &A::PlatformFeedback)
      .Method("OpenActivityDetails", &A::OpenActivityDetails)
      .Method("CheckMicrophonePermission", &A::CheckMicrophonePermission)
      .Method("CheckReadAlbumPermission", &A::CheckReadAlbumPermission)
      .Method("PlatformShowPrivacyView", &A::PlatformShowPrivacyView)
      .Method("PlatformShowPurchaseFailedTipView", &A::PlatformShowPurchaseFailedTipView)
      .Method("GetAndroidDeviceTokenId", &A::GetAndroidDeviceTokenId)
      .Method("SetNotificationEnable", &A::SetNotificationEnable)
      .Method("SetApplicationBrightness", &A::SetApplicationBrightness)
      .Method("GetApplicationBrightness", &A::GetApplicationBrightness);
}

}  // namespace Korvane

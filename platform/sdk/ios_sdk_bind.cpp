// IOSSDK for scripts: the channel SDK's iOS bridge, below SDKBase. Its login
// variants all register the pair that the next login answer calls.

#include "binding/binding.h"
#include "platform/bind.h"
#include "platform/bind_support.h"
#include "platform/sdk/ios_sdk.h"

namespace Korvane {

// Scripts may leave out the table or the callback of a request, while the C++ members take both by
// value. The wrappers below bridge that difference, and members without such a pair are bound
// directly. A new member that takes a pair should go through them as well.
void BindIOSSDK(Lua::Registry& r) {
  using I = IOSSDK;
  using namespace platform_bind;
  using PairMember = void (I::*)(Lua::LuaTable, Lua::LuaFunction);
  using ParamPairMember = void (I::*)(const std::string&, Lua::LuaTable, Lua::LuaFunction);
  // Builds the script-side form of a member that takes only the pair: pair(&I::QuickLogin) gives a
  // callable with optional arguments that unwraps both and calls self.QuickLogin.
  const auto pair = [](PairMember member) {
    // The member pointer is captured by value because the returned callable is used after this
    // call has ended.
    return [member](I& self, OptTable table, OptFunction callback) {
      (self.*member)(Take(table), Take(callback));
    };
  };
  // The same for members with one text before the pair. The text itself is not optional.
  const auto paramPair = [](ParamPairMember member) {
    return [member](I& self, const std::string& param, OptTable table, OptFunction callback) {
      (self.*member)(param, Take(table), Take(callback));
    };
  };
  // SDKBase is named as the base class, so it is the type this binding builds on.
  r.Class<I, SDKBase>()
      .StaticProperty("Instance", [] { return I::Instance(); })
      .Method("InitSDK", &I::InitSDK)
      .Method("Login", pair(&I::Login))
      .Method("QuickLogin", pair(&I::QuickLogin))
      .Method("PreLogin",
              [](I& self, const std::string& mobID, const std::string& expandMark, OptTable table,
                 OptFunction callback) {
                // PreLogin has two texts before the pair, which neither wrapper's member type
                // fits, so it unwraps its arguments itself.
                self.PreLogin(mobID, expandMark, Take(table), Take(callback));
              })
      .Method("SDKBind", paramPair(&I::SDKBind))
      .Method("PlatformLogout", pair(&I::PlatformLogout))
      .Method("SwithAccount", pair(&I::SwithAccount))
      .Method("PlatformAccountCenter", &I::PlatformAccountCenter)
      .Method("PlatformRoleInfo", &I::PlatformRoleInfo)
      .Method("Pay", &I::Pay)
      .Method("RecordPoint", &I::RecordPoint)
      .Method("ShareImage", paramPair(&I::ShareImage))
      .Method("ShareText", paramPair(&I::ShareText))
      .Method("ShareUrl", paramPair(&I::ShareUrl))
      .Method("PlatformStartVerification", &I::PlatformStartVerification)
      .Method("PlatformFeedback", &I::PlatformFeedback)
      .Method("OpenActivityDetails", &I::OpenActivityDetails)
      .Method("CheckMicrophonePermission", &I::CheckMicrophonePermission)
      .Method("CheckReadAlbumPermission", &I::CheckReadAlbumPermission)
      .Method("PlatformShowPrivacyView", &I::PlatformShowPrivacyView)
      .Method("PlatformShowPurchaseFailedTipView", &I::PlatformShowPurchaseFailedTipView)
      .Method("AddLocalNotification", &I::AddLocalNotification)
      .Method("RemoveLocalNotification", &I::RemoveLocalNotification)
      .Method("ClearAllNotifications", &I::ClearAllNotifications)
      .Method("SetApplicationBrightness", &I::SetApplicationBrightness)
      .Method("GetApplicationBrightness", &I::GetApplicationBrightness)
      .Method("NotReachable", &I::NotReachable);
}

}  // namespace Korvane

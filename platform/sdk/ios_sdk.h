#pragma once
// IOSSDK: the channel SDK's iOS bridge. It makes no platform calls: it keeps
// the script callbacks that the channel's answers call (SDKBase) and forwards
// its own message "NotReachable" to the launcher's OK panel. It belongs to
// iOS builds. Main thread only.

#include <string>

#include "platform/sdk/sdk_base.h"

namespace Korvane {

class IOSSDK : public SDKBase {
  ENGINE_TYPE(IOSSDK, "Korvane.IOSSDK")

  // The component that woke last; null before (or once it is destroyed).
  static engine::Handle<IOSSDK> Instance();

  void InitSDK();
  void Login(Lua::LuaTable table, Lua::LuaFunction callback);
  void QuickLogin(Lua::LuaTable table, Lua::LuaFunction callback);
  void PreLogin(const std::string& mobID, const std::string& expandMark, Lua::LuaTable table,
                Lua::LuaFunction callback);
  void SDKBind(const std::string& param, Lua::LuaTable table, Lua::LuaFunction callback);
  void PlatformLogout(Lua::LuaTable table, Lua::LuaFunction callback);
  void SwithAccount(Lua::LuaTable table, Lua::LuaFunction callback);
  void PlatformAccountCenter() {}
  void PlatformRoleInfo(const std::string& /*param*/) {}
  void Pay(const std::string& /*param*/) {}
  void RecordPoint(const std::string& /*param*/) {}
  void ShareImage(const std::string& param, Lua::LuaTable table, Lua::LuaFunction callback);
  void ShareText(const std::string& param, Lua::LuaTable table, Lua::LuaFunction callback);
  void ShareUrl(const std::string& param, Lua::LuaTable table, Lua::LuaFunction callback);
  void PlatformStartVerification() {}
  void PlatformFeedback() {}
  void OpenActivityDetails(const std::string& /*activityId*/, const std::string& /*roleLevel*/,
                           const std::string& /*roleVipLevel*/) {}
  bool CheckMicrophonePermission(const std::string& /*title*/, const std::string& /*msg*/) {
    return true;
  }
  bool CheckReadAlbumPermission(const std::string& title, const std::string& msg);
  void PlatformShowPrivacyView() {}
  void PlatformShowPurchaseFailedTipView() {}
  void AddLocalNotification(int /*nid*/, const std::string& /*title*/,
                            const std::string& /*content*/, int /*delaySecond*/, bool /*repeat*/) {}
  void RemoveLocalNotification(int /*nid*/) {}
  void ClearAllNotifications() {}
  void SetApplicationBrightness(float /*brightness*/) {}
  float GetApplicationBrightness() { return 0.5f; }

  // The device has no network: the launcher's OK panel says so.
  void NotReachable(const std::string& text);

 protected:
  void Awake() override;
  std::string_view PlatformName() const override { return "ios"; }
};

}  // namespace Korvane

#pragma once
// AndroidSDK: the channel SDK's Android bridge. It carries out what SDKHelper
// forwards by calling the activity's methods; the channel's answers come back
// as messages to "KorvaneGameSDK" (SDKBase). Added beside SDKHelper on
// channel builds. Main thread only.

#include <memory>
#include <string>

#include "platform/sdk/platform_activity.h"
#include "platform/sdk/sdk_base.h"

namespace Korvane {

class AndroidSDK : public SDKBase {
  ENGINE_TYPE(AndroidSDK, "Korvane.AndroidSDK")

  // The component that woke last; null before (or once it is destroyed).
  static engine::Handle<AndroidSDK> Instance();

  // The application's activity, taken once when the component wakes; null
  // when there is none, and then every call does nothing.
  std::shared_ptr<IPlatformActivity> javaObject;

  // The activity's "Android_InitSdk"; the channel answers with "SDKInit".
  void InitSDK();
  void Login(Lua::LuaTable table, Lua::LuaFunction callback);
  void PlatformLogout(Lua::LuaTable table, Lua::LuaFunction callback);
  void SwithAccount(Lua::LuaTable table, Lua::LuaFunction callback);
  void PlatformAccountCenter();
  void PlatformRoleInfo(const std::string& param);
  void Pay(const std::string& param);
  void RecordPoint(const std::string& param);
  void RecordPointRepeat(const std::string& param);
  void ShareImage(const std::string& param, Lua::LuaTable table, Lua::LuaFunction callback);
  void ShareText(const std::string& param, Lua::LuaTable table, Lua::LuaFunction callback);
  void ShareUrl(const std::string& param, Lua::LuaTable table, Lua::LuaFunction callback);
  void PlatformStartVerification();
  void PlatformFeedback();
  void OpenActivityDetails(const std::string& activityId, const std::string& roleLevel,
                           const std::string& roleVipLevel);
  bool CheckMicrophonePermission(const std::string& title, const std::string& msg);
  bool CheckReadAlbumPermission(const std::string& title, const std::string& msg);
  void PlatformShowPrivacyView();
  void PlatformShowPurchaseFailedTipView();
  std::string GetAndroidDeviceTokenId();
  void SetNotificationEnable(bool enable);
  // The window's "screenBrightness" (0 to 1, -1 the system setting): read
  // here, written by a task on the activity's interface thread.
  void SetApplicationBrightness(float brightness);
  float GetApplicationBrightness();

 protected:
  void Awake() override;
  std::string_view PlatformName() const override { return "安卓"; }

 private:
  void Activity(std::string_view method, std::vector<ActivityArg> args = {});
};

// The window brightness of an activity, shared by the bridge and the idle
// saver: the write goes through the activity's interface thread.
void SetActivityBrightness(const std::shared_ptr<IPlatformActivity>& activity, float brightness);
float GetActivityBrightness(const std::shared_ptr<IPlatformActivity>& activity);

}  // namespace Korvane

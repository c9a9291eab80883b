#pragma once
// SDKHelper: the scripts' entry to the channel's account and payment SDK and
// the holder of what the channel reported. Added to "KorvaneGameSDK" on channel
// builds only; each request goes to the bridge that `sdkType` names and the
// answers arrive as messages to that object:
//
//   auto sdk = sdkObject->AddComponent<SDKHelper>();
//   sdk->sdkType = "android";
//   sdk->set_GroupId(Config::GroupId());
//   sdk->InitSDK();                  // later: "SDKInit" sets Success
//
// Main thread only.

#include <functional>
#include <string>
#include <string_view>

#include "binding/ref.h"
#include "engine/object/game_object.h"

namespace Korvane {

class SDKHelper : public engine::Behaviour {
  ENGINE_TYPE(SDKHelper, "Korvane.SDKHelper")

  // The component that woke last; null when no channel SDK is configured.
  static engine::Handle<SDKHelper> Instance();

  // Told of every non-empty channel id the channel reports, so that the next
  // version query sends it as its channel id. The hot update connects it; an
  // empty id never reaches it, which keeps the configured "ChannelId" in use.
  static inline std::function<void(const std::string& channelId)> OnChannelIdChanged;

  // "android" or "ios" selects a bridge; anything else none.
  std::string sdkType = "win";
  // The player's account id at the channel.
  std::string uid;
  // The product's game id at the channel.
  std::string gameid;
  // The channel id the channel reported (the `channelid` property).
  std::string mChannelId;
  // The channel's login token: a credential, never written to a log.
  std::string token;
  std::string phoneModel;
  std::string phoneManufacturer;
  std::string systemVersion;
  std::string deviceId;
  std::string macAdress;
  std::string mobID;
  std::string expandMark;
  std::string serviceCode;
  std::string serviceId;
  std::string snid;
  std::string sid;
  // Set once the channel reported its initialisation; never cleared.
  bool Success = false;
  // Account features the channel offers; only its initialisation report turns
  // them on.
  bool SwitchAccountEnable = false;
  bool UserCenterEnable = false;
  bool LogoutEnable = false;
  // The channel group id (the `GroupId` property).
  std::string mGroupId;

  const std::string& channelid() const { return mChannelId; }
  // Stores the id; a non-empty one also goes to OnChannelIdChanged.
  void set_channelid(const std::string& value);
  const std::string& GroupId() const { return mGroupId; }
  void set_GroupId(const std::string& value) { mGroupId = value; }

  // Asks the bridge of `sdkType` to initialise the channel SDK and returns at
  // once; the outcome arrives as the message "SDKInit".
  void InitSDK();
  // The channel's initialisation report (a JSON object): turns on the offered
  // features, takes the channel id from "snid" and sets Success. A text that
  // is no JSON object throws before anything is stored.
  void SDKInit(const std::string& param);
  void Login(Lua::LuaTable table, Lua::LuaFunction callback);
  // "android": the bridge's Login.
  void QuickLogin(Lua::LuaTable table, Lua::LuaFunction callback);
  // "ios" only.
  void PreLogin(const std::string& mobID, const std::string& expandMark, Lua::LuaTable table,
                Lua::LuaFunction callback);
  void SDKBind(const std::string& param, Lua::LuaTable table, Lua::LuaFunction callback);
  void PlatformLogout(Lua::LuaTable table, Lua::LuaFunction callback);
  void SwithAccount(Lua::LuaTable table, Lua::LuaFunction callback);
  // The bridge's PlatformAccountCenter.
  void OpenUserCenter();
  void PlatformRoleInfo(const std::string& param);
  void Pay(const std::string& param);
  // An event report to the channel's own event log.
  void RecordPoint(const std::string& param);
  // "ios": the bridge's RecordPoint.
  void RecordPointRepeat(const std::string& param);
  void ShareImage(const std::string& param, Lua::LuaTable table, Lua::LuaFunction callback);
  void ShareText(const std::string& param, Lua::LuaTable table, Lua::LuaFunction callback);
  void ShareUrl(const std::string& param, Lua::LuaTable table, Lua::LuaFunction callback);
  void PlatformStartVerification();
  void PlatformFeedback();
  void OpenActivityDetails(const std::string& activityId, const std::string& roleLevel,
                           const std::string& roleVipLevel);
  void PlatformShowPrivacyView();
  void PlatformShowPurchaseFailedTipView();
  // True on any type but "android", which asks the bridge.
  bool CheckMicrophonePermission(const std::string& title, const std::string& msg);
  // True on any type but "android" and "ios", which ask their bridge.
  bool CheckReadAlbumPermission(const std::string& title, const std::string& msg);
  // "android": the push service's local notification with jsonExtra; "ios":
  // the bridge's, with repeat.
  void AddLocalNotification(int nid, const std::string& title, const std::string& content,
                            int delaySecond, const std::string& jsonExtra, bool repeat);
  void RemoveLocalNotification(int nid);
  void ClearAllNotifications();
  // Always the Android bridge's.
  std::string GetAndroidDeviceTokenId();

 protected:
  void Awake() override;

 private:
  template <class A, class I>
  void Forward(std::string_view member, A&& android, I&& ios);
};

}  // namespace Korvane

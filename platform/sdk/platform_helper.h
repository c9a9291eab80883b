#pragma once
// PlatformHelper: the scripts' one entry to the platform services, a component
// of the persistent object "KorvaneGameSDK" that the launch set-up creates once
// per process and configures:
//
//   auto helper = sdkObject->AddComponent<PlatformHelper>();
//   helper->type = "android";
//   helper->Channel = Config::SDKType() == "channel";
//   ...
//   if (auto p = PlatformHelper::Instance()) p->HideSplash();
//
// It keeps one script callback per platform outcome (a table and a function,
// called only when both are set), routes the keyed callbacks to the device
// services of `type` (AndroidPlatform, IOSPlatform, or its own registry) and
// forwards clipboard, splash, exit, gift-code and telemetry requests. Main
// thread only.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "binding/lua_delegate.h"
#include "binding/lua_object_tool.h"
#include "binding/ref.h"
#include "engine/object/game_object.h"
#include "platform/script_pair.h"

namespace Korvane {

class PlatformHelper : public engine::Behaviour {
  ENGINE_TYPE(PlatformHelper, "Korvane.PlatformHelper")

  // The component that woke last; null before (or once it is destroyed).
  static engine::Handle<PlatformHelper> Instance();

  // The platform: "android", "ios", or anything else for none.
  std::string type = "win";
  // A channel SDK is configured (SDKHelper exists); the SDK launch step only
  // waits for it on channel builds.
  bool Channel = false;

  // Telemetry state of the open play session (file times, 100 ns units since
  // 1601-01-01 UTC; 0 = none) and the player's progress as the scripts gave it.
  std::int64_t ZelmarMobileStartTime = 0;
  std::int64_t ZelmarOpenUITime = 0;
  int updateNum = 0;
  std::string level = "1";
  std::string iosDeviceToken;
  // 1 when the application was opened from a push notification.
  int isPushOpenApp = 0;
  // A facade object of the online-services SDK that scripts may keep here.
  Lua::LuaRef mFacade;

  // The facade's own keyed registry, used while `type` names no platform.
  LuaObjectTool luaOT;

  // ---- outcome callbacks (each setter replaces the pair before) ----
  void SetLuaCallBackFuns(Lua::LuaTable table, Lua::LuaFunction callback);
  void SetLogoutLuaCallBackFuns(Lua::LuaTable table, Lua::LuaFunction callback);
  void SetPayLuaCallBackFuns(Lua::LuaTable table, Lua::LuaFunction callback);
  void SetVerificationSuccessLuaCallBackFuns(Lua::LuaTable table, Lua::LuaFunction callback);
  void SetVerificationFailLuaCallBackFuns(Lua::LuaTable table, Lua::LuaFunction callback);
  void SetOpenActivityDetailsCallBackFuns(Lua::LuaTable table, Lua::LuaFunction callback);

  void LoginLuaCallBack();
  void LogoutLuaCallBack();
  void PayLuaCallBack(const std::string& code);
  void PlatformVerificationSuccess();
  void PlatformVerificationFail(const std::string& code);
  void OpenActivityDetailsCallback(const std::string& code);

  // ---- keyed callbacks, routed by `type` ----
  void AddCall(const std::string& key, Lua::LuaTable table, Lua::LuaFunction function);
  void Call(const std::string& key, const std::string& param);
  // The pair with its table alone: function(table).
  void Call(const std::string& key);
  void RemoveCall(const std::string& key);

  // ---- device services ----
  void CopyTextToClipboard(const std::string& param);
  std::string GetTextFromClipboard();
  // "android": the activity hides its native splash screen; nothing on other
  // platforms.
  void HideSplash();
  // "android": the activity shows its exit dialog.
  void PlatformExitGame();
  std::string GetAndroidDeviceTokenId();
  // Registers the pair under "GetIosDeviceToken" in the own registry, then
  // runs SetIosDeviceToken with the iOS device services' token.
  void GetIosDeviceToken(Lua::LuaTable table, Lua::LuaFunction callback);
  // Stores the token and calls the "GetIosDeviceToken" pair once.
  void SetIosDeviceToken(const std::string& deviceToken);

  // ---- gift codes ----
  void CDKeyExchange(const std::string& json);

  // ---- telemetry ----
  void ZelmarTelmarkInitializeSdk();
  void ZelmarTelmarkSendMobileStart();
  void ZelmarTelmarkSendMobileStop(const std::string& stopType);
  void ZelmarTelmarkSendPlayerIap(const std::string& param);
  void OpenUIRemind(const std::string& key);

  // The callback pairs, for the bridges' tests.
  const ScriptPair& LoginPair() const { return loginPair_; }

  // ---- voice (RecordAudio does the work) ----
  // Stores the recording pair, then starts recording; false when the device
  // has no microphone.
  bool RecordAudioStart(Lua::LuaTable table, Lua::LuaFunction callback);
  // Stops and delivers the recording through SendAudioDataToLua.
  void RecordAudioFinish();
  // Stops the recording without delivering it.
  void RecordAudioCancel();
  // Plays a received voice text (Base64 of a voice blob) under a message id.
  void PlayAudioByData(int id, const std::string& data);
  void PlayAudioById(int id);
  void StopAudio();
  // Stores the playback pair.
  void PlayAudioCallBack(Lua::LuaTable table, Lua::LuaFunction callback);
  // The recording pair with (data, seconds).
  void SendAudioDataToLua(const std::string& data, float seconds);
  // The playback pair with (id, playing).
  void SendAudioStatus(int id, bool playing);

  // ---- push (JPushSDKImpl does the work) ----
  // The results reach the keyed callbacks: "JPushGetAliasSuccessCB" with the
  // alias, "JPushSetAliasSuccessCB" with nothing, "JPushGetTagsSuccessCB"
  // with the tags joined by ",", "JPushSetTagsSuccessCB" with nothing; a
  // failure calls the matching "...FailureCB" with the code as decimal text.
  std::string JPushGetRegistrationId();
  void JPushGetAlias();
  void JPushSetAlias(const std::string& alias);
  void JPushGetTags();
  void JPushSetTags(const std::vector<std::string>& tags);
  void JPushAddLocalNotification(int nid, const std::string& title, const std::string& content,
                                 int delaySecond, const std::string& jsonExtra);
  void JPushAddLocalNotificationByDate(int nid, const std::string& title,
                                       const std::string& content, int year, int mon, int day,
                                       int hour, int min, int sec, const std::string& jsonExtra);
  void JPushRemoveLocalNotification(int nid);
  void JPushClearAllNotifications();

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  // The telemetry idle check: every 100th frame.
  void CheckIdleStop();

  ScriptPair loginPair_;
  ScriptPair logoutPair_;
  ScriptPair payPair_;
  ScriptPair verificationSuccessPair_;
  ScriptPair verificationFailPair_;
  ScriptPair activityDetailsPair_;

  // A push result for the keyed callbacks: with the value, or with nothing.
  void JPushCallBack(const std::string& key, const std::optional<std::string>& value);

  LuaDelegate recordAudioCallback_;
  LuaDelegate playAudioCallback_;
};

}  // namespace Korvane

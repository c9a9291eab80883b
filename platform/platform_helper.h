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
// Main thread only.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "binding/lua_delegate.h"
#include "binding/ref.h"
#include "engine/object/game_object.h"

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
  std::string level = "1";
  std::string iosDeviceToken;
  // 1 when the application was opened from a push notification.
  int isPushOpenApp = 0;

  // "android": the activity hides its native splash screen; nothing on other
  // platforms.
  void HideSplash();

  // ---- keyed callbacks ----
  // The facade's own registry of script pairs by key. A pair registered
  // again replaces (and releases) the one before; a key without a pair does
  // nothing.
  void AddCall(const std::string& key, Lua::LuaTable table, Lua::LuaFunction function);
  // function(table, param); the pair stays registered.
  void Call(const std::string& key, const std::string& param);
  // function(table) with nothing after it.
  void Call(const std::string& key);
  void RemoveCall(const std::string& key);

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
  void OnDestroy() override;

 private:
  // A push result for the keyed callbacks: with the value, or with nothing.
  void JPushCallBack(const std::string& key, const std::optional<std::string>& value);

  std::map<std::string, LuaDelegate, std::less<>> keyedCalls_;
  LuaDelegate recordAudioCallback_;
  LuaDelegate playAudioCallback_;
};

}  // namespace Korvane

#pragma once
// JPushSDKImpl: the framework's entry to the push service. A scene singleton
// kept across scene loads, made on first use; its object's name is what the
// push service addresses its messages to:
//
//   auto push = JPushSDKImpl::Instance();
//   push->Init(true);                                   // debug output of the push client on
//   push->SetAlias("p42", [](int code) { ... });        // answered by "OnJPushAliasOperateResult"
//
// Alias and tag requests share one request number; each kind keeps only its
// latest request, so an answer to an older one reaches nobody. Main thread
// only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/game_object_singleton.h"
#include "platform/push/jpush_platform.h"

namespace Korvane {

class JPushSDKImpl : public Core::Runtime::GameObjectSingleton<JPushSDKImpl> {
  ENGINE_TYPE(JPushSDKImpl, "Korvane.JPushSDKImpl")

  using CodeCallback = std::function<void(int code)>;
  using AliasCallback = std::function<void(int code, const std::string& alias)>;
  using TagsCallback = std::function<void(int code, const std::vector<std::string>& tags)>;

  // The next request number, shared by every alias and tag request.
  int sequence = 1;
  int getAliasSequence = 0;
  AliasCallback getAliasCallback;
  int setAliasSequence = 0;
  CodeCallback setAliasCallback;
  int getTagsSequence = 0;
  TagsCallback getTagsCallback;
  int setTagsSequence = 0;
  CodeCallback setTagsCallback;

  // Creates the platform layer if needed, then sets its debug mode.
  void Init(bool isDebug);
  // The platform layer: made on first use and initialised with the name of
  // this component's object.
  JPushPlatform& JPush();

  std::string GetRegistrationId();
  void GetAlias(AliasCallback callback);
  void SetAlias(const std::string& alias, CodeCallback callback);
  void GetTags(TagsCallback callback);
  void SetTags(const std::vector<std::string>& tags, CodeCallback callback);
  void AddLocalNotification(int nid, const std::string& title, const std::string& content,
                            int delaySecond, const std::string& jsonExtra);
  void AddLocalNotificationByDate(int nid, const std::string& title, const std::string& content,
                                  int year, int mon, int day, int hour, int min, int sec,
                                  const std::string& jsonExtra);
  void RemoveLocalNotification(int nid);
  void ClearAllNotifications();

  // The push service's messages (also reached by name through the object).
  // A text that cannot be read throws: the message delivery logs it as an
  // exception and nothing else happens.
  void OnJPushAliasOperateResult(const std::string& json);
  void OnJPushTagOperateResult(const std::string& json);
  void OnReceiveNotification(const std::string& json);
  void OnReceiveMessage(const std::string& json);
  void OnOpenNotification(const std::string& json);

 protected:
  void Awake() override;

 private:
  int NextSequence() { return sequence++; }

  std::unique_ptr<JPushPlatform> jPush;
};

}  // namespace Korvane

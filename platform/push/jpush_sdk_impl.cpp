/*
 * Scene component that offers push operations with callbacks on top of the Android layer. A
 * request stores a new sequence number and its callback, then goes through JPush(), which creates
 * and initialises the layer on first use. The answer arrives later as a named message carrying
 * JSON, and its handler compares the sequence number with the stored ones to choose the callback.
 * There is one slot per kind of request, so only the latest request of a kind can be answered.
 */
#include "platform/push/jpush_sdk_impl.h"

#include "core/log.h"
#include "platform/push/jpush_records.h"
#include "platform/sdk/platform_helper.h"

namespace Korvane {

ENGINE_REGISTER_COMPONENT(JPushSDKImpl);

// The names must equal the method names the bridge sends. The alias and tag names here match those
// the local bridge posts; a change on one side alone would stop the callbacks.
void JPushSDKImpl::Awake() {
  RegisterMessage("OnJPushAliasOperateResult",
                  [this](const std::string& j) { OnJPushAliasOperateResult(j); });
  RegisterMessage("OnJPushTagOperateResult",
                  [this](const std::string& j) { OnJPushTagOperateResult(j); });
  RegisterMessage("OnReceiveNotification",
                  [this](const std::string& j) { OnReceiveNotification(j); });
  RegisterMessage("OnReceiveMessage", [this](const std::string& j) { OnReceiveMessage(j); });
  RegisterMessage("OnOpenNotification", [this](const std::string& j) { OnOpenNotification(j); });
}

// JPush() runs the layer's Init before SetDebug is called, so isDebug has the last word: false
// switches off the debug mode that a debug build has just turned on.
void JPushSDKImpl::Init(bool isDebug) { JPush().SetDebug(isDebug); }

JPushPlatform& JPushSDKImpl::JPush() {
  if (!jPush) {
    jPush = std::make_unique<JPushAndroid>();
    // The object's current name becomes the address for answers. The local bridge finds its
    // receiver by that name on delivery, so renaming the object afterwards would lose them.
    jPush->Init(name());
  }
  return *jPush;
}

std::string JPushSDKImpl::GetRegistrationId() { return JPush().GetRegistrationId(); }

// The number and callback are stored before the request goes out, so the answer finds them in
// place. If a second call takes number 5 while number 4 is pending, answer 4 no longer matches and
// the first callback is never run.
void JPushSDKImpl::GetAlias(AliasCallback callback) {
  getAliasSequence = NextSequence();
  getAliasCallback = std::move(callback);
  JPush().GetAlias(getAliasSequence);
}

void JPushSDKImpl::SetAlias(const std::string& alias, CodeCallback callback) {
  setAliasSequence = NextSequence();
  setAliasCallback = std::move(callback);
  JPush().SetAlias(setAliasSequence, alias);
}

void JPushSDKImpl::GetTags(TagsCallback callback) {
  getTagsSequence = NextSequence();
  getTagsCallback = std::move(callback);
  JPush().GetAllTags(getTagsSequence);
}

// The list replaces the stored tags as a whole, so an empty one removes them all when the request
// succeeds.
void JPushSDKImpl::SetTags(const std::vector<std::string>& tags, CodeCallback callback) {
  setTagsSequence = NextSequence();
  setTagsCallback = std::move(callback);
  JPush().SetTags(setTagsSequence, tags);
}

void JPushSDKImpl::AddLocalNotification(int nid, const std::string& title,
                                        const std::string& content, int delaySecond,
                                        const std::string& jsonExtra) {
  // A delay below one second schedules nothing, and the caller gets no sign of it.
  JPush().AddLocalNotification(nid, title, content, delaySecond, jsonExtra);
}

void JPushSDKImpl::AddLocalNotificationByDate(int nid, const std::string& title,
                                              const std::string& content, int year, int mon,
                                              int day, int hour, int min, int sec,
                                              const std::string& jsonExtra) {
  // A past date is ignored silently, but a year outside the supported range throws
  // std::out_of_range through this call.
  JPush().AddLocalNotificationByDate(nid, title, content, year, mon, day, hour, min, sec,
                                     jsonExtra);
}

void JPushSDKImpl::RemoveLocalNotification(int nid) { JPush().RemoveLocalNotification(nid); }

void JPushSDKImpl::ClearAllNotifications() { JPush().ClearAllNotifications(); }

void JPushSDKImpl::OnJPushAliasOperateResult(const std::string& json) {
  Log::f("OnJPushAliasOperateResult => {0}", json);
  // Malformed text throws here, before a callback can run.
  const JPushAliasArgs args = JPushAliasArgs::FromJson(json);
  // An empty callback is skipped, so requests made without one are fine. The callback stays stored
  // after use, so a repeated answer with the same number would run it again. Failures arrive here
  // too, with a non-zero code for the callback to check.
  if (getAliasCallback && getAliasSequence == args.sequence) {
    getAliasCallback(args.code, args.alias);
  } else if (setAliasCallback && setAliasSequence == args.sequence) {
    setAliasCallback(args.code);
  }
}

void JPushSDKImpl::OnJPushTagOperateResult(const std::string& json) {
  Log::f("OnJPushTagOperateResult => {0}", json);
  const JPushTagArgs args = JPushTagArgs::FromJson(json);
  // Queries receive the code and the tag list; a set request receives the code alone, although the
  // answer carries tags as well.
  if (getTagsCallback && getTagsSequence == args.sequence) {
    getTagsCallback(args.code, args.tag);
  } else if (setTagsCallback && setTagsSequence == args.sequence) {
    setTagsCallback(args.code);
  }
}

void JPushSDKImpl::OnReceiveNotification(const std::string& json) {
  Log::f("OnReceiveNotification => {0}", json);
  JPushNotifyArgs::FromJson(json);
}

void JPushSDKImpl::OnReceiveMessage(const std::string& json) {
  Log::f("OnReceiveMessage => {0}", json);
  JPushMessageArgs::FromJson(json);
}

void JPushSDKImpl::OnOpenNotification(const std::string& json) {
  Log::f("OnOpenNotification => {0}", json);
  // Set before the text is parsed, so the flag is kept even when FromJson throws. Without a helper
  // instance, the opening is not recorded.
  if (auto helper = PlatformHelper::Instance()) helper->isPushOpenApp = 1;
  JPushNotifyArgs::FromJson(json);
}

}  // namespace Korvane

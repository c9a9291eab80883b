// The facade's push members: requests go to JPushSDKImpl; each result calls
// the keyed callback of its request and outcome.

#include <string>
#include <vector>

#include "platform/push/jpush_sdk_impl.h"
#include "platform/sdk/platform_helper.h"

namespace Korvane {
namespace {

// Puts commas between items only: {"cn", "vip"} gives "cn,vip" and an empty list gives an empty
// text. Items are not escaped.
std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    out += items[i];
  }
  return out;
}

}  // namespace

// Without a value the keyed function is called with no extra argument, which differs from passing
// an empty text: an empty alias still arrives as an argument.
void PlatformHelper::JPushCallBack(const std::string& key,
                                   const std::optional<std::string>& value) {
  if (value) {
    Call(key, *value);
  } else {
    Call(key);
  }
}

// Returns the id directly; no keyed callback is involved.
std::string PlatformHelper::JPushGetRegistrationId() {
  return JPushSDKImpl::Instance()->GetRegistrationId();
}

void PlatformHelper::JPushGetAlias() {
  // The answer may come after this component is destroyed, while JPushSDKImpl survives scene loads
  // and still holds the callback. The handle then tests false and the answer is dropped; a
  // captured raw pointer would dangle.
  engine::Handle<PlatformHelper> self(this);
  JPushSDKImpl::Instance()->GetAlias([self](int code, const std::string& alias) {
    if (!self) return;
    if (code == 0) {
      self->JPushCallBack("JPushGetAliasSuccessCB", alias);
    } else {
      // The code is passed as text, so a script receives "6002" and not a number.
      self->JPushCallBack("JPushGetAliasFailureCB", std::to_string(code));
    }
  });
}

void PlatformHelper::JPushSetAlias(const std::string& alias) {
  engine::Handle<PlatformHelper> self(this);
  JPushSDKImpl::Instance()->SetAlias(alias, [self](int code) {
    if (!self) return;
    if (code == 0) {
      // Success has nothing to report, so the script function gets only its table.
      self->JPushCallBack("JPushSetAliasSuccessCB", std::nullopt);
    } else {
      self->JPushCallBack("JPushSetAliasFailureCB", std::to_string(code));
    }
  });
}

void PlatformHelper::JPushGetTags() {
  engine::Handle<PlatformHelper> self(this);
  JPushSDKImpl::Instance()->GetTags([self](int code, const std::vector<std::string>& tags) {
    if (!self) return;
    if (code == 0) {
      // Scripts receive the tags as one comma-separated text, not as a table.
      self->JPushCallBack("JPushGetTagsSuccessCB", Join(tags));
    } else {
      self->JPushCallBack("JPushGetTagsFailureCB", std::to_string(code));
    }
  });
}

void PlatformHelper::JPushSetTags(const std::vector<std::string>& tags) {
  engine::Handle<PlatformHelper> self(this);
  // An empty list is sent on like any other, and its outcome is reported through the same two
  // keys.
  JPushSDKImpl::Instance()->SetTags(tags, [self](int code) {
    if (!self) return;
    if (code == 0) {
      self->JPushCallBack("JPushSetTagsSuccessCB", std::nullopt);
    } else {
      self->JPushCallBack("JPushSetTagsFailureCB", std::to_string(code));
    }
  });
}

// A delay of zero or less schedules nothing, and no keyed callback reports that.
void PlatformHelper::JPushAddLocalNotification(int nid, const std::string& title,
                                               const std::string& content, int delaySecond,
                                               const std::string& jsonExtra) {
  JPushSDKImpl::Instance()->AddLocalNotification(nid, title, content, delaySecond, jsonExtra);
}

// The fields are read as UTC, with months counted from 1. A date that is not at least one second
// ahead is dropped silently, while one that cannot be represented throws std::out_of_range to the
// caller.
void PlatformHelper::JPushAddLocalNotificationByDate(int nid, const std::string& title,
                                                     const std::string& content, int year, int mon,
                                                     int day, int hour, int min, int sec,
                                                     const std::string& jsonExtra) {
  JPushSDKImpl::Instance()->AddLocalNotificationByDate(nid, title, content, year, mon, day, hour,
                                                       min, sec, jsonExtra);
}

void PlatformHelper::JPushRemoveLocalNotification(int nid) {
  JPushSDKImpl::Instance()->RemoveLocalNotification(nid);
}

void PlatformHelper::JPushClearAllNotifications() {
  JPushSDKImpl::Instance()->ClearAllNotifications();
}

}  // namespace Korvane

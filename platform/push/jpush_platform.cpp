/*
 * Converts calendar fields to seconds since 1970 and forwards the Android layer's calls to the
 * bridge it took at construction. Tag lists become JSON on the way, and local notifications not at
 * least one second ahead are dropped silently. The dated variant uses the timestamp arithmetic for
 * that check, comparing the requested date with the current UTC time. Init should precede other
 * requests, because it gives the bridge the name of the object that receives answers.
 */
#include "platform/push/jpush_platform.h"

#include <chrono>
#include <stdexcept>
#include <string>

#include "engine/runtime/application.h"
#include "platform/push/jpush_records.h"

namespace Korvane {

// std::tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 becomes year
// 2024, month 1. Both are widened before the addition, which keeps extreme int values from
// overflowing.
std::int64_t JPushPlatform::GetTimestamp(const std::tm& time) {
  return Timestamp(std::int64_t{time.tm_year} + 1900, std::int64_t{time.tm_mon} + 1, time.tm_mday,
                   time.tm_hour, time.tm_min, time.tm_sec);
}

std::int64_t JPushPlatform::Timestamp(std::int64_t year, std::int64_t month, std::int64_t day,
                                      std::int64_t hour, std::int64_t minute, std::int64_t second) {
  // Field by field in 64 bits, so that out-of-range fields carry over as a
  // calendar does, nothing overflows and no local time zone takes part.
  using namespace std::chrono;
  const std::int64_t monthIndex = month - 1;
  // Integer division truncates toward zero, so negative indexes need their own formula to round
  // down. Month 14 has index 13, carry 1, and becomes February of the next year; month 0 has index
  // -1, carry -1, and becomes December of the year before.
  const std::int64_t yearCarry = monthIndex >= 0 ? monthIndex / 12 : -((11 - monthIndex) / 12);
  const std::int64_t fullYear = year + yearCarry;
  // Must come before the cast to int below, which could otherwise cut off a large year. Only the
  // month carry counts here; days or hours may still move the result past the limits.
  if (fullYear < kMinYear || fullYear > kMaxYear)
    throw std::out_of_range("the year " + std::to_string(fullYear) + " is outside " +
                            std::to_string(kMinYear) + " to " + std::to_string(kMaxYear));
  // The first of a month is a valid date in any month, so the conversion to days is well defined.
  // The day is then added as a plain count: 30 February 2023 is 1 February plus 29 days, which is
  // 2 March.
  const year_month_day first{std::chrono::year{static_cast<int>(fullYear)},
                             std::chrono::month{static_cast<unsigned>(monthIndex - yearCarry * 12 + 1)},
                             std::chrono::day{1}};
  const std::int64_t days = sys_days(first).time_since_epoch().count() + (day - 1);
  // For 1970-01-02 01:00:00, days is 1 and the result is 86400 + 3600 = 90000. Dates before 1970
  // give negative values.
  return days * 86400 + hour * 3600 + minute * 60 + second;
}

// The shared pointer is fixed here, so a bridge installed later through SetInstance does not reach
// an existing layer.
JPushAndroid::JPushAndroid() : bridge_(JPushBridge::Instance()) {}

void JPushAndroid::Init(const std::string& goName) {
  // Debug mode is switched on before init so that it already applies while the service starts. In
  // other builds the bridge's setting is left alone.
  if (engine::Application::isDebugBuild()) bridge_->setDebug(true);
  bridge_->init(goName);
  bridge_->requestPermission();
  bridge_->clearAllNotifications();
  // Older notifications drop off the tray once five are shown.
  bridge_->setMaxNumberNotification(5);
}

void JPushAndroid::SetDebug(bool isDebug) { bridge_->setDebug(isDebug); }

std::string JPushAndroid::GetRegistrationId() { return bridge_->getRegistrationId(); }

void JPushAndroid::SetTags(int sequence, const std::vector<std::string>& tags) {
  bridge_->setTags(sequence, JPushJsonHelper::ToJson(tags));
}

void JPushAndroid::AddTags(int sequence, const std::vector<std::string>& tags) {
  bridge_->addTags(sequence, JPushJsonHelper::ToJson(tags));
}

void JPushAndroid::DeleteTags(int sequence, const std::vector<std::string>& tags) {
  bridge_->deleteTags(sequence, JPushJsonHelper::ToJson(tags));
}

void JPushAndroid::CleanTags(int sequence) { bridge_->cleanTags(sequence); }

void JPushAndroid::GetAllTags(int sequence) { bridge_->getAllTags(sequence); }

void JPushAndroid::CheckTagBindState(int sequence, const std::string& tag) {
  bridge_->checkTagBindState(sequence, tag);
}

void JPushAndroid::SetAlias(int sequence, const std::string& alias) {
  bridge_->setAlias(sequence, alias);
}

void JPushAndroid::DeleteAlias(int sequence) { bridge_->deleteAlias(sequence); }

void JPushAndroid::GetAlias(int sequence) { bridge_->getAlias(sequence); }

void JPushAndroid::AddLocalNotification(int nid, const std::string& title,
                                        const std::string& content, int delaySecond,
                                        const std::string& jsonExtra) {
  if (delaySecond < 1) return;
  // The bridge takes content before title, the reverse of this method's order. Both are strings,
  // so the compiler would not notice a swap. The builder id is fixed at 0.
  bridge_->addLocalNotification(0, content, title, nid, delaySecond, jsonExtra);
}

void JPushAndroid::AddLocalNotificationByDate(int nid, const std::string& title,
                                              const std::string& content, int year, int mon,
                                              int day, int hour, int min, int sec,
                                              const std::string& jsonExtra) {
  std::int64_t when = 0;
  try {
    when = Timestamp(year, mon, day, hour, min, sec);
  } catch (const std::out_of_range& e) {
    // Rethrown as the same type, so callers' handlers still match, with the operation's name put
    // in front of the year message.
    throw std::out_of_range(std::string("AddLocalNotificationByDate: the date cannot be represented: ") +
                            e.what());
  }
  std::tm now{};
  if (UtcNow) {
    now = UtcNow();
  } else {
    const std::time_t t = std::time(nullptr);
    // UTC is needed because Timestamp applies no time zone; local time would shift the comparison
    // by the zone's offset.
    gmtime_r(&t, &now);
  }
  // A date equal to now gives 0 and is dropped; one second later gives 1 and passes. The bridge
  // then receives the original fields, not ones carried into range.
  if (when - GetTimestamp(now) < 1) return;
  bridge_->addLocalNotificationByDate(0, content, title, nid, year, mon, day, hour, min, sec,
                                      jsonExtra);
}

void JPushAndroid::RemoveLocalNotification(int nid) { bridge_->removeLocalNotification(nid); }

void JPushAndroid::ClearAllNotifications() { bridge_->clearAllNotifications(); }

bool JPushAndroid::StopPush() {
  bridge_->stopPush();
  // True means that the call was passed on, since the bridge returns no result; the base layer
  // answers false. The other methods here that end in a plain true follow the same rule.
  return true;
}

bool JPushAndroid::ResumePush() {
  bridge_->resumePush();
  return true;
}

bool JPushAndroid::IsPushStopped() { return bridge_->isPushStopped(); }

bool JPushAndroid::SetPushTime(const std::string& days, int startHour, int endHour) {
  bridge_->setPushTime(days, startHour, endHour);
  return true;
}

bool JPushAndroid::SetSilenceTime(int startHour, int startMinute, int endHour, int endMinute) {
  bridge_->setSilenceTime(startHour, startMinute, endHour, endMinute);
  return true;
}

bool JPushAndroid::InitCrashHandler() {
  bridge_->initCrashHandler();
  return true;
}

bool JPushAndroid::StopCrashHandler() {
  bridge_->stopCrashHandler();
  return true;
}

bool JPushAndroid::GetConnectionState() { return bridge_->getConnectionState(); }

}  // namespace Korvane

#include "platform/push/jpush_platform.h"

#include <chrono>

#include "engine/runtime/application.h"
#include "platform/push/jpush_records.h"

namespace Korvane {

std::int64_t JPushPlatform::GetTimestamp(const std::tm& time) {
  // Field by field, so that out-of-range fields carry over as a calendar
  // does and no local time zone takes part.
  using namespace std::chrono;
  const int monthIndex = time.tm_mon;
  const int yearCarry = monthIndex >= 0 ? monthIndex / 12 : -((11 - monthIndex) / 12);
  const year_month_day first{year{time.tm_year + 1900 + yearCarry},
                             month{static_cast<unsigned>(monthIndex - yearCarry * 12 + 1)}, day{1}};
  const sys_days days = sys_days(first) + std::chrono::days(time.tm_mday - 1);
  return duration_cast<seconds>(days.time_since_epoch()).count() +
         std::int64_t{time.tm_hour} * 3600 + std::int64_t{time.tm_min} * 60 + time.tm_sec;
}

JPushAndroid::JPushAndroid() : bridge_(JPushBridge::Instance()) {}

void JPushAndroid::Init(const std::string& goName) {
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
  bridge_->addLocalNotification(0, content, title, nid, delaySecond, jsonExtra);
}

void JPushAndroid::AddLocalNotificationByDate(int nid, const std::string& title,
                                              const std::string& content, int year, int mon,
                                              int day, int hour, int min, int sec,
                                              const std::string& jsonExtra) {
  std::tm date{};
  date.tm_year = year - 1900;
  date.tm_mon = mon - 1;
  date.tm_mday = day;
  date.tm_hour = hour;
  date.tm_min = min;
  date.tm_sec = sec;
  std::tm now{};
  if (UtcNow) {
    now = UtcNow();
  } else {
    const std::time_t t = std::time(nullptr);
    gmtime_r(&t, &now);
  }
  if (GetTimestamp(date) - GetTimestamp(now) < 1) return;
  bridge_->addLocalNotificationByDate(0, content, title, nid, year, mon, day, hour, min, sec,
                                      jsonExtra);
}

void JPushAndroid::RemoveLocalNotification(int nid) { bridge_->removeLocalNotification(nid); }

void JPushAndroid::ClearAllNotifications() { bridge_->clearAllNotifications(); }

bool JPushAndroid::StopPush() {
  bridge_->stopPush();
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

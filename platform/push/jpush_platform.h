#pragma once
// The push service's platform layer. JPushPlatform is the layer of a platform
// without push: every operation does nothing and answers neutrally.
// JPushAndroid is the Android layer: it forwards every call to the push
// service's bridge (jpush_bridge.h).

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/push/jpush_bridge.h"

namespace Korvane {

class JPushPlatform {
 public:
  virtual ~JPushPlatform() = default;

  // goName: the scene object that receives the push service's messages.
  virtual void Init(const std::string& /*goName*/) {}
  virtual void SetDebug(bool /*isDebug*/) {}
  virtual std::string GetRegistrationId() { return {}; }
  virtual void SetTags(int /*sequence*/, const std::vector<std::string>& /*tags*/) {}
  virtual void AddTags(int /*sequence*/, const std::vector<std::string>& /*tags*/) {}
  virtual void DeleteTags(int /*sequence*/, const std::vector<std::string>& /*tags*/) {}
  virtual void CleanTags(int /*sequence*/) {}
  virtual void GetAllTags(int /*sequence*/) {}
  virtual void CheckTagBindState(int /*sequence*/, const std::string& /*tag*/) {}
  virtual void SetAlias(int /*sequence*/, const std::string& /*alias*/) {}
  virtual void DeleteAlias(int /*sequence*/) {}
  virtual void GetAlias(int /*sequence*/) {}
  virtual void AddLocalNotification(int /*nid*/, const std::string& /*title*/,
                                    const std::string& /*content*/, int /*delaySecond*/,
                                    const std::string& /*jsonExtra*/) {}
  virtual void AddLocalNotificationByDate(int /*nid*/, const std::string& /*title*/,
                                          const std::string& /*content*/, int /*year*/, int /*mon*/,
                                          int /*day*/, int /*hour*/, int /*min*/, int /*sec*/,
                                          const std::string& /*jsonExtra*/) {}
  virtual void RemoveLocalNotification(int /*nid*/) {}
  virtual void ClearAllNotifications() {}
  virtual bool StopPush() { return false; }
  virtual bool ResumePush() { return false; }
  virtual bool IsPushStopped() { return false; }
  virtual bool SetPushTime(const std::string& /*days*/, int /*startHour*/, int /*endHour*/) {
    return false;
  }
  virtual bool SetSilenceTime(int /*startHour*/, int /*startMinute*/, int /*endHour*/,
                              int /*endMinute*/) {
    return false;
  }
  virtual bool InitCrashHandler() { return false; }
  virtual bool StopCrashHandler() { return false; }
  virtual bool GetConnectionState() { return true; }

  // Whole seconds from 1970-01-01 00:00:00 to the date-time, both read as
  // plain date-times without a time zone.
  // Throws std::out_of_range when the year, after the months carried into
  // it, is outside [kMinYear, kMaxYear].
  static std::int64_t GetTimestamp(const std::tm& time);
  // The same from calendar fields (month 1 to 12, day from 1), any of which
  // may lie outside its range and carries over.
  static std::int64_t Timestamp(std::int64_t year, std::int64_t month, std::int64_t day,
                                std::int64_t hour, std::int64_t minute, std::int64_t second);
  static constexpr std::int64_t kMinYear = 1;
  static constexpr std::int64_t kMaxYear = 9999;
};

class JPushAndroid : public JPushPlatform {
 public:
  // Takes the push service's bridge once.
  JPushAndroid();

  void Init(const std::string& goName) override;
  void SetDebug(bool isDebug) override;
  std::string GetRegistrationId() override;
  void SetTags(int sequence, const std::vector<std::string>& tags) override;
  void AddTags(int sequence, const std::vector<std::string>& tags) override;
  void DeleteTags(int sequence, const std::vector<std::string>& tags) override;
  void CleanTags(int sequence) override;
  void GetAllTags(int sequence) override;
  void CheckTagBindState(int sequence, const std::string& tag) override;
  void SetAlias(int sequence, const std::string& alias) override;
  void DeleteAlias(int sequence) override;
  void GetAlias(int sequence) override;
  // Only with a delay of at least one second.
  void AddLocalNotification(int nid, const std::string& title, const std::string& content,
                            int delaySecond, const std::string& jsonExtra) override;
  // Only for a date at least one second ahead of now (UTC).
  void AddLocalNotificationByDate(int nid, const std::string& title, const std::string& content,
                                  int year, int mon, int day, int hour, int min, int sec,
                                  const std::string& jsonExtra) override;
  void RemoveLocalNotification(int nid) override;
  void ClearAllNotifications() override;
  bool StopPush() override;
  bool ResumePush() override;
  bool IsPushStopped() override;
  bool SetPushTime(const std::string& days, int startHour, int endHour) override;
  bool SetSilenceTime(int startHour, int startMinute, int endHour, int endMinute) override;
  bool InitCrashHandler() override;
  bool StopCrashHandler() override;
  bool GetConnectionState() override;

  const std::shared_ptr<IJPushBridge>& Bridge() const { return bridge_; }

  // What "now" is for dated notifications (UTC); the system clock unless set.
  static inline std::function<std::tm()> UtcNow;

 private:
  std::shared_ptr<IJPushBridge> bridge_;
};

}  // namespace Korvane

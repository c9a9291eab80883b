#pragma once
// The push service's platform layer. JPushPlatform is the layer of a platform
// without push: every operation does nothing and answers neutrally.
// JPushAndroid is the Android layer; with no push service in this build it is
// a local client that keeps what it was told as plain data.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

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
};

class JPushAndroid : public JPushPlatform {
 public:
  // What the local push client was told.
  struct ClientState {
    bool debugMode = false;
    bool initialised = false;
    std::string receiverName;
    bool notificationPermissionRequested = false;
    int maxNotifications = 0;
  };

  void Init(const std::string& goName) override;
  void SetDebug(bool isDebug) override;

  const ClientState& Client() const { return client_; }

 private:
  ClientState client_;
};

}  // namespace Korvane

#pragma once
// The push service's Java bridge as the Android push layer (JPushAndroid)
// sees it, and the local bridge that stands in for it in this build.
//
//   std::shared_ptr<IJPushBridge> bridge = JPushBridge::Instance();   // taken once by the layer
//   bridge->init("(singleton) Korvane.JPushSDKImpl");
//   bridge->setAlias(3, "player-42");   // later: "OnJPushAliasOperateResult" to that object
//
// The bridge answers alias and tag requests with one JSON text per request,
// delivered by method name to the receiver object given at init, in a later
// frame (the engine's message delivery). Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Korvane {

class IJPushBridge {
 public:
  virtual ~IJPushBridge() = default;

  virtual void setDebug(bool enable) = 0;
  // Starts the service; its messages go to the object named receiverName.
  virtual void init(const std::string& receiverName) = 0;
  virtual void requestPermission() = 0;
  virtual void setMaxNumberNotification(int max) = 0;
  virtual std::string getRegistrationId() = 0;
  // Tags travel as {"Items":[...]} (JPushJsonHelper).
  virtual void setTags(int sequence, const std::string& tagsJson) = 0;
  virtual void addTags(int sequence, const std::string& tagsJson) = 0;
  virtual void deleteTags(int sequence, const std::string& tagsJson) = 0;
  virtual void cleanTags(int sequence) = 0;
  virtual void getAllTags(int sequence) = 0;
  virtual void checkTagBindState(int sequence, const std::string& tag) = 0;
  virtual void setAlias(int sequence, const std::string& alias) = 0;
  virtual void deleteAlias(int sequence) = 0;
  virtual void getAlias(int sequence) = 0;
  virtual void addLocalNotification(int builderId, const std::string& content,
                                    const std::string& title, int nid, int delaySecond,
                                    const std::string& jsonExtra) = 0;
  virtual void addLocalNotificationByDate(int builderId, const std::string& content,
                                          const std::string& title, int nid, int year, int mon,
                                          int day, int hour, int min, int sec,
                                          const std::string& jsonExtra) = 0;
  virtual void removeLocalNotification(int nid) = 0;
  virtual void clearAllNotifications() = 0;
  virtual void stopPush() = 0;
  virtual void resumePush() = 0;
  virtual bool isPushStopped() = 0;
  virtual void setPushTime(const std::string& days, int startHour, int endHour) = 0;
  virtual void setSilenceTime(int startHour, int startMinute, int endHour, int endMinute) = 0;
  virtual void initCrashHandler() = 0;
  virtual void stopCrashHandler() = 0;
  virtual bool getConnectionState() = 0;
};

// The bridge's static instance accessor.
class JPushBridge {
 public:
  // A LocalJPushBridge is installed on first use unless one was set.
  static std::shared_ptr<IJPushBridge> Instance();
  static void SetInstance(std::shared_ptr<IJPushBridge> bridge);
  // Back to the state before first use.
  static void Reset();
};

// Keeps what it was told as plain data and answers as the push service does.
class LocalJPushBridge final : public IJPushBridge {
 public:
  struct Notification {
    int builderId = 0;
    std::string content;
    std::string title;
    int nid = 0;
    // Seconds from now, or the date's fields (year, mon, day, hour, min, sec).
    std::optional<int> delaySecond;
    std::vector<int> date;
    std::string jsonExtra;
  };

  // The device's registration id.
  std::string registrationId = "local-registration-id";
  // The result code of the next alias and tag answers (0 = success).
  int resultCode = 0;
  // When false, requests are kept but never answered.
  bool answerRequests = true;

  bool debugMode = false;
  bool initialised = false;
  std::string receiverName;
  bool permissionRequested = false;
  int maxNotifications = 0;
  int clearCount = 0;
  bool pushStopped = false;
  bool crashHandler = false;
  std::string alias;
  std::set<std::string> tags;
  std::map<int, Notification> scheduled;
  // Texts the last requests sent, for tests.
  std::vector<std::string> tagJsonsReceived;

  void setDebug(bool enable) override { debugMode = enable; }
  void init(const std::string& name) override;
  void requestPermission() override { permissionRequested = true; }
  void setMaxNumberNotification(int max) override { maxNotifications = max; }
  std::string getRegistrationId() override { return registrationId; }
  void setTags(int sequence, const std::string& tagsJson) override;
  void addTags(int sequence, const std::string& tagsJson) override;
  void deleteTags(int sequence, const std::string& tagsJson) override;
  void cleanTags(int sequence) override;
  void getAllTags(int sequence) override;
  void checkTagBindState(int sequence, const std::string& tag) override;
  void setAlias(int sequence, const std::string& value) override;
  void deleteAlias(int sequence) override;
  void getAlias(int sequence) override;
  void addLocalNotification(int builderId, const std::string& content, const std::string& title,
                            int nid, int delaySecond, const std::string& jsonExtra) override;
  void addLocalNotificationByDate(int builderId, const std::string& content,
                                  const std::string& title, int nid, int year, int mon, int day,
                                  int hour, int min, int sec,
                                  const std::string& jsonExtra) override;
  void removeLocalNotification(int nid) override { scheduled.erase(nid); }
  void clearAllNotifications() override { ++clearCount; }
  void stopPush() override { pushStopped = true; }
  void resumePush() override { pushStopped = false; }
  bool isPushStopped() override { return pushStopped; }
  void setPushTime(const std::string& days, int startHour, int endHour) override;
  void setSilenceTime(int startHour, int startMinute, int endHour, int endMinute) override;
  void initCrashHandler() override { crashHandler = true; }
  void stopCrashHandler() override { crashHandler = false; }
  bool getConnectionState() override { return initialised && !pushStopped; }

  std::string pushDays;
  int pushStartHour = 0, pushEndHour = 23;
  std::vector<int> silence;

 private:
  // Delivers a message to the receiver object in a later frame.
  void Post(const std::string& method, std::string json) const;
  void AnswerTags(int sequence, const std::string& tagsJson, int kind);
  void AnswerAlias(int sequence);
};

}  // namespace Korvane

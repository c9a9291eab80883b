#pragma once
// The application's Android activity as the framework sees it: methods called
// by name on the main thread, answers arriving later as one-text messages to a
// method name on a named scene object ("KorvaneGameSDK"), and the window's
// layout attributes, read on the calling thread and written by a task posted
// to the activity's interface thread.
//
//   auto activity = PlatformActivity::Current();   // taken once by each bridge
//   if (activity) activity->Call("HideSplash");
//   std::string token = activity->CallText("GetAndroidDeviceTokenId");
//   activity->RunOnUiThread([a = activity] { a->SetWindowAttribute("screenBrightness", 0.2f); });
//
// There is no Java side in this build. Without an installed activity the
// bridges' calls do nothing and answer empty text or false; the client
// installs LocalPlatformActivity when its package carries an answer table
// (InstallPlatformActivityFromResources). Main thread only, except
// SetWindowAttribute, which runs on the interface thread.

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>

namespace Korvane {

// One argument of an activity call, as the Java side receives it.
using ActivityArg = std::variant<std::string, bool, int, double>;

struct ActivityCall {
  std::string method;
  std::vector<ActivityArg> args;
};

class IPlatformActivity {
 public:
  virtual ~IPlatformActivity() = default;

  // A method without a result.
  virtual void Call(std::string_view method, std::vector<ActivityArg> args = {}) = 0;
  // A method that returns a text; empty when it gives none.
  virtual std::string CallText(std::string_view method, std::vector<ActivityArg> args = {}) = 0;
  // A method that returns a flag; false when it gives none.
  virtual bool CallBool(std::string_view method, std::vector<ActivityArg> args = {}) = 0;

  // Posts a task to the activity's interface thread ("runOnUiThread"). The
  // thread runs every task posted before the activity ends, and none after.
  virtual void RunOnUiThread(std::function<void()> task) = 0;
  // A number of the window's layout attributes ("getWindow", "getAttributes").
  virtual float GetWindowAttribute(std::string_view name) = 0;
  // Writes it back ("setAttributes"); on the interface thread.
  virtual void SetWindowAttribute(std::string_view name, float value) = 0;
};

// The activity the bridges take when they are created.
class PlatformActivity {
 public:
  // The installed activity; null while none is installed.
  static std::shared_ptr<IPlatformActivity> Current();
  static void SetCurrent(std::shared_ptr<IPlatformActivity> activity);
  // No activity any more.
  static void Reset();
};

// How the local activity answers one method.
struct ActivityAnswer {
  // The message sent back to the receiver object; empty: none.
  std::string message;
  std::string payload;
  // The message arrives after this many frames (at least 1).
  int frames = 1;
  // What CallText / CallBool return for the method.
  std::optional<std::string> text;
  std::optional<bool> flag;
  // The album ("openAlbum"): a file of the package folder, by a relative
  // path, that the player "picks". It is copied into the picker folder
  // (AlbumFolder under the persistent data folder) and the message's payload
  // becomes the copy's full path. A path that leaves the package folder or
  // names no file answers "ImagePickerCancel" instead.
  std::string pickFile;
};

// A stand-in for the Java side: records every call in order, answers from a
// table, runs interface-thread tasks on a thread of its own and keeps the
// window's attributes ("screenBrightness" starts at -1, the system setting).
class LocalPlatformActivity final : public IPlatformActivity {
 public:
  // The object the Java side addresses its messages to.
  static constexpr std::string_view ReceiverName = "KorvaneGameSDK";
  // The built-in resource that holds the client's answer table.
  static constexpr std::string_view TableResource = "PlatformActivity";
  // The album's method; its answers go to the object named by the call's
  // first argument, not to ReceiverName.
  static constexpr std::string_view AlbumMethod = "openAlbum";
  // Where picked photos are put, under the persistent data folder.
  static constexpr std::string_view AlbumFolder = "ImagePicker";

  LocalPlatformActivity();
  ~LocalPlatformActivity() override;
  LocalPlatformActivity(const LocalPlatformActivity&) = delete;
  LocalPlatformActivity& operator=(const LocalPlatformActivity&) = delete;

  // A table as JSON: method -> {"message", "payload" (a text, or any JSON
  // value sent as its JSON text), "frames", "result" (text or flag),
  // "pickFile" (the album's picked file)}. Throws
  // std::invalid_argument, naming the method, on a malformed table.
  static std::map<std::string, ActivityAnswer> ParseTable(std::string_view json);

  void Call(std::string_view method, std::vector<ActivityArg> args = {}) override;
  std::string CallText(std::string_view method, std::vector<ActivityArg> args = {}) override;
  bool CallBool(std::string_view method, std::vector<ActivityArg> args = {}) override;
  void RunOnUiThread(std::function<void()> task) override;
  float GetWindowAttribute(std::string_view name) override;
  void SetWindowAttribute(std::string_view name, float value) override;

  void SetAnswer(std::string method, ActivityAnswer answer);
  // The method answers with that message after `frames` frames.
  void SetMessageAnswer(std::string method, std::string message, std::string payload,
                        int frames = 1);
  // What CallText / CallBool return for the method.
  void SetTextAnswer(std::string method, std::string text);
  void SetFlagAnswer(std::string method, bool flag);
  void SetAnswers(std::map<std::string, ActivityAnswer> table);
  void RemoveAnswer(std::string_view method);
  // Calls of the method throw std::runtime_error with the reason (as a Java
  // exception reaches the caller); an empty reason lets them succeed again.
  void SetFailure(std::string method, std::string reason);

  // Every call so far, in order.
  const std::vector<ActivityCall>& Calls() const { return calls_; }
  int CallCount(std::string_view method) const;
  // The arguments of the last call of the method; empty when there was none.
  std::vector<ActivityArg> LastArgs(std::string_view method) const;
  void ClearCalls() { calls_.clear(); }

  // Blocks until every task posted to the interface thread so far has run.
  void WaitForUiThread();
  int UiTaskCount() const;

 private:
  void Record(std::string_view method, std::vector<ActivityArg> args);
  const ActivityAnswer* Answer(std::string_view method) const;
  void UiLoop();

  std::vector<ActivityCall> calls_;
  std::map<std::string, ActivityAnswer, std::less<>> answers_;
  std::map<std::string, std::string, std::less<>> failures_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> tasks_;
  bool running_task_ = false;
  bool stopping_ = false;
  int ui_tasks_run_ = 0;
  std::map<std::string, float, std::less<>> attributes_;
  std::thread ui_thread_;  // last: started when the members above exist
};

// Installs a LocalPlatformActivity with the package's answer table when the
// built-in resource LocalPlatformActivity::TableResource exists; otherwise
// no activity. A malformed table is logged as an error and installs none.
// True when an activity was installed.
bool InstallPlatformActivityFromResources();

}  // namespace Korvane

#pragma once
// The application's Android activity as the framework sees it: methods called
// by name on the main thread, answers arriving later as one-text messages to a
// method name on a named scene object ("KorvaneGameSDK").
//
//   auto activity = PlatformActivity::Current();   // taken once by each bridge
//   if (activity) activity->Call("HideSplash");
//   activity->Call("RecordPoint", {eventJson});
//   std::string token = activity->CallText("GetAndroidDeviceTokenId");
//
// There is no Java side in this build: LocalPlatformActivity stands in for it.
// It records every call as plain data and answers the calls whose answers the
// framework waits for, through the engine's message delivery in a later frame.
// Main thread only.

#include <memory>
#include <string>
#include <string_view>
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
};

// The activity the bridges take when they are created.
class PlatformActivity {
 public:
  // The installed activity; a LocalPlatformActivity is installed on first use
  // unless one was set. Null after SetCurrent(nullptr): no activity, so the
  // bridges' calls do nothing.
  static std::shared_ptr<IPlatformActivity> Current();
  static void SetCurrent(std::shared_ptr<IPlatformActivity> activity);
  // Back to the state before first use (the next Current() makes a new local one).
  static void Reset();
};

class LocalPlatformActivity final : public IPlatformActivity {
 public:
  // The object the Java side addresses its messages to.
  static constexpr std::string_view ReceiverName = "KorvaneGameSDK";

  // How the channel SDK answers "Android_InitSdk".
  enum class InitAnswer {
    Success,  // "SDKInit" with initSuccessMessage
    Failure,  // "SDKInit" with a text that is no JSON object: the receiver rejects it
    None,     // no answer at all, as a channel SDK that hangs
  };

  InitAnswer initAnswer = InitAnswer::Success;
  // The channel's initialisation report: no extra account features, and no
  // channel id of its own, so the configured one stays in use.
  std::string initSuccessMessage =
      R"({"switchAccountType":"1","userCenterType":"1","logoutType":"1","snid":""})";
  std::string initFailureMessage = "channel SDK initialisation failed";

  void Call(std::string_view method, std::vector<ActivityArg> args = {}) override;
  std::string CallText(std::string_view method, std::vector<ActivityArg> args = {}) override;
  bool CallBool(std::string_view method, std::vector<ActivityArg> args = {}) override;

  // What CallText / CallBool answer for a method (empty text and false unless set).
  void SetTextAnswer(std::string method, std::string answer);
  void SetBoolAnswer(std::string method, bool answer);

  // Every call so far, in order.
  const std::vector<ActivityCall>& Calls() const { return calls_; }
  int CallCount(std::string_view method) const;
  void ClearCalls() { calls_.clear(); }

 private:
  void Record(std::string_view method, std::vector<ActivityArg> args);
  // Delivers a message to the receiver object in the next frame, as the Java
  // side's messages arrive; nothing arrives when the object is gone by then.
  static void PostMessage(std::string method, std::string payload);

  std::vector<ActivityCall> calls_;
  std::unordered_map<std::string, std::string> text_answers_;
  std::unordered_map<std::string, bool> bool_answers_;
};

}  // namespace Korvane

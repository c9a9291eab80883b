/*
 * Holds the one activity shared by the process and implements the local one, which logs calls and
 * plays back prepared answers. Text and flag calls answer at once from lookup tables, while the
 * SDK start answers through a message posted to the main thread dispatcher. The receiver is looked
 * up only when that message runs, so it need not exist when the call is made.
 */
#include "platform/platform_activity.h"

#include <algorithm>
#include <utility>

#include "engine/runtime/dispatcher.h"
#include "engine/object/game_object.h"

namespace Korvane {
namespace {

struct ActivityState {
  // Tells "nothing chosen yet" from "deliberately set to null"; the pointer alone could not.
  bool set = false;
  std::shared_ptr<IPlatformActivity> activity;
};

ActivityState& State() {
  // Built on first use, so it does not depend on the order in which other static objects are
  // initialised.
  static ActivityState state;
  return state;
}

}  // namespace

std::shared_ptr<IPlatformActivity> PlatformActivity::Current() {
  ActivityState& s = State();
  if (!s.set) {
    s.activity = std::make_shared<LocalPlatformActivity>();
    s.set = true;
  }
  return s.activity;
}

void PlatformActivity::SetCurrent(std::shared_ptr<IPlatformActivity> activity) {
  ActivityState& s = State();
  s.activity = std::move(activity);
  s.set = true;
}

// Releases only this holder's reference; a bridge that already took the activity keeps using the
// old one.
void PlatformActivity::Reset() { State() = ActivityState{}; }

void LocalPlatformActivity::Call(std::string_view method, std::vector<ActivityArg> args) {
  // Recorded before any answer, so methods without special handling still show up in the call
  // list.
  Record(method, std::move(args));
  if (method == "Android_InitSdk") {
    switch (initAnswer) {
      case InitAnswer::Success:
        // The text is copied at this point, so changing initSuccessMessage afterwards does not
        // alter a message already posted.
        PostMessage("SDKInit", initSuccessMessage);
        break;
      case InitAnswer::Failure:
        PostMessage("SDKInit", initFailureMessage);
        break;
      case InitAnswer::None:
        break;
    }
  }
}

std::string LocalPlatformActivity::CallText(std::string_view method, std::vector<ActivityArg> args) {
  Record(method, std::move(args));
  auto it = text_answers_.find(std::string(method));
  return it == text_answers_.end() ? std::string() : it->second;
}

bool LocalPlatformActivity::CallBool(std::string_view method, std::vector<ActivityArg> args) {
  Record(method, std::move(args));
  auto it = bool_answers_.find(std::string(method));
  // An unset method and one set to false give the same result.
  return it != bool_answers_.end() && it->second;
}

void LocalPlatformActivity::SetTextAnswer(std::string method, std::string answer) {
  text_answers_[std::move(method)] = std::move(answer);
}

void LocalPlatformActivity::SetBoolAnswer(std::string method, bool answer) {
  bool_answers_[std::move(method)] = answer;
}

int LocalPlatformActivity::CallCount(std::string_view method) const {
  return static_cast<int>(
      std::count_if(calls_.begin(), calls_.end(), [&](const ActivityCall& c) { return c.method == method; }));
}

void LocalPlatformActivity::Record(std::string_view method, std::vector<ActivityArg> args) {
  calls_.push_back(ActivityCall{std::string(method), std::move(args)});
}

void LocalPlatformActivity::PostMessage(std::string method, std::string payload) {
  // The closure owns both strings because it runs after this function has returned.
  engine::MainThreadDispatcher::Post([method = std::move(method), payload = std::move(payload)] {
    if (auto receiver = engine::GameObject::Find(ReceiverName)) receiver->SendMessage(method, payload);
  });
}

}  // namespace Korvane

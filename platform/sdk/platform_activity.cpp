/*
 * Activity calls are recorded and then answered from a table keyed by method name, either by a
 * return value or by a message posted some frames later. The three call methods go through Record
 * before they look up the answer, so a configured failure throws before anything is answered. The
 * call list, answers and failures have no lock and stay on the main thread. The task queue, its
 * flags and the window attributes are shared with the interface thread under mutex_.
 * InstallPlatformActivityFromResources fills the table before it publishes the activity.
 */
#include "platform/sdk/platform_activity.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/bundle/format.h"
#include "engine/runtime/application.h"
#include "engine/runtime/dispatcher.h"
#include "engine/runtime/json_text.h"
#include "engine/runtime/log.h"
#include "engine/runtime/object_message.h"
#include "engine/runtime/resources.h"

namespace Korvane {
namespace {

// The pointer is created on first use, so the order in which files initialise their globals does
// not matter.
std::shared_ptr<IPlatformActivity>& Installed() {
  static std::shared_ptr<IPlatformActivity> activity;
  return activity;
}

// Delivers the message after `frames` drains of the main-thread dispatcher,
// one drain a frame, as the Java side's messages arrive in a later frame.
void PostAfterFrames(int frames, std::string method, std::string payload,
                     std::string receiver = std::string(LocalPlatformActivity::ReceiverName)) {
  if (frames <= 1) {
    engine::PostObjectMessage(std::move(receiver), std::move(method), std::move(payload));
    return;
  }
  // With frames 3 the function posts itself with 2, then with 1, and that last run hands the
  // message to PostObjectMessage.
  engine::MainThreadDispatcher::Post([frames, method = std::move(method),
                                      payload = std::move(payload),
                                      receiver = std::move(receiver)]() mutable {
    PostAfterFrames(frames - 1, std::move(method), std::move(payload), std::move(receiver));
  });
}

// Copies the package file into the picker folder; the copy's path, or empty
// when the path is refused or the copy fails.
std::string PickIntoAlbumFolder(const std::string& relative) {
  namespace fs = std::filesystem;
  if (!engine::IsSafeRelativePath(relative)) return {};
  const fs::path source = fs::path(engine::Application::dataPath()) / relative;
  std::error_code ec;
  // The error_code overload does not throw; a missing file simply gives false.
  if (!fs::is_regular_file(source, ec)) return {};
  const fs::path folder =
      fs::path(engine::Application::persistentDataPath()) / LocalPlatformActivity::AlbumFolder;
  // A failure here needs no test of its own: without the folder copy_file fails as well and sets
  // ec.
  fs::create_directories(folder, ec);
  static int picks = 0;
  // The count starts anew with each run: the first pick of "a/photo.png" becomes pick_1.png and
  // may overwrite the one left by an earlier run.
  const fs::path target =
      folder / ("pick_" + std::to_string(++picks) + source.extension().string());
  fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
  if (ec) return {};
  return target.string();
}

}  // namespace

std::shared_ptr<IPlatformActivity> PlatformActivity::Current() { return Installed(); }

void PlatformActivity::SetCurrent(std::shared_ptr<IPlatformActivity> activity) {
  // Only the installed pointer changes. A bridge that already took the previous activity shares
  // its ownership and keeps using it.
  Installed() = std::move(activity);
}

void PlatformActivity::Reset() { Installed().reset(); }

LocalPlatformActivity::LocalPlatformActivity() : ui_thread_([this] { UiLoop(); }) {
  // The interface thread is already running, but it reaches the attributes only through tasks, and
  // none can be posted before construction ends.
  attributes_["screenBrightness"] = -1.0f;
}

LocalPlatformActivity::~LocalPlatformActivity() {
  {
    // The flag is set under the lock, or the thread could test it, miss the notification and sleep
    // on while join waits forever.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // Waits for the tasks still queued too, because UiLoop leaves only once the queue is empty.
  ui_thread_.join();
}

std::map<std::string, ActivityAnswer> LocalPlatformActivity::ParseTable(std::string_view json) {
  const nlohmann::json table = engine::ParseJson(json);
  if (!table.is_object())
    throw std::invalid_argument("the activity's answer table is not a JSON object");
  // The table is returned only when all entries have passed, so one malformed entry discards the
  // rest as well.
  std::map<std::string, ActivityAnswer> out;
  for (const auto& [method, entry] : table.items()) {
    if (!entry.is_object())
      throw std::invalid_argument("the answer of '" + method + "' is not a JSON object");
    ActivityAnswer answer;
    if (auto it = entry.find("message"); it != entry.end()) {
      if (!it->is_string())
        throw std::invalid_argument("the message of '" + method + "' is not a text");
      answer.message = it->get<std::string>();
    }
    if (auto it = entry.find("payload"); it != entry.end()) {
      // A text payload "ok" is sent without quotes, while an object such as {"code":1} is sent as
      // its JSON text.
      answer.payload = it->is_string() ? it->get<std::string>() : it->dump();
    }
    if (auto it = entry.find("frames"); it != entry.end()) {
      // The range is tested as long long before the value is narrowed to int. 0 and 100001 are
      // refused, and so is 3.0, which JSON parsing yields as a floating-point number.
      if (!it->is_number_integer() || it->get<long long>() < 1 || it->get<long long>() > 100000)
        throw std::invalid_argument("the frames of '" + method +
                                    "' are not a whole number from 1 to 100000");
      answer.frames = it->get<int>();
    }
    if (auto it = entry.find("pickFile"); it != entry.end()) {
      if (!it->is_string())
        throw std::invalid_argument("the pickFile of '" + method + "' is not a text");
      answer.pickFile = it->get<std::string>();
    }
    if (auto it = entry.find("result"); it != entry.end()) {
      // The JSON type decides who sees the result: true serves CallBool only, and "true" serves
      // CallText only.
      if (it->is_boolean()) {
        answer.flag = it->get<bool>();
      } else if (it->is_string()) {
        answer.text = it->get<std::string>();
      } else {
        throw std::invalid_argument("the result of '" + method + "' is neither a text nor a flag");
      }
    }
    out.emplace(method, std::move(answer));
  }
  return out;
}

void LocalPlatformActivity::Call(std::string_view method, std::vector<ActivityArg> args) {
  std::string receiver(ReceiverName);
  // The name must be read before Record takes the arguments away. An album call whose first
  // argument is not a text keeps the default receiver.
  if (method == AlbumMethod && !args.empty())
    if (const std::string* name = std::get_if<std::string>(&args.front())) receiver = *name;
  Record(method, std::move(args));
  const ActivityAnswer* answer = Answer(method);
  // An entry without a message ends here, so its pickFile has no effect.
  if (!answer || answer->message.empty()) return;
  // These are copies, so the table entry stays intact for the next call of the method.
  std::string message = answer->message;
  std::string payload = answer->payload;
  if (!answer->pickFile.empty()) {
    payload = PickIntoAlbumFolder(answer->pickFile);
    if (payload.empty()) message = "ImagePickerCancel";
  }
  PostAfterFrames(answer->frames, std::move(message), std::move(payload), std::move(receiver));
}

std::string LocalPlatformActivity::CallText(std::string_view method,
                                            std::vector<ActivityArg> args) {
  Record(method, std::move(args));
  const ActivityAnswer* answer = Answer(method);
  return answer && answer->text ? *answer->text : std::string();
}

bool LocalPlatformActivity::CallBool(std::string_view method, std::vector<ActivityArg> args) {
  Record(method, std::move(args));
  const ActivityAnswer* answer = Answer(method);
  return answer && answer->flag && *answer->flag;
}

void LocalPlatformActivity::RunOnUiThread(std::function<void()> task) {
  // An empty function would throw when the interface thread ran it.
  if (!task) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

float LocalPlatformActivity::GetWindowAttribute(std::string_view name) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = attributes_.find(name);
  return it == attributes_.end() ? 0.0f : it->second;
}

void LocalPlatformActivity::SetWindowAttribute(std::string_view name, float value) {
  std::lock_guard<std::mutex> lock(mutex_);
  attributes_.insert_or_assign(std::string(name), value);
}

void LocalPlatformActivity::SetAnswer(std::string method, ActivityAnswer answer) {
  answers_.insert_or_assign(std::move(method), std::move(answer));
}

void LocalPlatformActivity::SetMessageAnswer(std::string method, std::string message,
                                             std::string payload, int frames) {
  ActivityAnswer answer;
  answer.message = std::move(message);
  answer.payload = std::move(payload);
  // There is no range check as in ParseTable, but PostAfterFrames treats 0 or less like 1.
  answer.frames = frames;
  SetAnswer(std::move(method), std::move(answer));
}

void LocalPlatformActivity::SetTextAnswer(std::string method, std::string text) {
  // Changes one field and keeps the rest, whereas SetAnswer replaces the entry. A text set before
  // SetMessageAnswer is therefore lost, and one set after it stays.
  answers_[std::move(method)].text = std::move(text);
}

void LocalPlatformActivity::SetFlagAnswer(std::string method, bool flag) {
  answers_[std::move(method)].flag = flag;
}

void LocalPlatformActivity::SetAnswers(std::map<std::string, ActivityAnswer> table) {
  // Merges into the present table: methods that the new one does not name keep their answers.
  for (auto& [method, answer] : table) SetAnswer(method, std::move(answer));
}

void LocalPlatformActivity::RemoveAnswer(std::string_view method) {
  if (auto it = answers_.find(method); it != answers_.end()) answers_.erase(it);
}

void LocalPlatformActivity::SetFailure(std::string method, std::string reason) {
  if (reason.empty()) {
    failures_.erase(method);
  } else {
    failures_.insert_or_assign(std::move(method), std::move(reason));
  }
}

int LocalPlatformActivity::CallCount(std::string_view method) const {
  return static_cast<int>(std::count_if(calls_.begin(), calls_.end(),
                                        [&](const ActivityCall& c) { return c.method == method; }));
}

std::vector<ActivityArg> LocalPlatformActivity::LastArgs(std::string_view method) const {
  for (auto it = calls_.rbegin(); it != calls_.rend(); ++it)
    if (it->method == method) return it->args;
  // A recorded call without arguments looks the same as no call; CallCount tells them apart.
  return {};
}

void LocalPlatformActivity::WaitForUiThread() {
  std::unique_lock<std::mutex> lock(mutex_);
  // The running task has already left the queue, so an empty queue alone does not mean idle. A
  // task must not call this itself: it would wait for its own end.
  idle_.wait(lock, [this] { return tasks_.empty() && !running_task_; });
}

int LocalPlatformActivity::UiTaskCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ui_tasks_run_;
}

void LocalPlatformActivity::Record(std::string_view method, std::vector<ActivityArg> args) {
  // Recorded before the failure is raised, so failed calls count in Calls and CallCount too.
  calls_.push_back(ActivityCall{std::string(method), std::move(args)});
  if (auto it = failures_.find(method); it != failures_.end())
    throw std::runtime_error("the activity's " + std::string(method) + " failed: " + it->second);
}

const ActivityAnswer* LocalPlatformActivity::Answer(std::string_view method) const {
  auto it = answers_.find(method);
  // Points into the table, so the pointer holds only until the entry is removed.
  return it == answers_.end() ? nullptr : &it->second;
}

void LocalPlatformActivity::UiLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
    // A stop request alone does not end the loop; queued tasks are still run first.
    if (tasks_.empty()) break;  // stopping, nothing left
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    running_task_ = true;
    // The task runs without the lock because it may call RunOnUiThread or SetWindowAttribute,
    // which lock the same non-recursive mutex.
    lock.unlock();
    // An exception that left the thread's function would end the whole program.
    try {
      task();
    } catch (const std::exception& e) {
      engine::Debug::LogException(e);
    }
    lock.lock();
    running_task_ = false;
    // Tasks that threw are counted as well.
    ++ui_tasks_run_;
    if (tasks_.empty()) idle_.notify_all();
  }
  idle_.notify_all();
}

bool InstallPlatformActivityFromResources() {
  auto text = engine::Resources::LoadText(LocalPlatformActivity::TableResource);
  if (!text) {
    // Also removes an activity that was installed earlier.
    PlatformActivity::Reset();
    return false;
  }
  try {
    auto activity = std::make_shared<LocalPlatformActivity>();
    // Parsing comes before SetCurrent, so a malformed table never gets published; the unfinished
    // activity is destroyed, its thread joined, before the handler runs.
    activity->SetAnswers(LocalPlatformActivity::ParseTable(*text));
    PlatformActivity::SetCurrent(std::move(activity));
    return true;
  } catch (const std::invalid_argument& e) {
    engine::Debug::LogError(std::string("The platform activity's table \"") +
                            std::string(LocalPlatformActivity::TableResource) +
                            "\" is malformed: " + e.what());
    PlatformActivity::Reset();
    return false;
  }
}

}  // namespace Korvane

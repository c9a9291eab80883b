/*
 * Hands each log entry to the echo on standard error, if that is on, and then to the registered
 * listeners. The Debug shortcuts all end in Write, which builds one LogEntry, copies the pointer
 * to the current listener list under the registry lock, and calls the listeners with no lock held.
 * Adding or removing a listener swaps in a new list, so a Write under way finishes with the one it
 * took. LogCapture is such a listener, subscribed from construction to destruction, and guards its
 * entries with its own mutex.
 */
#include "engine/runtime/log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace engine {
namespace {

struct Registry {
  std::mutex mutex;
  // Copy-on-write list so that logging never holds the lock while calling out,
  // and a listener may log or unsubscribe from inside its own call.
  std::shared_ptr<const std::vector<std::pair<int, Debug::Listener>>> listeners =
      std::make_shared<std::vector<std::pair<int, Debug::Listener>>>();
  // Ids count up and are not handed out again, so a stale id cannot remove a later listener.
  int next_id = 1;
};

Registry& registry() {
  static Registry r;
  return r;
}

std::atomic<bool>& echo_flag() {
  // Read once, at first use. Only the variable's presence counts, so VANTOR_LOG_ECHO=0 turns the
  // echo on too; SetEcho overrides it.
  static std::atomic<bool> flag{std::getenv("VANTOR_LOG_ECHO") != nullptr};
  return flag;
}

std::mutex& echo_mutex() {
  static std::mutex m;
  return m;
}

}  // namespace

const char* LogTypeName(LogType type) {
  switch (type) {
    case LogType::Error:
      return "Error";
    case LogType::Assert:
      return "Assert";
    case LogType::Warning:
      return "Warning";
    case LogType::Log:
      return "Log";
    case LogType::Exception:
      return "Exception";
  }
  // Reached only by a value outside the enum, such as a cast from 9.
  return "Log";
}

void Debug::Write(LogType type, std::string_view message, std::string_view stack_trace) {
  // The entry owns copies of the texts, and c_str() gives fprintf the terminator that a
  // string_view need not have.
  LogEntry entry{type, std::string(message), std::string(stack_trace)};
  if (echo_flag().load(std::memory_order_relaxed)) {
    std::lock_guard<std::mutex> lock(echo_mutex());
    std::fprintf(stderr, "[%s] %s\n", LogTypeName(type), entry.message.c_str());
  }
  std::shared_ptr<const std::vector<std::pair<int, Listener>>> snapshot;
  {
    std::lock_guard<std::mutex> lock(registry().mutex);
    snapshot = registry().listeners;
  }
  for (const auto& [id, listener] : *snapshot) listener(entry);
}

void Debug::Log(std::string_view message) { Write(LogType::Log, message); }
void Debug::LogWarning(std::string_view message) { Write(LogType::Warning, message); }
void Debug::LogError(std::string_view message) { Write(LogType::Error, message); }

void Debug::LogException(const std::exception& e) {
  // The pointer form of the cast yields null for other exception types, which are then logged with
  // an empty stack trace.
  if (const auto* traced = dynamic_cast<const ErrorWithStackTrace*>(&e))
    Write(LogType::Exception, e.what(), traced->stack_trace());
  else
    Write(LogType::Exception, e.what());
}

void Debug::LogException(std::string_view message, std::string_view stack_trace) {
  Write(LogType::Exception, message, stack_trace);
}

int Debug::AddListener(Listener listener) {
  auto& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto next = std::make_shared<std::vector<std::pair<int, Listener>>>(*r.listeners);
  int id = r.next_id++;
  next->emplace_back(id, std::move(listener));
  r.listeners = std::move(next);
  return id;
}

void Debug::RemoveListener(int id) {
  auto& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto next = std::make_shared<std::vector<std::pair<int, Listener>>>(*r.listeners);
  // An unknown id matches nothing and leaves an equal list.
  std::erase_if(*next, [id](const auto& p) { return p.first == id; });
  r.listeners = std::move(next);
}

void Debug::SetEcho(bool on) { echo_flag().store(on); }
bool Debug::Echo() { return echo_flag().load(); }

LogCapture::LogCapture() {
  // The listener holds this object's address, which is why a LogCapture cannot be copied.
  listener_id_ = Debug::AddListener([this](const LogEntry& e) {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back(e);
  });
}

LogCapture::~LogCapture() { Debug::RemoveListener(listener_id_); }

// Returns a copy, so the caller can loop over it while other threads go on logging.
std::vector<LogEntry> LogCapture::Entries() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_;
}

int LogCapture::Count(LogType type, std::string_view contains) const {
  std::lock_guard<std::mutex> lock(mutex_);
  int n = 0;
  // An empty text is found at position 0 of every message, so Count(type) alone counts all entries
  // of that type.
  for (const auto& e : entries_)
    if (e.type == type && e.message.find(contains) != std::string::npos) ++n;
  return n;
}

bool LogCapture::Contains(std::string_view text) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& e : entries_)
    if (e.message.find(text) != std::string::npos) return true;
  return false;
}

void LogCapture::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.clear();
}

}  // namespace engine

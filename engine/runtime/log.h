#pragma once
// The engine log: the one sink that every framework log channel ends in.
// Callable from any thread. Listeners run on the thread that logged.

#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// Numbered as the original engine numbers its log types.
enum class LogType : int { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

const char* LogTypeName(LogType type);

struct LogEntry {
  LogType type = LogType::Log;
  std::string message;
  std::string stack_trace;
};

// An error that carries the stack text of where it arose (a script error's
// traceback, say). Debug::LogException logs that text as the entry's stack
// trace, so an error leaving an engine callback keeps it.
class ErrorWithStackTrace : public std::runtime_error {
 public:
  ErrorWithStackTrace(const std::string& message, std::string stack_trace)
      : std::runtime_error(message), stack_trace_(std::move(stack_trace)) {}
  const std::string& stack_trace() const noexcept { return stack_trace_; }

 private:
  std::string stack_trace_;
};

class Debug {
 public:
  using Listener = std::function<void(const LogEntry&)>;

  static void Log(std::string_view message);
  static void LogWarning(std::string_view message);
  static void LogError(std::string_view message);
  // An exception is logged with its message and, where known, its stack text.
  static void LogException(const std::exception& e);
  static void LogException(std::string_view message, std::string_view stack_trace);
  static void Write(LogType type, std::string_view message, std::string_view stack_trace = {});

  // Listeners are called on the logging thread, in the order they were added.
  static int AddListener(Listener listener);
  static void RemoveListener(int id);

  // Echo every entry to standard error (the client turns this on; tests leave it off
  // unless VANTOR_LOG_ECHO is set).
  static void SetEcho(bool on);
  static bool Echo();
};

// Records every engine log entry while alive; for tests and tools.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogEntry> Entries() const;
  // Number of entries of that type whose message contains the text.
  int Count(LogType type, std::string_view contains = {}) const;
  bool Contains(std::string_view text) const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<LogEntry> entries_;
  int listener_id_ = 0;
};

}  // namespace engine

#pragma once
// The two log file formats the debug console keeps on the device, and the
// writer both files go through.
//
// Session log entry (every engine log message):
//   <type>_log= yyyy-MM-dd HH:mm:ss:ms <message>[\r\n<stack>]\r\n<67 hyphens>\r\n
// with the stack only for errors (0) and exceptions (4).
// Socket log entry (messages carrying "Socket_Log:", the marker removed):
//   yyyy-MM-dd HH:mm:ss:ms <message>\r\n<67 hyphens>\r\n
// In the time text "ms" is the minute and then the second, each without a
// leading zero (14:03:05 is written "14:03:05:35"); readers of existing
// files expect exactly that, so it stays.
//
// Files lie under <persistent>/vantorLocalData/EditorLogs/<yyyy-MM-dd>/.
//
//   auto writer = LogFileWriter::CreateNew(folder + "/" + stamp + ".txt", &error);
//   writer->Write(SessionLogEntry(3, LogClock::Now(), "hello", ""));

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Korvane {

// A local wall-clock time to the second.
struct LogTime {
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Where the log files read the time; tests put a clock of their own in.
class LogClock {
 public:
  using Source = std::function<LogTime()>;
  static LogTime Now();
  // An empty source goes back to the system's local time.
  static void Set(Source source);
};

inline constexpr std::string_view kLogTypeMarker = "_log=";
inline constexpr std::string_view kSocketLogMarker = "Socket_Log:";
// "\r\n", 67 hyphens, "\r\n": ends every entry of both files.
extern const std::string kLogSeparator;

std::string LogDateText(const LogTime& t);       // yyyy-MM-dd
std::string LogFileStampText(const LogTime& t);  // yyyy-MM-dd HH-mm-ss
std::string LogEntryTimeText(const LogTime& t);  // yyyy-MM-dd HH:mm:ss:ms (see above)

// One session log entry, separator included.
std::string SessionLogEntry(int type, const LogTime& t, std::string_view message, std::string_view stack);
// One socket log entry, separator included; every marker is taken out of the message.
std::string SocketLogEntry(const LogTime& t, std::string_view message);

// The entries of a log file's text: the pieces between separators, without
// the piece after the last separator (empty in a whole file, a torn entry
// after a crash).
std::vector<std::string> SplitLogEntries(std::string_view text);

// The type number of a session log entry: the decimal text before its first
// "_log="; nothing when that is not a number (a piece cut out of a message
// that itself held the separator).
std::optional<int> LogEntryType(std::string_view entry);
// The text after the entry's first "_log=", up to any further "_log=".
std::string_view LogEntryBody(std::string_view entry);

// The folder of the day's log files (created when missing). Throws
// std::runtime_error when it cannot be made.
std::string EditorLogsFolder(const LogTime& t);

// An open log file. Each Write reaches the file before it returns, so a crash
// loses nothing written before it. Writes are serialised, so the writer may be
// shared between threads. Closed when destroyed.
class LogFileWriter {
 public:
  // Creates a new, empty file. When `path` is taken, the name gets " (2)",
  // " (3)" ... before its extension: an existing log is never replaced.
  // Null, with the reason in *error, when no file could be made.
  static std::unique_ptr<LogFileWriter> CreateNew(const std::string& path, std::string* error);

 private:
  struct Key {};

 public:
  // Only CreateNew makes writers (the key is private).
  LogFileWriter(Key, int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~LogFileWriter();
  LogFileWriter(const LogFileWriter&) = delete;
  LogFileWriter& operator=(const LogFileWriter&) = delete;

  // The whole text, appended; false (reason in *error) when it failed.
  bool Write(std::string_view text, std::string* error = nullptr);
  // Empties the file; later writes start from its beginning.
  bool Truncate(std::string* error = nullptr);
  // The path the file was created under.
  const std::string& path() const { return path_; }

 private:
  std::mutex mutex_;
  int fd_ = -1;
  std::string path_;
};

// The whole text of a file; nothing when it cannot be read.
std::optional<std::string> ReadLogFile(const std::string& path);

}  // namespace Korvane

/*
 * Formats and reads back the text of two kinds of log file and appends to them through a raw file
 * descriptor. An entry starts from a LogTime, which LogClock::Now takes from a replaceable source
 * guarded by a mutex; the entry builders close it with kLogSeparator, and SplitLogEntries later
 * cuts the file's text at that same separator. LogEntryType and LogEntryBody then take one piece
 * apart at its marker. LogFileWriter owns its descriptor from creation to destruction and holds
 * its own mutex for each write or truncation.
 */
#include "core/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "core/local_data_util.h"

namespace Korvane {
namespace {

// A function-local static is built on first use, so the clock also works when another file's
// static initialiser asks for the time.
std::mutex& ClockMutex() {
  static std::mutex m;
  return m;
}

LogClock::Source& ClockSource() {
  static LogClock::Source source;
  return source;
}

LogTime SystemLocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // std::tm counts years from 1900 and months from 0, hence the two offsets: tm_year 124 and
  // tm_mon 4 become 2024 and 5.
  return LogTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::string Padded(int value, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, value);
  return buf;
}

// Reads errno, so it has to run before any other call that could change it.
std::string ErrnoText(const char* what, const std::string& path) {
  return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// "<stem> (n)<ext>", the extension being the part from the file name's last dot.
std::string NumberedPath(const std::string& path, int n) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  // The dot counts only inside the file name and not as its first character. "/logs/a.txt" with 2
  // gives "/logs/a (2).txt", while in "/logs.d/a" the dot belongs to the folder and the number
  // goes at the end.
  const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  const std::string stem = has_ext ? path.substr(0, dot) : path;
  const std::string ext = has_ext ? path.substr(dot) : std::string();
  return stem + " (" + std::to_string(n) + ")" + ext;
}

constexpr int kMaxNumberedNames = 1000;

}  // namespace

const std::string kLogSeparator = "\r\n" + std::string(67, '-') + "\r\n";

LogTime LogClock::Now() {
  // The source is copied under the lock but called after it is released; a source that itself used
  // LogClock would otherwise block on this non-recursive mutex.
  Source source;
  {
    std::lock_guard<std::mutex> lock(ClockMutex());
    source = ClockSource();
  }
  return source ? source() : SystemLocalTime();
}

void LogClock::Set(Source source) {
  std::lock_guard<std::mutex> lock(ClockMutex());
  ClockSource() = std::move(source);
}

std::string LogDateText(const LogTime& t) {
  return Padded(t.year, 4) + "-" + Padded(t.month, 2) + "-" + Padded(t.day, 2);
}

std::string LogFileStampText(const LogTime& t) {
  return LogDateText(t) + " " + Padded(t.hour, 2) + "-" + Padded(t.minute, 2) + "-" + Padded(t.second, 2);
}

std::string LogEntryTimeText(const LogTime& t) {
  return LogDateText(t) + " " + Padded(t.hour, 2) + ":" + Padded(t.minute, 2) + ":" + Padded(t.second, 2) +
         ":" + std::to_string(t.minute) + std::to_string(t.second);
}

std::string SessionLogEntry(int type, const LogTime& t, std::string_view message, std::string_view stack) {
  std::string out = std::to_string(type);
  out += kLogTypeMarker;
  out += ' ';
  out += LogEntryTimeText(t);
  out += ' ';
  out += message;
  // For these two types the line break is written even when the stack is empty, so such an entry
  // reads back with a trailing "\r\n".
  if (type == 0 || type == 4) {
    out += "\r\n";
    out += stack;
  }
  out += kLogSeparator;
  return out;
}

std::string SocketLogEntry(const LogTime& t, std::string_view message) {
  std::string out = LogEntryTimeText(t);
  out += ' ';
  size_t start = 0;
  while (true) {
    const size_t at = message.find(kSocketLogMarker, start);
    if (at == std::string_view::npos) break;
    out += message.substr(start, at - start);
    start = at + kSocketLogMarker.size();
  }
  out += message.substr(start);
  out += kLogSeparator;
  return out;
}

std::vector<std::string> SplitLogEntries(std::string_view text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    const size_t at = text.find(kLogSeparator, start);
    // Whatever follows the last separator is left out here, while two separators in a row yield an
    // empty entry.
    if (at == std::string_view::npos) break;
    out.emplace_back(text.substr(start, at - start));
    start = at + kLogSeparator.size();
  }
  return out;
}

std::optional<int> LogEntryType(std::string_view entry) {
  const size_t at = entry.find(kLogTypeMarker);
  if (at == std::string_view::npos || at == 0) return std::nullopt;
  int type = 0;
  const char* first = entry.data();
  const char* last = entry.data() + at;
  auto [end, ec] = std::from_chars(first, last, type);
  // Requiring the number to end right at the marker rejects "3 _log=", where parsing stops at the
  // space. A number too large for int is reported through ec and gives nothing as well.
  if (ec != std::errc() || end != last) return std::nullopt;
  return type;
}

// The result is a view into the entry's own characters, so it must not outlive them. It keeps the
// space after the marker: "3_log= t msg" gives " t msg".
std::string_view LogEntryBody(std::string_view entry) {
  const size_t at = entry.find(kLogTypeMarker);
  if (at == std::string_view::npos) return {};
  std::string_view rest = entry.substr(at + kLogTypeMarker.size());
  const size_t next = rest.find(kLogTypeMarker);
  return next == std::string_view::npos ? rest : rest.substr(0, next);
}

std::string EditorLogsFolder(const LogTime& t) {
  return LocalDataUtil::GetFullDirectory("EditorLogs/" + LogDateText(t));
}

std::unique_ptr<LogFileWriter> LogFileWriter::CreateNew(const std::string& path, std::string* error) {
  // The first try uses the path as given and later ones "(2)" up to "(1000)". Only EEXIST moves on
  // to the next name, since another number would not cure a missing folder or a denied permission.
  for (int n = 1; n <= kMaxNumberedNames; ++n) {
    const std::string candidate = n == 1 ? path : NumberedPath(path, n);
    // O_EXCL: two sessions started in the same second must not share or
    // clobber one file, even when they race for the name.
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) return std::make_unique<LogFileWriter>(Key{}, fd, candidate);
    if (errno != EEXIST) {
      if (error != nullptr) *error = ErrnoText("cannot create", candidate);
      return nullptr;
    }
  }
  if (error != nullptr) *error = "cannot create " + path + ": every numbered name is taken";
  return nullptr;
}

LogFileWriter::~LogFileWriter() {
  if (fd_ >= 0) ::close(fd_);
}

// write() may accept only part of the text, so the loop continues from where it stopped, and an
// interrupted call is repeated. The lock spans the whole loop to keep texts from different threads
// apart. After a failure, the first part of the text may already be in the file.
bool LogFileWriter::Write(std::string_view text, std::string* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (error != nullptr) *error = ErrnoText("cannot write", path_);
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

bool LogFileWriter::Truncate(std::string* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The descriptor was opened with O_APPEND, so the next write lands at the new end, offset 0.
  // Without that flag it would continue at the old offset and leave a gap of zero bytes.
  if (::ftruncate(fd_, 0) != 0) {
    if (error != nullptr) *error = ErrnoText("cannot empty", path_);
    return false;
  }
  return true;
}

std::optional<std::string> ReadLogFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  // Inserting an empty file sets ss's fail bit, but str() still returns the empty text, so an
  // empty file differs from one that cannot be opened.
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace Korvane

/*
 * Makes blocking HTTP calls over libcurl: a GET or POST returns its body as text, and a download
 * ends as a file at the given path. All three go through Perform, which runs one transfer, feeds
 * the body to a sink and reports how far the response got. The caller turns that answer into the
 * final Status. A download is written under a temporary name and moved only once it is complete.
 * The curl handles and result fields belong to the object and are reused, so it can serve one call
 * at a time; deadlines and temporary names are shared by the process under mutexes.
 */
#include "update/http/http.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "core/string_expansion.h"
#include "core/text_format.h"
#include "engine/runtime/application.h"
#include "engine/runtime/dispatcher.h"
#include "engine/runtime/log.h"
#include "update/http/thread_pool.h"
#include "update/path_helper.h"

namespace Korvane::Core::Runtime::Http {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Longest single wait inside a transfer: bounds how late a deadline, a cancel
// or a pool stop is noticed.
constexpr std::chrono::milliseconds kPollSlice{100};

// What one socket read may take in. Reading in BuffSize units costs a poll
// and a receive per 6 KB and makes large downloads half again as slow; the
// body still reaches the progress callback BuffSize at a time. Each read is
// written to the file with one write, so a larger read means fewer receives,
// callbacks and writes per megabyte.
constexpr long kSocketReadSize = 256 * 1024;

// Constant-initialised, so they outlive every worker that may still be in a
// transfer while the process exits.
constinit std::mutex g_deadline_mutex;
// Handed out by copy under the mutex. Perform takes its copy once, so a change affects later calls
// and not the one running.
constinit Http::Deadlines g_deadlines{};

// The log lines are written on the main thread, in order, without waiting.
void PostLog(std::string message) {
  engine::MainThreadDispatcher::Post([m = std::move(message)] { engine::Debug::Log(m); });
}
void PostLogError(std::string message) {
  engine::MainThreadDispatcher::Post([m = std::move(message)] { engine::Debug::LogError(m); });
}

// Must run before the first curl handle is made. If the initialisation throws, call_once leaves
// the flag unset and the next Http object tries again.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
      throw std::runtime_error("curl_global_init failed");
  });
}

struct EasyFree {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct MultiFree {
  void operator()(CURLM* h) const { curl_multi_cleanup(h); }
};
struct SlistFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// Only the text is folded to lower case, and only for ASCII letters, so the prefix must be given
// in lower case. "Location:" in the text matches the prefix "location:", but a prefix "Location:"
// would match nothing.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char a = text[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != prefix[i]) return false;
  }
  return true;
}

// Line ends are cut only at the back, where a header line has them: " OK\r\n" becomes "OK".
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}

// Temporary names in use by running downloads of this process (constant-
// initialised, like the deadlines).
constinit std::mutex g_temp_mutex;
// Holds names, not files. It keeps downloads of this process apart and knows nothing of other
// processes.
constinit std::vector<std::string> g_temp_used;

// A temporary name held for one download. Two downloads to one save path
// would otherwise write into the same file; the second one gets a suffixed
// name instead.
class TempLease {
 public:
  explicit TempLease(const std::string& base) {
    std::lock_guard<std::mutex> lock(g_temp_mutex);
    auto used = [&](const std::string& p) {
      return std::find(g_temp_used.begin(), g_temp_used.end(), p) != g_temp_used.end();
    };
    path_ = base;
    // Takes the first free name. If "n" and "n.1" are in use, the third download gets "n.2".
    for (int n = 1; used(path_); ++n) path_ = base + "." + std::to_string(n);
    g_temp_used.push_back(path_);
  }
  ~TempLease() {
    std::lock_guard<std::mutex> lock(g_temp_mutex);
    // Frees the name only. A file left under it is removed when the next FileSink opens the same
    // path.
    std::erase(g_temp_used, path_);
  }
  TempLease(const TempLease&) = delete;
  TempLease& operator=(const TempLease&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string ErrnoText(int e) { return std::system_category().message(e); }

// Copies a file into a destination that must not exist yet.
std::string CopyExclusive(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return ErrnoText(errno);
  // O_EXCL makes the open fail when the name exists, so the existing file is not touched, and the
  // clean-up below can only remove a file made here.
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (out < 0) {
    // Saved first, because close may change errno.
    const int e = errno;
    ::close(in);
    return ErrnoText(e);
  }
  std::vector<char> buffer(1 << 16);
  std::string error;
  for (;;) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      error = ErrnoText(errno);
      break;
    }
    ssize_t done = 0;
    // A write may take fewer bytes than offered, so the rest is offered again from where it
    // stopped.
    while (done < got) {
      const ssize_t put = ::write(out, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        error = ErrnoText(errno);
        break;
      }
      done += put;
    }
    if (!error.empty()) break;
  }
  // Closing can bring up a write error that was delayed until now. It is reported only if nothing
  // failed earlier, so the first cause is kept.
  if (::close(out) != 0 && error.empty()) error = ErrnoText(errno);
  ::close(in);
  // A failed copy removes the incomplete destination and keeps the source. The source is deleted
  // only after the copy has been closed without an error.
  if (!error.empty()) {
    ::unlink(to.c_str());
    return error;
  }
  ::unlink(from.c_str());
  return {};
}

// Moves a file into place without ever replacing an existing file; empty on
// success, else the reason.
std::string MoveNoReplace(const std::string& from, const std::string& to) {
  // The check for an existing name and the move are one step in the kernel. A separate check
  // beforehand would leave a gap in which another writer could create the file.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  int e = errno;
  if (e == EINVAL || e == ENOSYS) {
    // File systems without a no-replace rename: a hard link fails on an
    // existing name just the same.
    if (::link(from.c_str(), to.c_str()) == 0) {
      ::unlink(from.c_str());
      return {};
    }
    e = errno;
  }
  // EXDEV means the two paths lie on different file systems, and EPERM is what a file system
  // without hard links answers. Both call for a copy. An existing destination gives EEXIST and is
  // returned as the reason.
  if (e == EXDEV || e == EPERM) return CopyExclusive(from, to);
  return ErrnoText(e);
}

}  // namespace

// ---- body sinks ----

class Http::BodySink {
 public:
  virtual ~BodySink() = default;
  // The body starts; expected is the announced length or -1.
  virtual bool Open(std::int64_t expected) = 0;
  // Called only after Open has succeeded. Returning false ends the transfer, and the reason must
  // be in error by then, since Perform copies it to Message.
  virtual bool Write(const char* data, std::size_t size) = 0;
  std::string error;
};

class Http::MemorySink final : public BodySink {
 public:
  MemorySink() { text.reserve(BuffSize); }
  bool Open(std::int64_t expected) override {
    // Refuses an announced length at once, before the body is read. An unknown length arrives as
    // -1 and passes; Write then keeps the limit.
    if (expected > MaxTextBodySize) {
      error = "response body of " + std::to_string(expected) + " bytes is too large";
      return false;
    }
    return true;
  }
  bool Write(const char* data, std::size_t size) override {
    // Tested before appending, so the text does not grow past the limit even when no length was
    // announced.
    if (static_cast<std::int64_t>(text.size() + size) > MaxTextBodySize) {
      error = "response body is too large";
      return false;
    }
    text.append(data, size);
    return true;
  }
  std::string text;
};

// Writes what each socket read brought straight to the file, without a copy
// through a stream buffer; the progress callback is still told of it in
// pieces of at most BuffSize bytes, each once it is in the file.
class Http::FileSink final : public BodySink {
 public:
  FileSink(std::string path, const Progress& progress)
      : path_(std::move(path)), progress_(progress) {}
  ~FileSink() override {
    // Covers the ways out that do not call Close. An error is not reported here, so a caller who
    // needs to know must call Close.
    if (fd_ >= 0) ::close(fd_);
  }
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;
  bool Open(std::int64_t /*expected*/) override {
    std::error_code ec;
    // The file is opened for appending, so leftovers of a broken download would otherwise end up
    // in front of the new body.
    fs::remove(path_, ec);
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0) {
      error = ErrnoText(errno);
      return false;
    }
    return true;
  }
  bool Write(const char* data, std::size_t size) override {
    for (std::size_t done = 0; done < size;) {
      const ssize_t put = ::write(fd_, data + done, size - done);
      if (put < 0 && errno == EINTR) continue;
      // A result of zero is treated as an I/O error, because trying again could loop without end.
      if (put <= 0) {
        error = "write to " + path_ + " failed: " + ErrnoText(put < 0 ? errno : EIO);
        return false;
      }
      done += static_cast<std::size_t>(put);
    }
    // The pieces add up to the size of this read. If BuffSize is 6144, a read of 14000 bytes is
    // reported as 6144, 6144 and 1712.
    if (progress_)
      for (std::size_t told = 0; told < size;) {
        const std::size_t n = std::min<std::size_t>(size - told, BuffSize);
        progress_(static_cast<std::int64_t>(n));
        told += n;
      }
    return true;
  }
  bool Close() {
    if (fd_ < 0) return true;
    // The descriptor is set to -1 before the result is known, so neither the destructor nor a
    // second Close closes it again.
    const bool ok = ::close(std::exchange(fd_, -1)) == 0;
    if (!ok) error = "closing " + path_ + " failed: " + ErrnoText(errno);
    return ok;
  }

 private:
  std::string path_;
  // A reference, so the callback has to outlive the sink. In Download it is the caller's own
  // argument, which does.
  const Progress& progress_;
  int fd_ = -1;
};

// ---- one transfer ----

struct Http::CurlHandles {
  std::unique_ptr<CURL, EasyFree> easy;
  std::unique_ptr<CURLM, MultiFree> multi;
};

// State of a single call. The two callbacks fill it while curl_multi_perform runs on the calling
// thread, and Perform reads it between and after those runs, so it needs no lock.
struct Http::Transfer {
  BodySink* sink = nullptr;
  CURL* easy = nullptr;
  Clock::time_point start;
  Clock::time_point last_data;
  // The current_ fields describe the header block being read, the last_ fields the latest one that
  // ended. One call can see several blocks, for a 100 Continue or for redirects.
  long current_code = 0;
  std::string current_reason;
  bool current_has_location = false;
  long last_head_code = 0;
  std::string last_reason;
  bool head_done = false;     // the head of the final response arrived
  bool body_started = false;  // the sink is open
  bool rejected = false;      // not a success status: the body is not wanted
  bool sink_failed = false;
  bool sink_open_failed = false;
  bool abandoned = false;

  // 304 counts as a success here although it carries no body, so it is not rejected as an error
  // status.
  static bool Success(long code) { return (code >= 200 && code <= 299) || code == 304; }

  static std::size_t OnHeader(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t total = size * count;
    const std::string_view line(buffer, total);
    t->last_data = Clock::now();
    // A status line starts a new block, so what was noted for the previous one is replaced. In
    // "HTTP/1.1 404 Not Found" the space is at index 8, the code is read from 9 to 11, and the
    // reason is the trimmed rest. A character that is not a digit makes the code 0.
    if (line.starts_with("HTTP/")) {
      const std::size_t space = line.find(' ');
      long code = 0;
      if (space != std::string_view::npos && space + 4 <= line.size()) {
        for (std::size_t i = space + 1; i < space + 4; ++i) {
          const char c = line[i];
          if (c < '0' || c > '9') {
            code = 0;
            break;
          }
          code = code * 10 + (c - '0');
        }
      }
      t->current_code = code;
      t->current_reason = space + 4 < line.size() ? std::string(Trim(line.substr(space + 4))) : "";
      t->current_has_location = false;
    } else if (line == "\r\n" || line == "\n") {
      t->last_head_code = t->current_code;
      t->last_reason = t->current_reason;
      // A 3xx status is an intermediate answer only if it names a target. A 302 with a Location
      // leaves head_done false, so the response deadline keeps running from the start of the call,
      // while a 304 without one completes the head.
      const bool redirect =
          t->current_code >= 300 && t->current_code < 400 && t->current_has_location;
      if (t->current_code >= 200 && !redirect) t->head_done = true;
    } else if (StartsWithNoCase(line, "location:")) {
      // The header name with its colon is 9 characters long. An empty value does not count as a
      // target.
      t->current_has_location = !Trim(line.substr(9)).empty();
    }
    return total;
  }

  // Returning fewer bytes than were delivered makes curl end the transfer with a write error. The
  // flag set just before tells Perform the real reason.
  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t total = size * count;
    if (Task::AbandonRequested()) {
      t->abandoned = true;
      return 0;
    }
    t->last_data = Clock::now();
    // Body bytes prove that the head is over, so the read deadline applies from here on.
    t->head_done = true;
    if (!t->body_started && !t->rejected) {
      long code = 0;
      curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
      if (!Success(code)) {
        // An error status's body is never read; stop the transfer here.
        t->rejected = true;
        return 0;
      }
      curl_off_t expected = -1;
      // Stays -1 when the server announced no length, for instance with a chunked body.
      curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
      if (!t->sink->Open(static_cast<std::int64_t>(expected))) {
        t->sink_open_failed = true;
        return 0;
      }
      t->body_started = true;
    }
    if (t->rejected) return 0;
    // For an empty piece 0 is also the full count, so the transfer goes on.
    if (total == 0) return 0;
    if (!t->sink->Write(data, total)) {
      t->sink_failed = true;
      return 0;
    }
    return total;
  }
};

// ---- Http ----

Http::Deadlines Http::GetDeadlines() {
  std::lock_guard<std::mutex> lock(g_deadline_mutex);
  return g_deadlines;
}

void Http::SetDeadlines(Deadlines deadlines) {
  std::lock_guard<std::mutex> lock(g_deadline_mutex);
  g_deadlines = deadlines;
}

Http::Http() : curl_(std::make_unique<CurlHandles>()) {
  // Comes before the two handles because curl needs its global state first.
  GlobalInit();
  curl_->easy.reset(curl_easy_init());
  curl_->multi.reset(curl_multi_init());
  if (!curl_->easy || !curl_->multi) throw std::runtime_error("libcurl handles could not be made");
}

Http::~Http() = default;

std::string Http::TempPath() {
  const std::string folder = PathHelper::DataPath() + "/HttpDownTmp/";
  std::error_code ec;
  // An error is not reported here. If the folder is missing, opening the temporary file fails and
  // Download ends with OpenFileStreamError.
  fs::create_directories(folder, ec);
  return folder;
}

std::string Http::TempFileName(std::string_view savePath) {
  // Two save paths with the same hash would give the same name; TempLease keeps them apart while
  // both downloads run.
  return std::to_string(Korvane::TextHash(savePath));
}

std::string Http::UrlEncode(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size() * 3);
  // Read as unsigned, since a negative char would give an index outside kHex. The two UTF-8 bytes
  // of "é" become %C3%A9, and a space becomes %20, not a plus sign.
  for (unsigned char c : value) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '~';
    if (unreserved) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0f]);
    }
  }
  return out;
}

// Keeps the order of the fields and any repeated keys. The fields a=1 and b="x y" give
// a=1&b=x%20y.
std::string Http::BuildForm(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string out;
  for (const auto& [key, value] : fields) {
    if (!out.empty()) out.push_back('&');
    out += UrlEncode(key);
    out.push_back('=');
    out += UrlEncode(value);
  }
  return out;
}

Http::Body Http::Perform(const std::string& url, std::string_view method, const std::string& param,
                         std::string_view contentType, BodySink& sink) {
  Status = HTTPStates::None;
  StatusCode = 0;
  Message.clear();

  CURL* easy = curl_->easy.get();
  CURLM* multi = curl_->multi.get();
  // Clears the options of an earlier call, so that a POST leaves nothing behind for a GET on the
  // same handle.
  curl_easy_reset(easy);
  // The handle keeps pointers to this call's buffers and headers; forget them
  // on every way out.
  struct ResetOnExit {
    CURL* easy;
    ~ResetOnExit() { curl_easy_reset(easy); }
  } reset_on_exit{easy};
  const Deadlines deadlines = GetDeadlines();
  const bool post = method == "POST";

  char error_buffer[CURL_ERROR_SIZE] = {0};
  Transfer t;
  t.sink = &sink;
  t.easy = easy;

  std::unique_ptr<curl_slist, SlistFree> headers;
  auto add_header = [&](const std::string& h) {
    // The append returns the head of the whole list, so the old pointer is released before the new
    // one is stored; resetting directly would free the list still in use. If it returns null, the
    // old list is still owned and gets freed.
    curl_slist* next = curl_slist_append(headers.get(), h.c_str());
    if (next == nullptr) throw std::bad_alloc();
    (void)headers.release();
    headers.reset(next);
  };
  if (!contentType.empty()) {
    add_header("Content-Type: " + std::string(contentType));
  } else if (post) {
    // A header name with nothing after the colon tells curl to leave out the one it would add
    // itself, here the form type it uses for a POST. "Expect:" below works in the same way.
    add_header("Content-Type:");  // no content type unless one is given
  }
  if (!engine::ServicePointManager::expect100Continue()) add_header("Expect:");

  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  // Keeps curl from using signals for timeouts, which do not go well with several threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect to another scheme, such as file, is refused and shows up below as an unfollowed
  // redirect.
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, MaxRedirects);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(deadlines.response.count()));
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, static_cast<long>(kSocketReadSize));
  // Every call closes its connection: nothing outlives a call.
  curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(easy, CURLOPT_TCP_NODELAY,
                   engine::ServicePointManager::useNagleAlgorithm() ? 0L : 1L);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
  if (headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
  if (post) {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    // Curl keeps this pointer without copying, so param must live until the call ends. The size is
    // given separately, so zero bytes inside the body are sent too.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, param.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(param.size()));
  } else {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }

  t.start = Clock::now();
  t.last_data = t.start;
  bool finished = false;
  CURLcode result = CURLE_OK;
  std::string failure;
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
    failure = "the request could not be started";
  } else {
    // Each round moves the transfer on, then checks for its end, an abandon request and the
    // deadline, in that order. A transfer that has just ended is therefore not reported as timed
    // out.
    for (;;) {
      int running = 0;
      const CURLMcode mc = curl_multi_perform(multi, &running);
      if (mc != CURLM_OK) {
        failure = curl_multi_strerror(mc);
        break;
      }
      if (running == 0) {
        int left = 0;
        while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
          if (m->msg == CURLMSG_DONE) {
            result = m->data.result;
            finished = true;
          }
        }
        break;
      }
      // OnBody makes the same check, but it is not called while the server is silent, so the loop
      // has to look as well.
      if (Task::AbandonRequested()) {
        t.abandoned = true;
        failure = "the request was abandoned";
        break;
      }
      const auto now = Clock::now();
      // Before the head is complete, the time counts from the start of the call; afterwards it
      // counts from the latest data. With a read deadline of 1500 ms, data arriving at 4000 ms
      // allows the next wait to last until 5500 ms. A slow but steady download thus has no overall
      // limit.
      auto deadline = t.head_done ? t.last_data + deadlines.read : t.start + deadlines.response;
      if (now >= deadline) {
        failure = t.head_done ? "timed out reading the response body"
                              : "timed out waiting for the response";
        break;
      }
      // The cast cuts off fractions, so 0.4 ms left would become a wait of 0 and the loop would
      // spin. The added millisecond prevents that.
      const auto wait = std::min<std::chrono::milliseconds>(
          kPollSlice, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) +
                          std::chrono::milliseconds(1));
      curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
    }
    // The easy handle must leave the multi handle before it can be used for the next call.
    curl_multi_remove_handle(multi, easy);
  }
  // The buffer usually names the host or cause and is preferred. The generic text is used when
  // curl left it empty.
  if (failure.empty() && finished && result != CURLE_OK)
    failure = error_buffer[0] != '\0' ? std::string(error_buffer) : curl_easy_strerror(result);
  if (failure.empty() && !finished) failure = "the request did not complete";

  long code = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
  if (t.head_done && code == 0) code = t.last_head_code;

  // A redirect that could not be followed (too many, or to another scheme)
  // still answered: that last answer is the response.
  const bool unfollowed_redirect =
      !t.head_done && finished &&
      (result == CURLE_TOO_MANY_REDIRECTS || result == CURLE_UNSUPPORTED_PROTOCOL) &&
      t.last_head_code >= 300 && t.last_head_code < 400;

  if (!t.head_done && !unfollowed_redirect) {
    // No response at all. A body that was never fully sent means the request
    // stream itself failed.
    curl_off_t uploaded = 0;
    curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &uploaded);
    StatusCode = 0;
    Message = failure;
    // If 400 of 1000 body bytes were sent, the fault lies in the request stream. A fully sent
    // POST, or a GET, without an answer gives GetResponseError.
    Status = post && !param.empty() && uploaded < static_cast<curl_off_t>(param.size())
                 ? HTTPStates::GetRequestStreamError
                 : HTTPStates::GetResponseError;
    return Body::NoStream;
  }

  if (unfollowed_redirect) code = t.last_head_code;
  StatusCode = static_cast<int>(code);
  if (!IsSuccess()) {
    Status = HTTPStates::HttpError;
    if (unfollowed_redirect) {
      Message = failure;
    } else {
      // Gives, for example, "The remote server returned an error: (404) Not Found." The reason is
      // left out if the status line had none.
      Message = "The remote server returned an error: (" + std::to_string(code) + ")";
      if (!t.last_reason.empty()) Message += " " + t.last_reason;
      Message += ".";
    }
    PostLogError(FormatComposite("请求 {0} 失败，错误码 {1}，错误信息 {2}", {url, code, Message}));
    return Body::NoStream;
  }

  // A success status: the body stream is open. What follows is the body read.
  if (t.sink_open_failed) {
    // The sink's flags are looked at before curl's result, because a sink that refuses data also
    // makes curl report a write error, and that text would hide the real cause.
    Message = sink.error;
    return Body::SinkOpenFailed;
  }
  if (t.sink_failed) {
    Message = sink.error;
    return Body::Failed;
  }
  if (!(finished && result == CURLE_OK)) {
    Message = failure;
    return Body::Failed;
  }
  // An empty body never reaches OnBody, so the sink is opened here. Without this, a download of
  // zero bytes would leave no file to move.
  if (!t.body_started && !sink.Open(0)) {
    Message = sink.error;
    return Body::SinkOpenFailed;
  }
  return Body::Complete;
}

std::string Http::CollectText(Body body, MemorySink& sink) {
  switch (body) {
    case Body::NoStream:
      // Perform has already set the Status for this case, so it is left as it is.
      return {};
    case Body::Complete:
      Status = HTTPStates::Successful;
      return std::move(sink.text);
    case Body::Failed:
    case Body::SinkOpenFailed:
      break;
  }
  // A body that broke off (closed early, stalled, too large) is a failed call.
  Status = HTTPStates::GetResponseStreamError;
  return {};
}

std::string Http::Get(const std::string& url) {
  PostLog(FormatComposite("Get 请求 URL : {0}", {url}));
  MemorySink sink;
  return CollectText(Perform(url, "GET", {}, {}, sink), sink);
}

std::string Http::Post(const std::string& url, const std::string& param,
                       std::string_view contentType) {
  // The logged length counts UTF-16 units, not the bytes that are sent.
  const auto length = Korvane::Core::Runtime::StringExpansion::ToUtf16(param).size();
  PostLog(FormatComposite("Post 请求 URL : {0}，参数为 : {1}，内容类型为 : {2}",
                          {url, length, contentType}));
  MemorySink sink;
  return CollectText(Perform(url, "POST", param, contentType, sink), sink);
}

std::string Http::Download(const std::string& url, const std::string& savePath,
                           const Progress& runCallBack) {
  PostLog(FormatComposite("请求下载文件 {0} 至 {1}", {url, savePath}));
  // Declared before the sink, so the sink is destroyed first. The file is closed before another
  // download can take its name.
  TempLease temp(TempPath() + TempFileName(savePath));
  FileSink sink(temp.path(), runCallBack);
  const Body body = Perform(url, "GET", {}, {}, sink);
  if (body == Body::NoStream) return {};
  if (body == Body::SinkOpenFailed) {
    Status = HTTPStates::OpenFileStreamError;
    PostLogError(FormatComposite("从 {0} 创建 FileStream 失败, {1}", {temp.path(), Message}));
    return {};
  }
  // Closed before the move, so that an error which shows up only at closing stops an incomplete
  // file from reaching the save path.
  const bool closed = sink.Close();
  if (body == Body::Failed || !closed) {
    // After a broken body, Message already holds the first cause. It is replaced only when closing
    // was what failed.
    if (body != Body::Failed) Message = sink.error;
    Status = HTTPStates::GetResponseStreamError;
    return {};
  }

  std::string failure;
  std::error_code ec;
  const fs::path parent = fs::path(savePath).parent_path();
  // The destination folder is created only now, so a download that failed earlier leaves no empty
  // folder behind.
  if (!parent.empty() && !fs::exists(parent, ec)) fs::create_directories(parent, ec);
  if (ec) {
    failure = ec.message();
  } else {
    // If something already exists at the save path, it is kept and the call ends with
    // MoveFileError. A caller who wants to replace it has to remove it first.
    failure = MoveNoReplace(temp.path(), savePath);
  }
  if (!failure.empty()) {
    Message = failure;
    Status = HTTPStates::MoveFileError;
    PostLogError(
        FormatComposite("移动文件 {0} 至 {1} 失败, {2}", {temp.path(), savePath, Message}));
    return {};
  }
  Status = HTTPStates::Successful;
  // A non-empty result means the complete file is in place. The failing ways out return an empty
  // string and leave the reason in Status and Message.
  return savePath;
}

}  // namespace Korvane::Core::Runtime::Http

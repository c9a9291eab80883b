/*
 * Downloads queued files one after another on a low-priority background thread and posts the
 * outcome of the work as messages to a mailbox. Run repeats Step, a state machine that goes from
 * TakePath through CreateRequest and WaitRequest to ReadStream, then on to the next path, or to
 * End once the queue is empty. The thread itself drives libcurl by pumping its request: callbacks
 * fill a bounded buffer, and ReadStream drains it into a temporary file. Failures pass through
 * ErrorStep, which picks another host or gives the file up. A request must be destroyed before the
 * session it runs in.
 */
#include "update/download/download_worker.h"

#include <curl/curl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "core/logman.h"
#include "update/encrypt_util.h"
#include "update/path_helper.h"

namespace Korvane {
namespace detail {

// On Linux the nice value belongs to a single thread, and PRIO_PROCESS accepts a thread id, so
// only the calling thread is slowed down. On other platforms this does nothing.
void LowerCurrentThreadPriority() {
#ifdef __linux__
  // The highest nice value, not the idle scheduling class: on a device that
  // renders at full load an idle-class thread could wait indefinitely, while a
  // nice thread still gets its small share. Best effort: a refusal changes
  // nothing.
  const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
  (void)::setpriority(PRIO_PROCESS, tid, 19);
#endif
}

namespace {

// Global libcurl setup is process-wide, while several download threads may open sessions at once;
// the flag lets one do it and makes the others wait until it is done.
std::once_flag g_curlInit;

void EnsureCurl() {
  std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Body bytes held while the worker has not read them; beyond this the
// transfer is paused until the worker catches up.
constexpr std::size_t kMaxPending = 256 * 1024;

}  // namespace

// The connection cache of one download thread: requests of that thread reuse
// connections to the same host.
class HttpSession {
 public:
  // A failed curl_multi_init leaves multi_ null. HttpGet checks for that and turns it into a start
  // error, so no exception is needed here.
  HttpSession() {
    EnsureCurl();
    multi_ = curl_multi_init();
  }
  ~HttpSession() {
    if (multi_ != nullptr) curl_multi_cleanup(multi_);
  }
  HttpSession(const HttpSession&) = delete;
  HttpSession& operator=(const HttpSession&) = delete;
  CURLM* get() const { return multi_; }

 private:
  CURLM* multi_ = nullptr;
};

// One asynchronous GET, driven by Pump from the owning thread. The response
// counts as collected once a success status and its headers have arrived;
// the body is then read in pieces.
class HttpGet {
 public:
  // A constructor cannot return a failure, so one is recorded in startError_ with easy_ left null,
  // and Started reports it. On success the transfer is only registered; nothing is sent before the
  // first Pump.
  HttpGet(HttpSession& session, const std::string& url, int responseTimeoutMs,
          int readWriteTimeoutMs)
      : session_(session), responseTimeoutMs_(responseTimeoutMs) {
    errbuf_[0] = '\0';
    started_ = std::chrono::steady_clock::now();
    if (session_.get() == nullptr) {
      startError_ = "cannot create an HTTP session";
      return;
    }
    easy_ = curl_easy_init();
    if (easy_ == nullptr) {
      startError_ = "cannot create an HTTP request";
      return;
    }
    curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
    // Keeps libcurl from using signals for its time-outs, which is required in a program with
    // several threads.
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Makes a status of 400 or above end the transfer with an error, so an error page is not
    // delivered as file content.
    curl_easy_setopt(easy_, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(responseTimeoutMs));
    // Read and write time-out: a body that delivers nothing for that long fails.
    curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // libcurl counts this in whole seconds and takes 0 as "no limit", hence the floor of 1: 2500
    // ms becomes 2 s, and 500 ms becomes 1 s rather than 0.
    curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(std::max(1, readWriteTimeoutMs / 1000)));
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errbuf_);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &HttpGet::OnWrite);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &HttpGet::OnHeader);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    if (curl_multi_add_handle(session_.get(), easy_) != CURLM_OK) {
      startError_ = "cannot start the HTTP request";
      // The handle never joined the session, so it is freed here and set to null; otherwise the
      // destructor would try to remove it from the session.
      curl_easy_cleanup(easy_);
      easy_ = nullptr;
      return;
    }
  }

  // Aborts a transfer still in progress.
  ~HttpGet() {
    if (easy_ != nullptr) {
      // The handle has to leave the session before it is freed, because the session still refers
      // to it.
      curl_multi_remove_handle(session_.get(), easy_);
      curl_easy_cleanup(easy_);
    }
  }
  // libcurl holds the addresses of this object and of errbuf_, so it must stay where it was built.
  HttpGet(const HttpGet&) = delete;
  HttpGet& operator=(const HttpGet&) = delete;

  bool Started(std::string& error) const {
    error = startError_;
    return easy_ != nullptr;
  }

  // Moves the transfer on, waiting up to waitMs for network activity.
  void Pump(int waitMs) {
    if (easy_ == nullptr || done_) return;
    Perform();
    // The first Perform may already have finished the transfer, in which case waiting would only
    // lose time. After the wait, the second one handles whatever arrived.
    if (!done_ && waitMs > 0) {
      curl_multi_poll(session_.get(), nullptr, 0, waitMs, nullptr);
      Perform();
    }
    // This limit covers the whole time from construction to a success header, redirects included,
    // whereas the connect time-out covers only connecting. Once the headers are in, only the
    // low-speed rule applies. The handle stays in the session until the destructor removes it.
    if (!done_ && !headersDone_ &&
        std::chrono::steady_clock::now() - started_ >
            std::chrono::milliseconds(responseTimeoutMs_)) {
      done_ = true;
      result_ = CURLE_OPERATION_TIMEDOUT;
      std::snprintf(errbuf_, sizeof errbuf_, "no response within %d ms", responseTimeoutMs_);
    }
  }

  bool ResponseReady() const { return headersDone_; }

  // Finished without a usable response.
  bool Failed(std::string& error) const {
    // A transfer that breaks after its success headers does not count as failed here; Read reports
    // it with -2 once the buffered bytes are used up.
    if (headersDone_ || !done_) return false;
    error = FailureText();
    return true;
  }

  // Up to n body bytes: the count read, 0 once the body is complete, -1 when
  // nothing has arrived yet (pump and try again), -2 on failure.
  long Read(char* buf, std::size_t n, std::string& error) {
    // Buffered bytes are handed out before done_ is looked at, so data that came ahead of the end
    // or of an error is not lost. n must be above 0, since a count of 0 would look like a complete
    // body.
    const std::size_t avail = pending_.size() - pendingPos_;
    if (avail > 0) {
      const std::size_t k = std::min(n, avail);
      std::memcpy(buf, pending_.data() + pendingPos_, k);
      pendingPos_ += k;
      if (pendingPos_ == pending_.size()) {
        pending_.clear();
        pendingPos_ = 0;
      } else if (pendingPos_ > kMaxPending) {
        // Consumed bytes stay in front until they exceed kMaxPending, because erasing after each
        // small read would move the remaining data every time.
        pending_.erase(0, pendingPos_);
        pendingPos_ = 0;
      }
      // Resuming only below half, 128 KiB of the 256 KiB, avoids switching between pause and
      // resume on each read.
      if (writePaused_ && pending_.size() - pendingPos_ < kMaxPending / 2) {
        // Cleared before the call, because resuming can run OnWrite at once, and that may set the
        // flag again.
        writePaused_ = false;
        curl_easy_pause(easy_, CURLPAUSE_CONT);  // may deliver more at once
      }
      return static_cast<long>(k);
    }
    if (!done_) return -1;
    if (result_ == CURLE_OK && headersDone_) return 0;
    error = FailureText();
    return -2;
  }

 private:
  void Perform() {
    int running = 0;
    curl_multi_perform(session_.get(), &running);
    int left = 0;
    // The message queue must be drained to learn the result; a transfer has ended only when its
    // DONE message shows up here.
    while (CURLMsg* msg = curl_multi_info_read(session_.get(), &left)) {
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy_) {
        done_ = true;
        result_ = msg->data.result;
      }
    }
  }

  std::string FailureText() const {
    // Reached when the transfer itself went well but no 2xx status came, for example a 304, which
    // is below the 400 where libcurl reports an error.
    if (result_ == CURLE_OK) {
      long status = 0;
      curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
      return "HTTP status " + std::to_string(status);
    }
    if (errbuf_[0] != '\0') return errbuf_;
    return curl_easy_strerror(result_);
  }

  static std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* self) {
    auto* get = static_cast<HttpGet*>(self);
    const std::size_t n = size * count;
    // The check looks at what is held before the new piece, so the buffer can pass the limit by
    // one piece. On a pause nothing is appended: libcurl keeps the piece and delivers it again
    // after the resume.
    if (get->pending_.size() - get->pendingPos_ >= kMaxPending) {
      get->writePaused_ = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    get->pending_.append(data, n);
    return n;
  }

  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto* get = static_cast<HttpGet*>(self);
    const std::size_t n = size * count;
    const bool blank =
        (n == 2 && data[0] == '\r' && data[1] == '\n') || (n == 1 && data[0] == '\n');
    // A blank line closes a header block. For a 302 followed by a 200 this runs twice, and only
    // the second block marks the response as ready.
    if (blank) {
      long status = 0;
      curl_easy_getinfo(get->easy_, CURLINFO_RESPONSE_CODE, &status);
      // Redirects and interim answers are followed by further header blocks.
      if (status >= 200 && status < 300) get->headersDone_ = true;
    }
    return n;
  }

  HttpSession& session_;
  CURL* easy_ = nullptr;
  std::string startError_;
  int responseTimeoutMs_;
  std::chrono::steady_clock::time_point started_;
  char errbuf_[CURL_ERROR_SIZE];
  std::string pending_;
  std::size_t pendingPos_ = 0;
  bool writePaused_ = false;
  bool headersDone_ = false;
  bool done_ = false;
  CURLcode result_ = CURLE_OK;
};

}  // namespace detail

namespace {

namespace fs = std::filesystem;

// Lets each early return close the file. Where the result of closing matters, ReadStream releases
// the pointer and calls fclose itself.
struct FileClose {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileClose>;

// Steady time in units of 100 ns, so 1 ms is 10,000 ticks. Only differences between two calls have
// a meaning, and changes to the wall clock do not affect them.
std::int64_t NowTicks() {
  using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
  return std::chrono::duration_cast<Ticks>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A file path as a URL path: bytes a URL cannot carry (blanks, controls,
// non-ASCII and a few reserved marks) are percent-encoded; "%" stays when it
// already starts an escape.
std::string EncodeUrlPath(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    const auto c = static_cast<unsigned char>(path[i]);
    bool escape = c <= 0x20 || c >= 0x7f || std::strchr("\"<>\\^`{|}", c) != nullptr;
    if (c == '%') escape = !(i + 2 < path.size() && IsHex(path[i + 1]) && IsHex(path[i + 2]));
    if (escape) {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0f]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

// Reads errno, so it must be called right after the failing call, before anything else can
// overwrite it.
std::string ErrnoText() { return std::error_code(errno, std::generic_category()).message(); }

}  // namespace

DownloadWorker::DownloadWorker(DownloadQueue& queue)
    : downloadQueue(queue), readBuffer(ReadBufferSize) {}

// The thread works on this object's members, so it has to be over before they go away.
DownloadWorker::~DownloadWorker() {
  Stop();
  if (thread.joinable()) thread.join();
}

bool DownloadWorker::Start() {
  // The earlier thread set the run flag to 0 before its End went out; it is
  // joined before the flag goes back to 1, so it cannot resume.
  if (thread.joinable()) thread.join();
  // These members have no lock; writing them is fine only because no worker thread is alive
  // between the join above and the new thread below.
  state = WorkerState::None;
  urlQueue = downloadQueue.CurrentUrlQueue();
  // With an empty queue in its place the thread goes straight to End, so the message still goes
  // out.
  if (!urlQueue) urlQueue = std::make_shared<DownloadQueue::UrlQueue>();
  mailbox = downloadQueue.CurrentMailbox();
  // Must be 1 before the thread starts, since Run leaves its loop as soon as it sees another
  // value.
  isRun.store(1);
  finished.store(false);
  try {
    thread = std::thread([this] { Run(); });
  } catch (const std::system_error& e) {
    // No thread exists to post End, so the flags are put back and the caller learns of the failure
    // from the return value.
    isRun.store(0);
    finished.store(true);
    Logman::LogError(std::string("[DynDownload] worker thread failed: ") + e.what());
    return false;
  }
  return true;
}

// Returns at once without waiting. Loops and naps notice the flag, but a step such as an MD5
// calculation runs to its end first.
void DownloadWorker::Stop() { isRun.store(0); }

void DownloadWorker::ReSetReTryCount() {
  curTryCount = 0;
  hostIndex = 0;
}

// Uses the mailbox taken in Start, so the messages of one run all go to the same place.
void DownloadWorker::Post(WorkerMsg msg) { mailbox->enqueue(std::move(msg)); }

bool DownloadWorker::Paused() const { return downloadQueue.PauseFlag().load() != 0; }

void DownloadWorker::Nap(int ms) {
  // Slices of 10 ms: the rests between steps (1 and 10 ms) are one sleep and
  // one wake-up each, which at the lowest priority can each come late; the
  // longer ones still see a stop within 10 ms.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (isRun.load() == 1) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return;
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(until - now, std::chrono::milliseconds(10)));
  }
}

void DownloadWorker::Run() {
  detail::LowerCurrentThreadPriority();
  session = std::make_unique<detail::HttpSession>();
  ReSetReTryCount();
  try {
    while (isRun.load() == 1 && state != WorkerState::End) Step();
  } catch (const std::exception& e) {
    // Nothing may end the thread silently: the queue waits for its End.
    Logman::LogException(e);
    if (isRun.load() == 1) {
      // In TakePath the current entry may already have been reported, so an Error is posted only
      // when a file was in the middle of its download.
      if (!curUrlInfo.Path.empty() && state != WorkerState::TakePath) {
        Post(WorkerMsg::Error(curUrlInfo, e.what()));
      }
      isRun.store(0);
      Post(WorkerMsg::End());
    }
  }
  // The request goes first because its destructor still uses the session. finished is set last,
  // when the thread no longer touches either.
  httpReq.reset();
  session.reset();
  finished.store(true);
}

void DownloadWorker::Step() {
  switch (state) {
    case WorkerState::None:
      state = urlQueue->size_approx() == 0 ? WorkerState::End : WorkerState::TakePath;
      break;
    case WorkerState::TakePath:
      TakePath();
      break;
    case WorkerState::CreateRequest:
      CreateRequest();
      break;
    case WorkerState::WaitRequest:
      WaitRequest();
      break;
    case WorkerState::ReadStream:
      ReadStream();
      break;
    case WorkerState::End:
      break;
  }
  if (state == WorkerState::End) {
    // Down to 0 before End goes out, so a restart that End triggers is never undone.
    isRun.store(0);
    Post(WorkerMsg::End());
  }
}

// True only if the temporary file exists and its MD5 text equals the expected one exactly, letter
// case included. error stays empty when the file is missing or no MD5 could be computed, and is
// filled for a mismatch or an exception.
bool DownloadWorker::LocalCheck(std::int64_t& length, std::string& error) const {
  length = 0;
  error.clear();
  std::error_code ec;
  if (!fs::exists(tempFile, ec)) return false;
  try {
    std::optional<std::string> md5 = EncryptUtil::CalculateMD5(tempFile);
    if (!md5) return false;
    const auto size = fs::file_size(tempFile, ec);
    if (*md5 != curUrlInfo.Md5) {
      error = "fileMd5:" + *md5 + " UrlInfo Md5:" + curUrlInfo.Md5 + " Path:" + curUrlInfo.Path +
              " hashCode:" + tempFile;
      return false;
    }
    length = ec ? 0 : static_cast<std::int64_t>(size);
    return true;
  } catch (const std::exception& e) {
    error = std::string("Md5 Exception:") + e.what();
    return false;
  }
}

void DownloadWorker::TakePath() {
  // Each file starts with the first host and a full set of tries.
  ReSetReTryCount();
  if (Paused()) {
    Nap(50);
    return;
  }
  UrlInfo next;
  if (urlQueue->try_dequeue(next)) {
    curUrlInfo = std::move(next);
    tempFile = curUrlInfo.JoinPath(downloadQueue.TempPath());
    if (!curUrlInfo.Md5.empty()) {
      std::int64_t length = 0;
      std::string error;
      // A file left from before that still matches is reported as a success without any request,
      // and the state stays TakePath for the next entry. Entries without an MD5 cannot be verified
      // and are downloaded again.
      if (LocalCheck(length, error)) {
        Post(WorkerMsg::Success(curUrlInfo, length, true));
        return;
      }
    }
    state = WorkerState::CreateRequest;
    std::error_code ec;
    if (fs::exists(tempFile, ec)) {
      // ReadStream opens the file for appending, so old bytes would end up in front of the new
      // ones. If they cannot be removed, the entry is given up.
      fs::remove(tempFile, ec);
      if (ec) {
        Post(WorkerMsg::Error(curUrlInfo, ec.message()));
        state = WorkerState::TakePath;
        Nap(1);
      }
    }
  } else if (urlQueue->size_approx() == 0) {
    state = WorkerState::End;
  } else {
    Nap(1);
  }
}

void DownloadWorker::CreateRequest() {
  if (Paused()) {
    Nap(50);
    return;
  }
  const auto& hosts = downloadQueue.Hosts();
  // Checked first because hostIndex starts at 0 and would point past an empty list.
  if (hosts.empty()) {
    Post(WorkerMsg::Error(curUrlInfo, "[DynDownload] Hosts Is Empty"));
    state = WorkerState::TakePath;
    return;
  }
  const std::string url = PathHelper::Combine(hosts[static_cast<std::size_t>(hostIndex)],
                                              EncodeUrlPath(curUrlInfo.Path));
  httpReq = std::make_unique<detail::HttpGet>(*session, url, DownloadQueue::TimeOut,
                                              DownloadQueue::ReadWriteTimeout);
  std::string error;
  if (!httpReq->Started(error)) {
    ErrorStep(error);
    return;
  }
  state = WorkerState::WaitRequest;
}

void DownloadWorker::WaitRequest() {
  if (Paused()) {
    // A pause drops the request but leaves the host and try counters alone, so it does not use up
    // a try.
    Release();
    state = WorkerState::CreateRequest;
    Nap(10);
    return;
  }
  // Does not wait, so a response that is already there is noticed at once. The 10 ms wait below is
  // used only when there is neither a response nor a failure, and keeps the loop from spinning.
  httpReq->Pump(0);
  std::string error;
  if (httpReq->ResponseReady()) {
    state = WorkerState::ReadStream;
    Nap(10);
  } else if (httpReq->Failed(error)) {
    // Holds back the next attempt by half a second after a failed request; a stop cuts it short.
    Nap(500);
    ErrorStep(error);
    if (Logman::LogEnable.load()) Post(WorkerMsg::Log("WaitError " + error));
  } else {
    httpReq->Pump(10);  // the wait for the response
  }
}

void DownloadWorker::ReadStream() {
  if (Paused()) {
    Release();
    state = WorkerState::CreateRequest;
    return;
  }
  File file(std::fopen(tempFile.c_str(), "ab"));
  if (!file) {
    ErrorStep(ErrnoText());
    return;
  }

  // UpdateSize carries the bytes since the last report, not the total: pieces of 300 and 200 bytes
  // between two reports are posted as 500.
  std::int64_t unreported = 0;
  std::int64_t lastReport = NowTicks();
  bool complete = false;
  std::string failure;
  while (isRun.load() == 1) {
    if (Paused()) {
      // The partial file is dropped; after the pause the file starts again
      // from its first byte.
      file.reset();
      Release();
      std::error_code ec;
      fs::remove(tempFile, ec);
      if (ec) {
        Post(WorkerMsg::Error(curUrlInfo, ec.message()));
        state = WorkerState::TakePath;
      } else {
        state = WorkerState::CreateRequest;
      }
      return;
    }
    const long n = httpReq->Read(readBuffer.data(), readBuffer.size(), failure);
    if (n == -1) {
      httpReq->Pump(10);
      continue;
    }
    if (n == -2) break;
    if (n == 0) {
      complete = true;
      break;
    }
    unreported += n;
    if (std::fwrite(readBuffer.data(), 1, static_cast<std::size_t>(n), file.get()) !=
        static_cast<std::size_t>(n)) {
      failure = "write failed: " + ErrnoText();
      break;
    }
    const std::int64_t now = NowTicks();
    if (now - lastReport > SizeReportTicks) {
      Post(WorkerMsg::UpdateSize(unreported));
      unreported = 0;
      lastReport = now;
    }
    // The rest after each piece also limits the speed: with a 16 KiB buffer, for example, a worker
    // could write at most about 16 MB a second.
    Nap(1);
  }
  if (unreported > 0) Post(WorkerMsg::UpdateSize(unreported));

  std::int64_t length = 0;
  // fwrite may only have filled the buffer of the stream, so a full disk can show up first here or
  // in fclose. Both are checked before the file counts as complete, and an earlier failure text is
  // kept.
  if (std::fflush(file.get()) == 0) {
    const long at = std::ftell(file.get());
    length = at > 0 ? at : 0;
  } else if (complete) {
    complete = false;
    failure = "write failed: " + ErrnoText();
  }
  // release keeps the deleter from closing the file a second time. It is closed before the MD5
  // check or the removal below.
  if (std::fclose(file.release()) != 0 && complete) {
    complete = false;
    failure = "write failed: " + ErrnoText();
  }
  Release();
  Nap(1);

  if (complete) {
    std::int64_t checkedLength = 0;
    std::string error;
    // A mismatch is final for this entry: it is reported without trying another host.
    if (!curUrlInfo.Md5.empty() && !LocalCheck(checkedLength, error)) {
      Post(WorkerMsg::Error(curUrlInfo,
                            "md5 checkError " + (error.empty() ? curUrlInfo.Path : error)));
    } else {
      Post(WorkerMsg::Success(curUrlInfo, length, false));
    }
    state = urlQueue->size_approx() == 0 ? WorkerState::End : WorkerState::TakePath;
    return;
  }

  // Left empty when the loop ended because the run flag went down.
  if (failure.empty()) failure = "download stopped";
  std::error_code ec;
  // The next attempt appends from its first byte, so the partial file must be gone. If it cannot
  // be removed, the entry is reported as an error instead of being tried again.
  if (fs::exists(tempFile, ec)) {
    fs::remove(tempFile, ec);
    if (ec) {
      Post(WorkerMsg::Error(curUrlInfo, ec.message()));
      state = WorkerState::TakePath;
      Nap(1);
      return;
    }
  }
  if (Logman::LogEnable.load()) Post(WorkerMsg::Log("ReadStreamError GotoReTry " + failure));
  ErrorStep(failure);
}

// Moves on to the next host after each failure, and a pass over all hosts counts as one try. With
// 2 hosts and a limit of 3, the order is 0, 1, 0, 1, 0, 1, and the sixth failure posts the Error.
// It only sets the state; the next Step acts on it.
void DownloadWorker::ErrorStep(const std::string& failure) {
  Release();
  const int last = static_cast<int>(downloadQueue.Hosts().size()) - 1;
  if (curTryCount < MaxTryCount || hostIndex != last) {
    state = WorkerState::CreateRequest;
    if (hostIndex != last) {
      ++hostIndex;
      Nap(10);
      return;
    }
    hostIndex = 0;
    ++curTryCount;
    if (curTryCount < MaxTryCount) {
      Nap(10);
      return;
    }
  }
  Post(WorkerMsg::Error(curUrlInfo, failure));
  state = WorkerState::TakePath;
  Nap(10);
}

void DownloadWorker::Release() { httpReq.reset(); }

}  // namespace Korvane

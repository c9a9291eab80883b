#pragma once
// The blocking HTTP client of the worker threads (libcurl): one request at a
// time, GET, form or JSON POST, or a download that streams the body into a
// temporary file and then moves it into place. Each call reports its outcome
// in Status, StatusCode and Message. An Http object belongs to one thread.
//
//   Http http;
//   std::string text = http.Get("http://127.0.0.1:8080/version");
//   if (http.Status != HTTPStates::Successful) { /* http.Message says why */ }
//
// Deadlines: the response head must arrive within the response time-out
// (connect, send and head together; 3000 ms), and while the body streams no
// read may wait longer than the read time-out (300000 ms). Redirects are
// followed to http and https only, at most 5; TLS peers and host names are
// always verified. A call that the worker pool abandons (Task::Cancel or a
// pool Dispose) ends within about 100 ms. The log lines go to the engine log
// through the main-thread dispatcher.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Korvane::Core::Runtime::Http {

// The outcome of a call; also what every HTTP result handler receives.
enum class HTTPStates : int {
  None = 0,
  Successful = 1,
  OpenFileStreamError = 2,
  MoveFileError = 3,
  GetRequestStreamError = 4,
  GetResponseError = 5,
  GetResponseStreamError = 6,
  HttpError = 7,
};

struct HttpPostContentType {
  static constexpr std::string_view Original = "application/x-www-form-urlencoded;charset=utf-8";
  static constexpr std::string_view Json = "application/json;charset=utf-8";
};

class Http {
 public:
  // Milliseconds for the response head (connect, send, head).
  static constexpr int TimeOut = 3000;
  // Milliseconds any read may wait while a body streams.
  static constexpr int ReadWriteTimeout = 300000;
  // Bytes per read of a response body.
  static constexpr int BuffSize = 6144;
  static constexpr long MaxRedirects = 5;
  // Response texts are held in memory; a larger body fails the call.
  static constexpr std::int64_t MaxTextBodySize = 64LL << 20;

  // The deadlines new calls use; TimeOut and ReadWriteTimeout unless changed
  // (tests shorten them). Any thread.
  struct Deadlines {
    std::chrono::milliseconds response{TimeOut};
    std::chrono::milliseconds read{ReadWriteTimeout};
  };
  static Deadlines GetDeadlines();
  static void SetDeadlines(Deadlines deadlines);

  using Progress = std::function<void(std::int64_t bytes)>;

  // libcurl's process-wide set-up (and with it the TLS library's), done once.
  // The client calls it on the main thread at start-up, before any thread
  // exists; every user of libcurl calls it too, so tools and tests need not.
  static void GlobalInit();

  Http();
  ~Http();
  Http(const Http&) = delete;
  Http& operator=(const Http&) = delete;

  // The folder of download temporaries (DataPath + "/HttpDownTmp/"), created
  // when missing.
  static std::string TempPath();
  // The temporary file name of a save path: the decimal text hash of the path.
  static std::string TempFileName(std::string_view savePath);

  // Request headers ("Name: value") every call of this object adds.
  std::vector<std::string> Headers;
  // Deadlines of this object's calls instead of the process-wide ones.
  std::optional<Deadlines> CallDeadlines;

  HTTPStates Status = HTTPStates::None;
  // HTTP status of the last response; 0 when none came.
  int StatusCode = 0;
  // Failure text of the last call; empty after a call that did not fail.
  std::string Message;
  // 200 to 299, or 304.
  bool IsSuccess() const { return (StatusCode >= 200 && StatusCode <= 299) || StatusCode == 304; }

  // The body text; empty when the call failed (see Status).
  std::string Get(const std::string& url);
  std::string Post(const std::string& url, const std::string& param, std::string_view contentType);
  // savePath on success, else empty. runCallBack (optional) is told of every
  // chunk written, on this thread. An existing file at savePath is never
  // replaced (MoveFileError).
  std::string Download(const std::string& url, const std::string& savePath,
                       const Progress& runCallBack);

  // Percent-encoding of one form or query value (RFC 3986 unreserved
  // characters stay, everything else is %XX of its UTF-8 bytes).
  static std::string UrlEncode(std::string_view value);
  // "k1=v1&k2=v2" with every key and value percent-encoded.
  static std::string BuildForm(const std::vector<std::pair<std::string, std::string>>& fields);

 private:
  struct Transfer;
  class BodySink;
  class MemorySink;
  class FileSink;

  // What became of the body of one transfer.
  enum class Body { NoStream, Complete, Failed, SinkOpenFailed };

  // The request step and the body read in one transfer. Sets Status (for the
  // request step), StatusCode and Message.
  Body Perform(const std::string& url, std::string_view method, const std::string& param,
               std::string_view contentType, BodySink& sink);
  std::string CollectText(Body body, MemorySink& sink);

  struct CurlHandles;
  std::unique_ptr<CurlHandles> curl_;
};

}  // namespace Korvane::Core::Runtime::Http

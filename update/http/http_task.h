#pragma once
// One HTTP request over a list of alternative URLs (the content servers), as a
// worker-pool item. Each URL gets RetryMax attempts, in list order. A result
// goes to FinishedHandler on the main thread while the worker waits for its
// answer (false rejects it and counts as an attempt); once every URL is used
// up, ErrorHandler is posted to the main thread with the last attempt's
// values.
//
//   auto task = std::make_shared<HttpTask>();
//   task->UrlList = {"http://a/android/1.0.3/VersionInfos.vis", "http://b/..."};
//   task->FinishedHandler = [](HttpTask&, HTTPStates, const std::string& text, int) {
//     return VersionInfos::AnalysisVersionInfos(text, true) != nullptr;
//   };
//   task->ErrorHandler = [](HttpTask&, HTTPStates status, const std::string& msg, int code) {...};
//   ThreadPool::Instance().AddTask(task);
//
// The task's fields are written before AddTask and not changed while it runs.
// A task may be queued again after it finished. Task::Cancel stops it: no
// handler is called afterwards.

#include <any>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "update/http/http.h"
#include "update/http/thread_pool.h"

namespace Korvane::Core::Runtime::Http {

class HttpTask : public Task {
 public:
  using ErrorCallback = std::function<void(HttpTask& task, HTTPStates status,
                                           const std::string& message, int statusCode)>;
  using FinishedCallback = std::function<bool(HttpTask& task, HTTPStates status,
                                              const std::string& content, int statusCode)>;
  using ProgressCallback = Http::Progress;

  HttpTask() = default;

  // The request body; empty makes a GET (ignored for downloads).
  std::string Param;
  // The body is JSON rather than a URL-encoded form.
  bool ParamIsJson = false;
  // When set, the request downloads into this file.
  std::string SavePath;
  std::vector<std::string> UrlList;
  // Attempts per URL.
  int RetryMax = 3;
  ErrorCallback ErrorHandler;
  FinishedCallback FinishedHandler;
  // Told of every chunk written during a download, on the worker thread.
  ProgressCallback RunCallBack;
  // The caller's own; never read by the task.
  std::any CallbackParam;

  // Index of the URL being tried and attempts made on it.
  int mCurUrlIndex = 0;
  int mRetryTime = 0;

  void WorkStart() override;
  void WorkRun() override;
  void WorkFinished() override {}

  // The client of the calling thread (one per thread, made on first use).
  static Http& ThreadHttp();

 private:
  std::string Attempt(Http& http, const std::string& url);
};

}  // namespace Korvane::Core::Runtime::Http

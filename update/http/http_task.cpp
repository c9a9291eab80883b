#include "update/http/http_task.h"

#include <memory>

#include "engine/runtime/dispatcher.h"
#include "engine/runtime/log.h"

namespace Korvane::Core::Runtime::Http {

Http& HttpTask::ThreadHttp() {
  // One client per worker thread, released with the thread.
  thread_local std::unique_ptr<Http> http;
  if (!http) http = std::make_unique<Http>();
  return *http;
}

void HttpTask::WorkStart() {
  mCurUrlIndex = 0;
  mRetryTime = 0;
}

std::string HttpTask::Attempt(Http& http, const std::string& url) {
  if (!SavePath.empty()) return http.Download(url, SavePath, RunCallBack);
  if (Param.empty()) return http.Get(url);
  return http.Post(url, Param,
                   ParamIsJson ? HttpPostContentType::Json : HttpPostContentType::Original);
}

void HttpTask::WorkRun() {
  if (UrlList.empty()) {
    engine::Debug::LogError("URL列表为空，请检查URL!");
    return;
  }
  Http& http = ThreadHttp();
  const int last = static_cast<int>(UrlList.size()) - 1;

  // The values handed to the error handler: those of the last attempt, or the
  // neutral ones when no attempt was made at all.
  HTTPStates status = HTTPStates::None;
  std::string message;
  int statusCode = 0;

  // Every pass makes one attempt and counts it, and a URL is left once it has
  // had RetryMax attempts, so the loop ends after at most
  // max(RetryMax, 1) attempts per URL.
  for (;;) {
    Task::ThrowIfAbandoned();
    if (mRetryTime >= RetryMax) {
      if (mCurUrlIndex >= last) break;
      mRetryTime = 0;
      ++mCurUrlIndex;
    }
    std::string text = Attempt(http, UrlList[static_cast<std::size_t>(mCurUrlIndex)]);
    Task::ThrowIfAbandoned();
    status = http.Status;
    message = http.Message;
    statusCode = http.StatusCode;
    if (status != HTTPStates::Successful || text.empty()) {
      ++mRetryTime;
      continue;
    }
    if (!FinishedHandler) {
      engine::Debug::LogError("WorkRun::finishedHandler:it is null!!");
      return;
    }
    // Shared, not borrowed: a stopped worker stops waiting while the main
    // thread may still be inside the handler.
    auto self = std::static_pointer_cast<HttpTask>(shared_from_this());
    auto content = std::make_shared<const std::string>(std::move(text));
    const bool accepted = Task::WaitOnMainThread([self, status, content, statusCode] {
      return self->FinishedHandler(*self, status, *content, statusCode);
    });
    ++mRetryTime;
    if (accepted) return;
  }

  Task::ThrowIfAbandoned();
  if (!ErrorHandler) return;
  auto self = std::static_pointer_cast<HttpTask>(shared_from_this());
  engine::MainThreadDispatcher::Post(
      [self, abandoned = Task::AbandonProbe(), status, message = std::move(message), statusCode] {
        if (abandoned() || !self->ErrorHandler) return;
        self->ErrorHandler(*self, status, message, statusCode);
      });
}

}  // namespace Korvane::Core::Runtime::Http

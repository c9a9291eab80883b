/*
 * Turns each request into an HttpTask on the shared ThreadPool and passes its outcome to the
 * caller's HttpReply. The other overloads here wrap their arguments and end in the first Request,
 * whose success and error handlers both log and then go through Deliver. Both handlers hold the
 * shared reply, which keeps it alive while the task is pending.
 */
#include "update/http/http_manager.h"

#include "core/logman.h"
#include "update/http/http_task.h"
#include "update/http/thread_pool.h"

namespace Korvane {
namespace {

using Core::Runtime::Http::HTTPStates;
using Core::Runtime::Http::HttpTask;

class FunctionReply final : public HttpReply {
 public:
  explicit FunctionReply(HttpManager::Function func) : func_(std::move(func)) {}
  bool HasFunction() const override { return static_cast<bool>(func_); }
  bool HasTable() const override { return false; }
  void Call(bool /*withTable*/, int status, const std::string& text, int statusCode) override {
    // An empty std::function would throw here, so HasFunction has to be asked first, as Deliver
    // does.
    func_(status, text, statusCode);
  }
  void ReleaseFunction() override { func_ = nullptr; }
  void ReleaseTable() override {}

 private:
  HttpManager::Function func_;
};

// Calls the reply's function (with its table when it has one), then releases
// both references.
void Deliver(HttpReply* reply, HTTPStates status, const std::string& text, int statusCode) {
  if (reply == nullptr) return;
  if (reply->HasFunction()) {
    reply->Call(reply->HasTable(), static_cast<int>(status), text, statusCode);
    reply->ReleaseFunction();
  }
  // Asked afresh, since Call may already have released the table itself. It also covers a reply
  // whose function is gone but whose table is still held.
  if (reply->HasTable()) reply->ReleaseTable();
}

// The HttpManager created last (a weak handle: null once it is destroyed).
engine::Handle<HttpManager> _instance;

}  // namespace

ENGINE_REGISTER_COMPONENT(HttpManager);

engine::Handle<HttpManager> HttpManager::Instance() { return _instance; }

// A later component replaces an earlier one. When the later one is destroyed the handle turns null
// and does not fall back to the earlier.
void HttpManager::Awake() { _instance = engine::Handle<HttpManager>(this); }

void HttpManager::Request(const std::string& url, const std::string& param,
                          std::shared_ptr<HttpReply> reply) const {
  auto task = std::make_shared<HttpTask>();
  task->UrlList = {url};
  task->Param = param;
  task->RetryMax = 3;
  task->ParamIsJson = false;
  task->FinishedHandler = [reply](HttpTask&, HTTPStates status, const std::string& text,
                                  int statusCode) {
    Logman::LogFormat("result:{0}", {text});
    Deliver(reply.get(), status, text, statusCode);
    return true;
  };
  task->ErrorHandler = [reply](HttpTask&, HTTPStates status, const std::string& message,
                               int statusCode) {
    Logman::LogWarningFormat("error:{0}, msg:{1}, statusCode:{2}",
                             {static_cast<int>(status), message, statusCode});
    // The error message goes to the log only; the caller gets an empty text.
    Deliver(reply.get(), status, std::string(), statusCode);
  };
  ThreadPool::Instance().AddTask(task);
}

void HttpManager::Request(const std::string& url, const std::string& param) const {
  // The pointer type is spelled out because a bare nullptr would fit both the HttpReply and the
  // Function overload.
  Request(url, param, std::shared_ptr<HttpReply>());
}

void HttpManager::Request(const std::string& url, const std::string& param, Function func) const {
  // An empty func becomes a null reply, which Deliver skips, so the answer is just logged.
  Request(url, param,
          func ? std::make_shared<FunctionReply>(std::move(func)) : std::shared_ptr<HttpReply>());
}

}  // namespace Korvane

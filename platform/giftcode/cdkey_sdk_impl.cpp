/*
 * Turns a script's gift-code request into a scrambled form post and hands the outcome back to the
 * scripts. Exchange builds the request and passes it to HttpPost, which marks the singleton busy
 * and starts PostRoutine. The routine queues a task on the worker pool, polls it once a frame and
 * runs the callback from the coroutine, not from the worker. The isInvoking flag spans that whole
 * path, and the task's done flag is the hand-over point between the threads.
 */
#include "platform/giftcode/cdkey_sdk_impl.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/config.h"
#include "core/logman.h"
#include "engine/runtime/json_text.h"
#include "platform/giftcode/gmt_en_de_crypt.h"
#include "platform/sdk/platform_helper.h"
#include "platform/sdk/sdk_helper.h"
#include "update/http/http.h"
#include "update/http/thread_pool.h"

namespace Korvane {
namespace {

using Core::Runtime::Config;
using Core::Runtime::Http::Http;
using Core::Runtime::Http::HTTPStates;

// One post on the worker pool; the routine reads the outcome once `done`.
class CDKeyPostTask final : public Task {
 public:
  std::string url;
  std::vector<std::string> headers;
  std::string form;

  // Guards the plain fields below. The worker writes them before the release store, and the
  // routine reads them only after its acquire load sees true, so done must stay the last write.
  std::atomic<bool> done{false};
  int code = 0;
  bool transportError = false;
  std::string body;
  std::string error;

  void WorkRun() override {
    Http http;
    http.Headers = headers;
    // Converts seconds to milliseconds, 5.0 to 5000, and uses the result for both deadlines.
    const auto limit = std::chrono::milliseconds(static_cast<int>(CDKeySDKImpl::TimeOut * 1000));
    http.CallDeadlines = Http::Deadlines{limit, limit};
    std::string text = http.Post(url, form, Core::Runtime::Http::HttpPostContentType::Original);
    code = http.StatusCode;
    // Status 0 is treated as no HTTP answer, and only then is the message kept. A 404 therefore
    // leaves error empty.
    transportError = http.StatusCode == 0;
    body = std::move(text);
    error = http.StatusCode == 0 ? http.Message : std::string();
    done.store(true, std::memory_order_release);
  }
};

// Strings come back without quotes and other values as their JSON text, so both "7" and 7 give 7.
// A missing or null key gives an empty string.
std::string Member(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return {};
  return it->is_string() ? it->get<std::string>() : it->dump();
}

}  // namespace

ENGINE_REGISTER_COMPONENT(CDKeySDKImpl);

CDKeyArgs CDKeyArgs::FromJson(const std::string& json) {
  const nlohmann::json object = engine::ParseJson(json);
  if (!object.is_object())
    throw std::invalid_argument("CDKeyExchange: the request is not a JSON object");
  CDKeyArgs args;
  args.cdkey = Member(object, "cdkey");
  args.channelid = Member(object, "channelid");
  args.extension = Member(object, "extension");
  args.level = Member(object, "level");
  args.playerid = Member(object, "playerid");
  args.serverid = Member(object, "serverid");
  args.uid = Member(object, "uid");
  args.viplevel = Member(object, "viplevel");
  return args;
}

std::string CDKeyArgs::GetPostData() const {
  return "cdkey=" + cdkey + "&channelid=" + channelid + "&extension=" + extension +
         "&level=" + level + "&playerid=" + playerid + "&serverid=" + serverid + "&uid=" + uid +
         "&viplevel=" + viplevel;
}

void CDKeySDKImpl::Init(bool china) { isChina = china; }

void CDKeySDKImpl::Exchange(const std::string& json) {
  // A call made while a request is in flight is dropped, and neither callback runs for it.
  if (isInvoking) {
    Logman::LogFormat("isInvoking = {0}", {isInvoking});
    return;
  }
  const std::string url = isChina ? Config::GetString(ChinaUrlKey, DefaultChinaUrl)
                                  : Config::GetString(RegionUrlKey, DefaultRegionUrl);
  Logman::LogFormat("url = {0}", {url});
  std::vector<std::string> headers{"apikey: " + Config::GetString(ApiKeyKey, DefaultApiKey)};
  // Bad JSON throws here, before HttpPost sets isInvoking, so a later call is not blocked.
  const std::string content = CDKeyArgs::FromJson(json).GetPostData();
  Logman::LogFormat("data = {0}", {content});
  const auto code =
      Gmt::GmtEnDeCrypt::encrypt(content, Config::GetString(CodeKeyKey, DefaultCodeKey));
  if (!code) throw std::runtime_error("CDKeyExchange: the request could not be scrambled");
  auto sdk = SDKHelper::Instance();
  const std::string gameid = sdk ? sdk->gameid : Config::GetString(GameIdKey, DefaultGameId);
  Logman::LogFormat("code = {0}", {*code});
  // The lambda keeps only the key pointer, which is fine for the string literals passed below.
  // PlatformHelper is looked up when the answer arrives, and the answer is dropped if there is
  // none.
  const auto answer = [](const char* key) {
    return [key](const std::string& text) {
      if (auto helper = PlatformHelper::Instance()) helper->Call(key, text);
    };
  };
  HttpPost(url, std::move(headers), {{"gameid", gameid}, {"code", *code}}, answer("CDKeySuccessCB"),
           answer("CDKeyFailureCB"));
}

void CDKeySDKImpl::HttpPost(const std::string& url, std::vector<std::string> headers,
                            std::vector<std::pair<std::string, std::string>> form, Action success,
                            Action failure) {
  // Set before the coroutine starts, so that Exchange refuses a second request from here on.
  isInvoking = true;
  StartCoroutine(PostRoutine(url, std::move(headers), std::move(form), std::move(success),
                             std::move(failure)));
}

// Parameters are taken by value because the coroutine outlives the HttpPost call, whose references
// may be gone after the first suspension.
engine::Routine CDKeySDKImpl::PostRoutine(std::string url, std::vector<std::string> headers,
                                          std::vector<std::pair<std::string, std::string>> form,
                                          Action success, Action failure) {
  auto task = std::make_shared<CDKeyPostTask>();
  task->url = url;
  task->headers = std::move(headers);
  task->form = Http::BuildForm(form);
  Logman::LogFormat("HttpPost = {0}", {url});
  // The task must be filled in before this, as a worker may start on it at once.
  ThreadPool::Instance().AddTask(task);
  while (!task->done.load(std::memory_order_acquire)) co_await engine::NextFrame{};
  // In flight until the result's callback ran, whatever the script does there.
  struct Idle {
    bool& invoking;
    // Clears the flag even if a callback throws. An Exchange made inside the callback still finds
    // it set and is dropped.
    ~Idle() { invoking = false; }
  } idle{isInvoking};
  if (!task->transportError && task->code == 200) {
    success(task->body);
  } else {
    Logman::LogFormat("request.code = {0}, error = {1}", {task->code, task->error});
    // A 404 gives "[404] " with no text after it, while a transport failure gives "[0] " and the
    // message.
    failure("[" + std::to_string(task->code) + "] " + task->error);
  }
}

}  // namespace Korvane

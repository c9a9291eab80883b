/*
 * Checks the blocking HTTP client first with single calls, then with downloads to disk, and last
 * through the pooled task that retries over a list of URLs. Servers run inside the test process:
 * Loopback gives well-formed answers through httplib routes, while RawServer writes raw bytes so
 * that a peer can stall or break off. Client calls run on the test's own thread or on workers, but
 * log lines and task handlers arrive on the main thread, so a test has to run frames through
 * EngineWorld before it looks for them. Task tests collect handler calls in a Calls record, which
 * has to outlive the task that refers to it.
 */
#include "update/http/http.h"

#include <gtest/gtest.h>

#include <regex>

#include "core/string_expansion.h"
#include "update/http/http_task.h"
#include "update/http/thread_pool.h"
#include "update/http_test_support.h"

namespace Korvane::Core::Runtime::Http {
namespace {

using namespace std::chrono_literals;
using namespace testing;
namespace fs = std::filesystem;

// Shortened deadlines for the tests whose peers go silent. The time bounds in those tests, such as
// 0.28 to 1.5 seconds, are chosen around these 300 ms and have to move with them.
const Http::Deadlines kTight{300ms, 300ms};

// Keeps the fraction, so 300 ms becomes 0.3 and can be compared with bounds below one second.
double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Rebuilds the expected temporary path from the text hash instead of asking TempFileName, so the
// tests notice a change in the naming rule. The folder and the number are joined directly, so
// TempPath has to bring its own separator.
std::string TempOf(const std::string& savePath) {
  return Http::TempPath() + std::to_string(Korvane::TextHash(savePath));
}

// ---- single calls ----

TEST(Http, GetAndPostCarryTextBodiesAndContentTypes) {
  EngineWorld world;
  Loopback srv;
  srv.server().Get("/text", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("héllo", "text/plain");
  });
  srv.server().Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
    // Body and content type come back in one string, so a single comparison covers both.
    res.set_content(req.body + "|" + req.get_header_value("Content-Type"), "text/plain");
  });
  srv.Start();

  Http http;
  engine::LogCapture log;
  EXPECT_EQ(http.Get(srv.Url("/text")), "héllo");
  EXPECT_EQ(http.Status, HTTPStates::Successful);
  EXPECT_EQ(http.StatusCode, 200);
  EXPECT_EQ(http.Message, "");

  // The é arrives as it was written: Post sends the body unchanged, and percent-encoding is left
  // to whoever builds the form.
  EXPECT_EQ(http.Post(srv.Url("/echo"), "a=é", HttpPostContentType::Original),
            "a=é|application/x-www-form-urlencoded;charset=utf-8");
  EXPECT_EQ(http.Post(srv.Url("/echo"), R"({"k":1})", HttpPostContentType::Json),
            R"({"k":1}|application/json;charset=utf-8)");
  EXPECT_EQ(http.Status, HTTPStates::Successful);

  EXPECT_EQ(log.Entries().size(), 0u);  // written on the main thread, later
  // Runs the log writes that the calls above queued for the main thread.
  world.Frame();
  EXPECT_EQ(log.Count(engine::LogType::Log, "Get 请求 URL : " + srv.Url("/text")), 1);
  // The body's length in characters is logged, never the body.
  EXPECT_EQ(log.Count(engine::LogType::Log, "Post 请求 URL : " + srv.Url("/echo") +
                                                "，参数为 : 3，内容类型为 : " +
                                                std::string(HttpPostContentType::Original)),
            1);
  // The 3 in the logged line counts é as one character; its UTF-8 form has two bytes, so a byte
  // count would give 4.
  EXPECT_FALSE(log.Contains("a=é"));
}

TEST(Http, FormValuesArePercentEncoded) {
  EXPECT_EQ(Http::UrlEncode("AZaz09-_.~"), "AZaz09-_.~");
  // Encoding works on UTF-8 bytes, so é turns into the two escapes %C3%A9. A space becomes %20 and
  // a literal plus becomes %2B, which keeps the two apart for a form decoder that reads + as a
  // space.
  EXPECT_EQ(Http::UrlEncode("a b&c=d/é+%"), "a%20b%26c%3Dd%2F%C3%A9%2B%25");
  EXPECT_EQ(Http::BuildForm({{"k", "v"}, {"x y", ""}}), "k=v&x%20y=");

  EngineWorld world;
  Loopback srv;
  // Filled on the server's side before it answers, and read here only after Post has returned.
  std::map<std::string, std::string> seen;
  srv.server().Post("/form", [&](const httplib::Request& req, httplib::Response& res) {
    for (const auto& [k, v] : req.params) seen[k] = v;
    res.set_content("ok", "text/plain");
  });
  srv.Start();
  // Each value holds characters with a meaning of their own in a form or URL. Sent raw, "a b&c=d"
  // would be split at the ampersand, and the plus in "1.0.0+beta=1" would be decoded as a space.
  const std::vector<std::pair<std::string, std::string>> fields = {
      {"channelId", "a b&c=d"}, {"groupId", "组/1?#"}, {"AppVersion", "1.0.0+beta=1"}};
  Http http;
  EXPECT_EQ(http.Post(srv.Url("/form"), Http::BuildForm(fields), HttpPostContentType::Original),
            "ok");
  for (const auto& [k, v] : fields) EXPECT_EQ(seen[k], v) << k;
  // An unescaped ampersand in channelId would have added a fourth key, c.
  EXPECT_EQ(seen.size(), 3u);
}

TEST(Http, StatusCodesOutsideSuccessAreHttpErrors) {
  EngineWorld world;
  Loopback srv;
  srv.server().Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    res.status = std::stoi(req.matches[1]);
    // 204 and 304 responses carry no body by the HTTP standard.
    if (res.status != 304 && res.status != 204) res.set_content("page", "text/plain");
  });
  srv.Start();
  struct Case {
    int code;
    HTTPStates status;
    std::string text;
  };
  // Success is wider than 200: 201, 204 and 304 count too, the last two with empty text. For 404
  // and 500 the server does send "page", but the call returns an empty string, so an error page
  // cannot be mistaken for content.
  for (const auto& c : std::vector<Case>{{404, HTTPStates::HttpError, ""},
                                         {500, HTTPStates::HttpError, ""},
                                         {201, HTTPStates::Successful, "page"},
                                         {204, HTTPStates::Successful, ""},
                                         {304, HTTPStates::Successful, ""}}) {
    SCOPED_TRACE(c.code);
    engine::LogCapture log;
    Http http;
    const std::string url = srv.Url("/status/" + std::to_string(c.code));
    EXPECT_EQ(http.Get(url), c.text);
    EXPECT_EQ(http.Status, c.status);
    EXPECT_EQ(http.StatusCode, c.code);
    EXPECT_EQ(http.IsSuccess(), c.status == HTTPStates::Successful);
    world.Frame();
    const std::string line =
        "请求 " + url + " 失败，错误码 " + std::to_string(c.code) + "，错误信息 ";
    EXPECT_EQ(log.Count(engine::LogType::Error, line), c.status == HTTPStates::HttpError ? 1 : 0);
    if (c.status == HTTPStates::HttpError) {
      // The message names the code in parentheses, for example "(404)".
      EXPECT_NE(http.Message.find("(" + std::to_string(c.code) + ")"), std::string::npos);
    }
  }
}

TEST(Http, RedirectsAreFollowedToHttpOnlyAndAtMostFiveTimes) {
  EngineWorld world;
  Loopback srv;
  std::atomic<int> loops{0};
  srv.server().Get("/text", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("landed", "text/plain");
  });
  // The target is a bare path, so the client has to resolve it against the URL it just requested.
  srv.server().Get(
      "/go", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/text"); });
  srv.server().Get("/loop", [&](const httplib::Request&, httplib::Response& res) {
    ++loops;
    res.set_redirect("/loop");
  });
  srv.server().Get("/ftp", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("ftp://127.0.0.1/x");
  });
  srv.server().Get("/file", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("file:///etc/passwd");
  });
  srv.Start();

  Http http;
  EXPECT_EQ(http.Get(srv.Url("/go")), "landed");
  EXPECT_EQ(http.Status, HTTPStates::Successful);

  // Once the limit is used up, the last 302 becomes the result and is reported as an HttpError.
  // The server sees the first request plus one for each redirect followed, so a limit of five
  // gives six hits.
  EXPECT_EQ(http.Get(srv.Url("/loop")), "");
  EXPECT_EQ(http.Status, HTTPStates::HttpError);
  EXPECT_EQ(http.StatusCode, 302);
  EXPECT_EQ(loops, 1 + Http::MaxRedirects);

  // A redirect to another scheme is not followed. The 302 itself is the outcome, and nothing is
  // read from the ftp or file target.
  for (const std::string path : {"/ftp", "/file"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(http.Get(srv.Url(path)), "");
    EXPECT_EQ(http.Status, HTTPStates::HttpError);
    EXPECT_EQ(http.StatusCode, 302);
  }
}

TEST(Http, SelfSignedHttpsServerIsRefused) {
  EngineWorld world;
  // Declared before the server, which receives raw pointers to the certificate and key, so that
  // both outlive it.
  testing::SelfSignedCert cert;
  testing::BasicLoopback<httplib::SSLServer> srv(cert.cert.get(), cert.key.get());
  std::atomic<int> hits{0};
  srv.server().Get("/secret", [&](const httplib::Request&, httplib::Response& res) {
    ++hits;
    res.set_content("secret", "text/plain");
  });
  srv.Start();

  Http http;
  EXPECT_EQ(http.Get(srv.Url("/secret", "https")), "");
  // The TLS handshake fails before there is any HTTP response, hence the status code 0.
  EXPECT_EQ(http.Status, HTTPStates::GetResponseError);
  EXPECT_EQ(http.StatusCode, 0);
  EXPECT_FALSE(http.Message.empty());
  // Shows that the request itself was not delivered. Looking only at the returned text would miss
  // a client that sends first and discards the answer afterwards.
  EXPECT_EQ(hits, 0);
}

TEST(Http, ResponseHeadDeadline) {
  EngineWorld world(kTight);
  // Accepts the request and then stays silent, so connecting and sending succeed and only the wait
  // for the response head can time out. The 10 s hold is longer than the upper time bound, so a
  // call that returns in time was ended by the client.
  RawServer silent([](int fd, std::stop_token stop) {
    RawServer::ReadHead(fd, stop);
    RawServer::Hold(stop, 10s);
  });
  // The same client serves both rounds, so the POST also shows that it still works after a call
  // that timed out.
  Http http;
  for (const bool post : {false, true}) {
    SCOPED_TRACE(post ? "post" : "get");
    const auto start = std::chrono::steady_clock::now();
    const std::string text = post ? http.Post(silent.Url("/"), "a=1", HttpPostContentType::Original)
                                  : http.Get(silent.Url("/"));
    const double took = Seconds(std::chrono::steady_clock::now() - start);
    EXPECT_EQ(text, "");
    // The request went out; its answer never came.
    EXPECT_EQ(http.Status, HTTPStates::GetResponseError);
    EXPECT_EQ(http.StatusCode, 0);
    // The lower bound proves that the call waited for its deadline instead of failing at once; it
    // sits slightly under 0.3 to allow for timer rounding.
    EXPECT_GE(took, 0.28);
    EXPECT_LT(took, 1.5);
  }
}

TEST(Http, ResponseHeadDeadlineAtItsRealValueOfThreeSeconds) {
  // Uses the default deadlines rather than kTight, so this test really takes about three seconds.
  EngineWorld world(Http::Deadlines{});
  RawServer silent([](int fd, std::stop_token stop) {
    RawServer::ReadHead(fd, stop);
    RawServer::Hold(stop, 10s);
  });
  Http http;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(http.Get(silent.Url("/")), "");
  const double took = Seconds(std::chrono::steady_clock::now() - start);
  EXPECT_EQ(http.Status, HTTPStates::GetResponseError);
  EXPECT_GE(took, 2.95);
  EXPECT_LT(took, 4.5);
}

// Peers that answer 200 and then misbehave in the body.
TEST(Http, BodiesThatStallBreakOffOrLieFailTheCall) {
  EngineWorld world(kTight);
  struct Case {
    std::string name;
    std::string head;
    std::string body;
    bool hold;  // keep the connection open without sending more
  };
  // In the chunked case the sizes are hexadecimal: "a" announces ten bytes and gets them, then
  // "ff" announces 255 and only two follow. The other cases state a Content-Length larger than the
  // body they send.
  const std::vector<Case> cases = {
      {"stalls", "Content-Length: 100", std::string(10, 'x'), true},
      {"closes mid-body", "Content-Length: 1000", std::string(100, 'x'), false},
      {"claims more than it sends", "Content-Length: 20", "short", false},
      {"claims an absurd length", "Content-Length: 999999999999999", "abc", false},
      {"chunked then breaks off", "Transfer-Encoding: chunked", "a\r\n0123456789\r\nff\r\nxy",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawServer srv([&](int fd, std::stop_token stop) {
      RawServer::ReadHead(fd, stop);
      RawServer::Send(fd, "HTTP/1.1 200 OK\r\n" + c.head + "\r\n\r\n" + c.body);
      // Without the hold the handler returns right after sending, which ends the connection in the
      // middle of the body.
      if (c.hold) RawServer::Hold(stop, 10s);
    });
    Http http;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(http.Get(srv.Url("/")), "");
    EXPECT_LT(Seconds(std::chrono::steady_clock::now() - start), 1.5);
    // The head did arrive, so the code stays 200 and only the status tells of the failure. The
    // part of the body already received is not handed out.
    EXPECT_EQ(http.Status, HTTPStates::GetResponseStreamError);
    EXPECT_EQ(http.StatusCode, 200);
    EXPECT_FALSE(http.Message.empty());

    // The same peers again, now for a download. All cases share this path, which works because a
    // failed download leaves no file there.
    const std::string save = world.Data() + "/out/file.bin";
    EXPECT_EQ(http.Download(srv.Url("/"), save, nullptr), "");
    EXPECT_EQ(http.Status, HTTPStates::GetResponseStreamError);
    EXPECT_FALSE(fs::exists(save));
  }
}

// ---- downloads ----

TEST(Http, DownloadStreamsThroughTheHashNamedTemporaryIntoANewFolder) {
  EngineWorld world;
  std::string body(50000, '\0');
  // Covers zero bytes and bytes above 127, so the body cannot pass through text handling
  // unnoticed. A period of 253 has no factor in common with a power of two, so losing or repeating
  // a block of such a size shifts the pattern and fails the comparison.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i % 253);
  Loopback srv;
  srv.server().Get("/bundle", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(body, "application/octet-stream");
  });
  srv.Start();

  const std::string save = world.Data() + "/AssetBundles/deep/er/a.pavrel.bytes";
  const std::string temp = TempOf(save);
  EXPECT_EQ(temp.substr(0, world.Data().size()), world.Data());
  std::int64_t total = 0;
  std::int64_t largest = 0;
  bool temp_seen = false;
  Http http;
  engine::LogCapture log;
  // The callback gets the size of each chunk, not a running total, so the sizes have to add up to
  // 50000. Looking for the temporary from inside it shows that data goes there while the download
  // is still under way.
  const std::string got = http.Download(srv.Url("/bundle"), save, [&](std::int64_t n) {
    temp_seen = temp_seen || fs::exists(temp);
    total += n;
    largest = std::max(largest, n);
  });
  // A download returns the save path on success and an empty string on failure, which lets
  // HttpTask treat it like text.
  EXPECT_EQ(got, save);
  EXPECT_EQ(http.Status, HTTPStates::Successful);
  EXPECT_TRUE(temp_seen);
  EXPECT_EQ(total, static_cast<std::int64_t>(body.size()));
  EXPECT_LE(largest, Http::BuffSize);
  EXPECT_EQ(ReadFile(save), body);
  // The temporary was moved to its final place, not copied.
  EXPECT_FALSE(fs::exists(temp));
  world.Frame();
  EXPECT_EQ(log.Count(engine::LogType::Log, "请求下载文件 " + srv.Url("/bundle") + " 至 " + save),
            1);

  // The temporary name is the text hash of the save path ("abc" gives 96354).
  EXPECT_EQ(Http::TempFileName("abc"), "96354");
  // 96354 is (97 * 31 + 98) * 31 + 99, from the character codes of "abc". The hash is signed, so a
  // name may begin with a minus sign.
  EXPECT_EQ(Http::TempFileName("/data/x")[0] == '-', Korvane::TextHash("/data/x") < 0);
}

TEST(Http, DownloadNeverReplacesAnExistingFile) {
  EngineWorld world;
  Loopback srv;
  srv.server().Get("/bundle", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("new content", "application/octet-stream");
  });
  srv.server().Get("/missing",
                   [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
  srv.Start();
  const std::string save = world.Data() + "/AssetBundles/a.pavrel.bytes";
  WriteFile(save, "old content");

  Http http;
  engine::LogCapture log;
  // The transfer itself succeeds and only the final move is refused, so the status is
  // MoveFileError and the existing file keeps its content.
  EXPECT_EQ(http.Download(srv.Url("/bundle"), save, nullptr), "");
  EXPECT_EQ(http.Status, HTTPStates::MoveFileError);
  EXPECT_FALSE(http.Message.empty());
  EXPECT_EQ(ReadFile(save), "old content");
  EXPECT_EQ(ReadFile(TempOf(save)), "new content");  // left in the temporary folder
  world.Frame();
  EXPECT_EQ(
      log.Count(engine::LogType::Error, "移动文件 " + TempOf(save) + " 至 " + save + " 失败, "), 1);

  // An error status writes no temporary at all.
  fs::remove(TempOf(save));
  // The old file is still at the save path, yet the 404 is what gets reported: the response status
  // is checked before anything is written or moved.
  EXPECT_EQ(http.Download(srv.Url("/missing"), save, nullptr), "");
  EXPECT_EQ(http.Status, HTTPStates::HttpError);
  EXPECT_FALSE(fs::exists(TempOf(save)));
}

TEST(Http, TwoDownloadsToOnePathNeverShareATemporary) {
  EngineWorld world;
  const std::size_t size = 40000;
  std::atomic<int> arrived{0};
  std::atomic<bool> release{false};
  RawServer srv([&](int fd, std::stop_token stop) {
    RawServer::ReadHead(fd, stop);
    // The first connection is filled with 'a' and the second with 'b', so a file mixed from both
    // would be recognisable.
    const char fill = arrived++ == 0 ? 'a' : 'b';
    const std::string body(size, fill);
    // Sends half the body and then waits for release, which keeps both downloads open at the same
    // time with their temporaries on disk.
    RawServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n" +
                            body.substr(0, size / 2));
    while (!release && !stop.stop_requested()) std::this_thread::sleep_for(2ms);
    RawServer::Send(fd, body.substr(size / 2));
  });
  const std::string save = world.Data() + "/AssetBundles/same.pavrel.bytes";
  const std::string temp = TempOf(save);

  // Each thread writes only its own element, and the vector keeps its size, so no lock is needed.
  std::vector<HTTPStates> states(2);
  std::vector<std::jthread> threads;
  for (int i = 0; i < 2; ++i) {
    threads.emplace_back([&, i] {
      Http http;
      http.Download(srv.Url("/"), save, nullptr);
      states[i] = http.Status;
    });
  }
  // The download that finds the plain name taken uses the same name with ".1" added.
  const auto both = [&] { return fs::exists(temp) && fs::exists(temp + ".1"); };
  testing::WaitUntil(both, 5s);
  // EXPECT rather than ASSERT: returning here would join the client threads while the server still
  // holds back the second halves.
  EXPECT_TRUE(both());
  release = true;
  // Destroying the jthreads joins them, which has to happen before states is read.
  threads.clear();

  // Either download may reach the move first, so the outcomes are compared without regard to
  // order: one wins and the other finds the file already there.
  std::multiset<HTTPStates> outcome(states.begin(), states.end());
  EXPECT_EQ(outcome,
            (std::multiset<HTTPStates>{HTTPStates::Successful, HTTPStates::MoveFileError}));
  const std::string content = ReadFile(save);
  EXPECT_TRUE(content == std::string(size, 'a') || content == std::string(size, 'b'));
}

// ---- tasks ----

// Records its handler calls; WorkFinished shows when its worker is done.
class RecordingTask : public HttpTask {
 public:
  // Reached only when WorkRun returns normally. A cancelled or throwing item leaves the flag
  // false, and queuing a task again does not reset it.
  void WorkFinished() override { worker_done = true; }
  std::atomic<bool> worker_done{false};
};

// Needs no lock, because both handlers run on the main thread, where the tests read the vectors
// too. The text field holds the content for finished calls and the error message for error calls.
struct Calls {
  struct Call {
    HTTPStates status;
    std::string text;
    int code;
    std::thread::id thread;
  };
  std::vector<Call> finished;
  std::vector<Call> errors;
};

// The nth finished call returns answers[n], and calls past the end of the list are accepted. With
// {false, false, true} two results are rejected and the third is taken; with the default empty
// list the first one is taken. The record is captured by reference, the answers by copy.
std::shared_ptr<RecordingTask> MakeTask(Calls& calls, std::vector<std::string> urls,
                                        std::vector<bool> answers = {}) {
  auto task = std::make_shared<RecordingTask>();
  task->UrlList = std::move(urls);
  task->FinishedHandler = [&calls, answers](HttpTask&, HTTPStates s, const std::string& text,
                                            int code) {
    calls.finished.push_back({s, text, code, std::this_thread::get_id()});
    const std::size_t n = calls.finished.size() - 1;
    return n < answers.size() ? static_cast<bool>(answers[n]) : true;
  };
  task->ErrorHandler = [&calls](HttpTask&, HTTPStates s, const std::string& message, int code) {
    calls.errors.push_back({s, message, code, std::this_thread::get_id()});
  };
  return task;
}

TEST(HttpTask, TwoDeadHostsGetEveryAttemptInOrderThenOneErrorCall) {
  EngineWorld world;
  const std::string a = DeadUrl("/a");
  const std::string b = DeadUrl("/b");
  Calls calls;
  engine::LogCapture log;
  auto task = MakeTask(calls, {a, b});
  ThreadPool::Instance().AddTask(task);
  ASSERT_TRUE(world.PumpUntil([&] { return !calls.errors.empty(); }));
  // Keeps running frames for a while, so that a second error call would have time to show up.
  world.PumpFor(50ms);
  ASSERT_EQ(calls.errors.size(), 1u);
  EXPECT_EQ(calls.errors[0].status, HTTPStates::GetResponseError);
  EXPECT_EQ(calls.errors[0].code, 0);
  EXPECT_EQ(calls.errors[0].thread, std::this_thread::get_id());
  EXPECT_TRUE(calls.finished.empty());

  std::vector<std::string> order;
  for (const auto& e : log.Entries())
    if (e.message.starts_with("Get 请求 URL : "))
      order.push_back(e.message.substr(std::string("Get 请求 URL : ").size()));
  // The client logs one line per GET, so the log gives the order of attempts: three per URL, the
  // default RetryMax, with the first URL used up before the second is tried.
  EXPECT_EQ(order, (std::vector<std::string>{a, a, a, b, b, b}));
}

TEST(HttpTask, FailingHostIsTriedRetryMaxTimesBeforeTheNext) {
  EngineWorld world;
  std::atomic<int> bad_hits{0};
  std::atomic<int> good_hits{0};
  Loopback bad;
  bad.server().Get("/v", [&](const httplib::Request&, httplib::Response& res) {
    ++bad_hits;
    res.status = 500;
  });
  bad.Start();
  Loopback good;
  good.server().Get("/v", [&](const httplib::Request&, httplib::Response& res) {
    ++good_hits;
    res.set_content("ok", "text/plain");
  });
  good.Start();

  Calls calls;
  auto task = MakeTask(calls, {bad.Url("/v"), good.Url("/v")});
  ThreadPool::Instance().AddTask(task);
  ASSERT_TRUE(world.PumpUntil([&] { return !calls.finished.empty(); }));
  // The finished call is recorded before the worker has its answer. Waiting for the worker to end
  // makes sure that it stopped there and made no further request.
  ASSERT_TRUE(world.PumpUntil([&] { return task->worker_done.load(); }));
  EXPECT_EQ(bad_hits, 3);
  EXPECT_EQ(good_hits, 1);
  ASSERT_EQ(calls.finished.size(), 1u);
  EXPECT_EQ(calls.finished[0].status, HTTPStates::Successful);
  EXPECT_EQ(calls.finished[0].text, "ok");
  EXPECT_EQ(calls.finished[0].code, 200);
  EXPECT_EQ(calls.finished[0].thread, std::this_thread::get_id());
  EXPECT_TRUE(calls.errors.empty());
}

TEST(HttpTask, EmptyAnswersAndRejectedResultsCountAsAttempts) {
  EngineWorld world;
  std::atomic<int> empty_hits{0};
  std::atomic<int> text_hits{0};
  Loopback srv;
  srv.server().Get("/empty", [&](const httplib::Request&, httplib::Response& res) {
    ++empty_hits;
    res.status = 200;
  });
  srv.server().Get("/text", [&](const httplib::Request&, httplib::Response& res) {
    ++text_hits;
    res.set_content("t", "text/plain");
  });
  srv.Start();

  {  // an empty 200 is retried, then reported as a successful status with code 200
    Calls calls;
    auto task = MakeTask(calls, {srv.Url("/empty")});
    ThreadPool::Instance().AddTask(task);
    ASSERT_TRUE(world.PumpUntil([&] { return !calls.errors.empty(); }));
    // WorkRun treats empty text as a failed attempt even when the status is Successful, so the
    // finished handler is not asked at all.
    EXPECT_EQ(empty_hits, 3);
    EXPECT_TRUE(calls.finished.empty());
    EXPECT_EQ(calls.errors[0].status, HTTPStates::Successful);
    EXPECT_EQ(calls.errors[0].code, 200);
  }
  {  // false, false, true: three attempts, no error call
    Calls calls;
    auto task = MakeTask(calls, {srv.Url("/text")}, {false, false, true});
    ThreadPool::Instance().AddTask(task);
    ASSERT_TRUE(world.PumpUntil([&] { return task->worker_done.load(); }));
    world.PumpFor(30ms);
    EXPECT_EQ(calls.finished.size(), 3u);
    EXPECT_TRUE(calls.errors.empty());
    EXPECT_EQ(text_hits, 3);
  }
  {  // rejected every time: the error call follows with Successful
    Calls calls;
    auto task = MakeTask(calls, {srv.Url("/text")}, {false, false, false});
    ThreadPool::Instance().AddTask(task);
    ASSERT_TRUE(world.PumpUntil([&] { return !calls.errors.empty(); }));
    EXPECT_EQ(calls.finished.size(), 3u);
    EXPECT_EQ(calls.errors[0].status, HTTPStates::Successful);
    // The server's counter is shared with the block above: three hits from there and three from
    // here.
    EXPECT_EQ(text_hits, 6);
  }
}

TEST(HttpTask, ZeroRetriesAndEmptyUrlList) {
  EngineWorld world;
  std::atomic<int> hits{0};
  Loopback srv;
  srv.server().Get("/v", [&](const httplib::Request&, httplib::Response& res) {
    ++hits;
    res.status = 500;
  });
  srv.Start();

  {  // one URL: gives up at once, without an attempt
    Calls calls;
    auto task = MakeTask(calls, {srv.Url("/v")});
    // With RetryMax 0 the check 0 >= 0 holds on the first pass, and index 0 is already the last
    // URL, so the loop ends before any attempt. The error handler then gets the neutral values.
    task->RetryMax = 0;
    ThreadPool::Instance().AddTask(task);
    ASSERT_TRUE(world.PumpUntil([&] { return !calls.errors.empty(); }));
    EXPECT_EQ(hits, 0);
    EXPECT_EQ(calls.errors[0].status, HTTPStates::None);
    EXPECT_EQ(calls.errors[0].code, 0);
  }
  {  // the first URL is skipped and every later one gets one attempt
    Calls calls;
    // The first pass moves on to index 1 before trying anything and attempts it. The second pass
    // finds 1 >= 0, moves to index 2 and attempts that. The third finds no URL left and ends the
    // loop, which makes two hits in all.
    auto task = MakeTask(calls, {DeadUrl(), srv.Url("/v"), srv.Url("/v")});
    task->RetryMax = 0;
    ThreadPool::Instance().AddTask(task);
    ASSERT_TRUE(world.PumpUntil([&] { return !calls.errors.empty(); }));
    EXPECT_EQ(hits, 2);
    EXPECT_EQ(calls.errors[0].status, HTTPStates::HttpError);
    EXPECT_EQ(calls.errors[0].code, 500);
  }
  {
    Calls calls;
    engine::LogCapture log;
    auto task = MakeTask(calls, {});
    ThreadPool::Instance().AddTask(task);
    // With an empty list WorkRun logs and returns without calling either handler, so the worker's
    // end is the only thing to wait for.
    ASSERT_TRUE(world.PumpUntil([&] { return task->worker_done.load(); }));
    world.PumpFor(30ms);
    EXPECT_EQ(log.Count(engine::LogType::Error, "URL列表为空，请检查URL!"), 1);
    EXPECT_TRUE(calls.errors.empty());
    EXPECT_TRUE(calls.finished.empty());
  }
}

TEST(HttpTask, FinishedHandlerIsAwaitedAndErrorHandlerIsNot) {
  EngineWorld world;
  Loopback srv;
  srv.server().Get("/v", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("v", "text/plain");
  });
  srv.Start();

  Calls calls;
  auto ok = MakeTask(calls, {srv.Url("/v")});
  ThreadPool::Instance().AddTask(ok);
  std::this_thread::sleep_for(200ms);  // no frame: the worker waits for the main thread
  // The request has been answered by now, but the worker is held in WaitOnMainThread until a frame
  // runs the handler.
  EXPECT_FALSE(ok->worker_done);
  ASSERT_TRUE(world.PumpUntil([&] { return ok->worker_done.load(); }));
  EXPECT_EQ(calls.finished.size(), 1u);

  auto failing = MakeTask(calls, {DeadUrl()});
  ThreadPool::Instance().AddTask(failing);
  // The worker ends without any frame running; the error call comes later.
  testing::WaitUntil([&] { return failing->worker_done.load(); }, 5s);
  EXPECT_TRUE(failing->worker_done);
  // The error call is only posted to the dispatcher, so the worker can end while the call is still
  // waiting for a frame.
  EXPECT_TRUE(calls.errors.empty());
  world.Frame();
  EXPECT_EQ(calls.errors.size(), 1u);

  // A finished task can be queued again; it starts its attempts afresh.
  ThreadPool::Instance().AddTask(failing);
  // WorkStart puts the URL index and the attempt count back to zero; a count left at 3 would end
  // WorkRun before its first attempt. The wait is on the error count because worker_done is still
  // true from the first run.
  ASSERT_TRUE(world.PumpUntil([&] { return calls.errors.size() == 2; }));
}

TEST(HttpTask, CancelStopsARunningDownloadWithoutAnyHandler) {
  EngineWorld world;
  // Announces 100000 bytes, sends 1000 and then stalls, so the download is caught in the middle of
  // the body.
  RawServer srv([](int fd, std::stop_token stop) {
    RawServer::ReadHead(fd, stop);
    RawServer::Send(fd,
                    "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(1000, 'x'));
    RawServer::Hold(stop, 10s);
  });
  Calls calls;
  std::atomic<std::int64_t> written{0};
  auto task = MakeTask(calls, {srv.Url("/")});
  task->SavePath = world.Data() + "/cancelled.bin";
  // Runs on the worker thread, hence the atomic counter.
  task->RunCallBack = [&](std::int64_t n) { written += n; };
  ThreadPool::Instance().AddTask(task);
  // Waits for the first chunk, so that the cancel meets a running download and not an item still
  // in the queue.
  ASSERT_TRUE(world.PumpUntil([&] { return written.load() > 0; }));
  const auto start = std::chrono::steady_clock::now();
  task->Cancel();
  // A cancelled item skips WorkFinished, so worker_done would stay false. The count of active
  // workers drops once the worker has left the item and gone back to the pool.
  ASSERT_TRUE(world.PumpUntil([&] { return ThreadPool::Instance().CurAictiveThreadCount() == 0; }));
  EXPECT_LT(Seconds(std::chrono::steady_clock::now() - start), 1.0);
  // Gives a handler call posted by mistake the frames it would need to appear.
  world.PumpFor(50ms);
  EXPECT_TRUE(calls.finished.empty());
  EXPECT_TRUE(calls.errors.empty());
  EXPECT_FALSE(fs::exists(task->SavePath));
}

}  // namespace
}  // namespace Korvane::Core::Runtime::Http

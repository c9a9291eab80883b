/*
 * Exercises HttpManager from C++ against a loopback server: the instance handle, the callback
 * forms with and without a table, failures, and replies whose references are already gone. The
 * fixture creates the component, and the tests send requests through it and pump the world until
 * the callback or the log shows the answer. Callbacks write to locals of the test by reference, so
 * each test waits for its answers before it returns.
 */
#include "update/http/http_manager.h"

#include <gtest/gtest.h>

#include "update/http_test_support.h"

namespace Korvane {
namespace {

using namespace std::chrono_literals;
using namespace testing;

// The -1 values show that no answer has come yet, as no expected status or code is negative.
struct Answer {
  int status = -1;
  std::string text;
  int code = -1;
  std::thread::id thread;
  int calls = 0;
};

// Stands in for a script table; the templated Request accepts any type held by a shared_ptr.
struct Table {
  std::string name = "panel";
};

// The world is the first member, so it is built before the server and the manager handle and
// destroyed after them.
class HttpManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    srv_.server().Get("/get", [&](const httplib::Request&, httplib::Response& res) {
      ++hits_;
      res.set_content("got it", "text/plain");
    });
    srv_.server().Post("/post", [&](const httplib::Request& req, httplib::Response& res) {
      ++hits_;
      // Echoes the body and the content type, so the test can read from the answer what was
      // actually sent.
      res.set_content("posted " + req.body + " as " + req.get_header_value("Content-Type"),
                      "text/plain");
    });
    srv_.server().Get("/fail", [&](const httplib::Request&, httplib::Response& res) {
      ++hits_;
      res.status = 500;
    });
    srv_.Start();
    auto go = engine::GameObject::Create("KorvaneGameSDK");
    manager_ = go->AddComponent<HttpManager>();
  }

  EngineWorld world_;
  Loopback srv_;
  std::atomic<int> hits_{0};
  engine::Handle<HttpManager> manager_;
};

TEST_F(HttpManagerTest, TheCreatedComponentIsTheInstance) {
  EXPECT_EQ(HttpManager::Instance(), manager_);
  auto second = engine::GameObject::Create("other")->AddComponent<HttpManager>();
  EXPECT_EQ(HttpManager::Instance(), second);
  engine::Object::DestroyImmediate(second);
  // The first component still exists, but the instance does not return to it.
  EXPECT_FALSE(HttpManager::Instance());
}

TEST_F(HttpManagerTest, GetWithTableCallsBackOnTheMainThreadAndReleasesBoth) {
  auto table = std::make_shared<Table>();
  Answer a;
  std::string seen_table;
  // Table has to be named, because it cannot be deduced from a lambda where a std::function is
  // expected.
  manager_->Request<Table>(srv_.Url("/get"), "", table,
                           [&](Table& t, int status, const std::string& text, int code) {
                             seen_table = t.name;
                             // The whole struct is replaced, so the old count is read and carried
                             // over plus one; a second callback would leave calls at 2.
                             a = {status, text, code, std::this_thread::get_id(), a.calls + 1};
                           });
  ASSERT_TRUE(world_.PumpUntil([&] { return a.calls > 0; }));
  // Keeps pumping after the first answer so that a repeated callback would be noticed.
  world_.PumpFor(30ms);
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(seen_table, "panel");
  EXPECT_EQ(a.status, 1);
  EXPECT_EQ(a.text, "got it");
  EXPECT_EQ(a.code, 200);
  EXPECT_EQ(a.thread, std::this_thread::get_id());
  EXPECT_EQ(table.use_count(), 1);  // the request let go of the table
}

TEST_F(HttpManagerTest, FormPostWithoutTable) {
  Answer a;
  engine::LogCapture log;
  manager_->Request(srv_.Url("/post"), "k=v%20w",
                    [&](int status, const std::string& text, int code) {
                      a = {status, text, code, std::this_thread::get_id(), a.calls + 1};
                    });
  ASSERT_TRUE(world_.PumpUntil([&] { return a.calls > 0; }));
  EXPECT_EQ(a.status, 1);
  EXPECT_EQ(a.text, "posted k=v%20w as application/x-www-form-urlencoded;charset=utf-8");
  EXPECT_EQ(a.code, 200);
  EXPECT_EQ(log.Count(engine::LogType::Log, "result:posted k=v%20w"), 1);
}

TEST_F(HttpManagerTest, FailuresReachTheCallbackWithTheLastStatusAndNoText) {
  struct Case {
    std::string url;
    int status;
    int code;
    int hits;
  };
  // /fail is tried three times and keeps the server's 500. The dead address gets no HTTP answer,
  // so its code is 0 and the hit counter does not move.
  for (const auto& c : std::vector<Case>{{srv_.Url("/fail"), 7, 500, 3}, {DeadUrl(), 5, 0, 0}}) {
    SCOPED_TRACE(c.url);
    hits_ = 0;
    Answer a;
    engine::LogCapture log;
    manager_->Request(c.url, "", [&](int status, const std::string& text, int code) {
      a = {status, text, code, std::this_thread::get_id(), a.calls + 1};
    });
    ASSERT_TRUE(world_.PumpUntil([&] { return a.calls > 0; }));
    world_.PumpFor(30ms);
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(a.status, c.status);
    EXPECT_EQ(a.text, "");
    EXPECT_EQ(a.code, c.code);
    EXPECT_EQ(hits_, c.hits);
    // Three attempts still give a single warning, since the error handler runs once, after the
    // last of them.
    EXPECT_EQ(log.Count(engine::LogType::Warning, "error:" + std::to_string(c.status) + ", msg:"),
              1);
    EXPECT_EQ(log.Count(engine::LogType::Warning, ", statusCode:" + std::to_string(c.code)), 1);
  }
}

// A script reference that its owner may have released already.
class ScriptReply : public HttpReply {
 public:
  // Both answers come from plain flags, which a test can clear before sending to imitate an owner
  // that released its reference early.
  bool HasFunction() const override { return function_alive; }
  bool HasTable() const override { return table_alive; }
  void Call(bool withTable, int status, const std::string&, int) override {
    ++calls;
    called_with_table = withTable;
    last_status = status;
  }
  // Clearing the flag makes the reference absent from then on, and the counter would reveal a
  // second release.
  void ReleaseFunction() override {
    function_alive = false;
    ++releases;
  }
  void ReleaseTable() override {
    table_alive = false;
    ++releases;
  }
  bool function_alive = true;
  bool table_alive = true;
  bool called_with_table = false;
  int calls = 0;
  int releases = 0;
  int last_status = -1;
};

TEST_F(HttpManagerTest, ReleasedReferencesCountAsAbsent) {
  auto released_function = std::make_shared<ScriptReply>();
  released_function->function_alive = false;
  auto released_table = std::make_shared<ScriptReply>();
  released_table->table_alive = false;
  auto both = std::make_shared<ScriptReply>();
  for (const auto& reply : {released_function, released_table, both})
    manager_->Request(srv_.Url("/get"), "", reply);
  // Starting the capture after three requests loses nothing: results are logged on the main
  // thread, which has not been pumped since they were sent.
  engine::LogCapture log;
  manager_->Request(srv_.Url("/get"), "");  // no function: only logged
  ASSERT_TRUE(world_.PumpUntil(
      [&] { return hits_ == 4 && log.Count(engine::LogType::Log, "result:got it") == 4; }));

  EXPECT_EQ(released_function->calls, 0);
  EXPECT_EQ(released_function->releases, 1);  // its table is still let go
  EXPECT_EQ(released_table->calls, 1);
  // The function is still called, just without a table in front.
  EXPECT_FALSE(released_table->called_with_table);
  EXPECT_EQ(both->calls, 1);
  EXPECT_TRUE(both->called_with_table);
  EXPECT_EQ(both->last_status, 1);
  // One release for the function and one for the table.
  EXPECT_EQ(both->releases, 2);
}

}  // namespace
}  // namespace Korvane

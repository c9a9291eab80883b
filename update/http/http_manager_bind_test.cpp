// Script HTTP requests against a loopback server: the callback with and
// without its table, failures, and every reference released exactly once.

#include "update/http/http_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "testing/script_holders.h"
#include "update/bind.h"
#include "update/http_test_support.h"

namespace Korvane {
namespace {

using namespace std::chrono_literals;

// Runs the script binding against a live server. The counter is atomic because the route handlers
// run on the server's side while the test pumps the world.
class LuaHttpManagerTest : public testing::HolderTest {
 protected:
  std::vector<Lua::BindFunction> Binders() const override {
    return {&testing::BindEngineBases, &BindUpdate};
  }
  void SetUp() override {
    own_loop = false;
    world = std::make_unique<testing::EngineWorld>();
    srv.server().Get("/get", [this](const httplib::Request&, httplib::Response& res) {
      ++hits;
      res.set_content("got it", "text/plain");
    });
    srv.server().Post("/post", [this](const httplib::Request& req, httplib::Response& res) {
      ++hits;
      res.set_content("posted " + req.body, "text/plain");
    });
    srv.server().Get("/fail", [this](const httplib::Request&, httplib::Response& res) {
      ++hits;
      res.status = 500;
    });
    srv.Start();
    HolderTest::SetUp();
    engine::GameObject::Create("KorvaneGameSDK")->AddComponent<HttpManager>();
    state.Set("base", srv.Url(""));
    state.Set("dead", testing::DeadUrl());
    // answer records the number of arguments before the arguments themselves, so a nil passed in
    // place of a missing table would show up as a count of 4 instead of 3.
    Run(R"lua(
      H = Korvane.HttpManager.Instance
      answers = 0
      function answer(...) answers = answers + 1 record(select('#', ...), ...) end
      page = watched({name = 'page'})
    )lua");
    // Taken after the setup script, so that the references it leaves behind belong to the
    // baseline.
    base = state.LiveReferences();
  }
  void TearDown() override {
    // The world goes first, while the Lua state that pending replies refer to still exists.
    world.reset();
    HolderTest::TearDown();
  }

  // Accepts more than n answers, so a surplus one ends the wait and is left for the exact checks
  // that follow.
  bool WaitAnswers(int n) {
    return world->PumpUntil([&] { return Eval<int>("answers") >= n; });
  }

  std::unique_ptr<testing::EngineWorld> world;
  testing::Loopback srv;
  std::atomic<int> hits{0};
};

TEST_F(LuaHttpManagerTest, AnswersWithAndWithoutTheTableAndReleasesBoth) {
  Run(R"lua(
    assert(H ~= nil and H == Korvane.HttpManager.Instance)
    H:Request(base .. '/get', '', page, watched(function(...) answer(...) end))
  )lua");
  // The table and the function are both held while the request is pending.
  EXPECT_EQ(Held(), 2);
  ASSERT_TRUE(WaitAnswers(1));
  Run(R"lua(
    H:Request(base .. '/post', 'k=v%20w', nil, watched(function(...) answer(...) end))
    H:Request(base .. '/get', nil, nil, watched(function(...) answer(...) end))
  )lua");
  ASSERT_TRUE(WaitAnswers(3));
  world->PumpFor(30ms);
  const std::string log = Log();
  // Four arguments: the table, shown by its name, then status 1, the text and the HTTP code.
  EXPECT_NE(log.find("4|page|1|got it|200"), std::string::npos) << log;
  EXPECT_NE(log.find("3|1|posted k=v%20w|200"), std::string::npos)
      << "no table, no nil in its place: " << log;
  EXPECT_NE(log.find("3|1|got it|200"), std::string::npos) << "a missing param is a GET: " << log;
  EXPECT_EQ(Eval<int>("answers"), 3);
  EXPECT_EQ(Held(), 0);
  // The global was the last owner of the table, so nothing watched may remain once it is cleared.
  Run("page = nil");
  EXPECT_EQ(Watched(), 0);
}

TEST_F(LuaHttpManagerTest, FailuresAnswerOnceWithTheLastStatusAndNoText) {
  Run(R"lua(
    H:Request(base .. '/fail', '', page, answer)
    H:Request(dead, '', nil, answer)
  )lua");
  ASSERT_TRUE(WaitAnswers(2));
  world->PumpFor(30ms);
  const std::string log = Log();
  // The empty field between 7 and 500 is the text, which a failure leaves empty.
  EXPECT_NE(log.find("4|page|7||500"), std::string::npos) << log;
  EXPECT_NE(log.find("3|5||0"), std::string::npos) << log;
  // The dead address never reaches this server, so all three hits come from /fail.
  EXPECT_EQ(hits, 3) << "three attempts at the failing address";
  EXPECT_EQ(capture.Count(engine::LogType::Warning, "error:7, msg:"), 1);
  EXPECT_EQ(Held(), 0);
}

TEST_F(LuaHttpManagerTest, ReferencesGoAlsoWhenTheCallbackFailsOrIsMissing) {
  // Three shapes of request: a callback that raises an error, a table without a function, and
  // neither of them. Only the first can raise answers, so the test waits for the logged results
  // instead.
  Run(R"lua(
    H:Request(base .. '/get', '', watched({name = 'failing'}), watched(function() answers = answers + 1 error('callback failed') end))
    H:Request(base .. '/get', '', watched({name = 'alone'}))
    H:Request(base .. '/get')
  )lua");
  // Two references from the first request, one from the second and none from the third.
  EXPECT_EQ(Held(), 3);
  ASSERT_TRUE(
      world->PumpUntil([&] { return capture.Count(engine::LogType::Log, "result:got it") == 3; }));
  world->PumpFor(30ms);
  EXPECT_EQ(Eval<int>("answers"), 1);
  EXPECT_EQ(capture.Count(engine::LogType::Error, "callback failed"), 1)
      << "logged, not thrown to a script";
  // The failing callback's pair is dropped by the guard inside Call, the lone table by Deliver,
  // which releases it without calling anything.
  EXPECT_EQ(Held(), 0);
  Run("page = nil");
  EXPECT_EQ(Watched(), 0);
}

}  // namespace
}  // namespace Korvane

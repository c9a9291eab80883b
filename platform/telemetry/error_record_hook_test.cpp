/*
 * Raises entries in the engine log and checks which of them the hook turns into record points.
 * Most tests count the log line of the report; the last two also configure an endpoint and pump
 * frames until the request has arrived or failed. The hook's state is static and outlives a single
 * test, so the tests that expect a first install to return true need a world in which no earlier
 * hook is still subscribed.
 */
#include "platform/telemetry/error_record_hook.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "engine/object/game_object.h"
#include "engine/runtime/dispatcher.h"
#include "platform/platform_test_support.h"
#include "update/http/http_manager.h"

namespace Korvane::platform_test {
namespace {

using engine::Debug;
using engine::LogType;

// Has to follow the wording of the report's log line. If that changes, the counts drop to 0 and
// the tests that expect 0 no longer prove anything.
constexpr std::string_view kQueued = "=========000000打点数据========Game_Pavrel_Error";

class ErrorRecordHookTest : public PlatformTest {
 protected:
  int Reports() const { return capture_.Count(LogType::Log, kQueued); }
};

TEST_F(ErrorRecordHookTest, OneLoggedExceptionGivesOneRecordPoint) {
  EXPECT_TRUE(InstallErrorRecordHook());
  // The refused second install must add no listener, or the single exception below would count as
  // 2.
  EXPECT_FALSE(InstallErrorRecordHook());
  EXPECT_TRUE(IsErrorRecordHookInstalled());

  Debug::LogException("boom", "at Lua.Main:12");
  EXPECT_EQ(Reports(), 1);
  // The hook builds "Exception_log=" + "boom" + "\r\n" + the stack trace; the point's name and
  // "::" stand in front of it.
  EXPECT_EQ(RecordPointManager::Instance().preMsg,
            "Game_Pavrel_Error::Exception_log=boom\r\nat Lua.Main:12");
}

// HandleErrorLog returns at its type check for each of these four, although the hook stays
// subscribed.
TEST_F(ErrorRecordHookTest, OtherLogTypesAreIgnored) {
  InstallErrorRecordHook();
  Debug::Log("plain");
  Debug::LogWarning("warning");
  Debug::LogError("error");
  Debug::Write(LogType::Assert, "assert");
  EXPECT_EQ(Reports(), 0);
}

TEST_F(ErrorRecordHookTest, AnExceptionOnAnotherThreadIsReportedOnTheMainThread) {
  InstallErrorRecordHook();
  // The join ensures that the exception has been logged before the first count, so the 0 shows
  // that it is waiting for the next frame.
  std::thread([] { Debug::LogException("worker failed", "at worker"); }).join();
  EXPECT_EQ(Reports(), 0);
  Frame();
  EXPECT_EQ(Reports(), 1);
}

TEST_F(ErrorRecordHookTest, ARemovedHookReportsNothing) {
  InstallErrorRecordHook();
  RemoveErrorRecordHook();
  EXPECT_FALSE(IsErrorRecordHookInstalled());
  // A second removal must do nothing, and the later install must succeed as if it were the first.
  RemoveErrorRecordHook();
  Debug::LogException("boom", "");
  EXPECT_EQ(Reports(), 0);
  EXPECT_TRUE(InstallErrorRecordHook());
  Debug::LogException("boom", "");
  EXPECT_EQ(Reports(), 1);
}

TEST_F(ErrorRecordHookTest, ANewEngineWorldNeedsTheHookAgain) {
  InstallErrorRecordHook();
  // Ending the world drops the listener and with it the last owner of the token. The weak pointer
  // expires, so the hook counts as gone without a call to RemoveErrorRecordHook.
  EndWorld();
  EXPECT_FALSE(IsErrorRecordHookInstalled());
  StartWorld();
  EXPECT_TRUE(InstallErrorRecordHook());
  Debug::LogException("boom", "");
  EXPECT_EQ(Reports(), 1);
}

TEST_F(ErrorRecordHookTest, TheExceptionReachesTheEndpointAsAnErrorPoint) {
  PointServer server;
  WriteConfig(R"({"RecodePointURL": ")" + server.Url() + R"("})");
  engine::GameObject::Create("KorvaneGameSDK")->AddComponent<HttpManager>();
  InstallErrorRecordHook();
  Debug::LogException("boom", "at x");
  ASSERT_TRUE(PumpUntil([&] { return server.Count() >= 1; }));
  // Gives a duplicate request time to arrive before the exact count is checked.
  PumpFor(100ms);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].params.find("message")->second,
            "Game_Pavrel_Error::Exception_log=boom\r\nat x");
  EXPECT_EQ(requests[0].params.find("type")->second, "2");
  EXPECT_EQ(requests[0].params.find("step")->second, "46");
}

TEST_F(ErrorRecordHookTest, AReportThatFailsToSendDoesNotFeedBack) {
  // A port bound and let go without listening: every try is refused.
  int deadPort = 0;
  {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // sin_port is still 0 here, so the system picks a free port, which getsockname reads back in
    // network byte order.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    deadPort = ntohs(addr.sin_port);
    ::close(fd);
  }
  WriteConfig(R"({"RecodePointURL": "http://127.0.0.1:)" + std::to_string(deadPort) +
              R"(/point"})");
  engine::GameObject::Create("KorvaneGameSDK")->AddComponent<HttpManager>();
  InstallErrorRecordHook();
  Debug::LogException("boom", "");
  // The failed request shows up as a warning, a type the hook ignores. The extra pumping would let
  // a feedback loop appear as a second report or a second exception.
  ASSERT_TRUE(PumpUntil([&] { return capture_.Count(LogType::Warning, "error:") >= 1; }));
  PumpFor(100ms);
  EXPECT_EQ(Reports(), 1);
  EXPECT_EQ(capture_.Count(LogType::Exception), 1);
}

}  // namespace
}  // namespace Korvane::platform_test

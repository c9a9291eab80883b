// SocketConnection from scripts against the real demo game server: the
// login exchange, a refused connection and bad arguments.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "binding/binding.h"
#include "binding/state.h"
#include "engine/runtime/dispatcher.h"
#include "net/bind.h"
#include "net/net_test_support.h"
#include "testing/game_server.h"
#include "testing/tcp_server.h"

namespace Korvane {
namespace {

using testing::GameServerProcess;

const std::string kServer = testing::GameServerExe();

// Each test gets a fresh Lua state. The test thread doubles as the main thread, so script
// callbacks queued for it run while the test pumps.
class SocketScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::MainThreadDispatcher::SetMainThread(std::this_thread::get_id());
    // A fatal failure in SetUp makes the test framework skip the test body, so a missing server is
    // reported once, by its path.
    ASSERT_TRUE(std::filesystem::exists(kServer)) << kServer << " is not built";
    state.Bind({&BindSocketConnection});
  }
  // Runs what is still queued while the Lua state exists, since TearDown comes before the
  // fixture's members are destroyed.
  void TearDown() override { engine::MainThreadDispatcher::Drain(); }

  // Drains the main-thread queue until the script's global `done` is true.
  bool PumpUntilDone() {
    // The limit of five seconds turns a lost event into a failed assertion instead of a hang.
    return testing::PumpUntil([this] { return state.Get<bool>("done"); }, std::chrono::seconds(5));
  }

  Lua::State state;
};

TEST_F(SocketScriptTest, ScriptLogsInAndHearsTheWelcomeAndTheEcho) {
  GameServerProcess server;
  const int port = server.Port();
  ASSERT_GT(port, 0);
  state.Set("port", port);
  // The callback finds conn as a global when it runs, after New has returned and been assigned.
  // The first reply triggers the ping, the second ends the wait. Any other event also sets done,
  // so a failure shows in the checks below without a timeout.
  state.DoString(R"lua(
    events, replies, done = {}, {}, false
    conn = Korvane.Net.SocketConnection.New(function(event, value)
      events[#events + 1] = event .. "=" .. tostring(value)
      if event == "net_connect" then
        conn:SendData('{"cmd":"login","user":"ann"}')
      elseif event == "net_data" then
        replies[#replies + 1] = value
        if #replies == 1 then conn:SendData('{"cmd":"ping"}') else done = true end
      else
        done = true
      end
    end)
    conn:Connect("127.0.0.1", port, 2000)
  )lua",
                 "=test");
  ASSERT_TRUE(PumpUntilDone());
  EXPECT_EQ(state.Load("return events[1]", "=t").Call<std::string>(), "net_connect=0");
  const auto welcome = state.Load("return replies[1]", "=t").Call<std::string>();
  EXPECT_NE(welcome.find("\"welcome\""), std::string::npos) << welcome;
  EXPECT_NE(state.Load("return replies[2]", "=t").Call<std::string>().find("ping"),
            std::string::npos);
  EXPECT_TRUE(state.Load("return conn:IsConnected()", "=t").Call<bool>());
  // The global closed takes the result of IsConnected after Close, so false is the expected value.
  state.DoString("conn:Close() closed = conn:IsConnected()", "=test");
  EXPECT_FALSE(state.Get<bool>("closed"));
}

TEST_F(SocketScriptTest, RefusedConnectAndBadArgumentsReachTheScript) {
  testing::ClosedPort closed;
  state.Set("port", closed.Port());
  state.DoString(R"lua(
    done, got = false, ""
    conn = Korvane.Net.SocketConnection.New(function(event, value) got = event .. "=" .. tostring(value) done = true end)
    conn:Connect("127.0.0.1", port, 500)
  )lua",
                 "=test");
  ASSERT_TRUE(PumpUntilDone());
  EXPECT_EQ(state.Get<std::string>("got"), "net_exception=100");
  std::string error;
  try {
    // If New accepts nil, nothing is thrown, error stays empty and the search below fails.
    state.DoString("Korvane.Net.SocketConnection.New(nil)", "=test");
  } catch (const Lua::ScriptError& e) {
    error = e.message();
  }
  EXPECT_NE(error.find("New"), std::string::npos) << error;
}

}  // namespace
}  // namespace Korvane

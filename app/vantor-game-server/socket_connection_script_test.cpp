// SocketConnection from scripts against the real demo game server: the
// login exchange, a refused connection and bad arguments.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "binding/binding.h"
#include "binding/state.h"
#include "engine/runtime/dispatcher.h"
#include "net/bind.h"
#include "net/net_test_support.h"

extern char** environ;

namespace Korvane {
namespace {

using namespace std::chrono_literals;

const std::string kServer = std::string(VANTOR_BINARY_DIR) + "/app/vantor-game-server/vantor-game-server";

// The demo game server as a real process on a free loopback port.
class GameServer {
 public:
  GameServer() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    out_ = fds[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    std::vector<std::string> args = {kServer, "--port", "0"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = ::posix_spawn(&pid_, kServer.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) pid_ = -1;
  }
  ~GameServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
  }
  // The port of the first line "listening on 127.0.0.1:PORT", or -1.
  int Port() {
    std::string line;
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (pid_ > 0 && std::chrono::steady_clock::now() < end) {
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char c;
      if (::read(out_, &c, 1) != 1) return -1;
      if (c == '\n') break;
      line += c;
    }
    const std::string prefix = "listening on 127.0.0.1:";
    if (line.rfind(prefix, 0) != 0) return -1;
    return std::stoi(line.substr(prefix.size()));
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

class SocketScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::MainThreadDispatcher::SetMainThread(std::this_thread::get_id());
    ASSERT_TRUE(std::filesystem::exists(kServer)) << kServer << " is not built";
    state.Bind({&BindSocketConnection});
  }
  void TearDown() override { engine::MainThreadDispatcher::Drain(); }

  // Drains the main-thread queue until the script's global `done` is true.
  bool PumpUntilDone() {
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < end) {
      engine::MainThreadDispatcher::Drain();
      if (state.Get<bool>("done")) return true;
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }

  Lua::State state;
};

TEST_F(SocketScriptTest, ScriptLogsInAndHearsTheWelcomeAndTheEcho) {
  GameServer server;
  const int port = server.Port();
  ASSERT_GT(port, 0);
  state.Set("port", port);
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
  )lua", "=test");
  ASSERT_TRUE(PumpUntilDone());
  EXPECT_EQ(state.Load("return events[1]", "=t").Call<std::string>(), "net_connect=0");
  const auto welcome = state.Load("return replies[1]", "=t").Call<std::string>();
  EXPECT_NE(welcome.find("\"welcome\""), std::string::npos) << welcome;
  EXPECT_NE(state.Load("return replies[2]", "=t").Call<std::string>().find("ping"), std::string::npos);
  EXPECT_TRUE(state.Load("return conn:IsConnected()", "=t").Call<bool>());
  state.DoString("conn:Close() closed = conn:IsConnected()", "=test");
  EXPECT_FALSE(state.Get<bool>("closed"));
}

TEST_F(SocketScriptTest, RefusedConnectAndBadArgumentsReachTheScript) {
  Net::testing::ClosedPort closed;
  state.Set("port", closed.Port());
  state.DoString(R"lua(
    done, got = false, ""
    conn = Korvane.Net.SocketConnection.New(function(event, value) got = event .. "=" .. tostring(value) done = true end)
    conn:Connect("127.0.0.1", port, 500)
  )lua", "=test");
  ASSERT_TRUE(PumpUntilDone());
  EXPECT_EQ(state.Get<std::string>("got"), "net_exception=100");
  std::string error;
  try {
    state.DoString("Korvane.Net.SocketConnection.New(nil)", "=test");
  } catch (const Lua::ScriptError& e) {
    error = e.message();
  }
  EXPECT_NE(error.find("New"), std::string::npos) << error;
}

}  // namespace
}  // namespace Korvane

// Runs the built demo game server as a real process and talks to it through
// SocketConnection.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "net/net_test_support.h"
#include "net/socket_connection.h"

extern char** environ;

namespace Korvane::Net {
namespace {

using namespace testing;
using namespace std::chrono_literals;

const std::string kServer = std::string(VANTOR_BINARY_DIR) + "/app/vantor-game-server/vantor-game-server";

// The server process; killed and reaped if the test did not stop it.
class ServerProcess {
 public:
  explicit ServerProcess(const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    out_.Reset(fds[0]);
    FileDescriptor write_end(fds[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, write_end.Get(), 1);
    std::vector<std::string> all = {kServer};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = ::posix_spawn(&pid_, kServer.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + kServer + ": " + ErrnoText(rc));
  }
  ~ServerProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  // The first line on its standard output, or nothing in time.
  std::optional<std::string> ReadLine(std::chrono::milliseconds limit = 5000ms) {
    std::string line;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      pollfd p{out_.Get(), POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char c;
      if (::read(out_.Get(), &c, 1) != 1) return std::nullopt;
      if (c == '\n') return line;
      line += c;
    }
    return std::nullopt;
  }

  // Sends the signal and waits for the exit; the exit status, or -1 when the
  // process did not exit normally in time.
  int Stop(int sig, std::chrono::milliseconds limit = 5000ms) {
    ::kill(pid_, sig);
    return Wait(limit);
  }
  int Wait(std::chrono::milliseconds limit = 5000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(5ms);
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  FileDescriptor out_;
};

// A temporary folder of this test's own.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vantor-net-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::filesystem::path Write(const std::string& name, const std::string& text) const {
    const auto p = path_ / name;
    std::ofstream(p) << text;
    return p;
  }

 private:
  std::filesystem::path path_;
};

int PortOf(const std::string& line) {
  const std::string prefix = "listening on 127.0.0.1:";
  if (line.rfind(prefix, 0) != 0) return -1;
  return std::stoi(line.substr(prefix.size()));
}

class GameServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::MainThreadDispatcher::SetMainThread(std::this_thread::get_id());
    ASSERT_TRUE(std::filesystem::exists(kServer)) << kServer << " is not built";
  }
  void TearDown() override { engine::MainThreadDispatcher::Drain(); }

  // Starts the server and returns its port from the first line.
  int Start(std::unique_ptr<ServerProcess>& server, const std::vector<std::string>& args) {
    server = std::make_unique<ServerProcess>(args);
    const auto line = server->ReadLine();
    EXPECT_TRUE(line) << "no first line";
    const int port = line ? PortOf(*line) : -1;
    EXPECT_GT(port, 0) << (line ? *line : "");
    return port;
  }

  // A connected client; its events go to `log`.
  std::unique_ptr<SocketConnection> Client(EventLog& log, int port, const NetSettings& settings) {
    auto c = std::make_unique<SocketConnection>(log.Callback(), settings);
    c->Connect("127.0.0.1", port, 2000);
    EXPECT_TRUE(PumpUntil([&] { return log.Count("net_connect") == 1; }));
    return c;
  }

  // Sends one text and returns the reply.
  std::string Ask(SocketConnection& c, EventLog& log, const std::string& text) {
    const std::size_t before = log.Count("net_data");
    c.SendData(text);
    if (!PumpUntil([&] { return log.Count("net_data") > before; })) return "<no reply>";
    return log.Texts().back();
  }
};

TEST_F(GameServerTest, WelcomesALoginAndEchoesEverythingElseWithTheConfiguredKey) {
  TempDir dir;
  const auto config = dir.Write("config.json", R"({"SDKType":"local","PacketKey":"DEMOKEY9"})");
  std::unique_ptr<ServerProcess> server;
  const int port = Start(server, {"--port", "0", "--config", config.string()});
  ASSERT_GT(port, 0);

  NetSettings settings;
  settings.packet_key = "DEMOKEY9";
  EventLog log;
  auto client = Client(log, port, settings);

  const auto welcome = nlohmann::json::parse(Ask(*client, log, R"({"cmd":"login","user":"ann"})"));
  EXPECT_EQ("welcome", welcome["cmd"]);
  EXPECT_EQ("ann", welcome["user"]);
  EXPECT_TRUE(welcome["motd"].is_string());

  const std::string echoed[] = {"hello",
                                "",
                                R"({"cmd":"move","x":1})",
                                R"({"cmd":"login"})",
                                R"({"cmd":"login","user":7})",
                                std::string(100'000, 'e') + "\xE4\xBD\xA0"};
  for (const auto& text : echoed) EXPECT_EQ(text, Ask(*client, log, text)) << text.substr(0, 40);
  EXPECT_EQ(0u, log.Count("net_exception"));
}

TEST_F(GameServerTest, ServesSeveralClientsAndABadFrameClosesOnlyItsClient) {
  std::unique_ptr<ServerProcess> server;
  const int port = Start(server, {"--port", "0"});
  ASSERT_GT(port, 0);
  EventLog log_a, log_b;
  auto a = Client(log_a, port, NetSettings{});
  auto b = Client(log_b, port, NetSettings{});

  const std::string bad_frames[] = {"-0000001", "99999999", "abcdefgh",
                                    "00000010" + std::string(10, 'x')};
  for (const auto& bad : bad_frames) {
    SCOPED_TRACE(bad);
    FileDescriptor raw(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, ::connect(raw.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr));
    Peer peer(std::move(raw));
    peer.Send(bad);
    EXPECT_TRUE(peer.SeesClose());
    EXPECT_EQ("still here a", Ask(*a, log_a, "still here a"));
    EXPECT_EQ("still here b", Ask(*b, log_b, "still here b"));
  }
}

TEST_F(GameServerTest, ExitsCleanlyOnSigintAndSigterm) {
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    std::unique_ptr<ServerProcess> server;
    const int port = Start(server, {});
    ASSERT_GT(port, 0);
    EventLog log;
    auto client = Client(log, port, NetSettings{});
    EXPECT_EQ("ping", Ask(*client, log, "ping"));
    EXPECT_EQ(0, server->Stop(sig));
    EXPECT_TRUE(PumpUntil([&] { return log.Count("net_disconnect") == 1; }));
  }
}

TEST_F(GameServerTest, RefusesBadArgumentsAndUnreadableConfigurations) {
  TempDir dir;
  const auto not_json = dir.Write("bad.json", "{not json");
  const std::vector<std::vector<std::string>> cases = {
      {"--port", "x"},
      {"--port", "70000"},
      {"--bogus"},
      {"--config", (dir.Write("x", "") .parent_path() / "missing.json").string()},
      {"--config", not_json.string()},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    ServerProcess server(args);
    EXPECT_FALSE(server.ReadLine(2000ms));
    EXPECT_EQ(2, server.Wait());
  }
}

}  // namespace
}  // namespace Korvane::Net

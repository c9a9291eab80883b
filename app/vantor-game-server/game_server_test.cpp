// Runs the built demo game server as a real process and talks to it through
// SocketConnection.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "net/net_test_support.h"
#include "net/socket_connection.h"
#include "testing/executables.h"
#include "testing/game_server.h"
#include "testing/temp_dir.h"

namespace Korvane::Net {
namespace {

using namespace testing;
using namespace std::chrono_literals;

const std::string kServer = GameServerExe();

// Each test starts a server process, reads the port from its first output line, and talks to it
// through clients whose events land in an EventLog. Those events are delivered while the test
// pumps, so the helpers wait with PumpUntil instead of blocking.
class GameServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::MainThreadDispatcher::SetMainThread(std::this_thread::get_id());
    ASSERT_TRUE(std::filesystem::exists(kServer)) << kServer << " is not built";
  }
  // Callbacks still queued are run here so that they do not carry over into the next test.
  void TearDown() override { engine::MainThreadDispatcher::Drain(); }

  // Starts the server and returns its port from the first line.
  int Start(std::unique_ptr<GameServerProcess>& server, const std::vector<std::string>& args) {
    // The process is handed back through the reference so that it outlives this call. On failure
    // the result is -1 or another value that is not positive, and callers stop on it with
    // ASSERT_GT, because an ASSERT cannot be used in a function that returns a value.
    server = std::make_unique<GameServerProcess>(args);
    const auto line = server->ReadLine();
    EXPECT_TRUE(line) << "no first line";
    const int port = line ? ListeningPort(*line) : -1;
    EXPECT_GT(port, 0) << (line ? *line : "");
    return port;
  }

  // A connected client; its events go to `log`.
  std::unique_ptr<SocketConnection> Client(EventLog& log, int port, const NetSettings& settings) {
    // The tests declare the log before the client, so the client is destroyed first and its
    // callback does not outlast the log.
    auto c = std::make_unique<SocketConnection>(log.Callback(), settings);
    c->Connect("127.0.0.1", port, 2000);
    EXPECT_TRUE(PumpUntil([&] { return log.Count("net_connect") == 1; }));
    return c;
  }

  // Sends one text and returns the reply.
  std::string Ask(SocketConnection& c, EventLog& log, const std::string& text) {
    // The count is taken before sending, so that a reply to an earlier text is not mistaken for
    // this one. This works for one question at a time per client.
    const std::size_t before = log.Count("net_data");
    c.SendData(text);
    // The placeholder differs from every text the tests expect, so a missing reply shows up as a
    // failed comparison, even when the expected echo is empty.
    if (!PumpUntil([&] { return log.Count("net_data") > before; })) return "<no reply>";
    return log.Texts().back();
  }
};

TEST_F(GameServerTest, WelcomesALoginAndEchoesEverythingElseWithTheConfiguredKey) {
  TempDir dir;
  const auto config = dir.Write("config.json", R"({"SDKType":"local","PacketKey":"DEMOKEY9"})");
  std::unique_ptr<GameServerProcess> server;
  // Port 0 lets the system choose a free port, which is why it has to be read from the output.
  const int port = Start(server, {"--port", "0", "--config", config.string()});
  ASSERT_GT(port, 0);

  NetSettings settings;
  // Both ends need the same key: the server takes it from the configuration file, the client from
  // its settings.
  settings.packet_key = "DEMOKEY9";
  EventLog log;
  auto client = Client(log, port, settings);

  const auto welcome = nlohmann::json::parse(Ask(*client, log, R"({"cmd":"login","user":"ann"})"));
  EXPECT_EQ("welcome", welcome["cmd"]);
  EXPECT_EQ("ann", welcome["user"]);
  EXPECT_TRUE(welcome["motd"].is_string());

  // A login needs a user that is a string; without one, or with the number 7, the text is echoed
  // like any other. The empty text must still get a reply, and the last one is 100,003 bytes long,
  // ending in a three-byte UTF-8 character.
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
  std::unique_ptr<GameServerProcess> server;
  const int port = Start(server, {"--port", "0"});
  ASSERT_GT(port, 0);
  EventLog log_a, log_b;
  auto a = Client(log_a, port, NetSettings{});
  auto b = Client(log_b, port, NetSettings{});

  // The first three are eight characters with nothing after them: a negative number, a very large
  // one and no number at all. The last has a header of digits followed by exactly ten bytes, so
  // its length is plausible and its body is what must be refused.
  const std::string bad_frames[] = {"-0000001", "99999999", "abcdefgh",
                                    "00000010" + std::string(10, 'x')};
  for (const auto& bad : bad_frames) {
    SCOPED_TRACE(bad);
    // A plain socket is used because these bytes have to reach the server exactly as written,
    // without the framing of SocketConnection.
    Socket raw(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, ::connect(raw.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr));
    Peer peer(std::move(raw));
    peer.Send(bad);
    EXPECT_TRUE(peer.SeesClose());
    // Both clients stay connected through all four bad frames and are asked after each one, so a
    // frame that disturbs them is named by the trace.
    EXPECT_EQ("still here a", Ask(*a, log_a, "still here a"));
    EXPECT_EQ("still here b", Ask(*b, log_b, "still here b"));
  }
}

TEST_F(GameServerTest, ExitsCleanlyOnSigintAndSigterm) {
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    std::unique_ptr<GameServerProcess> server;
    const int port = Start(server, {});
    ASSERT_GT(port, 0);
    EventLog log;
    auto client = Client(log, port, NetSettings{});
    // The echo proves that the client is being served when the signal arrives, so the exit is
    // tested with an open connection.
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
      {"--config", (dir.Write("x", "").parent_path() / "missing.json").string()},
      {"--config", not_json.string()},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    // The process is created directly because Start would report the absent first line as a
    // failure. A refusal means no line on the output and exit code 2.
    GameServerProcess server(args);
    EXPECT_FALSE(server.ReadLine(2000ms));
    EXPECT_EQ(2, server.Wait());
  }
}

}  // namespace
}  // namespace Korvane::Net

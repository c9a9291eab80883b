// vantor-game-server: a demo game server for local runs and tests.
//
//   vantor-game-server [--port N] [--config FILE]
//
// Listens on 127.0.0.1 (port 0, the default, lets the system pick one) and
// prints "listening on 127.0.0.1:PORT" as its first line on standard output.
// Speaks the client's packet format: frames of an eight-digit length head and
// a body that is the UTF-8 text, deflated as one zlib stream and XOR-masked
// with the packet key. The key is "PacketKey" of the configuration JSON given
// with --config (the client's "config" document); "PacketMaxLength" bounds the
// bodies it accepts. Without --config, or without those keys, the built-in
// values apply.
//
// Demo protocol, one answer per message, each a JSON text:
//   {"cmd":"login","user":"NAME"}  ->  {"cmd":"welcome","user":"NAME","motd":"..."}
//       ("user" must be a string; other members of the request are ignored)
//   anything else (other commands, JSON or not)  ->  echoed unchanged
//
// Each client is served on its own thread. A frame that cannot be read (a head
// that is not a non-negative number within the maximum length, a body that
// does not decode) closes that client only. SIGINT or SIGTERM closes every
// connection and exits with status 0. Diagnostics go to standard error; message
// texts are never written there.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <list>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/frame.h"
#include "net/net_settings.h"
#include "net/packet_encrypt.h"
#include "net/socket_util.h"

namespace {

using namespace Korvane::Net;

constexpr std::string_view kMotd = "Welcome to the Vantor demo server";
constexpr std::size_t kReadChunk = 5120;

std::mutex g_stderr_mutex;

template <typename... Parts>
void Say(const Parts&... parts) {
  std::lock_guard lock(g_stderr_mutex);
  ((std::cerr << parts), ...);
  std::cerr << '\n';
}

// The reply to one message (see the protocol at the top of this file).
std::string Answer(const std::string& text) {
  const auto request = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (request.is_object()) {
    const auto cmd = request.find("cmd");
    const auto user = request.find("user");
    if (cmd != request.end() && *cmd == "login" && user != request.end() && user->is_string()) {
      return nlohmann::json{{"cmd", "welcome"}, {"user", *user}, {"motd", kMotd}}.dump();
    }
  }
  return text;
}

// Serves one client until it closes, a frame is bad, or the server stops
// (which shuts the socket down and so ends the blocking receive).
void Serve(int fd, int id, const NetSettings& settings) {
  try {
    PacketEncrypt in(settings.packet_key, settings.max_packet_length);
    PacketEncrypt out(settings.packet_key, settings.max_packet_length);
    FrameDecoder decoder(in);
    std::vector<std::uint8_t> buffer(kReadChunk);
    for (;;) {
      if (decoder.InHead()) {
        const auto space = decoder.HeadSpace();
        const ssize_t n = Receive(fd, space.data(), space.size());
        if (n < 0) throw SocketError("receive failed", errno);
        if (n == 0) break;
        const auto head = decoder.HeadReceived(static_cast<std::size_t>(n));
        if (head.kind == FrameDecoder::Head::Kind::NotNumeric)
          throw PacketError("the head is not a number");
        continue;
      }
      const std::size_t want = decoder.BodyWanted(buffer.size());
      const ssize_t n = Receive(fd, buffer.data(), want);
      if (n < 0) throw SocketError("receive failed", errno);
      if (n == 0) break;
      const auto text = decoder.BodyReceived({buffer.data(), static_cast<std::size_t>(n)});
      if (!text) continue;
      const std::string frame = EncodeFrame(out, Answer(*text));
      SendAll(fd, frame.data(), frame.size());
    }
    Say("client ", id, " disconnected");
  } catch (const std::exception& e) {
    Say("client ", id, " closed: ", e.what());
  }
}

struct Client {
  Client(FileDescriptor socket, int client_id) : fd(std::move(socket)), id(client_id) {}
  FileDescriptor fd;
  int id;
  std::atomic<bool> done{false};
  // Last: joined before the socket closes.
  std::jthread thread;
};

std::atomic<const WakePipe*> g_stop{nullptr};

extern "C" void OnStopSignal(int) {
  // Only write() happens here, which is safe in a signal handler.
  if (const WakePipe* stop = g_stop.load()) stop->Signal();
}

struct Options {
  int port = 0;
  std::optional<std::string> config;
};

std::optional<Options> ParseArgs(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--port" && i + 1 < argc) {
      const std::string_view v = argv[++i];
      int port = -1;
      const auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), port);
      if (ec != std::errc() || p != v.data() + v.size() || port < 0 || port > 65535) {
        Say("--port wants a number from 0 to 65535, not \"", v, "\"");
        return std::nullopt;
      }
      o.port = port;
    } else if (arg == "--config" && i + 1 < argc) {
      o.config = argv[++i];
    } else {
      Say("unknown or incomplete argument \"", arg, "\"");
      return std::nullopt;
    }
  }
  return o;
}

// The packet settings from the configuration file, read as the client reads
// its "config" document: a string value as it stands, any other as its JSON.
std::optional<NetSettings> LoadSettings(const std::optional<std::string>& path) {
  if (!path) return NetSettings{};
  std::ifstream file(*path, std::ios::binary);
  if (!file) {
    Say("cannot read the configuration \"", *path, "\"");
    return std::nullopt;
  }
  std::stringstream text;
  text << file.rdbuf();
  const auto data = nlohmann::json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  if (!data.is_object()) {
    Say("the configuration \"", *path, "\" is not a JSON object");
    return std::nullopt;
  }
  std::vector<std::string> warnings;
  NetSettings settings = NetSettings::FromLookup(
      [&](std::string_view key) -> std::optional<std::string> {
        const auto it = data.find(key);
        if (it == data.end() || it->is_null()) return std::nullopt;
        return it->is_string() ? it->get<std::string>() : it->dump();
      },
      &warnings);
  for (const auto& w : warnings) Say(w);
  return settings;
}

FileDescriptor Listen(int port) {
  FileDescriptor fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.Valid()) throw SocketError("socket failed", errno);
  const int on = 1;
  ::setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
    throw SocketError("bind to 127.0.0.1:" + std::to_string(port) + " failed", errno);
  if (::listen(fd.Get(), 64) != 0) throw SocketError("listen failed", errno);
  return fd;
}

int BoundPort(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    throw SocketError("getsockname failed", errno);
  return ntohs(a.sin_port);
}

int Run(const Options& options) {
  const auto settings = LoadSettings(options.config);
  if (!settings) return 2;

  WakePipe stop;
  g_stop = &stop;
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  const FileDescriptor listener = Listen(options.port);
  std::printf("listening on 127.0.0.1:%d\n", BoundPort(listener.Get()));
  std::fflush(stdout);

  std::list<std::unique_ptr<Client>> clients;
  int next_id = 1;
  for (;;) {
    pollfd fds[2] = {{listener.Get(), POLLIN, 0}, {stop.ReadFd(), POLLIN, 0}};
    const int rc = ::poll(fds, 2, 1000);
    if (rc < 0 && errno != EINTR) throw SocketError("poll failed", errno);
    clients.remove_if([](const std::unique_ptr<Client>& c) { return c->done.load(); });
    if (rc > 0 && fds[1].revents != 0) break;
    if (rc <= 0 || (fds[0].revents & POLLIN) == 0) continue;
    const int fd = ::accept4(listener.Get(), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno != EINTR && errno != ECONNABORTED && errno != EAGAIN)
        Say("accept failed: ", ErrnoText(errno));
      continue;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    auto client = std::make_unique<Client>(FileDescriptor(fd), next_id++);
    Say("client ", client->id, " connected");
    Client* c = client.get();
    c->thread = std::jthread([c, &settings] {
      Serve(c->fd.Get(), c->id, *settings);
      // The client learns at once; the descriptor closes when it is reaped.
      ::shutdown(c->fd.Get(), SHUT_RDWR);
      c->done = true;
    });
    clients.push_back(std::move(client));
  }

  // Wake every client thread from its receive or send, then join them.
  for (const auto& c : clients) ::shutdown(c->fd.Get(), SHUT_RDWR);
  clients.clear();
  g_stop = nullptr;
  Say("stopped");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = ParseArgs(argc, argv);
  if (!options) {
    Say("usage: vantor-game-server [--port N] [--config FILE]");
    return 2;
  }
  try {
    return Run(*options);
  } catch (const std::exception& e) {
    Say("vantor-game-server: ", e.what());
    return 1;
  }
}

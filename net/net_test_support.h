#pragma once
// Test helpers: a raw loopback TCP listener that plays the server with
// scripted bytes, an event recorder for SocketConnection, and a pump that
// drains the main-thread dispatcher until a condition holds.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/runtime/dispatcher.h"
#include "net/socket_define.h"
#include "net/socket_util.h"

namespace Korvane::Net::testing {

using namespace std::chrono_literals;

// Drains the dispatcher on this (the main) thread until `done` holds or the
// time is up. Returns whether `done` held.
inline bool PumpUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    engine::MainThreadDispatcher::Drain();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Drains for a while regardless (to see that nothing more arrives).
inline void PumpFor(std::chrono::milliseconds d) {
  PumpUntil([] { return false; }, d);
}

struct Event {
  std::string name;
  SocketValue value;
  std::thread::id thread;

  int Code() const { return std::holds_alternative<int>(value) ? std::get<int>(value) : -1; }
  std::string Text() const {
    return std::holds_alternative<std::string>(value) ? std::get<std::string>(value) : "";
  }
  bool Is(std::string_view n, int code) const { return name == n && Code() == code; }
};

struct EventLog {
  std::vector<Event> events;
  SocketCallback Callback() {
    return [this](std::string_view name, const SocketValue& value) {
      events.push_back({std::string(name), value, std::this_thread::get_id()});
    };
  }
  std::size_t Count(std::string_view name) const {
    std::size_t n = 0;
    for (const auto& e : events) n += e.name == name;
    return n;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& e : events)
      if (e.name == "net_data") out.push_back(e.Text());
    return out;
  }
};

// One accepted peer: raw bytes both ways, every wait bounded.
class Peer {
 public:
  explicit Peer(FileDescriptor fd) : fd_(std::move(fd)) {}
  int Fd() const { return fd_.Get(); }
  void Send(std::string_view bytes) { SendAll(fd_.Get(), bytes.data(), bytes.size()); }
  // Reads exactly n bytes; fewer when the peer closes or the time is up.
  std::string Read(std::size_t n, std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    std::string out;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (out.size() < n) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{fd_.Get(), POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char buf[65536];
      const ssize_t got = Receive(fd_.Get(), buf, std::min(sizeof buf, n - out.size()));
      if (got <= 0) break;
      out.append(buf, static_cast<std::size_t>(got));
    }
    return out;
  }
  // True when the other side closed (a read returns end of stream) in time.
  bool SeesClose(std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{fd_.Get(), POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char buf[4096];
      const ssize_t got = Receive(fd_.Get(), buf, sizeof buf);
      if (got <= 0) return true;
    }
  }
  void Close() { fd_.Reset(); }

 private:
  FileDescriptor fd_;
};

// A listener on 127.0.0.1 with a port the system picked.
class Listener {
 public:
  // `receive_buffer` > 0 shrinks the accepted sockets' receive buffer, so that
  // a client's sends block soon when the peer does not read.
  explicit Listener(int receive_buffer = 0) {
    fd_.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd_.Valid()) throw SocketError("socket", errno);
    if (receive_buffer > 0)
      ::setsockopt(fd_.Get(), SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_.Get(), 8) != 0)
      throw SocketError("bind/listen", errno);
    socklen_t len = sizeof a;
    ::getsockname(fd_.Get(), reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  int Port() const { return port_; }
  // The next connection, or none when none came in time.
  std::optional<Peer> Accept(std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    pollfd p{fd_.Get(), POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(limit.count())) <= 0) return std::nullopt;
    const int fd = ::accept4(fd_.Get(), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return std::nullopt;
    return Peer(FileDescriptor(fd));
  }

 private:
  FileDescriptor fd_;
  int port_ = 0;
};

// A loopback port with nothing listening on it: bound but never listening,
// and held for the object's life so that no other test can take it.
class ClosedPort {
 public:
  ClosedPort() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
      throw SocketError("bind", errno);
    socklen_t len = sizeof a;
    ::getsockname(fd_.Get(), reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  int Port() const { return port_; }

 private:
  FileDescriptor fd_;
  int port_ = 0;
};

}  // namespace Korvane::Net::testing

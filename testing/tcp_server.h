#pragma once
// Raw TCP on the loopback interface for tests whose peer misbehaves or plays
// a server with scripted bytes: a listener whose connections a test accepts
// and drives itself, a server that runs a handler per connection on its own
// thread, and a port on which nothing listens. Every wait is bounded.

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace Korvane::testing {

// Owns a socket descriptor; closes it when it goes.
class Socket {
 public:
  Socket() = default;
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket();
  Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  int Get() const { return fd_; }
  void Close();

 private:
  int fd_ = -1;
};

// Sends all the bytes; false when the connection failed first.
bool SendBytes(int fd, std::string_view bytes);

// One connection's far end: raw bytes both ways.
class Peer {
 public:
  explicit Peer(Socket socket) : socket_(std::move(socket)) {}
  int Fd() const { return socket_.Get(); }
  // Sends all the bytes; throws when the connection fails.
  void Send(std::string_view bytes);
  // Reads exactly n bytes; fewer when the peer closes or the time is up.
  std::string Read(std::size_t n,
                   std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
  // True when the other side closed (a read returns end of stream) in time.
  bool SeesClose(std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
  void Close() { socket_.Close(); }

 private:
  Socket socket_;
};

// A listening socket on 127.0.0.1 with a port the system picked.
class Listener {
 public:
  // `receive_buffer` > 0 shrinks the accepted sockets' receive buffer, so that
  // a client's sends block soon when the peer does not read.
  explicit Listener(int receive_buffer = 0);
  int Port() const { return port_; }
  int Fd() const { return socket_.Get(); }
  // The next connection, or none when none came in time.
  std::optional<Peer> Accept(std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

 private:
  Socket socket_;
  int port_ = 0;
};

// A raw TCP server on 127.0.0.1: each accepted connection runs the handler on
// its own thread with the socket and a stop token that is set when the
// server goes away.
class RawServer {
 public:
  using Handler = std::function<void(int fd, std::stop_token stop)>;

  explicit RawServer(Handler handler);
  ~RawServer();
  RawServer(const RawServer&) = delete;
  RawServer& operator=(const RawServer&) = delete;

  int port() const { return listener_.Port(); }
  std::string Url(const std::string& path) const;
  int Connections() const { return connections_.load(); }

  // Reads a request head (up to the blank line); empty when the peer left.
  static std::string ReadHead(int fd, std::stop_token stop);
  static void Send(int fd, const std::string& data) { SendBytes(fd, data); }
  // Waits until the stop token is set or the time is up.
  static void Hold(std::stop_token stop, std::chrono::milliseconds limit);

 private:
  void Accept(std::stop_token stop);

  Handler handler_;
  Listener listener_;
  std::atomic<int> connections_{0};
  std::mutex mutex_;
  std::vector<std::jthread> clients_;
  std::jthread acceptor_;
};

// A loopback port with nothing listening on it (connections are refused):
// bound but never listening, and held for the object's life so that no
// other test can take it.
class ClosedPort {
 public:
  ClosedPort();
  int Port() const { return port_; }

 private:
  Socket socket_;
  int port_ = 0;
};

// An http:// address on a closed port that stays closed for the rest of the
// process; each call gives a port of its own.
std::string DeadUrl(const std::string& path = "/");

}  // namespace Korvane::testing

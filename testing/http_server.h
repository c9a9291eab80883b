#pragma once
// A loopback HTTP server (cpp-httplib) for tests: 127.0.0.1 and a free port,
// serving from its own thread. Routes go on server() before Start().

#include <httplib.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "testing/tcp_server.h"

namespace Korvane::testing {

template <class ServerT = httplib::Server>
class BasicLoopback {
 public:
  template <class... Args>
  explicit BasicLoopback(Args&&... args) : server_(std::forward<Args>(args)...) {}
  ~BasicLoopback() { Stop(); }
  BasicLoopback(const BasicLoopback&) = delete;
  BasicLoopback& operator=(const BasicLoopback&) = delete;

  ServerT& server() { return server_; }
  // Binds and serves; on return the server is running.
  void Start() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("no loopback port");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void Stop() {
    if (thread_.joinable()) {
      server_.stop();
      thread_.join();
    }
  }
  int port() const { return port_; }
  std::string Url(const std::string& path, const std::string& scheme = "http") const {
    return scheme + "://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  ServerT server_;
  int port_ = 0;
  std::thread thread_;
};
using Loopback = BasicLoopback<>;

}  // namespace Korvane::testing

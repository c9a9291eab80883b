#pragma once
// Test helpers for the manifest, path, worker-pool and HTTP tests: a unique
// temporary folder, an engine world pointed at it, loopback HTTP servers
// (cpp-httplib, and a raw TCP server for misbehaving peers), a free-then-closed
// port for dead hosts, and a throwaway self-signed certificate.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "engine/runtime/application.h"
#include "engine/runtime/dispatcher.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "update/comm_tools.h"
#include "update/http/http.h"
#include "update/path_helper.h"

namespace Korvane::update_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class TempDir {
 public:
  TempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "upd";
    for (char& c : name)
      if (c == '/') c = '_';
    static std::atomic<int> serial{0};
    std::random_device rd;
    path_ = fs::temp_directory_path() /
            ("vantor-upd-" + name + "-" + std::to_string(::getpid()) + "-" +
             std::to_string(serial++) + "-" + std::to_string(rd()));
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const fs::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  std::string operator/(const std::string& rel) const { return (path_ / rel).string(); }

 private:
  fs::path path_;
};

inline void WriteFile(const fs::path& p, const std::string& content) {
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << content;
}

inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// An engine world whose persistent folder ("data") and package ("package")
// lie in a fresh temporary folder, with short HTTP deadlines.
class EngineWorld {
 public:
  explicit EngineWorld(Core::Runtime::Http::Http::Deadlines deadlines = ShortDeadlines()) {
    loop_ = std::make_unique<engine::EngineLoop>();
    fs::create_directories(dir_.path() / "data");
    fs::create_directories(dir_.path() / "package" / "StreamingAssets");
    engine::Application::SetPackageFolder(dir_ / "package");
    engine::Application::SetPersistentDataPath(dir_ / "data");
    PathHelper::Reset();
    PathHelper::SetCurrentVersionInfosSource(nullptr);
    CommTools::Reset();
    Core::Runtime::Http::Http::SetDeadlines(deadlines);
  }
  ~EngineWorld() {
    Core::Runtime::Http::Http::SetDeadlines({});
    PathHelper::SetCurrentVersionInfosSource(nullptr);
    PathHelper::Reset();
    CommTools::Reset();
    loop_.reset();
  }
  EngineWorld(const EngineWorld&) = delete;
  EngineWorld& operator=(const EngineWorld&) = delete;

  static Core::Runtime::Http::Http::Deadlines ShortDeadlines() {
    return {std::chrono::milliseconds(1500), std::chrono::milliseconds(1500)};
  }

  const TempDir& dir() const { return dir_; }
  std::string Data() const { return dir_ / "data"; }
  void Frame() { loop_->RunFrame(0.01f); }
  // Runs frames until pred holds or the time is up; the result is pred's last
  // answer.
  bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      Frame();
      if (pred()) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(1ms);
    }
  }
  // Runs frames for a while (to show that nothing more happens).
  void PumpFor(std::chrono::milliseconds span) {
    PumpUntil([] { return false; }, span);
  }

 private:
  TempDir dir_;
  std::unique_ptr<engine::EngineLoop> loop_;
};

// A cpp-httplib server on 127.0.0.1 and a free port, serving from its own
// thread. Routes go on server() before Start().
template <class ServerT = httplib::Server>
class BasicLoopback {
 public:
  template <class... Args>
  explicit BasicLoopback(Args&&... args) : server_(std::forward<Args>(args)...) {}
  ~BasicLoopback() { Stop(); }
  BasicLoopback(const BasicLoopback&) = delete;
  BasicLoopback& operator=(const BasicLoopback&) = delete;

  ServerT& server() { return server_; }
  void Start() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("no loopback port");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(1ms);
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

// A raw TCP server on 127.0.0.1 for peers that misbehave: each accepted
// connection runs the handler on its own thread with the socket and a stop
// token that is set when the server goes away.
class RawServer {
 public:
  using Handler = std::function<void(int fd, std::stop_token stop)>;

  explicit RawServer(Handler handler) : handler_(std::move(handler)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd_, 16) != 0)
      throw std::runtime_error("raw server cannot listen");
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::jthread([this](std::stop_token stop) { Accept(stop); });
  }
  ~RawServer() {
    acceptor_.request_stop();
    acceptor_.join();
    std::vector<std::jthread> clients;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      clients.swap(clients_);
    }
    for (auto& c : clients) c.request_stop();
    clients.clear();
    ::close(fd_);
  }
  RawServer(const RawServer&) = delete;
  RawServer& operator=(const RawServer&) = delete;

  int port() const { return port_; }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int Connections() const { return connections_.load(); }

  // Reads a request head (up to the blank line); empty when the peer left.
  static std::string ReadHead(int fd, std::stop_token stop) {
    std::string head;
    char c;
    while (!stop.stop_requested() && head.find("\r\n\r\n") == std::string::npos) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      if (::recv(fd, &c, 1, 0) <= 0) return {};
      head.push_back(c);
    }
    return head;
  }
  static void Send(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
      const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }
  // Waits until the stop token is set or the time is up.
  static void Hold(std::stop_token stop, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!stop.stop_requested() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(5ms);
  }

 private:
  void Accept(std::stop_token stop) {
    while (!stop.stop_requested()) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      ++connections_;
      std::lock_guard<std::mutex> lock(mutex_);
      clients_.emplace_back([this, client](std::stop_token s) {
        handler_(client, s);
        ::close(client);
      });
    }
  }

  Handler handler_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<int> connections_{0};
  std::mutex mutex_;
  std::vector<std::jthread> clients_;
  std::jthread acceptor_;
};

// A loopback port with nothing listening on it (connections are refused).
inline int DeadPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

inline std::string DeadUrl(const std::string& path = "/") {
  return "http://127.0.0.1:" + std::to_string(DeadPort()) + path;
}

// A throwaway self-signed certificate for 127.0.0.1 (EC P-256), made in memory.
struct SelfSignedCert {
  struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
  };
  struct CertFree {
    void operator()(X509* c) const { X509_free(c); }
  };
  std::unique_ptr<EVP_PKEY, KeyFree> key;
  std::unique_ptr<X509, CertFree> cert;

  SelfSignedCert() {
    key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    cert.reset(X509_new());
    if (!key || !cert) throw std::runtime_error("cannot make a key or certificate");
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
    X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1");
    if (san != nullptr) {
      X509_add_ext(cert.get(), san, -1);
      X509_EXTENSION_free(san);
    }
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0)
      throw std::runtime_error("cannot sign the certificate");
  }
};

}  // namespace Korvane::update_test

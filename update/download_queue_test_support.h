#pragma once
// Test helpers for the download queue, worker and archive tests: a unique
// temporary folder per test and small file helpers.

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <vector>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>

namespace Korvane::testing {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "dlq";
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    static std::atomic<int> serial{0};
    std::random_device rd;
    path_ = fs::temp_directory_path() /
            ("vantor-dlq-" + name + "-" + std::to_string(::getpid()) + "-" +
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
  fs::path operator/(const std::string& rel) const { return path_ / rel; }

 private:
  fs::path path_;
};

inline void WriteFile(const fs::path& p, const std::string& content) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << content;
}

inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Polls until the condition holds or the time runs out.
inline bool WaitFor(const std::function<bool()>& done,
                    std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A content server on 127.0.0.1 with a free port. It serves the given files
// by path and records every request; a test's handler may answer a request
// itself (returning true) to fail it, slow it or stream it.
class FileServer {
 public:
  // (path without the leading "/", how many times it was asked for before
  // this request, the response) -> handled
  using Handler = std::function<bool(const std::string&, int, httplib::Response&)>;

  using Files = std::map<std::string, std::string>;

  explicit FileServer(Files files = {}, Handler handler = {})
      : files_(std::move(files)), handler_(std::move(handler)) {
    server_.Get("/__ready", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("ok", "text/plain");
    });
    server_.Get(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string path = req.matches[1];
      int before = 0;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        before = counts_[path]++;
        order_.push_back(path);
      }
      if (handler_ && handler_(path, before, res)) return;
      auto it = files_.find(path);
      if (it == files_.end()) {
        res.status = 404;
        return;
      }
      res.set_content(it->second, "application/octet-stream");
    });
    // Headers and body go out as two writes; without this, the body of a
    // request on a kept connection waits for the client's delayed ACK.
    server_.set_tcp_nodelay(true);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    WaitFor([this] { return server_.is_running(); });
    // One answered request: the server's threads all exist from here on.
    httplib::Client client("127.0.0.1", port_);
    WaitFor([&] { return static_cast<bool>(client.Get("/__ready")); });
  }
  ~FileServer() {
    server_.stop();
    thread_.join();
  }
  FileServer(const FileServer&) = delete;
  FileServer& operator=(const FileServer&) = delete;

  int port() const { return port_; }
  // The base address, with or without its trailing slash.
  std::string Host(bool slash = true) const {
    return "http://127.0.0.1:" + std::to_string(port_) + (slash ? "/" : "");
  }
  int Count(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = counts_.find(path);
    return it == counts_.end() ? 0 : it->second;
  }
  int Total() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(order_.size());
  }
  std::vector<std::string> Order() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return order_;
  }

 private:
  std::map<std::string, std::string> files_;
  Handler handler_;
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, int> counts_;
  std::vector<std::string> order_;
};

// Streams content in pieces with a pause before each, so a download takes a
// known time.
inline void StreamSlowly(httplib::Response& res, std::string content, std::size_t piece,
                         std::chrono::milliseconds gap) {
  auto body = std::make_shared<std::string>(std::move(content));
  res.set_content_provider(
      body->size(), "application/octet-stream",
      [body, piece, gap](size_t offset, size_t, httplib::DataSink& sink) {
        std::this_thread::sleep_for(gap);
        size_t n = std::min(piece, body->size() - offset);
        return sink.write(body->data() + offset, n);
      });
}

}  // namespace Korvane::testing

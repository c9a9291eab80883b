#pragma once
// Test helpers for the download queue, worker and archive tests: a content
// server that records what it is asked for, slow streaming, and a wait with
// the queue tests' deadline. Temporary folders and files come from testing/.

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/files.h"
#include "testing/http_server.h"
#include "testing/temp_dir.h"
#include "testing/threads.h"
#include "testing/wait.h"
#include "update/update_test_support.h"

namespace Korvane::testing {

// Polls until the condition holds or the time (by default the queue tests'
// twenty seconds) runs out.
inline bool WaitFor(const std::function<bool()>& done,
                    std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  return WaitUntil(done, limit);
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
    auto& server = loopback_.server();
    server.Get("/__ready", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("ok", "text/plain");
    });
    server.Get(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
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
    server.set_tcp_nodelay(true);
    loopback_.Start();
    // One answered request: the server's threads all exist from here on.
    httplib::Client client("127.0.0.1", port());
    WaitFor([&] { return static_cast<bool>(client.Get("/__ready")); });
  }
  FileServer(const FileServer&) = delete;
  FileServer& operator=(const FileServer&) = delete;

  int port() const { return loopback_.port(); }
  // The base address, with or without its trailing slash.
  std::string Host(bool slash = true) const {
    return "http://127.0.0.1:" + std::to_string(port()) + (slash ? "/" : "");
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
  mutable std::mutex mutex_;
  std::map<std::string, int> counts_;
  std::vector<std::string> order_;
  // Last: it stops serving before the members above go.
  Loopback loopback_;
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

#pragma once
// The content server (app/vantor-content-server) as a child process on a
// free loopback port, with its control endpoint: request counts and faults.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "testing/child_process.h"

namespace Korvane::testing {

std::string ContentServerExe();
std::string PackExe();

class ContentServer {
 public:
  // Serves the content tree below root; throws when it does not start.
  explicit ContentServer(const std::filesystem::path& root, std::vector<std::string> extra = {});
  // Stops it with SIGTERM (and kills it when it does not stop in time).
  ~ContentServer();
  ContentServer(const ContentServer&) = delete;
  ContentServer& operator=(const ContentServer&) = delete;

  int port() const { return port_; }
  std::string Url(const std::string& path) const;
  // Requests per path so far.
  std::map<std::string, int> Requests() const;
  int RequestsOf(const std::string& path) const;
  // Adds a fault ("corrupt /android/..*1") or, with an empty text, drops all.
  void Fault(const std::string& fault) const;
  ChildProcess& process() { return *child_; }

 private:
  std::unique_ptr<ChildProcess> child_;
  int port_ = 0;
};

}  // namespace Korvane::testing

/*
 * Runs the server on port 0, which lets the system choose a free port, and takes the number from
 * the first line it prints. Url, Requests and Fault all depend on that port_, and the latter two
 * open a new HTTP client for each call.
 */
#include "testing/content_server.h"

#include <httplib.h>
#include <signal.h>

#include <chrono>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "testing/executables.h"

namespace Korvane::testing {

std::string ContentServerExe() { return ExecutablePath("vantor-content-server"); }
std::string PackExe() { return ExecutablePath("vantor-pack"); }

ContentServer::ContentServer(const std::filesystem::path& root, std::vector<std::string> extra) {
  std::vector<std::string> args{"--root", root.string(), "--port", "0", "--stall-seconds", "5"};
  args.insert(args.end(), extra.begin(), extra.end());
  if (!std::filesystem::exists(ContentServerExe()))
    throw std::runtime_error(ContentServerExe() + " is missing: build vantor-content-server");
  child_ = std::make_unique<ChildProcess>(ContentServerExe(), args);
  const auto line = child_->ReadLine(std::chrono::seconds(10));
  port_ = line ? ListeningPort(*line) : -1;
  // When this throws, child_ is already built, so its own destructor kills the process although
  // ~ContentServer does not run.
  if (port_ <= 0)
    throw std::runtime_error("the content server did not start: " + line.value_or("(nothing)"));
}

ContentServer::~ContentServer() {
  child_->Signal(SIGTERM);
  child_->Wait(std::chrono::seconds(5));
}

std::string ContentServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::map<std::string, int> ContentServer::Requests() const {
  httplib::Client client("127.0.0.1", port_);
  auto res = client.Get("/control/stats");
  std::map<std::string, int> out;
  // Without an answer the map is empty, and RequestsOf then gives 0.
  if (!res) return out;
  const auto doc = nlohmann::json::parse(res->body);
  for (const auto& [path, count] : doc["requests"].items()) out[path] = count.get<int>();
  return out;
}

int ContentServer::RequestsOf(const std::string& path) const {
  const auto all = Requests();
  auto it = all.find(path);
  return it == all.end() ? 0 : it->second;
}

void ContentServer::Fault(const std::string& fault) const {
  httplib::Client client("127.0.0.1", port_);
  httplib::Params params;
  if (fault.empty()) {
    params.emplace("clear", "1");
  } else {
    params.emplace("fault", fault);
  }
  auto res = client.Post("/control", params);
  // res is tested first because it holds no response when the connection failed.
  if (!res || res->status != 200) throw std::runtime_error("fault refused: " + fault);
}

}  // namespace Korvane::testing

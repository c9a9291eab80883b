#pragma once
// Test helpers for the platform services: a fresh engine world with a package
// and persistent folder of its own, a fresh local activity, and a loopback
// HTTP server that records what reaches it.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/config.h"
#include "engine/runtime/application.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "platform/telemetry/error_record_hook.h"
#include "platform/sdk/platform_activity.h"
#include "platform/telemetry/record_point_manager.h"
#include "platform/sdk/sdk_helper.h"
#include "testing/engine_folders.h"
#include "testing/http_server.h"
#include "testing/temp_dir.h"
#include "testing/wait.h"
#include "update/comm_tools.h"
#include "update/path_helper.h"

namespace Korvane::platform_test {

using namespace std::chrono_literals;

// The channel's initialisation report without extra features or channel id.
inline constexpr const char* kNeutralInitReport =
    R"({"switchAccountType":"1","userCenterType":"1","logoutType":"1","snid":""})";

class PlatformTest : public ::testing::Test {
 protected:
  PlatformTest() { StartWorld(); }
  ~PlatformTest() override { EndWorld(); }

  void StartWorld() {
    loop_ = std::make_unique<engine::EngineLoop>();
    testing::UseEngineFolders(dir_.path());
    std::filesystem::create_directories(dir_.path() / "package" / "Resources");
    std::filesystem::create_directories(dir_.path() / "data");
    PathHelper::Reset();
    PathHelper::SetCurrentVersionInfosSource(nullptr);
    CommTools::Reset();
    Core::Runtime::Config::Destroy();
    RecordPointManager::Destroy();
    SDKHelper::OnChannelIdChanged = nullptr;
    activity_ = std::make_shared<LocalPlatformActivity>();
    activity_->SetMessageAnswer("Android_InitSdk", "SDKInit", kNeutralInitReport);
    PlatformActivity::SetCurrent(activity_);
  }
  void EndWorld() {
    RemoveErrorRecordHook();
    SDKHelper::OnChannelIdChanged = nullptr;
    RecordPointManager::Destroy();
    Core::Runtime::Config::Destroy();
    PlatformActivity::Reset();
    PathHelper::Reset();
    CommTools::Reset();
    loop_.reset();
  }

  // The configuration resource "config" of the package.
  void WriteConfig(const std::string& json) {
    dir_.Write("package/Resources/config", json);
    Core::Runtime::Config::Destroy();
  }

  void Frame() { loop_->RunFrame(0.02f); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Runs frames until pred holds or the time is up; pred's last answer.
  bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = 10s) {
    return testing::WaitUntil(pred, limit, [this] { Frame(); });
  }
  void PumpFor(std::chrono::milliseconds span) {
    testing::KeepRunning([this] { Frame(); }, span);
  }

  testing::TempDir dir_;
  std::unique_ptr<engine::EngineLoop> loop_;
  std::shared_ptr<LocalPlatformActivity> activity_;
  engine::LogCapture capture_;
};

// A loopback HTTP server that records every POST to "/point" and answers
// "ok".
class PointServer {
 public:
  struct Received {
    std::string body;
    std::string contentType;
    // The form fields of the body, decoded.
    httplib::Params params;
  };

  PointServer() {
    loopback_.server().Post("/point", [this](const httplib::Request& req, httplib::Response& res) {
      Received r{req.body, req.get_header_value("Content-Type"), {}};
      httplib::detail::parse_query_text(req.body, r.params);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        received_.push_back(std::move(r));
      }
      res.set_content("ok", "text/plain");
    });
    loopback_.Start();
  }
  PointServer(const PointServer&) = delete;
  PointServer& operator=(const PointServer&) = delete;

  std::string Url() const { return loopback_.Url("/point"); }
  std::vector<Received> Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }
  std::size_t Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Received> received_;
  // Last: it stops serving before the members above go.
  testing::Loopback loopback_;
};

}  // namespace Korvane::platform_test

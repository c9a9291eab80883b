// The headless client: sets up the engine from the command line, starts the
// launch sequence from the first scene's launch agent (the eight launch steps,
// then the script host), runs the frame loop and reports what it did.
//
//   vantor --package DIR --data DIR [--frames N] [--fps N]
//          [--answer ok|cancel|none] [--log FILE] [--start-script-host]
//
// --start-script-host is a development switch: it opens the package's bundles
// and starts the script host (GameApp with VantorStart.lua) directly, without
// the launch steps.
//
// Exit status: 0 on a clean run or quit, 1 when the launch failed (a start
// script that does not run, a UI root or dialog template that is missing),
// 2 for a bad command line, 3 for a missing or malformed "config".

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "assets/asset_bundle_manager.h"
#include "assets/game_loader.h"
#include "core/config.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/object/game_object.h"
#include "engine/runtime/application.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "launch/auto_answer.h"
#include "launch/launch_agent.h"
#include "launch/launcher.h"
#include "launch/ui_manager.h"
#include "script_api/script_api.h"
#include "script_host/game_app.h"
#include "update/http/http.h"
#include "update/http/thread_pool.h"
#include "update/path_helper.h"
#include "update/version_infos.h"

namespace {

constexpr int kLaunchFailed = 1;
constexpr int kBadCommandLine = 2;
constexpr int kBadConfig = 3;

// What the command line asked for.
struct ClientOptions {
  std::string package_dir;
  std::string data_dir;
  std::optional<long> frames;  // stop after this many frames
  int fps = 30;
  // The button pressed on every launcher dialog: "ok", "cancel" or "none"
  // (the dialog waits).
  std::string answer = "none";
  std::string log_file;
  // Development: start the script host directly instead of the launcher.
  bool start_script_host = false;
};

constexpr std::string_view kUsage =
    "usage: vantor --package DIR --data DIR [--frames N] [--fps N] "
    "[--answer ok|cancel|none] [--log FILE] [--start-script-host]\n"
    "  --start-script-host  development switch: open the package's bundles and run\n"
    "                       VantorStart.lua in the script host, without the launcher\n";

std::optional<long> ParseNumber(std::string_view text, long min, long max) {
  if (text.empty() || text.size() > 12) return std::nullopt;
  long value = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    value = value * 10 + (ch - '0');
  }
  if (value < min || value > max) return std::nullopt;
  return value;
}

// Returns an error text, or nothing when the command line is good.
std::optional<std::string> ParseCommandLine(int argc, char** argv, ClientOptions& out,
                                            bool& show_help) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      show_help = true;
      return std::nullopt;
    }
    if (arg == "--start-script-host") {
      out.start_script_host = true;
      continue;
    }
    std::string_view name = arg;
    std::optional<std::string_view> value;
    if (auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    const bool known = name == "--package" || name == "--data" || name == "--frames" ||
                       name == "--fps" || name == "--answer" || name == "--log";
    if (!known) return "unknown option '" + std::string(arg) + "'";
    if (!value) {
      if (i + 1 >= argc) return "option " + std::string(name) + " needs a value";
      value = argv[++i];
    }
    if (value->empty()) return "option " + std::string(name) + " needs a value";
    if (name == "--package") {
      out.package_dir = std::string(*value);
    } else if (name == "--data") {
      out.data_dir = std::string(*value);
    } else if (name == "--frames") {
      out.frames = ParseNumber(*value, 0, 1'000'000'000);
      if (!out.frames) return "--frames needs a whole number of 0 or more, not '" + std::string(*value) + "'";
    } else if (name == "--fps") {
      auto fps = ParseNumber(*value, 1, 1000);
      if (!fps) return "--fps needs a whole number from 1 to 1000, not '" + std::string(*value) + "'";
      out.fps = static_cast<int>(*fps);
    } else if (name == "--answer") {
      if (*value != "ok" && *value != "cancel" && *value != "none")
        return "--answer must be ok, cancel or none, not '" + std::string(*value) + "'";
      out.answer = std::string(*value);
    } else if (name == "--log") {
      out.log_file = std::string(*value);
    }
  }
  std::error_code ec;
  if (out.package_dir.empty()) return "--package DIR is required";
  if (out.data_dir.empty()) return "--data DIR is required";
  if (!std::filesystem::is_directory(out.package_dir, ec))
    return "the package folder '" + out.package_dir + "' does not exist";
  if (!std::filesystem::is_directory(out.data_dir, ec))
    return "the data folder '" + out.data_dir + "' does not exist";
  return std::nullopt;
}

// Appends every engine log entry to a file, from whatever thread logs it.
class LogFile {
 public:
  bool Open(const std::string& path) {
    out_.open(path, std::ios::app | std::ios::binary);
    if (!out_) return false;
    listener_ = engine::Debug::AddListener([this](const engine::LogEntry& e) { Write(e); });
    return true;
  }
  ~LogFile() {
    if (listener_ != 0) engine::Debug::RemoveListener(listener_);
  }

 private:
  void Write(const engine::LogEntry& e) {
    std::lock_guard<std::mutex> lock(mutex_);
    out_ << '[' << engine::LogTypeName(e.type) << "] " << e.message << '\n';
    if (!e.stack_trace.empty()) out_ << e.stack_trace << '\n';
    out_.flush();
  }

  std::mutex mutex_;
  std::ofstream out_;
  int listener_ = 0;
};

// The engine reports its folders as full paths without a trailing separator.
std::string FullPath(const std::string& path) {
  std::error_code ec;
  std::string full = std::filesystem::absolute(path, ec).lexically_normal().string();
  if (ec) full = path;
  while (full.size() > 1 && full.back() == '/') full.pop_back();
  return full;
}

std::atomic<bool> g_signalled{false};
extern "C" void OnSignal(int) { g_signalled.store(true); }

// The script host on its own: the package's bundles, as its manifest lists
// them, and GameApp on a kept object. False (logged) when the start script
// cannot run.
bool StartScriptHost() {
  using namespace Korvane;
  if (auto manifest = VersionInfos::GetVersionInfosFromStreamingAssets(true)) {
    PathHelper::SetCurrentVersionInfosSource([manifest] { return manifest; });
  }
  auto host = engine::GameObject::Create("ScriptHost");
  engine::Object::DontDestroyOnLoad(host);
  // The scripts load assets by path through the asset loader, as they do
  // after the launcher's environment step.
  if (!Asset::Runtime::GameLoader::Instance())
    host->AddComponent<Asset::Runtime::MobileLoader>()->Initialize();
  auto app = host->AddComponent<GameApp>();
  try {
    app->Init();
  } catch (const std::exception& e) {
    engine::Debug::LogException(e);
    return false;
  }
  return true;
}

// The first scene: its launch agent starts the launcher on the first frame.
void StartLauncher() {
  auto scene = engine::GameObject::Create("LaunchAgent");
  scene->AddComponent<Korvane::Core::Launch::Runtime::LaunchAgent>();
}

bool StartLaunch(const ClientOptions& options) {
  if (options.start_script_host) return StartScriptHost();
  StartLauncher();
  return true;
}

// Why the launch cannot go on, when it cannot.
std::optional<std::string> LaunchFailure() {
  using Korvane::Core::Launch::Runtime::Launcher;
  auto launcher = Launcher::getInstance();
  if (!launcher) return std::nullopt;
  return launcher->FailureReason();
}

// The threads of the client's own making, from start-up to quit. libcurl (and
// the TLS library under it) is set up here, on the main thread, before any
// thread exists; Stop ends the worker pool and waits for every one of its
// threads (and so for every HTTP transfer) while the process is still whole.
// The download and connection threads belong to objects of the world and are
// joined as the world is destroyed, right after.
class ClientThreads {
 public:
  ClientThreads() { Korvane::Core::Runtime::Http::Http::GlobalInit(); }
  ~ClientThreads() { Stop(); }
  ClientThreads(const ClientThreads&) = delete;
  ClientThreads& operator=(const ClientThreads&) = delete;
  void Stop() { Korvane::ThreadPool::Instance().Shutdown(); }
};

}  // namespace

int main(int argc, char** argv) {
  engine::ReadLocalTimeZoneOnce();
  ClientOptions options;
  bool show_help = false;
  if (auto error = ParseCommandLine(argc, argv, options, show_help)) {
    std::cerr << "vantor: " << *error << '\n' << kUsage;
    return kBadCommandLine;
  }
  if (show_help) {
    std::cout << kUsage;
    return 0;
  }

  LogFile log_file;
  if (!options.log_file.empty() && !log_file.Open(options.log_file)) {
    std::cerr << "vantor: cannot open the log file '" << options.log_file << "'\n";
    return kBadCommandLine;
  }
  engine::Debug::SetEcho(true);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  long frames_run = 0;
  bool quit_by_application = false;
  {
    engine::EngineLoop loop;
    ClientThreads threads;
    // Worker threads first, then the world they may still be talking to.
    const auto quit = [&] {
      threads.Stop();
      loop.Quit();
    };
    engine::Application::SetPackageFolder(FullPath(options.package_dir));
    engine::Application::SetPersistentDataPath(FullPath(options.data_dir));
    if (!options.start_script_host && !Korvane::Core::Runtime::Config::Instance().data.is_object()) {
      engine::Debug::LogError("vantor: the configuration \"config\" of the package is missing or malformed");
      quit();
      std::cerr << "vantor: the package's Resources/config is missing or is not a JSON object\n";
      return kBadConfig;
    }
    Korvane::ConnectScriptApi();
    if (auto answer = Korvane::Core::Launch::Runtime::ParseAutoAnswer(options.answer)) {
      Korvane::Core::Launch::Runtime::UiManager::Instance().SetAutoAnswer(*answer);
    }
    if (!StartLaunch(options)) {
      quit();
      std::cerr << "vantor: the script host did not start\n";
      return kLaunchFailed;
    }

    const float dt = 1.0f / static_cast<float>(options.fps);
    const auto frame_time = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / options.fps));
    auto next = std::chrono::steady_clock::now();
    while (!options.frames || frames_run < *options.frames) {
      if (g_signalled.load()) engine::Application::Quit();
      loop.RunFrame(dt);
      ++frames_run;
      if (auto failure = LaunchFailure()) {
        quit();
        std::cerr << "vantor: the launch failed: " << *failure << '\n';
        return kLaunchFailed;
      }
      if (loop.IsQuitting()) {
        quit_by_application = true;
        break;
      }
      // A run with a frame count is a test or a tool: frames go back to back.
      if (!options.frames) {
        next += frame_time;
        std::this_thread::sleep_until(next);
      }
    }
    quit();
  }

  std::cout << "vantor: ran " << frames_run << " frame" << (frames_run == 1 ? "" : "s")
            << (quit_by_application ? " (quit by the application)" : "") << '\n';
  return 0;
}

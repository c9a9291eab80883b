// 200 small files over loopback: one DownloadQueue run (three lowest-priority
// workers, results drained by a 1 ms update loop standing in for the frame)
// against the same files fetched one by one with HttpTask on the worker pool,
// each result taken on the main thread before the next request goes out.
// Counters: x_one_by_one is the queue's throughput over the baseline's;
// rest_floor_ms is the least a run can take with the rests the workers make
// between steps, and beyond_rests_ms what the run took on top of it.

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <unistd.h>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "bench/baseline_ratio.h"
#include "bench/bench_main.h"
#include "core/logman.h"
#include "engine/runtime/application.h"
#include "engine/runtime/dispatcher.h"
#include "update/download/download_queue.h"
#include "update/http/http_task.h"
#include "update/http/thread_pool.h"
#include "update/path_helper.h"

namespace {

namespace fs = std::filesystem;
using Korvane::DownloadQueue;
using Korvane::StartResult;
using Korvane::UrlInfo;

constexpr int kFiles = 200;
constexpr std::size_t kFileSize = 4096;

std::string PathOf(int i) { return "bundles/file" + std::to_string(i) + ".bytes"; }

// The content server and a scratch folder, shared by both benchmarks.
class Fixture {
 public:
  static Fixture& Get() {
    static Fixture f;
    return f;
  }
  std::string Host() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  fs::path NewFolder() { return root_ / std::to_string(serial_++); }

 private:
  Fixture() {
    for (int i = 0; i < kFiles; ++i)
      files_[PathOf(i)] = std::string(kFileSize, static_cast<char>('a' + i % 26));
    server_.Get(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
      auto it = files_.find(req.matches[1]);
      if (it == files_.end()) {
        res.status = 404;
        return;
      }
      res.set_content(it->second, "application/octet-stream");
    });
    // As a content server would: the body of a response on a kept connection
    // must not wait for the client's delayed ACK of the headers.
    server_.set_tcp_nodelay(true);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    root_ = fs::temp_directory_path() / ("vantor-dlq-bench-" + std::to_string(::getpid()));
    fs::create_directories(root_);
    engine::Application::SetPersistentDataPath(root_.string());
    Korvane::PathHelper::Reset();
    engine::MainThreadDispatcher::SetMainThread(std::this_thread::get_id());
    // Per-message log lines would dominate what is measured.
    Korvane::Logman::Init({"l"});
  }
  ~Fixture() {
    server_.stop();
    thread_.join();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  std::map<std::string, std::string> files_;
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  fs::path root_;
  int serial_ = 0;
};

void BM_HttpTaskOneByOne200Files(benchmark::State& state) {
  using namespace Korvane::Core::Runtime::Http;
  Fixture& fx = Fixture::Get();
  bench::Stopwatch watch(bench::Time::Wall);
  for (auto _ : state) {
    watch.Start();
    const fs::path folder = fx.NewFolder();
    int failed = 0;
    for (int i = 0; i < kFiles; ++i) {
      auto task = std::make_shared<HttpTask>();
      task->UrlList = {fx.Host() + PathOf(i)};
      task->SavePath = (folder / std::to_string(i)).string();
      bool done = false;
      task->FinishedHandler = [&](HttpTask&, HTTPStates, const std::string&, int) {
        done = true;
        return true;
      };
      task->ErrorHandler = [&](HttpTask&, HTTPStates, const std::string&, int) {
        done = true;
        ++failed;
      };
      fs::create_directories(folder);
      Korvane::ThreadPool::Instance().AddTask(task);
      while (!done) {
        if (engine::MainThreadDispatcher::Drain() == 0) std::this_thread::yield();
      }
    }
    if (failed != 0) {
      state.SkipWithError("a download failed");
      break;
    }
    watch.Stop();
  }
  bench::RecordBaseline("one_by_one", watch, state);
  state.SetItemsProcessed(state.iterations() * kFiles);
  state.SetBytesProcessed(state.iterations() * kFiles * static_cast<std::int64_t>(kFileSize));
}
BENCHMARK(BM_HttpTaskOneByOne200Files)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DownloadQueue200Files(benchmark::State& state) {
  Fixture& fx = Fixture::Get();
  std::vector<UrlInfo> list;
  for (int i = 0; i < kFiles; ++i) list.emplace_back(PathOf(i));
  const int workers = static_cast<int>(state.range(0));
  bench::Stopwatch watch(bench::Time::Wall);
  for (auto _ : state) {
    watch.Start();
    DownloadQueue q("bench", {fx.Host()}, workers, fx.NewFolder().string());
    bool ended = false, ok = false;
    q.OnQueueEnd = [&](const std::string&, bool success) {
      ended = true;
      ok = success;
    };
    q.Init(list);
    if (q.Start() != StartResult::Success) {
      state.SkipWithError("queue did not start");
      break;
    }
    while (!ended) {
      q.Update();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!ok || q.SuccNumber() != kFiles) {
      state.SkipWithError("queue run failed");
      break;
    }
    watch.Stop();
  }
  bench::SetRatio(state, "x_one_by_one", watch, "one_by_one", bench::Ratio::BaselineOverTime);
  // The rests every file takes on its worker: 10 ms once the response is
  // there, 1 ms after its one chunk, 1 ms after the file is closed. Shared
  // by the workers, they bound a run from below.
  const double floor_ms = kFiles * 12.0 / workers;
  state.counters["rest_floor_ms"] = floor_ms;
  if (watch.PerLap() > 0) state.counters["beyond_rests_ms"] = watch.PerLap() * 1e3 - floor_ms;
  state.SetItemsProcessed(state.iterations() * kFiles);
  state.SetBytesProcessed(state.iterations() * kFiles * static_cast<std::int64_t>(kFileSize));
}
BENCHMARK(BM_DownloadQueue200Files)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

VANTOR_BENCH_MAIN()

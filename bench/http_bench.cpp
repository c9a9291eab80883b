// A 50 MB download over loopback: Http::Download (libcurl, 6144-byte reads,
// streamed through a temporary file and moved into place) against the curl
// command line fetching the same file from the same server into a file. The
// counter x_curl is the client's throughput over curl's.

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/baseline_ratio.h"
#include "bench/bench_main.h"
#include "core/logman.h"
#include "engine/runtime/application.h"
#include "engine/runtime/dispatcher.h"
#include "update/http/http.h"
#include "update/path_helper.h"

// Times two clients that fetch the same body from a server running in this process. The Fixture
// starts the server on its own thread, waits until it is listening and hands out the address and
// fresh output paths. The command-line run goes first and records its wall time as "curl"; the
// Http run is then set against it. Each download is checked for its full size before its time is
// taken, and its file is deleted outside the timed span.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Korvane::Core::Runtime::Http::Http;
using Korvane::Core::Runtime::Http::HTTPStates;

constexpr std::size_t kSize = 50u << 20;

class Fixture {
 public:
  static Fixture& Get() {
    static Fixture f;
    return f;
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/big"; }
  // Each call gives a new name (out0, out1 and so on), so no download finds a file left by an
  // earlier one.
  std::string NewPath() { return (root_ / ("out" + std::to_string(serial_++))).string(); }

 private:
  Fixture() : body_(kSize, '\0') {
    for (std::size_t i = 0; i < body_.size(); ++i) body_[i] = static_cast<char>(i * 7 % 251);
    // Served from one buffer, so the server costs both clients the same.
    server_.Get("/big", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(
          body_.size(), "application/octet-stream",
          [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            // Hands out at most 1 MiB a call. The server library asks again from the advanced
            // offset until the whole length is sent, which makes 50 pieces for this body.
            const std::size_t n = std::min<std::size_t>(length, 1 << 20);
            return sink.write(body_.data() + offset, n);
          });
    });
    // Binding comes before the thread starts, so port_ is already set when Url() is first called.
    // Listening blocks, hence the thread, and the constructor returns only once the server reports
    // that it is running.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    root_ = fs::temp_directory_path() / ("vantor-http-bench-" + std::to_string(::getpid()));
    fs::create_directories(root_);
    engine::Application::SetPersistentDataPath(root_.string());
    Korvane::PathHelper::Reset();
    // The benchmark body runs on this thread and calls Drain there, so this is the thread to
    // register.
    engine::MainThreadDispatcher::SetMainThread(std::this_thread::get_id());
    Korvane::Logman::Init({"l"});
  }
  ~Fixture() {
    // Stopping the server makes the listening call return; without it the join would wait forever.
    server_.stop();
    thread_.join();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  std::string body_;
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  fs::path root_;
  int serial_ = 0;
};

// Runs a command found through PATH and waits for it. The result is true only for a normal exit
// with status 0, so a failed start, a signal or an error status all give false.
bool Run(std::vector<std::string> args) {
  std::vector<char*> argv;
  // The pointers lead into the strings of args, which is held by value and stays unchanged until
  // the child has ended. The list must end in a null pointer.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_CurlCommandLine50MB(benchmark::State& state) {
  Fixture& fx = Fixture::Get();
  // Wall time, because the work is done in a child process that this thread's CPU clock would not
  // see.
  bench::Stopwatch watch(bench::Time::Wall);
  for (auto _ : state) {
    const std::string path = fx.NewPath();
    watch.Start();
    // The size is read only if the command succeeded, when the output file should exist. Starting
    // the process is part of the measured time.
    if (!Run({"curl", "-sS", "-o", path, fx.Url()}) || fs::file_size(path) != kSize) {
      state.SkipWithError("curl failed");
      break;
    }
    watch.Stop();
    // The stopwatch is already stopped here; the pause keeps the deletion out of the library's own
    // clock as well.
    state.PauseTiming();
    fs::remove(path);
    state.ResumeTiming();
  }
  bench::RecordBaseline("curl", watch, state);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kSize));
}
BENCHMARK(BM_CurlCommandLine50MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_HttpDownload50MB(benchmark::State& state) {
  Fixture& fx = Fixture::Get();
  Http http;
  bench::Stopwatch watch(bench::Time::Wall);
  for (auto _ : state) {
    const std::string path = fx.NewPath();
    watch.Start();
    const std::string got = http.Download(fx.Url(), path, nullptr);
    // Drained before the watch stops, so delivering those lines counts towards the client's time.
    engine::MainThreadDispatcher::Drain();  // the client's log lines
    if (got != path || http.Status != HTTPStates::Successful || fs::file_size(path) != kSize) {
      state.SkipWithError("download failed");
      break;
    }
    watch.Stop();
    state.PauseTiming();
    fs::remove(path);
    state.ResumeTiming();
  }
  // Baseline time over own time, which for equal sizes is the ratio of throughputs: 100 ms for
  // curl and 80 ms here give 1.25, so higher is better.
  bench::SetRatio(state, "x_curl", watch, "curl", bench::Ratio::BaselineOverTime);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kSize));
}
BENCHMARK(BM_HttpDownload50MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

VANTOR_BENCH_MAIN()

// MD5 of a 100 MB file: EncryptUtil::CalculateMD5 against the md5sum command
// on the same file (page cache warm for both).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/baseline_ratio.h"
#include "bench/bench_main.h"
#include "update/encrypt_util.h"

// Writes one large file to a temporary folder and times two ways of computing its checksum. The
// Fixture creates the file once, on first use, and removes it at program exit. The external
// command runs first and its wall time is recorded as "md5sum"; the in-process function then reads
// the same path and is reported relative to that entry.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Korvane::EncryptUtil;

// Must stay a multiple of the 1 MiB chunk used below, since the file is written as kSize /
// chunk.size() whole blocks, here 100.
constexpr std::size_t kSize = 100u << 20;

class Fixture {
 public:
  static Fixture& Get() {
    static Fixture f;
    return f;
  }
  const std::string& Path() const { return path_; }

 private:
  Fixture() {
    root_ = fs::temp_directory_path() / ("vantor-md5-bench-" + std::to_string(::getpid()));
    fs::create_directories(root_);
    path_ = (root_ / "data.bin").string();
    std::string chunk(1 << 20, '\0');
    // The stream closes at the end of the constructor, so the data is handed over before a
    // benchmark opens the path.
    std::ofstream out(path_, std::ios::binary);
    for (std::size_t block = 0; block < kSize / chunk.size(); ++block) {
      // The block number shifts the pattern, so neighbouring blocks differ: block 0 starts with 0,
      // block 1 with 131 and block 2 with 262 % 251 = 11.
      for (std::size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<char>((block * 131 + i * 7) % 251);
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  fs::path root_;
  std::string path_;
};

// Starts the command with its output discarded and waits for it. Anything but a normal exit with
// status 0 gives false.
bool Run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The command prints its checksum, which would otherwise land in the middle of the benchmark
  // report.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  // Destroyed before rc is tested, so the failure path releases the actions too.
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_Md5sumCommand100MB(benchmark::State& state) {
  const std::string& path = Fixture::Get().Path();
  // Wall time, since the hashing happens in a child process; its start-up is included.
  bench::Stopwatch watch(bench::Time::Wall);
  for (auto _ : state) {
    watch.Start();
    if (!Run({"md5sum", path})) {
      state.SkipWithError("md5sum failed");
      break;
    }
    watch.Stop();
  }
  bench::RecordBaseline("md5sum", watch, state);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kSize));
}
BENCHMARK(BM_Md5sumCommand100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_EncryptUtilMd5File100MB(benchmark::State& state) {
  const std::string& path = Fixture::Get().Path();
  bench::Stopwatch watch(bench::Time::Wall);
  for (auto _ : state) {
    watch.Start();
    auto md5 = EncryptUtil::CalculateMD5(path);
    // The result can be empty, so that is tested before the length. An MD5 of 16 bytes takes 32
    // hex digits.
    if (!md5 || md5->size() != 32) {
      state.SkipWithError("no checksum");
      break;
    }
    benchmark::DoNotOptimize(md5);
    watch.Stop();
  }
  // Baseline time over own time, so higher is better: 200 ms for the command and 160 ms here give
  // 1.25.
  bench::SetRatio(state, "x_md5sum", watch, "md5sum", bench::Ratio::BaselineOverTime);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kSize));
}
BENCHMARK(BM_EncryptUtilMd5File100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

VANTOR_BENCH_MAIN()

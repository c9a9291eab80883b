// Loading 1,000 small text assets from one bundle against reading the same
// bytes from 1,000 plain files. Each iteration opens the bundle, loads every
// asset as a text asset and closes the bundle with its objects; the baseline
// opens and reads each file. The bundle's counter x_plain_files is its time
// over the baseline's. BM_BundleTextAssetsFirstOpen (informational) does the
// same with a bundle file that was never opened before in the process.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/baseline_ratio.h"
#include "bench/bench_main.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/bundle/format.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/resources.h"

namespace {

namespace fs = std::filesystem;

constexpr int kAssets = 1000;

struct Fixture {
  fs::path root;
  std::string bundle;
  std::vector<std::string> names;  // asset names inside the bundle
  std::vector<fs::path> files;     // the same bytes as plain files

  Fixture() {
    root = fs::temp_directory_path() / ("vantor-bundle-bench-" + std::to_string(::getpid()));
    fs::remove_all(root);
    engine::BundleWriter writer;
    for (int i = 0; i < kAssets; ++i) {
      std::string name = "Assets/Lua/bench/Module" + std::to_string(i) + ".lua.bytes";
      std::string text = "-- module " + std::to_string(i) + "\nlocal M = {}\n";
      while (text.size() < 256)
        text += "M.value" + std::to_string(text.size()) + " = " + std::to_string(i) + "\n";
      text += "return M\n";
      fs::path file = root / "files" / name;
      fs::create_directories(file.parent_path());
      std::ofstream(file, std::ios::binary) << text;
      files.push_back(file);
      names.push_back(name);
      std::string error;
      writer.Add(name, engine::AssetKind::Text, text, &error);
    }
    bundle = (root / "lua/bench.pavrel.bytes").string();
    std::string error;
    if (!writer.Write(bundle, &error)) throw std::runtime_error(error);
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

Fixture& Data() {
  static Fixture f;
  return f;
}

void BM_PlainFiles(benchmark::State& state) {
  Fixture& f = Data();
  size_t bytes = 0;
  bench::Stopwatch watch(bench::Time::ThreadCpu);
  for (auto _ : state) {
    watch.Start();
    for (const fs::path& file : f.files) {
      std::ifstream in(file, std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      bytes += text.size();
      benchmark::DoNotOptimize(text.data());
    }
    watch.Stop();
  }
  bench::RecordBaseline("plain_files", watch, state);
  state.SetItemsProcessed(state.iterations() * kAssets);
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_PlainFiles)->Unit(benchmark::kMillisecond);

// With first_open, the bundle file's time stamp changes before each
// iteration, so that the bundle is read as a file never opened before (what
// the first open of each bundle in a session costs); without, the iterations
// reopen the unchanged file that the last one closed.
void LoadAllFromBundle(benchmark::State& state, bool first_open) {
  Fixture& f = Data();
  engine::EngineLoop loop;
  size_t bytes = 0;
  bench::Stopwatch watch(bench::Time::ThreadCpu);
  std::int64_t stamp = 0;
  for (auto _ : state) {
    if (first_open) {
      state.PauseTiming();
      fs::last_write_time(f.bundle, fs::file_time_type(std::chrono::seconds(++stamp)));
      state.ResumeTiming();
    }
    watch.Start();
    auto bundle = engine::AssetBundle::LoadFromFile(f.bundle);
    for (const std::string& name : f.names) {
      auto text = bundle->LoadAsset<engine::TextAsset>(name);
      bytes += text->text().size();
      benchmark::DoNotOptimize(text->text().data());
    }
    bundle->Unload(true);
    watch.Stop();
  }
  bench::SetRatio(state, "x_plain_files", watch, "plain_files", bench::Ratio::TimeOverBaseline);
  state.SetItemsProcessed(state.iterations() * kAssets);
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_BundleTextAssets(benchmark::State& state) { LoadAllFromBundle(state, false); }
BENCHMARK(BM_BundleTextAssets)->Unit(benchmark::kMillisecond);

// Informational.
void BM_BundleTextAssetsFirstOpen(benchmark::State& state) { LoadAllFromBundle(state, true); }
BENCHMARK(BM_BundleTextAssetsFirstOpen)->Unit(benchmark::kMillisecond);

}  // namespace

VANTOR_BENCH_MAIN()

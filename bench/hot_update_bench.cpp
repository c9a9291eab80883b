// The launcher's asset check over a 5,000-bundle manifest (every record:
// wanted kind, then where its file is read from) against parsing the same
// manifest JSON alone. A quarter of the bundles are downloaded copies on disk,
// half are shipped in the package, a quarter are missing.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/baseline_ratio.h"
#include "bench/bench_main.h"
#include "engine/runtime/application.h"
#include "engine/runtime/engine_loop.h"
#include "update/comm_tools.h"
#include "update/encrypt_util.h"
#include "update/hot_update/version_control.h"
#include "update/path_helper.h"
#include "update/version_infos.h"

namespace {

namespace fs = std::filesystem;
using Korvane::ABInPackageState;
using Korvane::ABRecord;
using Korvane::VersionInfos;
using Korvane::Package::Runtime::VersionControl;

// Sets up a temporary install on disk, then times two passes over the same manifest text. One
// shared Fixture lays out the folders, builds the records, turns them into JSON and parses that
// JSON back into the manifest installed as the current one. BM_ParseManifest times the parse and
// records it under "parse"; BM_AssetCheck then walks the parsed records and reports its time
// against that entry, so the parse has to run first, which the order of registration gives.
constexpr int kBundles = 5000;

class Fixture {
 public:
  // Built on first use and kept until the program exits. The library may call a benchmark function
  // several times while it looks for an iteration count, and a static keeps those calls from
  // writing the files again. Both benchmarks fetch it before their stopwatch starts.
  static Fixture& Get() {
    static Fixture f;
    return f;
  }
  const std::string& Json() const { return json_; }
  const VersionInfos& Manifest() const { return *manifest_; }

 private:
  Fixture() {
    // The process id keeps two runs on one machine out of each other's folder.
    root_ = fs::temp_directory_path() / ("vantor-hotupdate-bench-" + std::to_string(::getpid()));
    // The ui folder must exist before the loop below, because an ofstream does not create
    // directories and fails without throwing.
    fs::create_directories(root_ / "data/AssetBundles/ui");
    fs::create_directories(root_ / "package/StreamingAssets/AssetBundles");
    loop_ = std::make_unique<engine::EngineLoop>();
    engine::Application::SetPackageFolder((root_ / "package").string());
    engine::Application::SetPersistentDataPath((root_ / "data").string());
    Korvane::PathHelper::Reset();
    Korvane::CommTools::Reset();

    VersionInfos infos;
    infos.m_Version = "1.0.7";
    infos.m_Platform = "Android";
    for (int i = 0; i < kBundles; ++i) {
      const std::string path = "ui/panel_" + std::to_string(i) + ".pavrel.bytes";
      // The checksum is taken over the path text, and the file written for a downloaded bundle
      // holds exactly that text, so record and file agree.
      const std::string md5 = Korvane::EncryptUtil::CalculateMD5(std::span<const std::uint8_t>(
          reinterpret_cast<const std::uint8_t*>(path.data()), path.size()));
      // Both kinds used here are in m_NecessaryKinds below, so no record drops out of the check by
      // its kind.
      auto record =
          std::make_shared<ABRecord>(path, "hash-" + std::to_string(i), md5, 4096 + i,
                                     std::vector<std::string>{i % 7 == 0 ? "Static" : "Default"});
      // The remainder picks the state: of 5,000 bundles, 1,250 get a file on disk, 2,500 are
      // marked as shipped and 1,250 (3, 7, 11 and so on) have neither.
      switch (i % 4) {
        case 0:  // downloaded by an earlier update
          record->SetInPackage(ABInPackageState::None | ABInPackageState::Add);
          std::ofstream(root_ / "data/AssetBundles" / path) << path;
          break;
        case 1:
        case 2:
          record->SetInPackage(ABInPackageState::InPackage);
          break;
        default:  // missing
          record->SetInPackage(ABInPackageState::None);
          break;
      }
      infos.m_ABRecords.push_back(std::move(record));
    }
    infos.m_MainAssetBundle = std::make_shared<ABRecord>(
        "AssetBundles", "main", std::string(32, 'a'), 1, std::vector<std::string>{});
    json_ = infos.ToJson();
    // The manifest is read back from the JSON instead of using infos directly, so the check walks
    // records made by the same parse that the baseline times.
    manifest_ = VersionInfos::AnalysisVersionInfos(json_, true);
    VersionControl::Instance()->SetCurrentVersionInfos(manifest_);
    VersionControl::m_NecessaryKinds = {"Default", "Launcher", "Static"};
  }
  ~Fixture() {
    // The manifest is released while the engine loop still exists, and the folder goes last. The
    // error code overload keeps a failed removal from throwing out of a destructor.
    manifest_.reset();
    loop_.reset();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  fs::path root_;
  std::unique_ptr<engine::EngineLoop> loop_;
  std::string json_;
  std::shared_ptr<VersionInfos> manifest_;
};

// Baseline: the manifest text to indexed records.
void BM_ParseManifest(benchmark::State& state) {
  const std::string& json = Fixture::Get().Json();
  bench::Stopwatch watch(bench::Time::ThreadCpu);
  watch.Start();
  for (auto _ : state) {
    auto infos = VersionInfos::AnalysisVersionInfos(json, true);
    benchmark::DoNotOptimize(infos);
  }
  watch.Stop(static_cast<long>(state.iterations()));
  bench::RecordBaseline("parse", watch, state);
  state.SetItemsProcessed(state.iterations() * kBundles);
}
BENCHMARK(BM_ParseManifest)->Unit(benchmark::kMillisecond);

// The check of a Launcher run over the same manifest.
void BM_AssetCheck(benchmark::State& state) {
  const VersionInfos& manifest = Fixture::Get().Manifest();
  std::int64_t missing = 0;
  bench::Stopwatch watch(bench::Time::ThreadCpu);
  watch.Start();
  for (auto _ : state) {
    // Cleared on each pass, so the "missing" counter shows one pass and not the sum over all
    // iterations.
    missing = 0;
    for (const auto& record : manifest.ABRecords())
      if (VersionControl::IsMissingAsset(*record, false, nullptr)) ++missing;
    benchmark::DoNotOptimize(missing);
  }
  watch.Stop(static_cast<long>(state.iterations()));
  bench::SetRatio(state, "x_parse", watch, "parse", bench::Ratio::TimeOverBaseline);
  state.counters["missing"] = static_cast<double>(missing);
  state.SetItemsProcessed(state.iterations() * kBundles);
}
BENCHMARK(BM_AssetCheck)->Unit(benchmark::kMillisecond);

}  // namespace

VANTOR_BENCH_MAIN()

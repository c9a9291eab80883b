// Area searches of the quad tree against a scan of every box, for a map of
// scattered small elements and a screen-sized search window. The scan runs
// first; the tree's run prints how many times faster it is than the scan of
// the same boxes ("x_vs_scan") and how many allocations a search made
// ("allocs_per_search", counted by this program's operator new).

#include <benchmark/benchmark.h>

#include "bench/baseline_ratio.h"
#include "bench/bench_main.h"
#include "counting_new.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <new>
#include <random>
#include <vector>

#include "worldmap/quad_tree.h"

namespace {

std::vector<Korvane::Quad> Boxes(int count) {
  std::mt19937 rng(42);
  std::uniform_real_distribution<float> place(0.0f, 2040.0f);
  std::vector<Korvane::Quad> boxes;
  boxes.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const float x = place(rng), y = place(rng);
    boxes.emplace_back(x, y, x + 4.0f, y + 4.0f);
  }
  return boxes;
}

const Korvane::Quad kWindow(900, 900, 1100, 1050);

void BM_ScanSearchArea(benchmark::State& state) {
  const auto boxes = Boxes(static_cast<int>(state.range(0)));
  std::vector<int> found;
  found.reserve(4096);
  bench::Stopwatch watch(bench::Time::ThreadCpu);
  watch.Start();
  for (auto _ : state) {
    found.clear();
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (kWindow.Intersects(boxes[i])) found.push_back(static_cast<int>(i));
    }
    benchmark::DoNotOptimize(found.data());
  }
  watch.Stop(static_cast<long>(state.iterations()));
  bench::RecordBaseline("scan/" + std::to_string(state.range(0)), watch, state);
  state.counters["found"] = static_cast<double>(found.size());
}
BENCHMARK(BM_ScanSearchArea)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_QuadTreeSearchArea(benchmark::State& state) {
  const auto boxes = Boxes(static_cast<int>(state.range(0)));
  Korvane::QuadTree<int> tree(8, 0, 0, 2048, 2048);
  for (size_t i = 0; i < boxes.size(); ++i) tree.Insert(static_cast<int>(i), boxes[i]);
  std::vector<int> found;
  found.reserve(4096);
  const long allocationsBefore = bench::Allocations();
  bench::Stopwatch watch(bench::Time::ThreadCpu);
  watch.Start();
  for (auto _ : state) {
    tree.SearchArea(kWindow, found);
    benchmark::DoNotOptimize(found.data());
  }
  watch.Stop(static_cast<long>(state.iterations()));
  state.counters["allocs_per_search"] =
      static_cast<double>(bench::Allocations() - allocationsBefore) /
      static_cast<double>(state.iterations());
  state.counters["found"] = static_cast<double>(found.size());
  bench::SetRatio(state, "x_vs_scan", watch, "scan/" + std::to_string(state.range(0)),
                  bench::Ratio::BaselineOverTime);
}
BENCHMARK(BM_QuadTreeSearchArea)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_QuadTreeUpdate(benchmark::State& state) {
  const auto boxes = Boxes(10000);
  Korvane::QuadTree<int> tree(8, 0, 0, 2048, 2048);
  for (size_t i = 0; i < boxes.size(); ++i) tree.Insert(static_cast<int>(i), boxes[i]);
  size_t i = 0;
  for (auto _ : state) {
    const Korvane::Quad& b = boxes[(i * 7919) % boxes.size()];
    benchmark::DoNotOptimize(tree.Update(static_cast<int>(i % boxes.size()), b.MinX, b.MinY, 4, 4));
    ++i;
  }
}
BENCHMARK(BM_QuadTreeUpdate);

}  // namespace

VANTOR_BENCH_MAIN()

// Reachability over hex road cells: the map layout's breadth-first test over a
// 300 x 300 road (about two cells in five blocked, seeded) for 1,000 seeded
// start and end pairs, against a baseline in the same run: a plain
// breadth-first search over a 2-D array of the same cells. Both must give the
// same answers. BM_HexReach_CanMoveTo's "x_baseline" counter is its time over
// the baseline's; the aim is at most 3.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "adventure_data/hexmap/hexlib.h"
#include "adventure_data/hexmap/map_layout.h"
#include "bench/baseline_ratio.h"
#include "bench/bench_main.h"

namespace {

using VirEraZiduvo::Hexlib::Hex;
using VirEraZiduvo::Hexlib::HexSet;
using VirEraZiduvo::Hexlib::Layout;
using VirEraZiduvo::Hexlib::OffsetCoord;

constexpr int kSide = 300;
constexpr int kPairs = 1000;
// Axial rows of odd-q cells with col, row in [0, kSide) span [-kSide/2, kSide).
constexpr int kRowShift = kSide / 2;
constexpr int kRows = kSide + kRowShift;

struct Road {
  HexSet cells;
  std::vector<Hex> list;
  std::vector<std::uint8_t> grid;  // [q * kRows + r + kRowShift]
  std::vector<std::pair<Hex, Hex>> pairs;
};

const Road& Shared() {
  static const Road road = [] {
    Road r;
    r.grid.assign(static_cast<std::size_t>(kSide) * kRows, 0);
    std::mt19937 rng(20261227);
    std::bernoulli_distribution open(0.6);
    for (int col = 0; col < kSide; ++col)
      for (int row = 0; row < kSide; ++row) {
        if (!open(rng)) continue;
        Hex h = OffsetCoord::QoffsetToCube(OffsetCoord::EVEN, OffsetCoord(col, row));
        r.cells.insert(h);
        r.list.push_back(h);
        r.grid[static_cast<std::size_t>(h.q) * kRows + static_cast<std::size_t>(h.r + kRowShift)] =
            1;
      }
    std::uniform_int_distribution<std::size_t> pick(0, r.list.size() - 1);
    for (int i = 0; i < kPairs; ++i) r.pairs.emplace_back(r.list[pick(rng)], r.list[pick(rng)]);
    return r;
  }();
  return road;
}

bool ArrayBfs(const Road& road, const Hex& start, const Hex& end, std::vector<std::uint8_t>& seen,
              std::vector<int>& queue) {
  auto index = [](int q, int r) { return q * kRows + r + kRowShift; };
  std::fill(seen.begin(), seen.end(), 0);
  queue.clear();
  queue.push_back(index(start.q, start.r));
  seen[static_cast<std::size_t>(queue.back())] = 1;
  static constexpr int dq[6] = {1, 1, 0, -1, -1, 0};
  static constexpr int dr[6] = {0, -1, -1, 0, 1, 1};
  const int target = index(end.q, end.r);
  for (std::size_t head = 0; head < queue.size(); ++head) {
    int q = queue[head] / kRows;
    int r = queue[head] % kRows - kRowShift;
    for (int k = 0; k < 6; ++k) {
      int nq = q + dq[k];
      int nr = r + dr[k];
      if (nq < 0 || nq >= kSide || nr < -kRowShift || nr >= kSide) continue;
      int n = index(nq, nr);
      auto un = static_cast<std::size_t>(n);
      if (seen[un] || !road.grid[un]) continue;
      if (n == target) return true;
      seen[un] = 1;
      queue.push_back(n);
    }
  }
  return false;
}

std::vector<bool> BaselineAnswers() {
  const Road& road = Shared();
  std::vector<std::uint8_t> seen(road.grid.size());
  std::vector<int> queue;
  std::vector<bool> answers;
  for (const auto& [a, b] : road.pairs) answers.push_back(ArrayBfs(road, a, b, seen, queue));
  return answers;
}

void BM_HexReach_ArrayBaseline(benchmark::State& state) {
  const Road& road = Shared();
  std::vector<std::uint8_t> seen(road.grid.size());
  std::vector<int> queue;
  bench::Stopwatch watch(bench::Time::ThreadCpu);
  int reached = 0;
  for (auto _ : state) {
    watch.Start();
    for (const auto& [a, b] : road.pairs) reached += ArrayBfs(road, a, b, seen, queue) ? 1 : 0;
    watch.Stop();
  }
  benchmark::DoNotOptimize(reached);
  bench::RecordBaseline("array", watch, state);
}
BENCHMARK(BM_HexReach_ArrayBaseline)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HexReach_CanMoveTo(benchmark::State& state) {
  const Road& road = Shared();
  const std::vector<bool> expected = BaselineAnswers();
  bench::Stopwatch watch(bench::Time::ThreadCpu);
  std::vector<bool> answers;
  for (auto _ : state) {
    answers.clear();
    watch.Start();
    for (const auto& [a, b] : road.pairs) answers.push_back(Layout::CanMoveTo(a, b, road.cells));
    watch.Stop();
  }
  if (answers != expected) state.SkipWithError("the answers differ from the baseline's");
  bench::SetRatio(state, "x_baseline", watch, "array", bench::Ratio::TimeOverBaseline);
}
BENCHMARK(BM_HexReach_CanMoveTo)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

VANTOR_BENCH_MAIN()

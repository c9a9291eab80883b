// Grid path search on 1000 x 1000 cells with 30 % of them blocked, corner to
// corner: AStar against a uniform-cost search with the same moves, costs and
// corner rule on the same cells. Both must find the same path cost; the
// A* run prints how many times faster it is ("x_vs_uniform_cost").

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <queue>
#include <random>
#include <utility>
#include <vector>

#include "bench/baseline_ratio.h"
#include "bench/bench_main.h"
#include "worldmap/path_finding.h"

namespace {

// Both benchmarks draw on one lazily built random grid whose two end cells are picked from the
// same connected area. The uniform-cost run goes first and leaves its path cost and timing behind;
// the A* run then recomputes its own path's cost from the returned nodes and reports a speed ratio
// only if the two costs agree. Registration order therefore matters.
constexpr int kSize = 1000;

struct Map {
  // True means free. Cell (2, 5) sits at 2005; dividing by kSize gives x back and the remainder
  // gives z.
  std::vector<bool> walk;  // [x * kSize + z]
  int sx = 0, sz = 0, ex = kSize - 1, ez = kSize - 1;

  bool Free(int x, int z) const {
    // The range tests come first, so callers may pass coordinates off the grid and get false.
    return x >= 0 && z >= 0 && x < kSize && z < kSize && walk[static_cast<size_t>(x * kSize + z)];
  }
};

const Map& TheMap() {
  static const Map map = [] {
    Map m;
    m.walk.resize(static_cast<size_t>(kSize) * kSize);
    // The fixed seed gives the same cells on every run, which keeps timings comparable.
    std::mt19937 rng(2024);
    for (size_t i = 0; i < m.walk.size(); ++i) m.walk[i] = rng() % 100 >= 30;
    // Corner cells may be walled in: start and end at the free cells nearest
    // to two opposite corners that belong to the largest connected area (a
    // diagonal step needs both side cells free, so side steps decide what
    // connects).
    std::vector<int> label(m.walk.size(), -1);
    std::vector<int> sizes;
    std::vector<int> queue;
    for (int i = 0; i < kSize * kSize; ++i) {
      if (!m.walk[static_cast<size_t>(i)] || label[static_cast<size_t>(i)] >= 0) continue;
      const int id = static_cast<int>(sizes.size());
      sizes.push_back(0);
      queue.assign(1, i);
      // Labelled when pushed, not when popped, so a cell enters the stack once and is counted
      // once.
      label[static_cast<size_t>(i)] = id;
      while (!queue.empty()) {
        const int c = queue.back();
        queue.pop_back();
        ++sizes.back();
        const int x = c / kSize, z = c % kSize;
        for (auto [dx, dz] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
          // At a border this index can name a cell of another row: x = 2, z = -1 gives 1999, which
          // is (1, 999). Free must reject the step before the label is read.
          const int n = (x + dx) * kSize + z + dz;
          if (!m.Free(x + dx, z + dz) || label[static_cast<size_t>(n)] >= 0) continue;
          label[static_cast<size_t>(n)] = id;
          queue.push_back(n);
        }
      }
    }
    int largest = 0;
    for (int id = 0; id < static_cast<int>(sizes.size()); ++id) {
      if (sizes[static_cast<size_t>(id)] > sizes[static_cast<size_t>(largest)]) largest = id;
    }
    // Walks outward in diagonals of equal side-step distance d, mirrored when the corner
    // coordinate is not 0. From (999, 999), d = 1 tries (999, 998), then (998, 999). Positions off
    // the grid are dropped by Free before the label lookup.
    auto nearest = [&](int cx, int cz, int& outX, int& outZ) {
      for (int d = 0; d < 2 * kSize; ++d) {
        for (int x = 0; x <= d; ++x) {
          const int px = cx == 0 ? x : kSize - 1 - x, pz = cz == 0 ? d - x : kSize - 1 - (d - x);
          if (m.Free(px, pz) && label[static_cast<size_t>(px * kSize + pz)] == largest) {
            outX = px;
            outZ = pz;
            return;
          }
        }
      }
    };
    nearest(0, 0, m.sx, m.sz);
    nearest(kSize - 1, kSize - 1, m.ex, m.ez);
    return m;
  }();
  return map;
}

// Dijkstra's search: cost so far only, no estimate; stops at the target.
int gUniformCostExpanded = 0;

int UniformCostSearch(const Map& m) {
  gUniformCostExpanded = 0;
  std::vector<int> dist(m.walk.size(), std::numeric_limits<int>::max());
  using Item = std::pair<int, int>;
  std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
  const int start = m.sx * kSize + m.sz, target = m.ex * kSize + m.ez;
  dist[static_cast<size_t>(start)] = 0;
  open.emplace(0, start);
  while (!open.empty()) {
    const auto [d, id] = open.top();
    open.pop();
    // Entries are not removed when a cheaper way turns up. A cell pushed at 42 from one at 28 and
    // then at 40 from one at 30 leaves the 42 behind, which is skipped here.
    if (d != dist[static_cast<size_t>(id)]) continue;
    ++gUniformCostExpanded;
    // Tested on removal, not on insertion: only then can no open entry lead to the target more
    // cheaply.
    if (id == target) return d;
    const int x = id / kSize, z = id % kSize;
    for (int dx = -1; dx <= 1; ++dx) {
      for (int dz = -1; dz <= 1; ++dz) {
        if ((dx == 0 && dz == 0) || !m.Free(x + dx, z + dz)) continue;
        if (dx != 0 && dz != 0 && (!m.Free(x + dx, z) || !m.Free(x, z + dz))) continue;
        const int nd = d + (dx != 0 && dz != 0 ? 14 : 10);
        const int n = (x + dx) * kSize + z + dz;
        if (nd < dist[static_cast<size_t>(n)]) {
          dist[static_cast<size_t>(n)] = nd;
          open.emplace(nd, n);
        }
      }
    }
  }
  return -1;
}

// Counts every node as one step from the cell before it, beginning at the start cell, so the path
// must leave the start out. From (0, 0), the nodes (1, 1), (1, 2) cost 14 + 10 = 24. An empty path
// costs 0.
int PathCost(const std::vector<Korvane::Node*>& path, const Map& m) {
  int cost = 0, px = m.sx, pz = m.sz;
  for (const Korvane::Node* n : path) {
    cost += (n->x != px && n->z != pz) ? 14 : 10;
    px = n->x;
    pz = n->z;
  }
  return cost;
}

// Stays -1 until the uniform-cost benchmark has run; PathCost is never negative, so A* run alone
// ends in the mismatch error.
int gUniformCost = -1;

void BM_UniformCostSearch(benchmark::State& state) {
  // Fetched before the watch starts, so building the map is not timed.
  const Map& m = TheMap();
  int cost = -1;
  bench::Stopwatch watch(bench::Time::ThreadCpu);
  watch.Start();
  for (auto _ : state) {
    cost = UniformCostSearch(m);
    benchmark::DoNotOptimize(cost);
  }
  watch.Stop(static_cast<long>(state.iterations()));
  bench::RecordBaseline("uniform_cost", watch, state);
  gUniformCost = cost;
  if (cost < 0) state.SkipWithError("the corners are not connected");
  state.counters["cost"] = cost;
  state.counters["cells_expanded"] = gUniformCostExpanded;
}
BENCHMARK(BM_UniformCostSearch)->Unit(benchmark::kMillisecond);

void BM_AStarFindPath(benchmark::State& state) {
  const Map& m = TheMap();
  Korvane::AStar grid(kSize, kSize);
  for (int x = 0; x < kSize; ++x) {
    for (int z = 0; z < kSize; ++z) grid.SetCell(x, z, m.Free(x, z));
  }
  std::vector<Korvane::Node*> path;
  bench::Stopwatch watch(bench::Time::ThreadCpu);
  watch.Start();
  for (auto _ : state) {
    path = grid.FindPath(m.sx, m.sz, m.ex, m.ez);
    benchmark::DoNotOptimize(path.data());
  }
  watch.Stop(static_cast<long>(state.iterations()));
  const int cost = PathCost(path, m);
  state.counters["cost"] = cost;
  // Read from what the searches left in the nodes, after timing has stopped; a cell whose hCost is
  // zero is not counted.
  int touched = 0;
  for (int x = 0; x < kSize; ++x) {
    for (int z = 0; z < kSize; ++z) touched += grid.GetNode(x, z)->hCost > 0 ? 1 : 0;
  }
  state.counters["cells_reached"] = touched;
  if (cost != gUniformCost) {
    state.SkipWithError("A* and the uniform-cost search disagree on the path cost");
    return;
  }
  bench::SetRatio(state, "x_vs_uniform_cost", watch, "uniform_cost",
                  bench::Ratio::BaselineOverTime);
}
BENCHMARK(BM_AStarFindPath)->Unit(benchmark::kMillisecond);

}  // namespace

VANTOR_BENCH_MAIN()

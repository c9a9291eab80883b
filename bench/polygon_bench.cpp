// Territory band of 10,000 unit tiles in a ragged blob: Polygon::MechCreate
// (rectangles to outlines to mesh) against the Clipper union of the same
// paths alone. The builder's run prints its time over the union's
// ("x_of_union"); the target is at most 1.2.

#include <benchmark/benchmark.h>

#include <random>
#include <set>
#include <utility>
#include <vector>

#include <polyclipping/clipper.hpp>

#include "bench/baseline_ratio.h"
#include "bench/bench_main.h"
#include "engine/runtime/engine_loop.h"
#include "worldmap/polygon.h"

namespace {

// A blob grown tile by tile from the origin, each new tile beside a random
// earlier one, so the outline is ragged and has holes.
std::vector<Korvane::URect> Blob(int count) {
  std::mt19937 rng(7);
  std::vector<std::pair<int, int>> tiles{{0, 0}};
  std::set<std::pair<int, int>> taken{{0, 0}};
  const int dx[4] = {1, -1, 0, 0}, dz[4] = {0, 0, 1, -1};
  while (static_cast<int>(tiles.size()) < count) {
    const auto [x, z] = tiles[rng() % tiles.size()];
    const int d = static_cast<int>(rng() % 4);
    const std::pair<int, int> next{x + dx[d], z + dz[d]};
    if (taken.insert(next).second) tiles.push_back(next);
  }
  std::vector<Korvane::URect> rects;
  rects.reserve(tiles.size());
  for (const auto& [x, z] : tiles) {
    rects.emplace_back(engine::Vector2(static_cast<float>(x), static_cast<float>(z)),
                       engine::Vector2(static_cast<float>(x + 1), static_cast<float>(z + 1)));
  }
  return rects;
}

const std::vector<Korvane::URect>& TheBlob() {
  static const std::vector<Korvane::URect> blob = Blob(10000);
  return blob;
}

void BM_ClipperUnion(benchmark::State& state) {
  ClipperLib::Paths paths;
  for (const auto& r : TheBlob()) {
    paths.push_back(
        {{static_cast<ClipperLib::cInt>(r.bottomLeft.x),
          static_cast<ClipperLib::cInt>(r.bottomLeft.y)},
         {static_cast<ClipperLib::cInt>(r.bottomRight.x),
          static_cast<ClipperLib::cInt>(r.bottomRight.y)},
         {static_cast<ClipperLib::cInt>(r.topRight.x), static_cast<ClipperLib::cInt>(r.topRight.y)},
         {static_cast<ClipperLib::cInt>(r.topLeft.x), static_cast<ClipperLib::cInt>(r.topLeft.y)}});
  }
  size_t points = 0;
  bench::Stopwatch watch(bench::Time::ThreadCpu);
  watch.Start();
  for (auto _ : state) {
    ClipperLib::Clipper clipper;
    clipper.AddPaths(paths, ClipperLib::ptSubject, true);
    ClipperLib::Paths solution;
    clipper.Execute(ClipperLib::ctUnion, solution, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    points = 0;
    for (const auto& p : solution) points += p.size();
    benchmark::DoNotOptimize(points);
  }
  watch.Stop(static_cast<long>(state.iterations()));
  bench::RecordBaseline("union", watch, state);
  state.counters["outline_points"] = static_cast<double>(points);
}
BENCHMARK(BM_ClipperUnion)->Unit(benchmark::kMillisecond);

void BM_PolygonMechCreate(benchmark::State& state) {
  engine::EngineLoop loop;
  size_t vertices = 0;
  bench::Stopwatch watch(bench::Time::ThreadCpu);
  watch.Start();
  for (auto _ : state) {
    auto mesh = Korvane::Polygon::MechCreate(TheBlob());
    vertices = mesh->vertices.size();
    engine::Object::DestroyImmediate(mesh);
  }
  watch.Stop(static_cast<long>(state.iterations()));
  state.counters["vertices"] = static_cast<double>(vertices);
  bench::SetRatio(state, "x_of_union", watch, "union", bench::Ratio::TimeOverBaseline);
}
BENCHMARK(BM_PolygonMechCreate)->Unit(benchmark::kMillisecond);

}  // namespace

VANTOR_BENCH_MAIN()

// Area searches of the quad tree against a scan of every box, for a map of
// scattered small elements and a screen-sized search window.

#include <benchmark/benchmark.h>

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

void BM_QuadTreeSearchArea(benchmark::State& state) {
  const auto boxes = Boxes(static_cast<int>(state.range(0)));
  Korvane::QuadTree<int> tree(8, 0, 0, 2048, 2048);
  for (size_t i = 0; i < boxes.size(); ++i) tree.Insert(static_cast<int>(i), boxes[i]);
  std::vector<int> found;
  found.reserve(256);
  for (auto _ : state) {
    tree.SearchArea(kWindow, found);
    benchmark::DoNotOptimize(found.data());
  }
}
BENCHMARK(BM_QuadTreeSearchArea)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_BruteForceSearchArea(benchmark::State& state) {
  const auto boxes = Boxes(static_cast<int>(state.range(0)));
  std::vector<int> found;
  found.reserve(256);
  for (auto _ : state) {
    found.clear();
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (kWindow.Intersects(boxes[i])) found.push_back(static_cast<int>(i));
    }
    benchmark::DoNotOptimize(found.data());
  }
}
BENCHMARK(BM_BruteForceSearchArea)->Arg(1000)->Arg(10000)->Arg(100000);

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

BENCHMARK_MAIN();

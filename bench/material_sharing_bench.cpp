// Shared per-instance material values: 10,000 instances each setting one of
// 10 colours (per instance, not shared) on one origin material, against an
// unordered_map from colour to material copy doing the same lookups. The map
// runs first; the manager's run prints its time per set over the map's
// ("x_map") and how many copies exist at the end ("copies", 10 expected).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "baseline_ratio.h"
#include "bench/bench_main.h"
#include "engine/graphics/graphics.h"
#include "engine/runtime/engine_loop.h"
#include "render/animation/material_property_container.h"

namespace {

using namespace Korvane::Animation::Runtime;

// Gives each of many instances a colour per round and times how fast a material with that colour
// is found. The first benchmark keeps one material copy per colour in a hash map; the second asks
// the shared manager for a container and takes its material. Both shift the colours by one each
// round, so they do the same sequence of sets, and the map's time must be recorded before the
// manager's run uses it.
constexpr int kInstances = 10000;
constexpr int kColours = 10;

// Red rises and blue falls with i: 3 gives about 0.3 red and 0.7 blue. Callers reduce i modulo
// kColours, which keeps the channels within 0 to 1. The same i yields the same bits, which the
// bytewise comparison below relies on.
engine::Color Palette(int i) {
  return engine::Color(static_cast<float>(i) / kColours, 0.5f,
                       1.0f - static_cast<float>(i) / kColours, 1.0f);
}

struct ColourHash {
  // Hashes the raw bits of the four channels, so it agrees with ColourEq: colours with equal bytes
  // get equal hashes, while 0.0 and -0.0 would count as different. The last shift folds high bits
  // into the low ones.
  size_t operator()(const engine::Color& c) const {
    uint32_t bits[4];
    std::memcpy(bits, &c, sizeof bits);
    uint64_t h = 1469598103934665603ull;
    for (uint32_t b : bits) h = (h ^ b) * 1099511628211ull;
    return static_cast<size_t>(h ^ (h >> 29));
  }
};
struct ColourEq {
  bool operator()(const engine::Color& a, const engine::Color& b) const {
    return std::memcmp(&a, &b, sizeof a) == 0;
  }
};

void BM_ColourMap(benchmark::State& state) {
  engine::EngineLoop loop;
  auto origin = engine::Object::Create<engine::Material>("Body");
  const int color = engine::PropertyToID("_Color");
  std::unordered_map<engine::Color, engine::Handle<engine::Material>, ColourHash, ColourEq> copies;
  std::vector<engine::Handle<engine::Material>> drawn(kInstances);
  bench::Stopwatch watch(bench::Time::ThreadCpu);
  int round = 0;
  for (auto _ : state) {
    watch.Start();
    for (int i = 0; i < kInstances; ++i) {
      // Every instance changes colour each round: instance 13 takes colour 3 in round 0 and colour
      // 4 in round 1.
      const engine::Color c = Palette((i + round) % kColours);
      auto& copy = copies[c];
      // The index operator inserts an empty handle for a new colour, so a copy is made only the
      // first time. After ten copies in round 0, later rounds are pure lookups.
      if (!copy) {
        copy = engine::CopyMaterial(*origin, "Body (Instance)");
        engine::SetMaterialColor(*copy, color, c);
      }
      drawn[i] = copy;
    }
    // One timed span covers 10,000 sets, and the count lets the result be given per set.
    watch.Stop(kInstances);
    ++round;
  }
  state.counters["copies"] = static_cast<double>(copies.size());
  bench::RecordBaseline("map", watch, state);
}
BENCHMARK(BM_ColourMap);

void BM_SharedMaterialValues(benchmark::State& state) {
  engine::EngineLoop loop;
  auto origin = engine::Object::Create<engine::Material>("Body");
  const int color = engine::PropertyToID("_Color");
  auto& manager = MeshAnimation::MeshAnimationManager::Instance();
  std::vector<MeshAnimation::ContainerPtr> current(kInstances);
  std::vector<engine::Handle<engine::Material>> drawn(kInstances);
  const int mat = origin.InstanceId();
  bench::Stopwatch watch(bench::Time::ThreadCpu);
  int round = 0;
  for (auto _ : state) {
    watch.Start();
    for (int i = 0; i < kInstances; ++i) {
      // A reference to the instance's slot: the container it held last round goes in as the last
      // argument, and the one returned takes its place.
      auto& c = current[i];
      c = manager.GetMaterialPropertyContainer(mat, i, color, Palette((i + round) % kColours),
                                               origin, c);
      drawn[i] = c->GetMaterial();
    }
    watch.Stop(kInstances);
    ++round;
  }
  // The containers are counted before the removal below, while the instances are still registered.
  const auto* buffers = manager.Buffers(mat);
  state.counters["copies"] = buffers ? static_cast<double>(buffers->AllContainers().size()) : 0;
  // The manager is a singleton that outlives this function, so each instance is taken out again
  // and a repeated run does not meet entries from this one.
  for (int i = 0; i < kInstances; ++i) manager.Remove(mat, i);
  bench::SetRatio(state, "x_map", watch, "map", bench::Ratio::TimeOverBaseline);
}
BENCHMARK(BM_SharedMaterialValues);

}  // namespace

VANTOR_BENCH_MAIN()

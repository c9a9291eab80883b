// The particle batcher's per-frame step over 10 systems of 1,000 objects
// against a loop that copies the same records into the same particle arrays
// by hand. The hand loop runs first; the batcher's run prints how many times
// slower it is ("x_vs_hand", expected at most 1.5) and how many allocations
// a frame made after the first ("allocs_per_frame", expected 0; counted by
// this program's operator new).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <numeric>
#include <vector>

#include "baseline_ratio.h"
#include "bench/bench_main.h"
#include "engine/graphics/particles.h"
#include "engine/runtime/engine_loop.h"
#include "render/effects/dynamic_batch.h"

namespace {

std::atomic<long> gAllocations{0};

}  // namespace

// GCC cannot tell that these replace the global pair and warns that malloc's
// memory is freed by a delete.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

constexpr int kSystems = 10;
constexpr int kObjects = 1000;

engine::Handle<engine::GameObject> Template() {
  auto go = engine::GameObject::Create("tpl");
  go->AddComponent<engine::ParticleSystem>()->main.maxParticles = kObjects;
  return go;
}

Korvane::ParticleObj Record(int system, int id) {
  Korvane::ParticleObj obj;
  obj.id = id;
  obj.pos = {static_cast<float>(id), static_cast<float>(system), 0};
  obj.rotation = {0, static_cast<float>(id % 360), 0};
  obj.size = 1;
  return obj;
}

void BM_HandCopy(benchmark::State& state) {
  engine::EngineLoop loop;
  auto tpl = Template();
  std::vector<engine::Handle<engine::ParticleSystem>> systems;
  std::vector<std::vector<Korvane::ParticleObj>> records(kSystems);
  for (int s = 0; s < kSystems; ++s) {
    auto go = engine::GameObject::Create("system");
    auto ps = go->AddComponent<engine::ParticleSystem>();
    ps->main.maxParticles = kObjects;
    ps->main.startLifetime = 3.4e38f;
    ps->Emit(kObjects);
    systems.push_back(ps);
    for (int i = 0; i < kObjects; ++i) records[static_cast<std::size_t>(s)].push_back(Record(s, i));
  }
  std::vector<engine::Particle> scratch(kObjects);
  bench::Stopwatch watch(bench::Time::ThreadCpu);
  for (auto _ : state) {
    watch.Start();
    for (int s = 0; s < kSystems; ++s) {
      engine::ParticleSystem& ps = *systems[static_cast<std::size_t>(s)];
      const int count = ps.GetParticles(scratch);
      std::size_t n = 0;
      for (const Korvane::ParticleObj& obj : records[static_cast<std::size_t>(s)]) {
        engine::Particle& p = scratch[n++];
        p.position = obj.pos;
        p.rotation3D = obj.rotation;
        p.startSize3D = {obj.size, obj.size, obj.size};
        p.startColor = Korvane::DynamicBatch::To8Bit(obj.color);
      }
      ps.SetParticles(std::span<const engine::Particle>(scratch), count);
    }
    watch.Stop();
    benchmark::DoNotOptimize(scratch.data());
  }
  bench::RecordBaseline("hand", watch, state);
}
BENCHMARK(BM_HandCopy);

void BM_BatcherStep(benchmark::State& state) {
  engine::EngineLoop loop;
  auto tpl = Template();
  auto batch = Korvane::DynamicBatch::Instance();
  std::vector<int> ids(kObjects);
  std::iota(ids.begin(), ids.end(), 0);
  for (int s = 0; s < kSystems; ++s) {
    batch->InitParticleSystem(*tpl, s);
    batch->AddParticleObjs(s, ids);
    for (int i = 0; i < kObjects; ++i) {
      const Korvane::ParticleObj obj = Record(s, i);
      batch->SetPositionRotationScale(s, i, obj.pos, obj.rotation, obj.size);
    }
  }
  batch->Step();  // the first frame sizes the shared array
  const long before = gAllocations.load();
  bench::Stopwatch watch(bench::Time::ThreadCpu);
  for (auto _ : state) {
    watch.Start();
    batch->Step();
    watch.Stop();
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations());
  bench::SetRatio(state, "x_vs_hand", watch, "hand", bench::Ratio::TimeOverBaseline);
}
BENCHMARK(BM_BatcherStep);

}  // namespace

VANTOR_BENCH_MAIN()

// One frame of 1,000 per-object scale tweens under one TweenController
// against a plain loop that evaluates the same curve and writes the same
// scales into the same 1,000 objects. The plain loop
// runs first; the controller's run prints its time over it ("x_plain",
// expected at most 2).

#include <benchmark/benchmark.h>

#include <vector>

#include "baseline_ratio.h"
#include "bench/bench_main.h"
#include "engine/animation/animation_curve.h"
#include "engine/object/transform.h"
#include "engine/runtime/engine_loop.h"
#include "engine/ui/rect_transform.h"
#include "render/tween/tween_controller.h"

namespace {

constexpr int kObjects = 1000;
constexpr float kStep = 0.016f;
// Long enough that no record ends while the benchmark runs.
constexpr float kDuration = 1e7f;

const engine::AnimationCurve& Curve() {
  static const engine::AnimationCurve curve = engine::AnimationCurve::EaseInOut(0, 0, 1, 1);
  return curve;
}

std::vector<engine::Handle<engine::GameObject>> Objects(engine::GameObject& parent) {
  std::vector<engine::Handle<engine::GameObject>> objects;
  for (int i = 0; i < kObjects; ++i) {
    auto go = engine::GameObject::Create("item");
    go->AddComponent<engine::RectTransform>();
    go->transform().SetParent(&parent.transform(), true);
    objects.push_back(go);
  }
  return objects;
}

void BM_PlainLoop(benchmark::State& state) {
  engine::EngineLoop loop;
  auto host = engine::GameObject::Create("host");
  const auto objects = Objects(*host);
  struct Entry {
    engine::Handle<engine::GameObject> obj;
    engine::Vector3 from, to;
    float updateTime = 0, delay = 0, time = kDuration;
  };
  std::vector<Entry> entries;
  for (const auto& go : objects) entries.push_back({go, {1, 1, 1}, {2, 2, 2}});
  bench::Stopwatch watch(bench::Time::ThreadCpu);
  for (auto _ : state) {
    watch.Start();
    for (Entry& e : entries) {
      e.updateTime += kStep;
      const float elapsed = e.updateTime - e.delay;
      if (elapsed > e.time || elapsed < 0) continue;
      engine::GameObject* go = e.obj.Get();
      if (go == nullptr) continue;
      const float a = Curve().Evaluate(elapsed / e.time);
      go->transform().set_localScale(e.from * (1 - a) + e.to * a);
    }
    watch.Stop();
  }
  bench::RecordBaseline("plain", watch, state);
}
BENCHMARK(BM_PlainLoop);

void BM_TweenController(benchmark::State& state) {
  engine::EngineLoop loop;
  auto host = engine::GameObject::Create("host");
  host->AddComponent<engine::RectTransform>();
  auto tween = host->AddComponent<Korvane::Tween::TweenController>();
  tween->scaleCurve = Curve();
  const auto objects = Objects(*host);
  for (const auto& go : objects)
    tween->StartScale(go, {1, 1, 1}, {2, 2, 2}, kDuration, 0, true, {}, {});
  loop.RunFrame(kStep);  // the controller's first frame
  bench::Stopwatch watch(bench::Time::ThreadCpu);
  for (auto _ : state) {
    watch.Start();
    tween->Step(kStep);
    watch.Stop();
  }
  bench::SetRatio(state, "x_plain", watch, "plain", bench::Ratio::TimeOverBaseline);
}
BENCHMARK(BM_TweenController);

}  // namespace

VANTOR_BENCH_MAIN()

// One recycling step of the list: the cost must not grow with the number of
// items, as a step only tests the items at the window's edges. The step
// through 100,000 items is set against the same step through 100 items
// (x_step_100: at most 1.5).

#include <benchmark/benchmark.h>

#include "bench/baseline_ratio.h"
#include "bench/bench_main.h"
#include "engine/runtime/engine_loop.h"
#include "engine/ui/toolkit.h"
#include "testing/ui_elements.h"
#include "ui/lists/base_loop_list.h"

namespace {

using engine::GameObject;
using engine::Handle;
using engine::RectTransform;

struct ListView {
  engine::EngineLoop loop;
  Handle<RectTransform> content;
  Handle<Korvane::BaseLoopList> list;
  long fills = 0;

  explicit ListView(int count) {
    auto view = Korvane::testing::MakeRect(Korvane::testing::MakeCanvas(), "List", {0.5f, 0.5f},
                                           {0.5f, 0.5f}, {200, 300});
    auto scroll = view->AddComponent<engine::ScrollRect>();
    auto c = Korvane::testing::MakeRect(view, "Content", {0, 1}, {1, 1}, {0, 0}, {0, 0}, {0, 1});
    scroll->content = c->GetComponent<RectTransform>();
    Korvane::testing::MakeRect(c, "Cell", {0, 1}, {0, 1}, {200, 50});
    content = scroll->content;
    list = view->AddComponent<Korvane::BaseLoopList>();
    list->Init([this](const Handle<GameObject>&, int) { ++fills; });
    list->ShowList(count);
    // The middle of the list, where a step recycles at both edges.
    content->set_anchoredPosition({0, 50.0f * static_cast<float>(count / 2 - 10)});
    list->ScrollRectListener({});
    fills = 0;
  }

  // Down by one line and back up: two steps, each recycling one cell.
  void Step() {
    engine::Vector2 p = content->anchoredPosition();
    content->set_anchoredPosition({p.x, p.y + 50.0f});
    list->ScrollRectListener({});
    content->set_anchoredPosition(p);
    list->ScrollRectListener({});
  }
};

void Run(benchmark::State& state, bench::Stopwatch& watch) {
  ListView view(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    watch.Start();
    view.Step();
    watch.Stop();
  }
  state.counters["fills_per_step"] =
      static_cast<double>(view.fills) / static_cast<double>(state.iterations());
}

void BM_LoopListStep100(benchmark::State& state) {
  bench::Stopwatch watch(bench::Time::ThreadCpu);
  Run(state, watch);
  bench::RecordBaseline("step_100", watch, state);
}
BENCHMARK(BM_LoopListStep100)->Arg(100);

void BM_LoopListStep100000(benchmark::State& state) {
  bench::Stopwatch watch(bench::Time::ThreadCpu);
  Run(state, watch);
  bench::SetRatio(state, "x_step_100", watch, "step_100", bench::Ratio::TimeOverBaseline);
}
BENCHMARK(BM_LoopListStep100000)->Arg(100000);

}  // namespace

VANTOR_BENCH_MAIN()

// Cost of logging on a silenced level against an empty call: a disabled
// Log::f must not format, and a silenced channel is one call to an empty sink.

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "bench/baseline_ratio.h"
#include "bench/bench_main.h"
#include "core/log.h"
#include "core/logman.h"

namespace {

// Compares two silenced logging calls with a call that does nothing. EmptyCall is the yardstick:
// its time is recorded as "empty_call" by the first benchmark, and the two others divide their own
// time by it, so the baseline must run before them. Those two change the process-wide logger
// settings before timing and put them back afterwards.
[[gnu::noinline]] void EmptyCall(std::string_view message) {
  benchmark::DoNotOptimize(message.data());
}

void BM_EmptyCallBaseline(benchmark::State& state) {
  // The volatile pointer has to be read again for each call, so the compiler cannot see the target
  // and drop or inline the call.
  void (*volatile call)(std::string_view) = &EmptyCall;
  bench::Stopwatch watch(bench::Time::ThreadCpu);
  watch.Start();
  for (auto _ : state) call("frame tick");
  watch.Stop(static_cast<long>(state.iterations()));
  bench::RecordBaseline("empty_call", watch, state);
}
BENCHMARK(BM_EmptyCallBaseline);

void BM_DisabledFormattedLog(benchmark::State& state) {
  Korvane::Logman::Init({"l"});
  const std::string name = "AssetBundles/ui/main.pavrel.bytes";
  int frame = 0;
  bench::Stopwatch watch(bench::Time::ThreadCpu);
  watch.Start();
  for (auto _ : state) {
    // The arguments are evaluated before the call even when the level is silenced, so the
    // increment and passing four arguments are part of the cost; the text itself is not needed.
    Korvane::Log::f("{0} loaded in frame {1} at {2:F1} ms", name, ++frame, 16.7);
  }
  watch.Stop(static_cast<long>(state.iterations()));
  bench::SetRatio(state, "x_empty_call", watch, "empty_call", bench::Ratio::TimeOverBaseline);
  benchmark::DoNotOptimize(frame);
  // The logger is shared by the whole process, so its default setup is restored for whatever runs
  // next.
  Korvane::Logman::Init();
  Korvane::Logman::LogEnable = true;
}
BENCHMARK(BM_DisabledFormattedLog);

void BM_SilencedChannelCall(benchmark::State& state) {
  Korvane::Logman::Init({"l"});
  bench::Stopwatch watch(bench::Time::ThreadCpu);
  watch.Start();
  for (auto _ : state) Korvane::Logman::Log("frame tick");
  watch.Stop(static_cast<long>(state.iterations()));
  bench::SetRatio(state, "x_empty_call", watch, "empty_call", bench::Ratio::TimeOverBaseline);
  Korvane::Logman::Init();
  Korvane::Logman::LogEnable = true;
}
BENCHMARK(BM_SilencedChannelCall);

}  // namespace

VANTOR_BENCH_MAIN()

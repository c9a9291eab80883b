#pragma once
// A measured benchmark's figure against its baseline from the same run, as a
// counter, so that the result line carries the ratio itself.
//
//   void BM_Baseline(benchmark::State& state) {
//     bench::Stopwatch watch(bench::Time::Wall);
//     for (auto _ : state) { watch.Start(); ...; watch.Stop(); }
//     bench::RecordBaseline("files", watch, state);
//   }
//   void BM_Measured(benchmark::State& state) {
//     bench::Stopwatch watch(bench::Time::Wall);
//     for (auto _ : state) { watch.Start(); ...; watch.Stop(); }
//     bench::SetRatio(state, "x_files", watch, "files", bench::Ratio::TimeOverBaseline);
//   }
//
// The baseline is registered first, so that it has run when the measured one
// reports; with repetitions the measured one is set against the median of the
// baseline's repetitions. Where the order is shuffled
// (--benchmark_enable_random_interleaving) a measured run that comes first
// gets no counter.
//
// RunPaired (at the end) times a step and its baseline in the same
// iterations instead, for figures that must hold on a busy machine.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace bench {

// The time of the timed parts of the iterations: one lap per Start and Stop,
// or a whole loop of laps at once (Stop(state.iterations())). Wall time for
// benchmarks reported in real time (several threads, other processes, I/O
// waits); else the thread's CPU time, as the library reports them, so that a
// busy machine does not skew the ratio.
enum class Time { Wall, ThreadCpu };

class Stopwatch {
 public:
  explicit Stopwatch(Time time) : time_(time) {}
  void Start() { started_ = Now(); }
  void Stop(long laps = 1) {
    last_ = Now() - started_;
    total_ += last_;
    laps_ += laps;
  }
  // Seconds per lap; 0 before the first lap.
  double PerLap() const { return laps_ == 0 ? 0.0 : total_ / static_cast<double>(laps_); }
  // Seconds from the last Start to the Stop after it.
  double LastLap() const { return last_; }

 private:
  double Now() const {
    timespec ts{};
    clock_gettime(time_ == Time::Wall ? CLOCK_MONOTONIC : CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
  }

  Time time_;
  double started_ = 0;
  double last_ = 0;
  double total_ = 0;
  long laps_ = 0;
};

// Per baseline: iterations and seconds per lap of each run. The library runs
// a benchmark a few times with growing iteration counts before the run it
// reports; only the runs with the most iterations count.
struct Sample {
  benchmark::IterationCount iterations;
  double seconds;
};

inline std::map<std::string, std::vector<Sample>>& BaselineSamples() {
  static std::map<std::string, std::vector<Sample>> samples;
  return samples;
}

inline void RecordBaseline(const std::string& name, const Stopwatch& watch,
                           const benchmark::State& state) {
  if (state.error_occurred() || watch.PerLap() <= 0) return;
  BaselineSamples()[name].push_back({state.iterations(), watch.PerLap()});
}

enum class Ratio {
  TimeOverBaseline,  // how many times slower than the baseline ("≤ 1.5")
  BaselineOverTime,  // throughput against the baseline's ("≥ 0.9")
};

inline void SetRatio(benchmark::State& state, const std::string& counter, const Stopwatch& watch,
                     const std::string& baseline, Ratio ratio) {
  auto it = BaselineSamples().find(baseline);
  if (state.error_occurred() || watch.PerLap() <= 0 || it == BaselineSamples().end()) return;
  benchmark::IterationCount most = 0;
  for (const Sample& s : it->second) most = std::max(most, s.iterations);
  std::vector<double> sorted;
  for (const Sample& s : it->second)
    if (s.iterations == most) sorted.push_back(s.seconds);
  std::sort(sorted.begin(), sorted.end());
  const std::size_t n = sorted.size();
  const double base = n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  state.counters[counter] =
      ratio == Ratio::TimeOverBaseline ? watch.PerLap() / base : base / watch.PerLap();
}

// A measured step and its baseline timed in turns in every iteration, the
// order swapped each time, so that both see the same machine (a shared one
// moves by tens of percent between benchmarks run one after the other). The
// iteration's time is the measured step's (register the benchmark with
// UseManualTime()); `counter` is the measured step's time over the baseline's
// from those same iterations.
template <class Measured, class Baseline>
void RunPaired(benchmark::State& state, const std::string& counter, Time time, Measured&& measured,
               Baseline&& baseline) {
  Stopwatch measured_watch(time);
  Stopwatch baseline_watch(time);
  bool baseline_first = false;
  for (auto _ : state) {
    baseline_first = !baseline_first;
    if (baseline_first) {
      baseline_watch.Start();
      baseline();
      baseline_watch.Stop();
    }
    measured_watch.Start();
    measured();
    measured_watch.Stop();
    if (!baseline_first) {
      baseline_watch.Start();
      baseline();
      baseline_watch.Stop();
    }
    state.SetIterationTime(measured_watch.LastLap());
  }
  if (baseline_watch.PerLap() > 0) state.counters[counter] = measured_watch.PerLap() / baseline_watch.PerLap();
}

}  // namespace bench

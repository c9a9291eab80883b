#pragma once
// A measured benchmark's figure against its baseline from the same run, as a
// counter, so that the result line carries the ratio itself.
//
//   void BM_Baseline(benchmark::State& state) {
//     bench::Stopwatch watch;
//     for (auto _ : state) { watch.Start(); ...; watch.Stop(); }
//     bench::RecordBaseline("files", watch, state);
//   }
//   void BM_Measured(benchmark::State& state) {
//     bench::Stopwatch watch;
//     for (auto _ : state) { watch.Start(); ...; watch.Stop(); }
//     bench::SetRatio(state, "x_files", watch, "files", bench::Ratio::TimeOverBaseline);
//   }
//
// The baseline is registered first, so that it has run when the measured one
// reports; with repetitions the measured one is set against the median of the
// baseline's repetitions. Where the order is shuffled
// (--benchmark_enable_random_interleaving) a measured run that comes first
// gets no counter.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace bench {

// Wall time of the timed parts of the iterations.
class Stopwatch {
 public:
  void Start() { started_ = Clock::now(); }
  void Stop() {
    total_ += Clock::now() - started_;
    ++laps_;
  }
  // Seconds per lap; 0 before the first lap.
  double PerLap() const {
    return laps_ == 0 ? 0.0 : std::chrono::duration<double>(total_).count() / laps_;
  }

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point started_;
  Clock::duration total_{};
  long laps_ = 0;
};

inline std::map<std::string, std::vector<double>>& BaselineSamples() {
  static std::map<std::string, std::vector<double>> samples;
  return samples;
}

inline void RecordBaseline(const std::string& name, const Stopwatch& watch,
                           const benchmark::State& state) {
  if (state.error_occurred() || watch.PerLap() <= 0) return;
  BaselineSamples()[name].push_back(watch.PerLap());
}

enum class Ratio {
  TimeOverBaseline,  // how many times slower than the baseline ("≤ 1.5")
  BaselineOverTime,  // throughput against the baseline's ("≥ 0.9")
};

inline void SetRatio(benchmark::State& state, const std::string& counter, const Stopwatch& watch,
                     const std::string& baseline, Ratio ratio) {
  auto it = BaselineSamples().find(baseline);
  if (state.error_occurred() || watch.PerLap() <= 0 || it == BaselineSamples().end()) return;
  std::vector<double> sorted = it->second;
  std::sort(sorted.begin(), sorted.end());
  const std::size_t n = sorted.size();
  const double base = n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  state.counters[counter] =
      ratio == Ratio::TimeOverBaseline ? watch.PerLap() / base : base / watch.PerLap();
}

}  // namespace bench

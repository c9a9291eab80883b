#pragma once
// The main function of every benchmark program: runs each benchmark three
// times and reports the mean, median, spread and coefficient of variation of
// the three (time and every counter, the ratios among them) instead of each
// run, so that a reader on a shared machine sees how far the figures move
// and can judge by the medians. Flags given on the command line win
// (--benchmark_repetitions=1 --benchmark_report_aggregates_only=false shows
// single runs).
//
// With repetitions, bench::SetRatio (baseline_ratio.h) sets each run of a
// measured benchmark against the median of its baseline's repetitions.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/bundle/asset_bundle.h"

namespace bench {

inline int Main(int argc, char** argv) {
  // As the client does at start-up.
  engine::ReadLocalTimeZoneOnce();
  std::string repetitions = "--benchmark_repetitions=3";
  std::string aggregates = "--benchmark_report_aggregates_only=true";
  std::vector<char*> args;
  args.push_back(argv[0]);
  // Before the given flags, so that those override these.
  args.push_back(repetitions.data());
  args.push_back(aggregates.data());
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench

// In place of BENCHMARK_MAIN().
#define VANTOR_BENCH_MAIN() \
  int main(int argc, char** argv) { return bench::Main(argc, argv); }

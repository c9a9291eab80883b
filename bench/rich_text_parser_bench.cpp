// The rich-text parser on a 1,000-unit text with 40 tags, against its
// baseline in the same run: the seventeen pattern scans alone, without the
// marking, the argument table and the asset list. The "ratio" counter is the
// parser's time over the baseline's; it should stay within 1.2.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench/bench_main.h"
#include "ui/text/vexo_rich_text_parser.h"

namespace {

using Korvane::VexoRichTextParser;

std::u16string Text() {
  // Ten tags per 250 units: colour and its end, bold and its end, a link and
  // its end, size and its end, an emote and an underline.
  const std::u16string chunk =
      u"<color=#ff8800>abc</color> <b>bold</b> <url=k1>go</url> <size=30>big</size> "
      u"<emote=012><u>";
  std::u16string text;
  while (text.size() < 1000) {
    text += chunk;
    text.append(250 - chunk.size(), u'x');
  }
  text.resize(1000);
  return text;
}

const std::u16string kText = Text();

void BM_RichTextPatternScans(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(VexoRichTextParser::ScanOnly(kText));
}
BENCHMARK(BM_RichTextPatternScans);

void BM_RichTextParse(benchmark::State& state) {
  VexoRichTextParser parser;
  parser.formats = {"Emote/{0}.png", "Anim/{0}.prefab", "Icon/{0}.png"};
  for (auto _ : state) benchmark::DoNotOptimize(parser.Parse(kText, true));
}
BENCHMARK(BM_RichTextParse);

// Both, interleaved, so that the ratio comes from one run.
void BM_RichTextParseToScans(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  VexoRichTextParser parser;
  parser.formats = {"Emote/{0}.png", "Anim/{0}.prefab", "Icon/{0}.png"};
  Clock::duration scans{}, parse{};
  int tags = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(VexoRichTextParser::ScanOnly(kText));
    const auto t1 = Clock::now();
    const auto r = parser.Parse(kText, true);
    benchmark::DoNotOptimize(r);
    const auto t2 = Clock::now();
    scans += t1 - t0;
    parse += t2 - t1;
    tags = static_cast<int>(r.parms.size());
  }
  state.counters["tags"] = tags;
  state.counters["ratio"] =
      scans.count() > 0 ? static_cast<double>(parse.count()) / static_cast<double>(scans.count())
                        : 0.0;
}
BENCHMARK(BM_RichTextParseToScans);

}  // namespace

VANTOR_BENCH_MAIN()

// A 60-second voice message: RecordAudio::AudioClipToBytes (WAV buffer,
// converter copy, AMR-WB encode) plus the voice header, against the bare
// vo-amrwbenc encode of the same 16-bit samples at the same mode, which runs
// first as the baseline; "x_bare" is the clip's time over the bare one's.

#include <benchmark/benchmark.h>

extern "C" {
#include <vo-amrwbenc/enc_if.h>
}

#include <cmath>
#include <memory>
#include <vector>

#include "bench/baseline_ratio.h"
#include "bench/bench_main.h"
#include "engine/audio/audio_clip.h"
#include "engine/runtime/engine_loop.h"
#include "platform/voice/record_audio.h"

namespace {

using Korvane::RecordAudio;

constexpr int kRate = 16000;
constexpr int kSamples = 60 * kRate;

class Fixture {
 public:
  static Fixture& Get() {
    static Fixture f;
    return f;
  }
  const engine::AudioClip& Clip() const { return *clip_; }
  const std::vector<short>& Pcm() const { return pcm_; }

 private:
  Fixture() {
    clip_ = engine::AudioClip::Create("voice", kSamples, 1, kRate);
    std::vector<float> data(kSamples);
    for (int i = 0; i < kSamples; ++i)
      data[static_cast<std::size_t>(i)] =
          0.4f *
          static_cast<float>(std::sin(i * 0.17) + 0.3 * std::sin(i * 0.031 + std::sin(i * 0.0007)));
    clip_->SetData(data, 0);
    for (float s : data) pcm_.push_back(static_cast<short>(s * 32767.0f));
  }

  engine::EngineLoop loop_;
  engine::Handle<engine::AudioClip> clip_;
  std::vector<short> pcm_;
};

void BM_BareAmrWbEncode60s(benchmark::State& state) {
  const std::vector<short>& pcm = Fixture::Get().Pcm();
  std::vector<unsigned char> out;
  bench::Stopwatch watch(bench::Time::ThreadCpu);
  watch.Start();
  for (auto _ : state) {
    std::unique_ptr<void, void (*)(void*)> encoder(E_IF_init(), E_IF_exit);
    out.clear();
    unsigned char frame[64];
    for (std::size_t at = 0; at < pcm.size(); at += 320) {
      const int n = E_IF_encode(encoder.get(), 8, pcm.data() + at, frame, 0);
      out.insert(out.end(), frame, frame + n);
    }
    benchmark::DoNotOptimize(out.data());
  }
  watch.Stop(static_cast<long>(state.iterations()));
  bench::RecordBaseline("bare", watch, state);
}
BENCHMARK(BM_BareAmrWbEncode60s)->Unit(benchmark::kMillisecond);

void BM_RecordAudioClipToBlob60s(benchmark::State& state) {
  const engine::AudioClip& clip = Fixture::Get().Clip();
  bench::Stopwatch watch(bench::Time::ThreadCpu);
  watch.Start();
  for (auto _ : state) {
    auto amr = RecordAudio::AudioClipToBytes(clip);
    if (!amr) {
      state.SkipWithError("no AMR-WB");
      break;
    }
    auto blob = RecordAudio::AddRtmAudioHeader(*amr, 60000);
    benchmark::DoNotOptimize(blob);
  }
  watch.Stop(static_cast<long>(state.iterations()));
  // The clip's conversion and header over the bare encoding.
  bench::SetRatio(state, "x_bare", watch, "bare", bench::Ratio::TimeOverBaseline);
}
BENCHMARK(BM_RecordAudioClipToBlob60s)->Unit(benchmark::kMillisecond);

}  // namespace

VANTOR_BENCH_MAIN()

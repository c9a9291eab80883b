// One fixed step of 1,000 visible looping animation players against a plain
// loop doing the same timer and frame arithmetic on 1,000 structs.
// BM_PlainClock is the plain loop alone; BM_AnimationPlayers times the
// players' step and the plain loop in turns in the same iterations and prints
// the players' time over the plain loop's ("x_plain"), and how many
// allocations a step made ("allocs_per_step", counted by this program's
// operator new).

#include <benchmark/benchmark.h>

#include "counting_new.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "baseline_ratio.h"
#include "bench/bench_main.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/mesh_util.h"
#include "engine/graphics/renderer.h"
#include "engine/object/transform.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/time.h"
#include "render/animation/animation_player.h"

namespace {

using namespace Korvane::Animation::Runtime;

constexpr int kPlayers = 1000;
// A frame change every other step.
constexpr float kStep = 0.02f;
constexpr float kFrameStep = 0.04f;
constexpr int kFrames = 30;

// A renderer that only remembers the frame it is told to show.
class FrameRenderer final : public AnimationRendererBase {
  ENGINE_TYPE(FrameRenderer, "Bench.FrameRenderer")

  int shown = 0;
  bool Init(const std::string& identity, int instanceId) override {
    if (AnimationRendererBase::Init(identity, instanceId)) return true;
    auto clip = std::make_shared<AnimationMetadataBase>();
    clip->AnimationName = "Walk";
    clip->TotalFrame = kFrames;
    clip->FrameStep = kFrameStep;
    AnimationMetadataMap map;
    map.emplace("Walk", clip);
    SetAnimationManifest(identity, std::move(map));
    return false;
  }
  std::shared_ptr<const AnimationMetadataBase> PlayAnimation(const std::string& name) override {
    return GetAnimationMetadataByName(name);
  }
  void PlayAnimationFrame(int frame) override { shown = frame; }
};

struct PlainClip {
  float timer = 0;
  float speed = 1;
  int frame = 0;
  int total = kFrames;
  float frameStep = kFrameStep;
  int shown = 0;
};

// The plain loop's step.
void PlainStep(std::vector<PlainClip>& clips) {
  for (auto& c : clips) {
    c.timer += kStep * c.speed;
    if (c.timer < c.frameStep) continue;
    const float n = std::floor(c.timer / c.frameStep);
    c.timer -= n * c.frameStep;
    const int next = (c.frame + static_cast<int>(n)) % c.total;
    if (next == c.frame) continue;
    c.frame = next;
    c.shown = next;
  }
  benchmark::DoNotOptimize(clips.data());
}

void BM_PlainClock(benchmark::State& state) {
  std::vector<PlainClip> clips(kPlayers);
  for (auto _ : state) PlainStep(clips);
}
BENCHMARK(BM_PlainClock);

void BM_AnimationPlayers(benchmark::State& state) {
  engine::EngineLoop loop;
  engine::GameObject::Create("Camera")->AddComponent<engine::Camera>();
  std::vector<engine::Handle<AnimationPlayer>> players;
  players.reserve(kPlayers);
  for (int i = 0; i < kPlayers; ++i) {
    auto root = engine::GameObject::Create("model");
    root->SetActive(false);
    root->transform().set_position(
        {static_cast<float>(i % 40) - 20.0f, static_cast<float>(i / 40) - 12.0f, 60.0f});
    auto model = engine::GameObject::Create("Model");
    model->transform().SetParent(&root->transform(), false);
    model->AddComponent<engine::MeshFilter>()->set_sharedMesh(engine::GetBuiltinMesh("Cube.fbx"));
    auto body = model->AddComponent<engine::MeshRenderer>();
    auto renderer = model->AddComponent<FrameRenderer>();
    renderer->set_Renderers(AnimationRendererBase::RendererList{body});
    auto player = root->AddComponent<AnimationPlayer>();
    player->Identity = "walker";
    player->AnimationAlias = {{"walk", "Walk"}};
    player->set_AnimationRenderer(renderer);
    root->SetActive(true);
    players.push_back(player);
  }
  loop.RunFrame(0.0f);  // one visibility pass
  int visible = 0;
  for (const auto& p : players) visible += p->AnimationRenderer()->Visible() ? 1 : 0;
  if (visible != kPlayers) state.SkipWithError("not every model is on screen");

  std::vector<AnimationPlayer*> raw;
  for (const auto& p : players) raw.push_back(p.Get());
  std::vector<PlainClip> clips(kPlayers);
  long allocations = 0;
  bench::RunPaired(
      state, "x_plain", bench::Time::ThreadCpu,
      [&] {
        const long before = bench::Allocations();
        for (AnimationPlayer* p : raw) p->Tick(kStep);
        allocations += bench::Allocations() - before;
      },
      [&] { PlainStep(clips); });
  state.counters["allocs_per_step"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AnimationPlayers)->UseManualTime();

}  // namespace

VANTOR_BENCH_MAIN()

/*
 * Drives a ParticleSystem with hand-picked frame lengths, so that exact particle counts and
 * positions can be worked out in advance. The tests cover emission and ageing, rewriting live
 * particles, the renderer's bounds, and control calls passed down to a child system.
 */
#include "engine/graphics/particles.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/runtime/engine_loop.h"

namespace engine {
namespace {

class ParticlesTest : public ::testing::Test {
 protected:
  EngineLoop loop;
};

TEST_F(ParticlesTest, EmitsOverTimeAndStopsAfterItsDuration) {
  auto go = GameObject::Create("fx");
  auto ps = go->AddComponent<ParticleSystem>();
  EXPECT_TRUE(ps->isPlaying()) << "plays on awake";
  // The component is already playing, so it is stopped and emptied before its settings change;
  // Play then starts from a known state.
  ps->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
  ps->main.loop = false;
  ps->main.duration = 1.0f;
  ps->main.startLifetime = 0.5f;
  ps->emission.rateOverTime = 10.0f;
  ps->emission.bursts.push_back({0.0f, 3, 1, 0.01f});
  ps->Play();

  loop.RunFrame(0.25f);
  EXPECT_EQ(ps->particleCount(), 5) << "a burst of 3 and 2.5 owed by the rate";
  EXPECT_TRUE(ps->isEmitting());
  loop.RunFrame(0.25f);
  EXPECT_EQ(ps->particleCount(), 8) << "3 more owed; the first five are a quarter second old";
  loop.RunFrame(0.25f);
  EXPECT_EQ(ps->particleCount(), 5) << "the first five died at half a second";
  for (int i = 0; i < 3; ++i) loop.RunFrame(0.25f);
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_FALSE(ps->IsAlive());
  EXPECT_TRUE(ps->isStopped());
  // A burst of 3, then 2, 3, 2 and 3 over four quarter-second frames, as each leftover half
  // particle carries into the next frame: 3 + 10 = 13.
  EXPECT_EQ(ps->emittedCount(), 13);
}

TEST_F(ParticlesTest, ParticlesMoveAndCanBeRewritten) {
  auto go = GameObject::Create("fx");
  go->transform().set_position({0, 5, 0});
  auto ps = go->AddComponent<ParticleSystem>();
  ps->main.simulationSpace = ParticleSystemSimulationSpace::World;
  ps->main.startSpeed = 2.0f;
  // Too long a life for any frame here to end, so the count changes only through the calls below.
  ps->main.startLifetime = 3.4028235e38f;
  ps->emission.rateOverTime = 0.0f;
  ps->Clear();
  ps->Emit(2);
  ASSERT_EQ(ps->particleCount(), 2);
  loop.RunFrame(0.5f);
  std::vector<Particle> live(4);
  ASSERT_EQ(ps->GetParticles(live), 2);
  // Start (0, 5, 0) plus forward speed 2 for 0.5 seconds gives z = 1.
  EXPECT_EQ(live[0].position, Vector3(0, 5, 1));
  EXPECT_EQ(live[0].velocity, Vector3(0, 0, 2));

  live[0].position = {7, 7, 7};
  live[0].set_startSize(0.25f);
  live[1].remainingLifetime = 0.0f;  // dead: dropped
  ps->SetParticles(live, 2);
  ASSERT_EQ(ps->particleCount(), 1);
  EmitParams params;
  params.position = Vector3(1, 2, 3);
  params.velocity = Vector3::zero;
  params.startColor = Color32(10, 20, 30, 255);
  ps->Emit(params, 1);
  ps->GetParticles(live);
  EXPECT_EQ(live[1].position, Vector3(1, 2, 3));
  EXPECT_EQ(live[1].startColor, Color32(10, 20, 30, 255));

  auto renderer = go->AddComponent<ParticleSystemRenderer>();
  const Bounds b = renderer->bounds();
  // Half its size surrounds each particle: 1 - 0.5 = 0.5 at the low corner, 7 + 0.125 = 7.125 at
  // the high one.
  EXPECT_EQ(b.min(), Vector3(0.5f, 1.5f, 2.5f));
  EXPECT_EQ(b.max(), Vector3(7.125f, 7.125f, 7.125f));

  ps->main.maxParticles = 2;
  // Two are live already, so none of the five fits.
  ps->Emit(5);
  EXPECT_EQ(ps->particleCount(), 2);
}

TEST_F(ParticlesTest, PlayStopAndPauseReachChildren) {
  auto root = GameObject::Create("fx");
  auto parent = root->AddComponent<ParticleSystem>();
  auto child_go = GameObject::Create("child");
  child_go->transform().SetParent(&root->transform());
  auto child = child_go->AddComponent<ParticleSystem>();
  parent->Stop(false);
  EXPECT_TRUE(child->isPlaying());
  parent->Stop(true);
  EXPECT_FALSE(child->isPlaying());
  parent->Play(false);
  EXPECT_FALSE(child->isPlaying());
  parent->Play();
  parent->Pause();
  EXPECT_TRUE(child->isPaused());
  const float t = child->time();
  loop.RunFrame(0.5f);
  EXPECT_EQ(child->time(), t);

  // Simulate runs ahead and leaves the system paused.
  child->main.loop = true;
  // With the default five-second life, none of the child's particles dies within this second.
  child->Simulate(1.0f, false, true);
  EXPECT_TRUE(child->isPaused());
  EXPECT_NEAR(child->time(), 1.0f, 1e-4f);
  EXPECT_NEAR(child->particleCount(), 10, 1) << "ten a second";

  // The stop action runs once the particles are gone.
  int stopped = 0;
  child->main.stopAction = ParticleSystemStopAction::Callback;
  child->stopped().Add([&](ParticleSystem&) { ++stopped; });
  child->Stop(false, ParticleSystemStopBehavior::StopEmittingAndClear);
  // No frame runs in between: with the particles cleared, the callback comes from within Stop.
  EXPECT_EQ(stopped, 1);
}

}  // namespace
}  // namespace engine

/*
 * Acts on lists of child components gathered once and held by handle, so entries destroyed later
 * are skipped. One component polls its particle systems each frame and hands its stored script
 * function to a single call when they are done; the other clears its trails when asked.
 */
#include "render/effects/effect_lifetime.h"

#include <utility>

#include "binding/stack.h"
#include "core/logman.h"

namespace Korvane {

ParticleAutoDestruction::ParticleAutoDestruction() = default;
ParticleAutoDestruction::~ParticleAutoDestruction() = default;

void ParticleAutoDestruction::SetDestroyFunction(Lua::LuaFunction f) {
  if (callback.IsLive()) {
    Logman::LogError("add ParticleAutoDestruction error callback != null");
    return;
  }
  callback = std::move(f);
}

void ParticleAutoDestruction::Start() {
  particleSystems = gameObject()->GetComponentsInChildren<engine::ParticleSystem>();
}

void ParticleAutoDestruction::Update() {
  // A destroyed system counts as stopped, and an empty list finishes on the first update.
  for (const auto& ps : particleSystems) {
    if (ps && !ps->isStopped()) return;
  }
  // Removed before the call: a function that raises still runs only once.
  Lua::LuaFunction call = std::move(callback);
  callback = {};
  engine::Object::Destroy(engine::Handle<engine::Object>(this));
  call.Call();
  call.Dispose();
}

// Releases a function that was never called because the component went before its systems stopped.
void ParticleAutoDestruction::OnDestroy() { callback.Dispose(); }

EffectStatusReset::EffectStatusReset() = default;
EffectStatusReset::~EffectStatusReset() = default;

void EffectStatusReset::Awake() {
  trails = gameObject()->GetComponentsInChildren<engine::TrailRenderer>();
}

void EffectStatusReset::Reset() {
  for (const auto& trail : trails) {
    if (trail) trail->Clear();
  }
}

ENGINE_REGISTER_COMPONENT(ParticleAutoDestruction);
ENGINE_REGISTER_COMPONENT(EffectStatusReset);

}  // namespace Korvane

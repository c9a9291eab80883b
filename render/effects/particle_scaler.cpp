/*
 * Rescales an effect in place by multiplying its current values with the ratio of the new scale to
 * the last one. No original values are stored, so the result is right only while prevScale matches
 * what the components hold.
 */
#include "render/effects/particle_scaler.h"

#include <cmath>
#include <string>

#include "core/logman.h"
#include "engine/graphics/legacy_particles.h"
#include "engine/graphics/particles.h"
#include "engine/graphics/renderer.h"

namespace Korvane {

ParticleScaler::ParticleScaler() = default;
ParticleScaler::~ParticleScaler() = default;

void ParticleScaler::Once() {
  auto go = gameObject();
  if (!go) return;
  // Checked before prevScale is written: a stored 0 would make the next ratio divide by 0.
  if (particleScale == 0.0f || !std::isfinite(particleScale)) {
    Logman::LogError("ParticleScaler on " + go->name() + ": particleScale " +
                     std::to_string(particleScale) + " is not a usable scale; nothing changed");
    return;
  }
  // Going from scale 2 to 3 gives 1.5, so a size already doubled from 2 to 4 becomes 6.
  const float f = (1.0f / prevScale) * particleScale;
  prevScale = particleScale;
  // The object's scale is set outright, not multiplied by the ratio.
  if (alsoScaleGameobject)
    go->transform().set_localScale({particleScale, particleScale, particleScale});

  for (const auto& e : go->GetComponentsInChildren<engine::ParticleEmitter>()) {
    e->minSize *= f;
    e->maxSize *= f;
    e->worldVelocity = e->worldVelocity * f;
    e->localVelocity = e->localVelocity * f;
    e->rndVelocity = e->rndVelocity * f;
  }
  for (const auto& a : go->GetComponentsInChildren<engine::ParticleAnimator>()) {
    a->force = a->force * f;
    a->rndForce = a->rndForce * f;
  }
  for (const auto& ps : go->GetComponentsInChildren<engine::ParticleSystem>()) {
    ps->main.startSpeed *= f;
    ps->main.startSize *= f;
    ps->main.gravityModifier *= f;
  }
  for (const auto& trail : go->GetComponentsInChildren<engine::TrailRenderer>()) {
    trail->startWidth *= f;
    trail->endWidth *= f;
  }
}

PlainParticleScaler::PlainParticleScaler() = default;
PlainParticleScaler::~PlainParticleScaler() = default;

void PlainParticleScaler::Start() { prevScale = particleScale; }

ENGINE_REGISTER_COMPONENT(ParticleScaler);
ENGINE_REGISTER_COMPONENT(PlainParticleScaler);

}  // namespace Korvane

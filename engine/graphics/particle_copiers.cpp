#include "engine/graphics/particle_copiers.h"

#include <mutex>

#include "engine/graphics/legacy_particles.h"
#include "engine/graphics/particles.h"
#include "engine/graphics/renderer.h"
#include "engine/object/instantiate.h"

namespace engine {

void RegisterParticleCopiers() {
  static std::once_flag once;
  std::call_once(once, [] {
    using C = ComponentCopiers;
    C::Register<ParticleSystem>([](const ParticleSystem& f, ParticleSystem& t, const CopyMap&) {
      t.main = f.main;
      t.emission = f.emission;
      t.useAutoRandomSeed = f.useAutoRandomSeed;
      t.randomSeed = f.randomSeed;
    });
    C::Register<ParticleEmitter>([](const ParticleEmitter& f, ParticleEmitter& t, const CopyMap&) {
      t.emit = f.emit;
      t.minSize = f.minSize;
      t.maxSize = f.maxSize;
      t.minEnergy = f.minEnergy;
      t.maxEnergy = f.maxEnergy;
      t.minEmission = f.minEmission;
      t.maxEmission = f.maxEmission;
      t.worldVelocity = f.worldVelocity;
      t.localVelocity = f.localVelocity;
      t.rndVelocity = f.rndVelocity;
    });
    C::Register<ParticleAnimator>(
        [](const ParticleAnimator& f, ParticleAnimator& t, const CopyMap&) {
          t.doesAnimateColor = f.doesAnimateColor;
          t.force = f.force;
          t.rndForce = f.rndForce;
          t.damping = f.damping;
          t.autodestruct = f.autodestruct;
        });
    C::Register<TrailRenderer>([](const TrailRenderer& f, TrailRenderer& t, const CopyMap&) {
      t.time = f.time;
      t.minVertexDistance = f.minVertexDistance;
      t.emitting = f.emitting;
      t.autodestruct = f.autodestruct;
      t.startWidth = f.startWidth;
      t.endWidth = f.endWidth;
      t.widthMultiplier = f.widthMultiplier;
      t.startColor = f.startColor;
      t.endColor = f.endColor;
    });
  });
}

}  // namespace engine

/*
 * Lists, for each particle component, the members that a copy of it takes over, and hands the
 * lists to CopyFields. The registration runs once, during static initialisation, so the lists are
 * in place before main. State that belongs to a running effect is left out of them.
 */
#include "engine/graphics/particle_copiers.h"

#include <mutex>

#include "engine/graphics/legacy_particles.h"
#include "engine/graphics/particles.h"
#include "engine/graphics/renderer.h"
#include "engine/object/copy_fields.h"

namespace engine {

// Stays outside the once-guard below, so it can be run again on its own after another registration
// has replaced this list.
void RegisterParticleSystemCopier() {
  using PS = ParticleSystem;
  CopyFields<PS>(Member(&PS::main), Member(&PS::emission), Member(&PS::useAutoRandomSeed),
                 Member(&PS::randomSeed));
}

void RegisterParticleCopiers() {
  // As a local static the flag is ready even when another file's static initialiser makes the
  // first call.
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterParticleSystemCopier();
    using PE = ParticleEmitter;
    CopyFields<PE>(Member(&PE::emit), Member(&PE::minSize), Member(&PE::maxSize),
                   Member(&PE::minEnergy), Member(&PE::maxEnergy), Member(&PE::minEmission),
                   Member(&PE::maxEmission), Member(&PE::worldVelocity), Member(&PE::localVelocity),
                   Member(&PE::rndVelocity));
    using PA = ParticleAnimator;
    CopyFields<PA>(Member(&PA::doesAnimateColor), Member(&PA::force), Member(&PA::rndForce),
                   Member(&PA::damping), Member(&PA::autodestruct));
    using TR = TrailRenderer;
    CopyFields<TR>(Member(&TR::time), Member(&TR::minVertexDistance), Member(&TR::emitting),
                   Member(&TR::autodestruct), Member(&TR::startWidth), Member(&TR::endWidth),
                   Member(&TR::widthMultiplier), Member(&TR::startColor), Member(&TR::endColor));
  });
}

namespace {
// Before main: the executables link every folder library whole.
[[maybe_unused]] const bool kParticleCopiersRegistered = (RegisterParticleCopiers(), true);
}  // namespace

}  // namespace engine

/*
 * Registers the two particle components with the engine and defines their constructors and
 * destructors, which do nothing beyond the defaults.
 */
#include "engine/graphics/legacy_particles.h"

namespace engine {

ParticleEmitter::ParticleEmitter() = default;
ParticleEmitter::~ParticleEmitter() = default;
ParticleAnimator::ParticleAnimator() = default;
ParticleAnimator::~ParticleAnimator() = default;

ENGINE_REGISTER_COMPONENT(ParticleEmitter);
ENGINE_REGISTER_COMPONENT(ParticleAnimator);

}  // namespace engine

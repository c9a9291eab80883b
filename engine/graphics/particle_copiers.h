#pragma once
// What a copy of a scene object (Instantiate) takes over from the particle
// components of the original: the particle system's modules and seed, the
// legacy emitter's and animator's values and the trail's widths and time.
// Live particles and trail points are not copied. Safe to call more than once.

namespace engine {

void RegisterParticleCopiers();
// The particle system's copier alone, for the registration of its field
// table, which would otherwise replace it with a copy of its own fields.
void RegisterParticleSystemCopier();

}  // namespace engine

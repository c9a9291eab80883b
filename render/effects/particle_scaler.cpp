#include "render/effects/particle_scaler.h"

namespace Korvane {

ParticleScaler::ParticleScaler() = default;
ParticleScaler::~ParticleScaler() = default;

ENGINE_REGISTER_COMPONENT(ParticleScaler);

}  // namespace Korvane

#pragma once
// Korvane.ParticleScaler: the scaling component of particle effects. Its
// settings are the fields below, set in the effect's template.
// Main thread only.

#include "engine/object/game_object.h"

namespace Korvane {

class ParticleScaler : public engine::Behaviour {
  ENGINE_TYPE(ParticleScaler, "Korvane.ParticleScaler")

  ParticleScaler();
  ~ParticleScaler() override;

  float particleScale = 1.0f;
  bool alsoScaleGameobject = true;
  // The scale applied last.
  float prevScale = 1.0f;
};

}  // namespace Korvane

#pragma once
// Korvane.ParticleScaler scales an effect: Once applies particleScale
// relative to the scale applied before (the first time relative to 1), to the
// sizes, speeds, forces and gravity of the particle components below the
// object and to the widths of its trails, and with alsoScaleGameobject sets
// the object's own scale to particleScale. A particleScale of 0 (or one that
// is not finite) is refused with an error, since every later scale would be
// relative to it; a negative one mirrors.
//
// ParticleScaler (no namespace, PlainParticleScaler here) is the reduced
// variant that only records its start scale.
//
// "Below" is the object and its active descendants. Main thread only.

#include "engine/object/game_object.h"

namespace Korvane {

class ParticleScaler : public engine::Behaviour {
  ENGINE_TYPE(ParticleScaler, "Korvane.ParticleScaler")

  ParticleScaler();
  ~ParticleScaler() override;

  void Once();

  float particleScale = 1.0f;
  bool alsoScaleGameobject = true;
  // The scale applied last.
  float prevScale = 1.0f;
};

class PlainParticleScaler : public engine::Behaviour {
  ENGINE_TYPE(PlainParticleScaler, "ParticleScaler")

  PlainParticleScaler();
  ~PlainParticleScaler() override;

  float particleScale = 1.0f;
  bool alsoScaleGameobject = true;
  float prevScale = 0.0f;

 protected:
  void Start() override;
};

}  // namespace Korvane

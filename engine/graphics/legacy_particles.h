#pragma once
// The legacy particle components that older effects still carry: an emitter
// with its size and velocity ranges and an animator with its forces, kept as
// plain data (nothing simulates them; effect tools scale them).

#include "engine/math/vector3.h"
#include "engine/object/game_object.h"

namespace engine {

class ParticleEmitter final : public Component {
  ENGINE_TYPE(ParticleEmitter, "engine.ParticleEmitter")

  ParticleEmitter();
  ~ParticleEmitter() override;

  bool emit = true;
  float minSize = 0.1f;
  float maxSize = 0.1f;
  float minEnergy = 3.0f;
  float maxEnergy = 3.0f;
  float minEmission = 50.0f;
  float maxEmission = 50.0f;
  Vector3 worldVelocity;
  Vector3 localVelocity;
  Vector3 rndVelocity;
};

class ParticleAnimator final : public Component {
  ENGINE_TYPE(ParticleAnimator, "engine.ParticleAnimator")

  ParticleAnimator();
  ~ParticleAnimator() override;

  bool doesAnimateColor = true;
  Vector3 force;
  Vector3 rndForce;
  float damping = 1.0f;
  bool autodestruct = false;
};

}  // namespace engine

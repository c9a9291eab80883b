#pragma once
// Vortex swirls the live particles of the particle system on its object
// around `direction` through the origin of the system's simulation space:
// after each frame's updates, each particle's velocity across the axis is
// replaced by a tangent of speed distance × strength (× the curve at the
// particle's normalised age with useCurve), and its velocity along the axis
// is kept. Particles at the exact origin are left alone. Main thread only.

#include <vector>

#include "engine/animation/animation_curve.h"
#include "engine/graphics/particles.h"
#include "engine/object/game_object.h"

namespace Korvane {

class Vortex : public engine::Behaviour {
  ENGINE_TYPE(Vortex, "Vortex")

  Vortex();
  ~Vortex() override;

  engine::Vector3 direction{0, 0, 1};
  float strength = 1.0f;
  bool useCurve = false;
  engine::AnimationCurve vortexOverLifetime;

 protected:
  void Awake() override;
  void LateUpdate() override;

 private:
  engine::Handle<engine::ParticleSystem> system_;
  std::vector<engine::Particle> particles_;
};

// Gives the renderer on its object the sorting order of the nearest canvas
// above the object (its own canvas is not considered), once, before the
// first frame; without a canvas above, the order stays.
class RendererAutoResetOrder : public engine::Behaviour {
  ENGINE_TYPE(RendererAutoResetOrder, "RendererAutoResetOrder")

  RendererAutoResetOrder();
  ~RendererAutoResetOrder() override;

 protected:
  void Start() override;
};

}  // namespace Korvane

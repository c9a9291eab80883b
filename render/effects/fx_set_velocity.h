#pragma once
// FxSetVelocity plays an effect faster or slower: SetScale(s) sets each
// listed particle system's start delay to the delay it had when the
// component woke divided by s, and each listed animator's speed to s; a
// scale of 0 or less (or not a number) changes nothing. An absent entry of
// the particle list is logged when the component wakes and keeps its slot in
// initData, so the two lists stay aligned; SetScale skips it. Main thread
// only.

#include <vector>

#include "engine/animation/animation.h"
#include "engine/graphics/particles.h"
#include "engine/object/game_object.h"

namespace Korvane {

class FxSetVelocity : public engine::Behaviour {
  ENGINE_TYPE(FxSetVelocity, "Korvane.FxSetVelocity")

  FxSetVelocity();
  ~FxSetVelocity() override;

  void SetScale(float _scale);

  std::vector<engine::Handle<engine::ParticleSystem>> particleList;
  std::vector<engine::Handle<engine::Animator>> animatorList;
  std::vector<float> initData;

 protected:
  void Awake() override;
};

}  // namespace Korvane

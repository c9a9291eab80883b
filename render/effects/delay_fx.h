#pragma once
// DelayFx: an effect that shows itself only after a delay and, with a
// duration, removes itself that long after showing.

#include "engine/object/game_object.h"

namespace Korvane {

class DelayFx : public engine::Behaviour {
  ENGINE_TYPE(DelayFx, "Korvane.DelayFx")

  DelayFx();
  ~DelayFx() override;

  // Seconds before the object is switched on again.
  float delayTime = 1.0f;
  // Seconds the object lives once shown; 0 or less keeps it.
  float duration = 0.0f;

  // Switches the object off, on again after delayTime and, with a duration,
  // destroys it duration seconds after that.
  void StartDelay();
};

}  // namespace Korvane

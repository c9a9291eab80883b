#pragma once
// Effects that show late. Delay hides its object when it starts and shows it
// again delayTime seconds later; DelayFx does the same on each StartDelay;
// ETDelayEffect hides its object and shows it after `Delay` seconds. Delay
// and DelayFx, with a duration above 0, destroy the object that long after
// showing it. The delayed calls are the engine's calls by name and fire while
// the object is off. Each StartDelay schedules a call of its own: a second one
// while the first is pending shows the object twice. Main thread only.

#include "engine/object/game_object.h"

namespace Korvane {

class Delay : public engine::Behaviour {
  ENGINE_TYPE(Delay, "Delay")

  Delay();
  ~Delay() override;

  float delayTime = 1.0f;
  // Seconds the object lives once shown; 0 keeps it.
  float duration = 0.0f;

  // Switches the object on and, with a duration, destroys it that much later.
  void DelayFunc();

 protected:
  void Awake() override;
  void Start() override;
};

class DelayFx : public engine::Behaviour {
  ENGINE_TYPE(DelayFx, "DelayFx")

  DelayFx();
  ~DelayFx() override;

  float delayTime = 1.0f;
  float duration = 0.0f;

  // Switches the object off and calls DelayFunc delayTime seconds later.
  void StartDelay();
  void DelayFunc();

 protected:
  void Awake() override;
};

class ETDelayEffect : public engine::Behaviour {
  ENGINE_TYPE(ETDelayEffect, "ETDelayEffect")

  ETDelayEffect();
  ~ETDelayEffect() override;

  float Delay = 0.0f;

  void SetObjectActive();

 protected:
  void Awake() override;
  void Start() override;
};

}  // namespace Korvane

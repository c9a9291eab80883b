#pragma once
// ParticleAutoDestruction waits until every particle system below its object
// has stopped, then calls the script function it was given (if any) and
// removes itself; the object stays. EffectStatusReset clears, on request, the
// trails below its object. "Below" is the object and its active descendants,
// collected once: when the first frame starts (ParticleAutoDestruction) or
// when the component wakes (EffectStatusReset). Main thread only.

#include <vector>

#include "binding/ref.h"
#include "engine/graphics/particles.h"
#include "engine/graphics/renderer.h"
#include "engine/object/game_object.h"

namespace Korvane {

class ParticleAutoDestruction : public engine::Behaviour {
  ENGINE_TYPE(ParticleAutoDestruction, "Korvane.ParticleAutoDestruction")

  ParticleAutoDestruction();
  ~ParticleAutoDestruction() override;

  // Holds f; a function already held stays, and the second is refused with
  // an error.
  void SetDestroyFunction(Lua::LuaFunction f);

  std::vector<engine::Handle<engine::ParticleSystem>> particleSystems;
  Lua::LuaFunction callback;

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;
};

class EffectStatusReset : public engine::Behaviour {
  ENGINE_TYPE(EffectStatusReset, "Korvane.EffectStatusReset")

  EffectStatusReset();
  ~EffectStatusReset() override;

  // Drops the points of every collected trail that still exists.
  void Reset();

  std::vector<engine::Handle<engine::TrailRenderer>> trails;

 protected:
  void Awake() override;
};

}  // namespace Korvane

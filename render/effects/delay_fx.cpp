/*
 * Hides an object and brings it back through an engine call scheduled by name. A name is first
 * tied to a member function, then Start or StartDelay schedules that same name, so both strings
 * must match. Delay and DelayFx share one helper for the showing and the timed destruction.
 */
#include "render/effects/delay_fx.h"

namespace Korvane {
namespace {

// The destroy timer starts at the showing: with delayTime 1 and duration 2, the object goes 3
// seconds after the delay began.
void ShowThenMaybeDestroy(engine::Behaviour& self, float duration) {
  auto go = self.gameObject();
  if (!go) return;
  go->SetActive(true);
  if (duration > 0.0f) engine::Object::Destroy(go, duration);
}

}  // namespace

Delay::Delay() = default;
Delay::~Delay() = default;

void Delay::Awake() {
  RegisterInvoke("DelayFunc", [this] { DelayFunc(); });
}

void Delay::Start() {
  gameObject()->SetActive(false);
  Invoke("DelayFunc", delayTime);
}

void Delay::DelayFunc() { ShowThenMaybeDestroy(*this, duration); }

DelayFx::DelayFx() = default;
DelayFx::~DelayFx() = default;

void DelayFx::Awake() {
  RegisterInvoke("DelayFunc", [this] { DelayFunc(); });
}

void DelayFx::StartDelay() {
  auto go = gameObject();
  if (!go) return;
  // A component that never woke (its object was off from the start) still
  // knows the call.
  RegisterInvoke("DelayFunc", [this] { DelayFunc(); });
  go->SetActive(false);
  Invoke("DelayFunc", delayTime);
}

void DelayFx::DelayFunc() { ShowThenMaybeDestroy(*this, duration); }

ETDelayEffect::ETDelayEffect() = default;
ETDelayEffect::~ETDelayEffect() = default;

void ETDelayEffect::Awake() {
  RegisterInvoke("SetObjectActive", [this] { SetObjectActive(); });
}

void ETDelayEffect::Start() {
  Invoke("SetObjectActive", Delay);
  gameObject()->SetActive(false);
}

void ETDelayEffect::SetObjectActive() {
  if (auto go = gameObject()) go->SetActive(true);
}

ENGINE_REGISTER_COMPONENT(Delay);
ENGINE_REGISTER_COMPONENT(DelayFx);
ENGINE_REGISTER_COMPONENT(ETDelayEffect);

}  // namespace Korvane

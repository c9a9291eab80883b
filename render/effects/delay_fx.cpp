#include "render/effects/delay_fx.h"

namespace Korvane {

ENGINE_REGISTER_COMPONENT(DelayFx);

DelayFx::DelayFx() = default;
DelayFx::~DelayFx() = default;

void DelayFx::StartDelay() {
  auto go = gameObject();
  go->SetActive(false);
  // Delayed calls of a behaviour keep running while its object is off.
  CancelInvoke("DelayShow");
  Invoke("DelayShow", delayTime, [this] {
    auto self = gameObject();
    self->SetActive(true);
    if (duration > 0.0f) {
      Invoke("DelayDestroy", duration, [this] { engine::Object::Destroy(gameObject()); });
    }
  });
}

}  // namespace Korvane

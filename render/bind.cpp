#include "render/bind.h"

namespace Korvane {

void BindRender(Lua::Registry& r) {
  // Effects.
  BindDynamicBatch(r);
  BindEffectLifetime(r);
  BindFxSetVelocity(r);
  BindParticleScaler(r);
}

}  // namespace Korvane

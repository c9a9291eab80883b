// Korvane.ParticleScaler for scripts: Once and its two settings.
//
//   local s = fx:GetComponent(typeof(Korvane.ParticleScaler))
//   s.particleScale = 2; s:Once()

#include "binding/binding.h"
#include "render/bind.h"
#include "render/effects/particle_scaler.h"

namespace Korvane {

void BindParticleScaler(Lua::Registry& r) {
  using S = ParticleScaler;
  r.Class<S, engine::Behaviour>()
      .Method("Once", &S::Once)
      .Field("particleScale", &S::particleScale)
      .Field("alsoScaleGameobject", &S::alsoScaleGameobject);
}

}  // namespace Korvane

// ParticleAutoDestruction and EffectStatusReset for scripts.
//
//   fx:GetComponent(typeof(Korvane.ParticleAutoDestruction)):SetDestroyFunction(function() ... end)
//   fx:GetComponent(typeof(Korvane.EffectStatusReset)):Reset()

#include <utility>

#include "binding/binding.h"
#include "render/bind.h"
#include "render/effects/effect_lifetime.h"

namespace Korvane {

// The script function arrives by value and is moved on, so the component ends up holding it. A
// non-function argument raises a script error that names the method. Reset takes no arguments and
// is bound directly.
void BindEffectLifetime(Lua::Registry& r) {
  r.Class<ParticleAutoDestruction, engine::Behaviour>().Method(
      "SetDestroyFunction", [](ParticleAutoDestruction& self, Lua::LuaFunction f) {
        self.SetDestroyFunction(std::move(f));
      });
  r.Class<EffectStatusReset, engine::Behaviour>().Method("Reset", &EffectStatusReset::Reset);
}

}  // namespace Korvane

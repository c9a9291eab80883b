// FxSetVelocity for scripts: SetScale and the three lists.
//
//   fx:GetComponent(typeof(Korvane.FxSetVelocity)):SetScale(2)

#include <utility>
#include <vector>

#include "binding/binding.h"
#include "render/bind.h"
#include "render/effects/fx_set_velocity.h"

namespace Korvane {

void BindFxSetVelocity(Lua::Registry& r) {
  using F = FxSetVelocity;
  r.Class<F, engine::Behaviour>()
      .Method("SetScale", &F::SetScale)
      .Field("particleList", &F::particleList)
      .Field("animatorList", &F::animatorList)
      .Field("initData", &F::initData);
}

}  // namespace Korvane

// Korvane.BuildEffect for scripts: the click flash of a building.
//
//   building:GetComponent(typeof(Korvane.BuildEffect)):PlayClickEffect(0.5, 0.5)

#include "binding/binding.h"
#include "render/bind.h"
#include "render/effects/highlight_pulses.h"

namespace Korvane {

void BindBuildEffect(Lua::Registry& r) {
  r.Class<BuildEffect, engine::Behaviour>().Method("PlayClickEffect",
                                                   &BuildEffect::PlayClickEffect);
}

}  // namespace Korvane

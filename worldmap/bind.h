#pragma once
// Registration functions of the world map's script-facing classes. Each takes
// the registry of one script state.

#include "binding/registry.h"

namespace Korvane {

// Korvane.URect: the two constructors, the four corners and ToString.
void BindURect(Lua::Registry& r);

// Everything above, in order.
void BindWorldmap(Lua::Registry& r);

}  // namespace Korvane

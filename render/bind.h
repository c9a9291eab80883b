#pragma once
// Registration functions of the rendering folders' script-facing classes.
// Each takes the registry of one script state; the engine's classes are bound
// first.

#include "binding/registry.h"

namespace Korvane {

// Korvane.Animation.Runtime.EAnimationType, .Alias and .AnimationRendererBase
// (below engine.Behaviour, the base that the renderer kinds are bound under).
void BindAnimationData(Lua::Registry& r);
// Korvane.Animation.Runtime.AnimationPlayer, below engine.Behaviour.
void BindAnimationPlayer(Lua::Registry& r);

// Everything above, in order.
void BindRender(Lua::Registry& r);

}  // namespace Korvane

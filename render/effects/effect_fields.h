#pragma once
// The effect components' settings as templates carry them (fields by their
// own names) and as a copy of a scene object takes them over. Safe to call
// more than once; the client calls it when it binds the rendering classes.

namespace Korvane {

void RegisterEffectFields();

}  // namespace Korvane

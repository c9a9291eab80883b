#pragma once
// The camera-driven scene effects (depth renderer, main specular light,
// planar mirror) as templates and scenes carry them: their component types
// by name and their settings by field name. Idempotent; the client runs it
// when it binds the rendering classes.

namespace Korvane {

void RegisterCameraUnits();

}  // namespace Korvane

#pragma once
// How the UI components copy their values when a scene object is copied
// (engine/object/instantiate.h).

namespace engine {

// Registers the copiers of the rectangle transform, canvases, graphics and
// widgets. Idempotent; the script host's engine binding calls it, and so may
// any code that copies UI objects before that.
void RegisterUiCopiers();

}  // namespace engine

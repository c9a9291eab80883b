#pragma once
// The UI toolkit of the engine in one include, and its set-up.
//
//   engine::RegisterUiComponents();   // once at start-up; calling again is harmless
//
// Each UI component type also registers itself with the component factory
// from the file that defines it, but a static library drops such files when
// nothing in the program names their classes (a client that only builds
// panels from templates by type name, say). RegisterUiComponents makes every
// UI type makeable by name and installs the template field readers of the UI
// components (template_fields.cpp), so templates can carry anchors, sizes,
// texts, colours, sprite names and the like.

#include "engine/runtime/input.h"
#include "engine/ui/behaviour.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_update.h"
#include "engine/ui/event.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/vertex_helper.h"
#include "engine/ui/widgets.h"

namespace engine {

// Registers every UI component type and the UI template field readers.
void RegisterUiComponents();
// Only the template field readers (RegisterUiComponents calls it).
void RegisterUiTemplateFields();

}  // namespace engine

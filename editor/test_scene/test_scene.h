#pragma once
// The animation test scene and the loose tool components in the map editor:
// their component types with template field readers, and the tool commands
// that drive the scene (loading its level, holding the movement axes,
// raising its events, dumping its state).

namespace com::korvane::tools {

class EditorTool;

void RegisterTestSceneComponents();
void RegisterTestSceneCommands(EditorTool& tool);

}  // namespace com::korvane::tools

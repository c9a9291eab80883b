#pragma once
// The tool's commands for the editor's panels: a JSON line of the main,
// node and area panels' state, and typing into a text field one keystroke
// at a time.

namespace com::korvane::tools {

class EditorTool;

void RegisterPanelCommands(EditorTool& tool);

}  // namespace com::korvane::tools

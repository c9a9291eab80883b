#pragma once
// The tool's commands that open the context menus and show the trigger
// panel, which nothing in the editor opens or binds by itself.

namespace com::korvane::tools {

class EditorTool;

void RegisterMenuCommands(EditorTool& tool);

}  // namespace com::korvane::tools

#pragma once
// The helper library's connection to the client: the one list of every
// script-facing framework binder, and the start-up call that hands it, with
// the script environment and the launcher seams, to the script host.
//
//   ConnectScriptApi();   // once at start-up, before the launcher runs
//
// Main thread only.

#include <vector>

#include "binding/registry.h"

namespace Korvane {

// Every script-facing framework class, in binding order: the engine's
// classes first, then each folder's binder in layer order.
std::vector<Lua::BindFunction> AllBinders();

// Connects the script host to the rest of the client: GameApp's binders
// (AllBinders), its script environment (LuaHelper on the host's object, with
// the frame-rate panel, and GameApp::UI_LAYER_COUNT UI layers under the UI
// root), the script routine support, LuaHelper's launcher seams (restart,
// logout state and the launch panel), the sort orders of effects below a
// re-ordered panel and the scene hierarchy the frame-rate monitor names. The
// list of every seam, and of those still waiting, is in script_api.cpp.
// Calling it again sets the same.
void ConnectScriptApi();

}  // namespace Korvane

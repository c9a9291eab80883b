#pragma once
// Registration functions of the helper library's script-facing classes. Each
// takes the registry of one script state; the engine's classes are bound
// first.
//
// Korvane.LuaUtil is one class bound once: BindLuaUtil makes it and hands it
// to each area's binder, which adds that area's static members.

#include "binding/class.h"
#include "binding/registry.h"
#include "script_api/lua_util.h"

namespace Korvane {

// Korvane.LuaHelper: the UI layers, roots, blur stack, scene loading, pointer
// tests, panel reset, launcher calls and object utilities.
void BindLuaHelper(Lua::Registry& r);

// The areas of Korvane.LuaUtil.
void BindLuaUtilTransform(Lua::ClassBuilder<LuaUtil>& c);
void BindLuaUtilUI(Lua::ClassBuilder<LuaUtil>& c);
void BindLuaUtilSort(Lua::ClassBuilder<LuaUtil>& c);
void BindLuaUtilMesh(Lua::ClassBuilder<LuaUtil>& c);
void BindLuaUtilMaterial(Lua::ClassBuilder<LuaUtil>& c);
void BindLuaUtilGeometry(Lua::ClassBuilder<LuaUtil>& c);
void BindLuaUtilTimeline(Lua::ClassBuilder<LuaUtil>& c);
void BindLuaUtilCapture(Lua::ClassBuilder<LuaUtil>& c);
// Korvane.LuaUtil with every area above.
void BindLuaUtil(Lua::Registry& r);

// Everything above, in order.
void BindScriptApi(Lua::Registry& r);

}  // namespace Korvane

#pragma once
// Registration functions of the script host's script-facing classes, and of
// the engine's classes that scripts handle. Each takes the registry of one
// script state.
//
// BindEngine runs first in every binder list: the classes of the other
// folders that are engine components (InvokeComponent, CoreCoroutines,
// HttpManager, FrameCollector, ...) are bound below engine.Behaviour, and
// binding a class whose base is not bound yet is an error.

#include "binding/registry.h"

namespace Korvane {

// The engine's classes, each once and after its base, with the members game
// scripts use (engine_<area>_bind.cpp): objects, scene objects, components,
// behaviours and transforms; time, the application, player preferences and
// the screen; cameras, renderers and the graphics assets; rectangle
// transforms, canvases and the UI widgets with their events; the navigation
// and animation components.
void BindEngine(Lua::Registry& r);

// Korvane.InvokeComponent: luaInvoke, luaCancelInvoke, Release.
void BindInvokeComponent(Lua::Registry& r);
// Korvane.VexoDelegateUtil: New, OnLuaCallback, OnLuaCallback2,
// OnLuaVoidCallback, and its StringDelegate and VoidDelegate (Invoke, call).
void BindVexoDelegateUtil(Lua::Registry& r);
// Korvane.NotificationCenter: Instance, RegisterObserver, UnregisterObserver,
// Dispatcher (0 to 4 arguments), ClearObservers.
void BindNotificationCenter(Lua::Registry& r);
// Korvane.CoroutineUtil: New, instance, RunAfterOneFrame, RunAfterFrames,
// RunAfterSeconds, RunUpdateLayout, StopAll; Korvane.CoreCoroutines.
void BindCoroutineUtil(Lua::Registry& r);
// Korvane.AssetsLoaderManager and Korvane.AssetsLoader.
void BindAssetsLoader(Lua::Registry& r);
// Korvane.LuaGameFile: the manifests' records, the content servers, the
// bundle folder and the batch file move.
void BindLuaGameFile(Lua::Registry& r);

// The script host's own classes above, in order (BindEngine not included).
void BindScriptHost(Lua::Registry& r);

}  // namespace Korvane

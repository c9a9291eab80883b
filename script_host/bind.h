#pragma once
// Registration functions of the script-facing callback holders, the message
// hub, the routine runner, the script asset loaders and the script side of
// the HTTP manager, the download queues and the version and bundle records. Each takes the registry of one
// script state; BindScriptCallbacks runs them all in order.
//
// The classes that are engine components (InvokeComponent, CoreCoroutines,
// HttpManager) are bound under their own type names below engine.Behaviour;
// engine.Object, engine.GameObject, engine.Component and engine.Behaviour are
// bound (without members) when no earlier binder has bound them, so these
// binders run after the engine's own.

#include "binding/registry.h"

namespace Korvane {

// engine.Object, engine.GameObject, engine.Component, engine.Behaviour and
// engine.RoutineHandle, each only when it is not bound yet.
void BindEngineBases(Lua::Registry& r);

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
// Korvane.HttpManager: Instance, Request.
void BindHttpManager(Lua::Registry& r);
// Korvane.LuaDownloadQueue: the twenty members of the script download queues.
void BindLuaDownloadQueue(Lua::Registry& r);
// Korvane.LuaGameFile: the manifests' records, the content servers, the
// bundle folder and the batch file move.
void BindLuaGameFile(Lua::Registry& r);

// Everything above, in order.
void BindScriptCallbacks(Lua::Registry& r);

}  // namespace Korvane

#pragma once
// LuaMain: the script host. Owns the script file reader and the one script
// state, binds the framework's script-facing classes, runs the start script
// "VantorStart.lua" and calls the seven global functions it defines when the
// engine's events arrive:
//
//   ReStart, Update, LateUpdate, FixedUpdate, LowMemory, Destroy   (no arguments)
//   OnApplicationPause(paused)
//
// A global the start script does not define is logged once ("Lua function
// {0} not exists") and never called; "LowMemory" is subscribed to the
// engine's low-memory event only when it exists. A script error in a call
// arrives as Lua::ScriptError (message and traceback); the state stays usable.
// After Destroy the state is gone and every call does nothing.
//
// Owned and called only by GameApp, on the main thread.

#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/object/game_object.h"
#include "binding/registry.h"
#include "script_host/lua_loader.h"
#include "binding/state.h"

namespace Korvane {

class LuaMain {
 public:
  // Registers the runtime's frame-resumed routine support, with the component
  // that script routines wait and resume on.
  using RoutineSupport = std::function<void(Lua::State&, const engine::Handle<engine::Behaviour>&)>;

  static constexpr std::string_view MainScript = "VantorStart.lua";

  // Loader, state, search path, libraries; the value stack left empty.
  LuaMain();
  ~LuaMain();
  LuaMain(const LuaMain&) = delete;
  LuaMain& operator=(const LuaMain&) = delete;

  void InitLuaPath();
  void OpenLibs();
  void OpenLuaSocket();
  void OpenCJson();
  void InitLuaBundle();

  // Registers every binder in order, then the routine support (when given)
  // with target as the runner.
  void Bind(const engine::Handle<engine::Behaviour>& target, std::span<const Lua::BindFunction> binders,
            const RoutineSupport& routines = {});
  // Runs "VantorStart.lua" (Lua::ScriptError when it is missing or fails).
  void RunMainScript();
  // Caches the seven globals and subscribes LowMemory when it exists.
  void Start();

  void ReStart();
  void Update();
  void LateUpate();
  void FixedUpdate();
  void LowMemory();
  void OnApplicationPause(bool paused);
  // Releases the seven references (unsubscribing LowMemory first).
  void Reset();
  // Calls "Destroy", releases everything and disposes the state. Later calls
  // do nothing. An error from "Destroy" is thrown after the state is gone.
  void Destroy();

  // The state; null after Destroy.
  Lua::State* LuaState() const { return _luaState.get(); }
  bool LowMemorySubscribed() const { return _lowMemorySubscription != 0; }

 private:
  Lua::LuaFunction GetFunction(std::string_view name, bool logMissing);
  void AddSearchPath(const std::string& path);

  std::unique_ptr<LuaLoader> _loader;
  std::unique_ptr<Lua::State> _luaState;
  Lua::LuaFunction _reStartFuncation;
  Lua::LuaFunction _lateUpdateFuncation;
  Lua::LuaFunction _updateFuncation;
  Lua::LuaFunction _fixedUpdateFuncation;
  Lua::LuaFunction _lowMemoryFuncation;
  Lua::LuaFunction _destroyFuncation;
  Lua::LuaFunction _onApplicationPause;
  int _lowMemorySubscription = 0;
};

}  // namespace Korvane

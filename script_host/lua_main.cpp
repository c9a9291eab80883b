#include "script_host/lua_main.h"

#include <luajit.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "core/logman.h"
#include "engine/runtime/application.h"
#include "engine/runtime/log.h"
#include "update/path_helper.h"

namespace Korvane {

LuaMain::LuaMain() {
  _loader = std::make_unique<LuaLoader>();
  _luaState = std::make_unique<Lua::State>();
  ScriptFiles::Install(*_luaState);
  InitLuaPath();
  Logman::Log(std::string("LuaMain: script runtime started (") + LUAJIT_VERSION + ")");
  OpenLibs();
  lua_settop(_luaState->L(), 0);
}

LuaMain::~LuaMain() {
  // The subscription names this object; it must not outlive it.
  if (_lowMemorySubscription != 0) engine::Application::lowMemory().Remove(_lowMemorySubscription);
}

void LuaMain::InitLuaPath() { AddSearchPath(PathHelper::LuaDirPath()); }

void LuaMain::AddSearchPath(const std::string& path) {
  if (!std::filesystem::path(path).is_absolute()) throw std::invalid_argument(path + " is not a full path");
  // Kept for the record only: the reader never looks at the file system.
  lua_State* L = _luaState->L();
  const int top = lua_gettop(L);
  lua_getfield(L, LUA_GLOBALSINDEX, "package");
  if (lua_istable(L, -1)) {
    const std::string entry = path + "/?.lua";
    lua_pushlstring(L, entry.data(), entry.size());
    lua_setfield(L, -2, "path");
  }
  lua_settop(L, top);
}

void LuaMain::OpenLibs() {
  // The state opens "bit" with the standard libraries.
  lua_State* L = _luaState->L();
  lua_getfield(L, LUA_GLOBALSINDEX, "bit");
  const bool haveBit = lua_istable(L, -1);
  lua_pop(L, 1);
  if (!haveBit) throw std::runtime_error("the script state has no bit library");
  OpenLuaSocket();
  OpenCJson();
}

void LuaMain::OpenLuaSocket() {
  // Debug builds: the state preloads "socket.core"; release builds have none.
}

void LuaMain::OpenCJson() {
  // Loaded up front, so that scripts find both in package.loaded.
  _luaState->DoString("require('cjson') require('cjson.safe')", "=OpenCJson");
}

void LuaMain::InitLuaBundle() {}

void LuaMain::Bind(const engine::Handle<engine::Behaviour>& target, std::span<const Lua::BindFunction> binders,
                   const RoutineSupport& routines) {
  if (!_luaState) return;
  _luaState->Bind(binders);
  if (routines) routines(*_luaState, target);
}

void LuaMain::RunMainScript() {
  if (!_luaState) return;
  ScriptFiles::Run(*_luaState, MainScript);
}

Lua::LuaFunction LuaMain::GetFunction(std::string_view name, bool logMissing) {
  Lua::LuaFunction f = _luaState->GetFunction(name);
  if (!f && logMissing) Logman::LogFormat("Lua function {0} not exists", {name});
  return f;
}

void LuaMain::Start() {
  if (!_luaState) return;
  _reStartFuncation = GetFunction("ReStart", true);
  _updateFuncation = GetFunction("Update", true);
  _lateUpdateFuncation = GetFunction("LateUpdate", true);
  _fixedUpdateFuncation = GetFunction("FixedUpdate", true);
  _lowMemoryFuncation = GetFunction("LowMemory", true);
  _destroyFuncation = GetFunction("Destroy", true);
  _onApplicationPause = GetFunction("OnApplicationPause", true);
  if (_lowMemoryFuncation && _lowMemorySubscription == 0) {
    // The event's invoker logs what a listener throws; the script traceback
    // travels as the entry's stack trace.
    _lowMemorySubscription = engine::Application::lowMemory().Add([this] {
      try {
        LowMemory();
      } catch (const Lua::ScriptError& e) {
        throw engine::ErrorWithStackTrace(e.message(), e.traceback());
      }
    });
  }
}

void LuaMain::ReStart() {
  if (_reStartFuncation) _reStartFuncation.Call();
}

void LuaMain::Update() {
  if (_updateFuncation) _updateFuncation.Call();
}

void LuaMain::LateUpate() {
  if (_lateUpdateFuncation) _lateUpdateFuncation.Call();
}

void LuaMain::FixedUpdate() {
  if (_fixedUpdateFuncation) _fixedUpdateFuncation.Call();
}

void LuaMain::LowMemory() {
  if (_lowMemoryFuncation) _lowMemoryFuncation.Call();
}

void LuaMain::OnApplicationPause(bool paused) {
  if (_onApplicationPause) _onApplicationPause.Call(paused);
}

void LuaMain::Reset() {
  _reStartFuncation.Dispose();
  _updateFuncation.Dispose();
  _lateUpdateFuncation.Dispose();
  _fixedUpdateFuncation.Dispose();
  if (_lowMemorySubscription != 0) {
    engine::Application::lowMemory().Remove(_lowMemorySubscription);
    _lowMemorySubscription = 0;
  }
  _lowMemoryFuncation.Dispose();
  _destroyFuncation.Dispose();
  _onApplicationPause.Dispose();
}

void LuaMain::Destroy() {
  if (!_luaState) return;
  // The state goes whatever "Destroy" does: a quit that fails in the script
  // must not leave the host calling into it on later frames.
  struct Dispose {
    LuaMain& host;
    ~Dispose() {
      host.Reset();
      host._luaState.reset();
    }
  } dispose{*this};
  if (_destroyFuncation) _destroyFuncation.Call();
}

}  // namespace Korvane

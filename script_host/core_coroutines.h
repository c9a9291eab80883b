#pragma once
// CoreCoroutines: the hidden component that frame-resumed routines of scripts
// and of framework code without a component of their own run on. Reached
// through CoroutineUtil; it holds the routine bodies.

#include <functional>

#include "engine/object/game_object.h"
#include "engine/runtime/routine.h"
#include "binding/ref.h"

namespace Korvane {

class CoreCoroutines : public engine::Behaviour {
  ENGINE_TYPE(CoreCoroutines, "Korvane.CoreCoroutines")

  CoreCoroutines() = default;

  // Each body keeps its arguments until it ends; a script function is
  // released when its routine ends (called, stopped or its runner gone). A
  // missing function fails when the call is due (std::invalid_argument,
  // which the engine logs as an exception of that routine).
  static engine::Routine afterOneFrame(Lua::LuaFunction luafunc);
  static engine::Routine afterFrames(int frameNum, Lua::LuaFunction luafunc);
  static engine::Routine afterSeconds(float seconds, Lua::LuaFunction luafunc);
  static engine::Routine afterSeconds(float seconds, std::function<void()> luafunc);
  static engine::Routine updateLayout(engine::Handle<engine::GameObject> obj, Lua::LuaFunction luafunc);
};

}  // namespace Korvane

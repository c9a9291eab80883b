#pragma once
// Script routines: a script function run as a coroutine on a component, each
// of its yields saying when it goes on.
//
//   coroutine.yield()               -- in the next frame's routine pass
//   coroutine.yield(0.5)            -- after 0.5 s of scaled game time
//   coroutine.yield("frames", 3)    -- three frames later
//
// CoroutineUtil.Run starts one on the hidden runner; the script host's
// routine support (ScriptRoutines::Register) gives scripts the same on the
// host's own component as coroutine.start, coroutine.wait, coroutine.step and
// coroutine.stop:
//
//   local co = coroutine.start(function(a) coroutine.wait(1) ... end, 42)
//   coroutine.stop(co)
//
// A script error inside a routine ends that routine only; it reaches the
// engine log as an exception with the script traceback. Main thread only.

#include <optional>

#include "binding/ref.h"
#include "binding/registry.h"
#include "binding/state.h"
#include "engine/object/game_object.h"
#include "engine/runtime/routine.h"

namespace Korvane {

class ScriptRoutines {
 public:
  // Runs f as a coroutine on runner (its first step before returning) and
  // answers the coroutine object; f stops with the runner. The routine is
  // kept under f's identity for Stop. std::invalid_argument when f or the
  // runner is missing.
  static Lua::LuaRef Start(const engine::Handle<engine::Behaviour>& runner,
                           const Lua::LuaFunction& f);
  // Stops the routine started with that function or answered as that
  // coroutine object; anything else is ignored.
  static void Stop(const Lua::LuaRef& routine);
  // Whether a routine started with that function or coroutine still runs.
  static bool IsRunning(const Lua::LuaRef& routine);

  // The host's routine support: coroutine.start(f, ...), coroutine.wait(sec),
  // coroutine.step(frames), coroutine.stop(co), run on runner.
  static void Register(Lua::State& state, const engine::Handle<engine::Behaviour>& runner);
};

}  // namespace Korvane

#pragma once
// CoroutineUtil: runs work later for scripts and for framework code that has
// no component of its own: on the next frame, after some frames, after some
// seconds of game time, or at the end of a frame after a UI layout rebuild.
// Every routine runs on one hidden runner, the CoreCoroutines component of
// the object "COROUTINES", kept across scene loads and made again when it is
// gone.
//
//   CoroutineUtil::RunAfterSeconds(0.5f, [] { ... });     // scaled game time
//   engine::RoutineHandle h = CoroutineUtil::Run(PollMoves(state));
//   CoroutineUtil::Stop(h);
//   CoroutineUtil::StopAll();                             // every routine, whoever started it
//
// Starting a routine runs its first step at once: RunAfterFrames(0, f) calls
// f before it returns. A failure inside a callback ends that routine only and
// goes to the engine log. Main thread only.

#include <functional>

#include "engine/object/game_object.h"
#include "engine/runtime/routine.h"
#include "binding/ref.h"
#include "script_host/core_coroutines.h"

namespace Korvane {

class CoroutineUtil {
 public:
  static constexpr const char* kRunnerName = "COROUTINES";

  CoroutineUtil() = default;

  // The runner component, made first when it is missing or destroyed.
  static engine::Handle<CoreCoroutines> instance();

  static engine::RoutineHandle Run(engine::Routine routine);
  // Stops a routine that Run started.
  static void Stop(const engine::RoutineHandle& routine);
  static void StopAll();

  static engine::RoutineHandle RunAfterOneFrame(Lua::LuaFunction luafunc);
  // num <= 0 calls before returning; n calls n frames later.
  static engine::RoutineHandle RunAfterFrames(int num, Lua::LuaFunction luafunc);
  static engine::RoutineHandle RunAfterSeconds(float sec, Lua::LuaFunction luafunc);
  static engine::RoutineHandle RunAfterSeconds(float sec, std::function<void()> luafunc);
  // Rebuilds obj's layout now and calls luafunc (when present) at the end of
  // this frame; an empty handle and no call when obj is missing or destroyed.
  static engine::RoutineHandle RunUpdateLayout(const engine::Handle<engine::GameObject>& obj,
                                               Lua::LuaFunction luafunc);

 private:
  static inline engine::Handle<CoreCoroutines> _this;
};

}  // namespace Korvane

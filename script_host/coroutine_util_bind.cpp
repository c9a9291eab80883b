// CoroutineUtil for scripts. The RunAfter... routines are stopped only by
// StopAll; a routine handle that has already ended reads as nil. A missing
// function is taken at the call and fails when the call is due.
//
//   local co = Korvane.CoroutineUtil.Run(function() coroutine.yield(0.5) ... end)
//   Korvane.CoroutineUtil.Stop(co)        -- or the function itself
//
// Run takes a script routine (script_routine.h): a function whose yields say
// when it goes on; it answers the routine's coroutine object.

#include <functional>
#include <optional>
#include <utility>

#include "binding/binding.h"
#include "script_host/bind.h"
#include "script_host/coroutine_util.h"
#include "script_host/script_routine.h"
#include "script_host/vexo_delegate_util.h"

namespace Korvane {
namespace {

std::optional<engine::RoutineHandle> Started(engine::RoutineHandle h) {
  if (!h) return std::nullopt;
  return h;
}

Lua::LuaFunction Taken(std::optional<Lua::LuaFunction> f) {
  return f ? std::move(*f) : Lua::LuaFunction();
}

}  // namespace

void BindCoroutineUtil(Lua::Registry& r) {
  r.Class<CoreCoroutines, engine::Behaviour>();
  r.Class<CoroutineUtil>("Korvane.CoroutineUtil")
      .Constructor<>()
      .StaticProperty("instance", [] { return CoroutineUtil::instance(); })
      .Static("Run",
              [](const Lua::LuaFunction& routine) {
                return ScriptRoutines::Start(
                    engine::Handle<engine::Behaviour>(CoroutineUtil::instance()), routine);
              })
      .Static("Stop", [](const Lua::StackValue& routine) { ScriptRoutines::Stop(routine.Ref()); })
      .Static("RunAfterOneFrame",
              [](std::optional<Lua::LuaFunction> f) {
                return Started(CoroutineUtil::RunAfterOneFrame(Taken(std::move(f))));
              })
      .Static("RunAfterFrames",
              [](int num, std::optional<Lua::LuaFunction> f) {
                return Started(CoroutineUtil::RunAfterFrames(num, Taken(std::move(f))));
              })
      .Static("RunAfterSeconds",
              [](float sec, std::optional<Lua::LuaFunction> f) {
                return Started(CoroutineUtil::RunAfterSeconds(sec, Taken(std::move(f))));
              })
      // A framework callable made by VexoDelegateUtil.OnLuaVoidCallback.
      .Static("RunAfterSeconds",
              [](float sec, const VexoDelegateUtil::VoidDelegate& d) {
                return Started(CoroutineUtil::RunAfterSeconds(sec, std::function<void()>(d)));
              })
      .Static("RunUpdateLayout",
              [](engine::Handle<engine::GameObject> obj, std::optional<Lua::LuaFunction> f) {
                return Started(
                    CoroutineUtil::RunUpdateLayout(obj, f ? std::move(*f) : Lua::LuaFunction()));
              })
      .Static("StopAll", &CoroutineUtil::StopAll);
}

}  // namespace Korvane

// CoroutineUtil for scripts. The routines they start are stopped only by
// StopAll; a routine handle that has already ended reads as nil.

#include <functional>
#include <optional>
#include <utility>

#include "script_host/coroutine_util.h"
#include "binding/binding.h"
#include "script_host/bind.h"
#include "script_host/vexo_delegate_util.h"

namespace Korvane {
namespace {

std::optional<engine::RoutineHandle> Started(engine::RoutineHandle h) {
  if (!h) return std::nullopt;
  return h;
}

}  // namespace

void BindCoroutineUtil(Lua::Registry& r) {
  r.Class<CoreCoroutines, engine::Behaviour>();
  r.Class<CoroutineUtil>("Korvane.CoroutineUtil")
      .Constructor<>()
      .StaticProperty("instance", [] { return CoroutineUtil::instance(); })
      .Static("RunAfterOneFrame",
              [](Lua::LuaFunction f) { return Started(CoroutineUtil::RunAfterOneFrame(std::move(f))); })
      .Static("RunAfterFrames",
              [](int num, Lua::LuaFunction f) { return Started(CoroutineUtil::RunAfterFrames(num, std::move(f))); })
      .Static("RunAfterSeconds",
              [](float sec, Lua::LuaFunction f) { return Started(CoroutineUtil::RunAfterSeconds(sec, std::move(f))); })
      // A framework callable made by VexoDelegateUtil.OnLuaVoidCallback.
      .Static("RunAfterSeconds",
              [](float sec, const VexoDelegateUtil::VoidDelegate& d) {
                return Started(CoroutineUtil::RunAfterSeconds(sec, std::function<void()>(d)));
              })
      .Static("RunUpdateLayout",
              [](engine::Handle<engine::GameObject> obj, std::optional<Lua::LuaFunction> f) {
                return Started(CoroutineUtil::RunUpdateLayout(obj, f ? std::move(*f) : Lua::LuaFunction()));
              })
      .Static("StopAll", &CoroutineUtil::StopAll);
}

}  // namespace Korvane

/*
 * Coroutine bodies behind the delayed calls: each suspends on a frame, seconds or end-of-frame
 * wait and then calls the function it was given. Arguments are taken by value, so they live in the
 * coroutine's own frame across the wait. The frame and seconds bodies raise an error for a missing
 * function once the wait is over, while the layout body just skips the call.
 */
#include "script_host/core_coroutines.h"

#include <stdexcept>
#include <utility>

#include "binding/stack.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"

namespace Korvane {

namespace {

// Scripts may start these without a function; that is their failure once the
// call is due, not at the start.
void CallDue(const Lua::LuaFunction& luafunc, const char* routine) {
  if (!luafunc)
    throw std::invalid_argument(std::string(routine) + ": there is no function to call");
  luafunc.Call();
}

}  // namespace

ENGINE_REGISTER_COMPONENT(CoreCoroutines);

engine::Routine CoreCoroutines::afterOneFrame(Lua::LuaFunction luafunc) {
  co_await engine::NextFrame{};
  CallDue(luafunc, "RunAfterOneFrame");
}

engine::Routine CoreCoroutines::afterFrames(int frameNum, Lua::LuaFunction luafunc) {
  int remaining = frameNum;
  // A count of 2 suspends twice and calls on the second frame; 0 or less skips the loop, so the
  // call happens inside the start.
  while (remaining >= 1) {
    --remaining;
    co_await engine::NextFrame{};
  }
  CallDue(luafunc, "RunAfterFrames");
}

engine::Routine CoreCoroutines::afterSeconds(float seconds, Lua::LuaFunction luafunc) {
  co_await engine::WaitForSeconds{seconds};
  CallDue(luafunc, "RunAfterSeconds");
}

engine::Routine CoreCoroutines::afterSeconds(float seconds, std::function<void()> luafunc) {
  co_await engine::WaitForSeconds{seconds};
  if (!luafunc) throw std::invalid_argument("RunAfterSeconds: there is no function to call");
  luafunc();
}

engine::Routine CoreCoroutines::updateLayout(engine::Handle<engine::GameObject> obj,
                                             Lua::LuaFunction luafunc) {
  // Resolved before the first suspension, so the rebuild is done when the start call returns.
  if (engine::GameObject* go = obj.Get()) {
    if (auto rect = go->GetComponent<engine::RectTransform>())
      engine::LayoutRebuilder::ForceRebuildLayoutImmediate(rect);
  }
  co_await engine::WaitForEndOfFrame{};
  if (luafunc) luafunc.Call();
}

}  // namespace Korvane

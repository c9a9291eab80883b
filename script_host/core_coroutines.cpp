#include "script_host/core_coroutines.h"

#include <utility>

#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "binding/stack.h"

namespace Korvane {

ENGINE_REGISTER_COMPONENT(CoreCoroutines);

engine::Routine CoreCoroutines::afterOneFrame(Lua::LuaFunction luafunc) {
  co_await engine::NextFrame{};
  luafunc.Call();
}

engine::Routine CoreCoroutines::afterFrames(int frameNum, Lua::LuaFunction luafunc) {
  int remaining = frameNum;
  while (remaining >= 1) {
    --remaining;
    co_await engine::NextFrame{};
  }
  luafunc.Call();
}

engine::Routine CoreCoroutines::afterSeconds(float seconds, Lua::LuaFunction luafunc) {
  co_await engine::WaitForSeconds{seconds};
  luafunc.Call();
}

engine::Routine CoreCoroutines::afterSeconds(float seconds, std::function<void()> luafunc) {
  co_await engine::WaitForSeconds{seconds};
  luafunc();
}

engine::Routine CoreCoroutines::updateLayout(engine::Handle<engine::GameObject> obj, Lua::LuaFunction luafunc) {
  if (engine::GameObject* go = obj.Get()) {
    if (auto rect = go->GetComponent<engine::RectTransform>()) engine::LayoutRebuilder::ForceRebuildLayoutImmediate(rect);
  }
  co_await engine::WaitForEndOfFrame{};
  if (luafunc) luafunc.Call();
}

}  // namespace Korvane

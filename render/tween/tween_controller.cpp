#include "render/tween/tween_controller.h"

#include <utility>

namespace Korvane::Tween {

void TweenController::DisposeAll() {
  // Moved out first: a released reference may end a script object whose
  // clean-up reaches this controller again.
  auto records = std::move(objAttributeList);
  objAttributeList.clear();
  for (auto& record : records) {
    record.luaTable = nullptr;
    record.luaFunc = nullptr;
    record.obj = nullptr;
  }
  LuaCallBackFunc = nullptr;
  luaSelf = nullptr;
}

ENGINE_REGISTER_COMPONENT(TweenController);

}  // namespace Korvane::Tween

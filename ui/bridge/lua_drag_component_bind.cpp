// LuaDragComponent for scripts:
//
//   local drag = Korvane.LuaUtil.AddDragComponent(panel)
//   drag:AddDragCallback(function(pos, pixelX) return true end,
//                        function(localPos, resolutionX) return localPos.x > resolutionX / 3 end)

#include <optional>
#include <utility>

#include "binding/binding.h"
#include "ui/bind.h"
#include "ui/bridge/lua_drag_component.h"

namespace Korvane {

void BindLuaDragComponent(Lua::Registry& r) {
  using D = LuaDragComponent;
  r.Class<D, engine::Behaviour>()
      .Method("AddDragCallback",
              [](D& d, std::optional<Lua::LuaFunction> begin, std::optional<Lua::LuaFunction> end) {
                d.AddDragCallback(begin ? std::move(*begin) : Lua::LuaFunction(),
                                  end ? std::move(*end) : Lua::LuaFunction());
              })
      .Method("OnBeginDragFunc", &D::OnBeginDragFunc)
      .Method("OnDrag", &D::OnDrag)
      .Method("OnEndDrag", &D::OnEndDrag);
}

}  // namespace Korvane

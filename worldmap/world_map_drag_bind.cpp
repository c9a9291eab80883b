// The map image drag for scripts:
//
//   drag.canvas = panel:GetComponent(typeof(engine.RectTransform))
//   drag.imgRect = map:GetComponent(typeof(engine.RectTransform))
//   drag.pointerDown = function() self:HideTips() end   -- nil removes it

#include <optional>

#include "binding/binding.h"
#include "worldmap/bind.h"
#include "worldmap/world_map_drag.h"

namespace Korvane {

void BindWorldMapDrag(Lua::Registry& r) {
  using D = WorldMapDrag;
  r.Class<D, engine::Behaviour>()
      .Field("canvas", &D::canvas)
      .Field("imgRect", &D::imgRect)
      .Property(
          "pointerDown", [](const D& d) -> const Lua::LuaFunction& { return d.pointerDown; },
          [](D& d, std::optional<Lua::LuaFunction> fn) {
            d.pointerDown.Dispose();
            d.pointerDown = fn ? std::move(*fn) : Lua::LuaFunction();
          })
      .Method("OnPointerDown", &D::OnPointerDown)
      .Method("OnDrag", &D::OnDrag);
}

}  // namespace Korvane

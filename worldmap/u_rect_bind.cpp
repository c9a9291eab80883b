// URect for scripts:
//
//   local r = Korvane.URect.New(Vector2(0, 0), Vector2(10, 10))
//   local corner = r.TopRight

#include "binding/binding.h"
#include "worldmap/bind.h"
#include "worldmap/u_rect.h"

namespace Korvane {

void BindURect(Lua::Registry& r) {
  r.Class<URect>("Korvane.URect")
      .Constructor<>()
      .Constructor<engine::Vector2, engine::Vector2>()
      .Property("TopLeft", &URect::TopLeft)
      .Property("TopRight", &URect::TopRight)
      .Property("BottomRight", &URect::BottomRight)
      .Property("BottomLeft", &URect::BottomLeft)
      .Method("ToString", &URect::ToString);
}

}  // namespace Korvane

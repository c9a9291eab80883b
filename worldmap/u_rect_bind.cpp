// URect for scripts:
//
//   local r = Korvane.URect.New(Vector2(0, 0), Vector2(10, 10))
//   local corner = r.TopRight
//   r.Width = 4                  -- changes that field only
//   if r:Cross(other) then r:Draw() end

#include "binding/binding.h"
#include "worldmap/bind.h"
#include "worldmap/u_rect.h"

namespace Korvane {

void BindURect(Lua::Registry& r) {
  r.Class<URect>("Korvane.URect")
      .Constructor<>()
      .Constructor<engine::Vector2, engine::Vector2>()
      .Property("TopLeft", &URect::TopLeft, &URect::set_TopLeft)
      .Property("TopRight", &URect::TopRight, &URect::set_TopRight)
      .Property("BottomRight", &URect::BottomRight, &URect::set_BottomRight)
      .Property("BottomLeft", &URect::BottomLeft, &URect::set_BottomLeft)
      .Property("Center", &URect::Center, &URect::set_Center)
      .Property("Width", &URect::Width, &URect::set_Width)
      .Property("Height", &URect::Height, &URect::set_Height)
      .Method("Contains", &URect::Contains)
      .Method("Cross", &URect::Cross)
      .Method("Draw", &URect::Draw)
      .Method("ToString", &URect::ToString);
}

}  // namespace Korvane

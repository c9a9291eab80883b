// The scroll and layout components that scripts reach:
//
//   zoomView.MinScale = 0.5  zoomView.MaxScale = 2
//   zoomView:SetBounds(-400, 0, 0, 300)  zoomView:SetDragLimit(true)
//   grid.columnCount = 3  grid.spacing = {x = 10, y = 8}  grid:CalculatePos()

#include "binding/binding.h"
#include "ui/bind.h"
#include "ui/lists/scroll_components.h"

namespace Korvane {

void BindScrollComponents(Lua::Registry& r) {
  using T = TechScrollRect;
  r.Class<T, engine::ScrollRect>()
      .Method("SetBounds", &T::SetBounds)
      .Method("SetDragLimit", &T::SetDragLimit)
      .Property(
          "MinScale", [](const T& t) { return t.minScale; }, [](T& t, float v) { t.minScale = v; })
      .Property(
          "MaxScale", [](const T& t) { return t.maxScale; }, [](T& t, float v) { t.maxScale = v; });
  using G = MyGridLayout;
  r.Class<G, engine::Behaviour>()
      .Method("CalculatePos", &G::CalculatePos)
      .Field("columnCount", &G::columnCount)
      .Field("spacing", &G::spacing);
}

}  // namespace Korvane

// Territory outlines for scripts:
//
//   local rects = {Korvane.URect.New(Vector2(0, 0), Vector2(10, 10)), ...}
//   local band = Korvane.Polygon.MechCreate(rects)
//   local strip = Korvane.Polygon.CurveMeshCreate(rects, 3, 2, 5)
//   local x, y, z = Korvane.Polygon.GetCenterPos(0, 0, 0)
//
// The list is an array of URect values (a nil entry fails the call).

#include <memory>
#include <vector>

#include "binding/binding.h"
#include "worldmap/bind.h"
#include "worldmap/polygon.h"

namespace Korvane {

namespace {

std::vector<URect> Values(const std::vector<std::shared_ptr<URect>>& rects) {
  std::vector<URect> values;
  values.reserve(rects.size());
  for (const auto& r : rects) {
    if (!r) throw PolygonError("Polygon: the rectangle list holds a missing rectangle");
    values.push_back(*r);
  }
  return values;
}

}  // namespace

void BindPolygon(Lua::Registry& r) {
  using P = Polygon;
  r.Class<P>("Korvane.Polygon")
      .Static("MechCreate",
              [](const std::vector<std::shared_ptr<URect>>& rects) {
                return P::MechCreate(Values(rects));
              })
      .Static("CurveMeshCreate",
              [](const std::vector<std::shared_ptr<URect>>& rects, int numberOfPoints,
                 float offsetLength, float border) {
                return P::CurveMeshCreate(Values(rects), numberOfPoints, offsetLength, border);
              })
      .Static("CreateCurve", &P::CreateCurve)
      .Static("GetCenterPos",
              [](Lua::Out<float>& x, Lua::Out<float>& y, Lua::Out<float>& z) {
                x = P::centerPos.x;
                y = P::centerPos.y;
                z = P::centerPos.z;
              })
      .Static("GetMinPosition",
              [](Lua::Out<float>& x, Lua::Out<float>& y) {
                x = P::minPos.x;
                y = P::minPos.y;
              })
      .Static("GetMaxPosition", [](Lua::Out<float>& x, Lua::Out<float>& y) {
        x = P::maxPos.x;
        y = P::maxPos.y;
      });
}

}  // namespace Korvane

// Korvane.LuaUtil: plane, camera and screen geometry.
//
//   local p = U.CalcScreenPositionToPlanePosition(cam, 640, 360, 0)
//   local plane = U.GetPlaneByTwoPoint(Vector3(0, 0, 0), Vector3(2, 0, 1), nil)  -- {x, y, z =
//   normal, w = d} local t, point = U.GetCrossPoint(plane, Vector3(1, 5, 1), Vector3(0, -2, 0), 0,
//   nil) local n = U.GetDeltaArea({Korvane.URect.New(Vector2(0, 0), Vector2(10, 10))}, others)

#include "binding/binding.h"
#include "engine/graphics/camera.h"
#include "engine/physics/navigation.h"
#include "script_api/bind.h"
#include "script_api/lua_util_geometry.h"
#include "worldmap/u_rect.h"

namespace Korvane {

void BindLuaUtilGeometry(Lua::ClassBuilder<LuaUtil>& c) {
  using U = LuaUtilGeometry;
  c.Static("CalcScreenPositionToPlanePosition", &U::CalcScreenPositionToPlanePosition)
      .Static("CalcScreenToPlanePosition", &U::CalcScreenToPlanePosition)
      .Static("Raycast", &U::Raycast)
      .Static("GetHeight", &U::GetHeight)
      .Static("IsVisible", &U::IsVisible)
      .Static("GetDeltaArea", &U::GetDeltaArea)
      .Static("GetPlaneByTwoPoint", &U::GetPlaneByTwoPoint)
      .Static("GetCrossPoint", &U::GetCrossPoint)
      .Static("CalcNavMeshPath", &U::CalcNavMeshPath)
      .Static("LookAt", &U::LookAt)
      .Static("Follow", &U::Follow)
      .Static("AddCameraUnit", &U::AddCameraUnit)
      .Static("SetCullingMask", &U::SetCullingMask)
      .Static("AddMask", &U::AddMask)
      .Static("RemoveMask", &U::RemoveMask)
      .Static("SetCameraRect", &U::SetCameraRect)
      .Static("GetCameraVisualArea", &U::GetCameraVisualArea)
      .Static("DrawLine", static_cast<void (*)(float, float, float, float, float)>(&U::DrawLine))
      .Static("DrawLine",
              static_cast<void (*)(float, float, float, float, float, float)>(&U::DrawLine));
}

}  // namespace Korvane

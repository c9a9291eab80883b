// The camera controllers' settings for scripts and templates:
//
//   local mover = rig:AddComponent(typeof(Korvane.CameraMove))
//   mover.ZoomDistance = 5

#include "binding/binding.h"
#include "worldmap/bind.h"
#include "worldmap/camera_move.h"

namespace Korvane {

// Fields are bound by member pointer, so a script writes the same values that Update reads, and a
// new ZoomDistance or bound counts from the next Update.
void BindCameraMove(Lua::Registry& r) {
  r.Class<CameraMove, engine::Behaviour>()
      .Field("ZoomDistance", &CameraMove::ZoomDistance)
      .Field("ZoomAutoReset", &CameraMove::ZoomAutoReset)
      .Field("ZoomSpeed", &CameraMove::ZoomSpeed);
  r.Class<CameraMoveArea, engine::Behaviour>()
      .Field("left", &CameraMoveArea::left)
      .Field("right", &CameraMoveArea::right)
      .Field("top", &CameraMoveArea::top)
      .Field("bottom", &CameraMoveArea::bottom);
  // Has no settings to expose; the class is registered by type and base alone.
  r.Class<CityCameraConfiger, engine::Behaviour>();
}

}  // namespace Korvane

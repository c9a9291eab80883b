// The camera registry for scripts:
//
//   local cameras = Korvane.CameraManager.Instance
//   local cam = cameras.Main                      -- nil after "Camera.main is null!"
//   cameras:RegistCamera(Korvane.ECameraType.UI, uiCamera)
//   local planes = cameras:GetMainCameraFrustumPlanes(false)  -- six {x, y, z = normal, w = d}
//
// Planes cross as Vector4 tables, the way the helper library hands planes to
// scripts; each call builds a new table from the array the registry shares
// within the frame.

#include <array>

#include "binding/binding.h"
#include "worldmap/bind.h"
#include "worldmap/camera_manager.h"

namespace Korvane {

void BindCameraManager(Lua::Registry& r) {
  using C = CameraManager;
  r.Enum<ECameraType>(
      "Korvane.ECameraType",
      {{"None", ECameraType::None}, {"Main", ECameraType::Main}, {"UI", ECameraType::UI}});
  r.Class<C>("Korvane.CameraManager")
      .Constructor<>()
      .StaticProperty("Instance", [] { return Lua::Unowned(C::Instance()); })
      .Property("Main", [](C& c) { return c.Main(); })
      .Property("UI", [](C& c) { return c.UI(); })
      .Property("IgnoreLayer", [](C& c) { return c.IgnoreLayer(); })
      .Method("RegistCamera", &C::RegistCamera)
      .Method("UnRegistCamera", &C::UnRegistCamera)
      .Method("GetMainCameraFrustumPlanes", [](C& c, bool forceRefresh) {
        const auto& planes = c.GetMainCameraFrustumPlanes(forceRefresh);
        std::array<engine::Vector4, 6> out{};
        for (size_t i = 0; i < planes.size(); ++i) {
          out[i] = engine::Vector4(planes[i].normal.x, planes[i].normal.y, planes[i].normal.z,
                                   planes[i].distance);
        }
        return out;
      });
}

}  // namespace Korvane

#pragma once
// The camera registry: which live camera plays the main role. When no camera
// is registered for it, or the registered one has gone, the engine's main
// camera is taken and remembered.
//
//   engine::Handle<engine::Camera> cam = Korvane::CameraManager::Instance().Main();
//   const auto& planes = Korvane::CameraManager::Instance().GetMainCameraFrustumPlanes(false);

#include <array>
#include <map>

#include "core/singleton.h"
#include "engine/graphics/camera.h"
#include "engine/math/math.h"

namespace Korvane {

enum class ECameraType : int { None = -1, Main = 0, UI = 1 };

class CameraManager : public Core::Runtime::Singleton<CameraManager> {
 public:
  CameraManager() = default;

  // The camera registered for the main role, falling back to the engine's
  // main camera; null when there is neither.
  engine::Handle<engine::Camera> Main();
  // The camera registered for the UI role; null when none or gone.
  engine::Handle<engine::Camera> UI();

  void RegistCamera(ECameraType type, const engine::Handle<engine::Camera>& camera);
  void UnRegistCamera(ECameraType type, const engine::Handle<engine::Camera>& camera);

  // Frustum planes of Main, computed at most once a frame unless forced. The
  // array is shared with every caller of the same frame.
  const std::array<engine::Plane, 6>& GetMainCameraFrustumPlanes(bool forceRefresh);

 private:
  struct CameraContainer {
    ECameraType CameraType = ECameraType::None;
    engine::Handle<engine::Camera> Camera;
    bool FromMainCamera = false;
  };
  struct CameramFrustumPlanesData {
    int Frame = -1;
    std::array<engine::Plane, 6> Planes{};
  };

  engine::Handle<engine::Camera> RegistMainCameraFromMainCamera();
  static void printLog(std::string_view message);

  std::map<int, CameraContainer> mCameras;
  CameramFrustumPlanesData mMainFrustumPlanes;
};

}  // namespace Korvane

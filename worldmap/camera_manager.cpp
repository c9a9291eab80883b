#include "worldmap/camera_manager.h"

#include "core/logman.h"
#include "engine/runtime/application.h"
#include "engine/runtime/time.h"

namespace Korvane {

void CameraManager::printLog(std::string_view message) {
  // The registry speaks only while the game runs, not in editor tooling.
  if (!engine::Application::isPlaying()) return;
  if (Logman::ErrorEnable) Logman::LogError(message);
}

engine::Handle<engine::Camera> CameraManager::Main() {
  auto it = mCameras.find(static_cast<int>(ECameraType::Main));
  if (it != mCameras.end()) {
    if (it->second.Camera) return it->second.Camera;
    if (!it->second.FromMainCamera) printLog("Main camera already destroy!");
    mCameras.erase(it);
  }
  return RegistMainCameraFromMainCamera();
}

engine::Handle<engine::Camera> CameraManager::UI() {
  auto it = mCameras.find(static_cast<int>(ECameraType::UI));
  if (it == mCameras.end()) return {};
  return it->second.Camera;
}

engine::Handle<engine::Camera> CameraManager::RegistMainCameraFromMainCamera() {
  auto main = engine::Camera::main();
  if (!main) {
    printLog("Camera.main is null!");
    return {};
  }
  mCameras[static_cast<int>(ECameraType::Main)] = CameraContainer{ECameraType::Main, main, true};
  return main;
}

void CameraManager::RegistCamera(ECameraType type, const engine::Handle<engine::Camera>& camera) {
  const int key = static_cast<int>(type);
  auto it = mCameras.find(key);
  if (it != mCameras.end()) {
    const CameraContainer& old = it->second;
    if (old.Camera) {
      if (old.Camera == camera) return;
      if (!old.FromMainCamera) {
        const char* role = type == ECameraType::None ? "None" : type == ECameraType::Main ? "Main"
                           : type == ECameraType::UI ? "UI" : nullptr;
        printLog((role ? std::string(role) : std::to_string(key)) + " camera already regist");
      }
    } else if (!old.FromMainCamera) {
      printLog("Regist camera is null");
    }
    mCameras.erase(it);
  }
  mCameras[key] = CameraContainer{type, camera, false};
}

void CameraManager::UnRegistCamera(ECameraType type, const engine::Handle<engine::Camera>& camera) {
  if (!camera) return;
  auto it = mCameras.find(static_cast<int>(type));
  if (it == mCameras.end()) return;
  if (it->second.Camera != camera) {
    printLog(camera->gameObject()->name() + " camera already unregist");
    return;
  }
  mCameras.erase(it);
}

const std::array<engine::Plane, 6>& CameraManager::GetMainCameraFrustumPlanes(bool forceRefresh) {
  const int frame = engine::Time::frameCount();
  if (!forceRefresh && mMainFrustumPlanes.Frame == frame) return mMainFrustumPlanes.Planes;
  mMainFrustumPlanes.Frame = frame;
  if (auto main = Main()) mMainFrustumPlanes.Planes = main->frustumPlanes();
  return mMainFrustumPlanes.Planes;
}

}  // namespace Korvane

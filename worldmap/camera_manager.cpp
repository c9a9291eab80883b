/*
 * Keeps pooled entries in a map keyed by role number and answers camera lookups from it. Main
 * drops a dead entry and falls back to the engine's main camera, while UI only reads its entry.
 * Replacing or unregistering a camera takes its entry out of the map before the pool gets it back.
 * The frustum planes sit on top of Main, cached under the frame number.
 */
#include "worldmap/camera_manager.h"

#include <string>
#include <utility>

#include "core/logman.h"
#include "engine/physics/physics.h"
#include "engine/runtime/application.h"
#include "engine/runtime/time.h"

namespace Korvane {

namespace {

std::string RoleName(ECameraType type) {
  switch (type) {
    case ECameraType::None:
      return "None";
    case ECameraType::Main:
      return "Main";
    case ECameraType::UI:
      return "UI";
  }
  // A role outside the enum, such as 5, is named by its digits.
  return std::to_string(static_cast<int>(type));
}

void Say(std::string_view message) { CameraManager::printLog(message, 2, true); }

}  // namespace

CameraManager::CameraManager() {
  for (auto& plane : mMainFrustumPlanes.Planes) plane.normal = engine::Vector3(0, 0, 0);
}

void CameraManager::printLog(std::string_view message, int level, bool onlyPlaying) {
  // The registry speaks only while the game runs, not in editor tooling.
  if (onlyPlaying && !engine::Application::isPlaying()) return;
  switch (level) {
    case 2:
      if (Logman::ErrorEnable) Logman::LogError(message);
      break;
    case 1:
      if (Logman::WarningEnable) Logman::LogWarning(message);
      break;
    case 0:
      if (Logman::LogEnable) Logman::Log(message);
      break;
    default:
      break;
  }
}

std::shared_ptr<CameraManager::CameraContainer> CameraManager::TakeEntry(
    ECameraType type, const engine::Handle<engine::Camera>& camera) {
  // Init leaves FromMainCamera alone, so the flag has to be false already when the entry comes
  // from the pool.
  auto entry = Core::Runtime::CachePool::Instance().GetCache<CameraContainer>();
  entry->Init(type, camera);
  return entry;
}

void CameraManager::GiveBack(std::shared_ptr<CameraContainer> entry) {
  if (entry) Core::Runtime::CachePool::Instance().SetCache(entry);
}

const CameraManager::CameraContainer* CameraManager::Entry(int key) const {
  auto it = mCameras.find(key);
  return it == mCameras.end() ? nullptr : it->second.get();
}

engine::Handle<engine::Camera> CameraManager::Main() {
  auto it = mCameras.find(static_cast<int>(ECameraType::Main));
  if (it != mCameras.end()) {
    if (it->second->Camera) return it->second->Camera;
    // A dead fallback is dropped silently; only an explicitly registered camera is reported as
    // lost.
    if (!it->second->FromMainCamera) Say("Main camera already destroy!");
    // The pointer is moved out first because erase destroys the map node that owns it.
    std::shared_ptr<CameraContainer> gone = std::move(it->second);
    mCameras.erase(it);
    GiveBack(std::move(gone));
  }
  return RegistMainCameraFromMainCamera();
}

engine::Handle<engine::Camera> CameraManager::UI() {
  auto it = mCameras.find(static_cast<int>(ECameraType::UI));
  if (it == mCameras.end()) return {};
  return it->second->Camera;
}

int CameraManager::IgnoreLayer() {
  // -999 means not looked up yet. It differs from -1, the result for a missing layer, so that
  // result is remembered too.
  if (mIgnoreLayer == -999) mIgnoreLayer = engine::LayerMask::NameToLayer("Ignore");
  return mIgnoreLayer;
}

engine::Handle<engine::Camera> CameraManager::RegistMainCameraFromMainCamera() {
  auto main = engine::Camera::main();
  if (!main) {
    Say("Camera.main is null!");
    return {};
  }
  auto entry = TakeEntry(ECameraType::Main, main);
  entry->FromMainCamera = true;
  mCameras[static_cast<int>(ECameraType::Main)] = std::move(entry);
  return main;
}

void CameraManager::RegistCamera(ECameraType type, const engine::Handle<engine::Camera>& camera) {
  const int key = static_cast<int>(type);
  auto it = mCameras.find(key);
  if (it != mCameras.end()) {
    const CameraContainer& old = *it->second;
    if (old.Camera) {
      if (old.Camera == camera) return;
      if (!old.FromMainCamera) Say(RoleName(type) + " camera already regist");
    } else if (!old.FromMainCamera) {
      Say("Regist camera is null");
    }
    std::shared_ptr<CameraContainer> replaced = std::move(it->second);
    mCameras.erase(it);
    GiveBack(std::move(replaced));
  }
  mCameras[key] = TakeEntry(type, camera);
}

void CameraManager::UnRegistCamera(ECameraType type, const engine::Handle<engine::Camera>& camera) {
  if (!camera) return;
  auto it = mCameras.find(static_cast<int>(type));
  if (it == mCameras.end()) return;
  // A camera that a later registration replaced ends here when it unregisters, so it cannot remove
  // its successor's entry.
  if (it->second->Camera != camera) {
    Say(camera->gameObject()->name() + " camera already unregist");
    return;
  }
  std::shared_ptr<CameraContainer> entry = std::move(it->second);
  mCameras.erase(it);
  GiveBack(std::move(entry));
}

const std::array<engine::Plane, 6>& CameraManager::GetMainCameraFrustumPlanes(bool forceRefresh) {
  const int frame = engine::Time::frameCount();
  if (!forceRefresh && mMainFrustumPlanes.Frame == frame) return mMainFrustumPlanes.Planes;
  // The frame is stamped before the lookup, so without a main camera the unforced calls of one
  // frame search, and log, only once.
  mMainFrustumPlanes.Frame = frame;
  if (auto main = Main()) mMainFrustumPlanes.Planes = main->frustumPlanes();
  return mMainFrustumPlanes.Planes;
}

}  // namespace Korvane

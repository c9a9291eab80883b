#pragma once
// The camera registry: which live camera plays which role. When no camera is
// registered for the main role, or the registered one has gone, the engine's
// main camera is taken and remembered as a fallback that the first real
// registration replaces silently.
//
//   auto& cameras = Korvane::CameraManager::Instance();
//   engine::Handle<engine::Camera> cam = cameras.Main();
//   const auto& planes = cameras.GetMainCameraFrustumPlanes(false);
//
// Every message goes to Logman's error channel, and only while the
// application is playing. Main thread only.

#include <array>
#include <map>
#include <memory>
#include <string_view>

#include "core/cache_pool.h"
#include "core/singleton.h"
#include "engine/graphics/camera.h"
#include "engine/math/math.h"

namespace Korvane {

// Any other number is accepted as a registry key as well.
enum class ECameraType : int { None = -1, Main = 0, UI = 1 };

class CameraManager : public Core::Runtime::Singleton<CameraManager> {
 public:
  // A registry entry, taken from and given back to CachePool.
  class CameraContainer : public Core::Runtime::ICache {
   public:
    ECameraType CameraType = ECameraType::None;
    engine::Handle<engine::Camera> Camera;
    // Made by the fallback from the engine's main camera.
    bool FromMainCamera = false;

    void Init(ECameraType type, const engine::Handle<engine::Camera>& camera) {
      CameraType = type;
      Camera = camera;
    }
    void Reset() override {
      CameraType = ECameraType::None;
      Camera = nullptr;
      FromMainCamera = false;
    }
  };

  struct CameramFrustumPlanesData {
    int Frame = -1;
    std::array<engine::Plane, 6> Planes{};
  };

  CameraManager();

  // The camera registered for the main role, falling back to the engine's
  // main camera; null when there is neither.
  engine::Handle<engine::Camera> Main();
  // The camera registered for the UI role; null when none or gone (the stale
  // entry stays).
  engine::Handle<engine::Camera> UI();
  // The index of the layer "Ignore", looked up once (-1 when missing).
  int IgnoreLayer();
  // Forgets the looked-up index: for a new engine world, whose project
  // layers may differ.
  void ForgetIgnoreLayer() { mIgnoreLayer = -999; }

  void RegistCamera(ECameraType type, const engine::Handle<engine::Camera>& camera);
  void UnRegistCamera(ECameraType type, const engine::Handle<engine::Camera>& camera);

  // Frustum planes of Main, computed at most once a frame unless forced. The
  // array is shared with every caller of the same frame. Without any main
  // camera the previous planes stay (zero planes at first).
  const std::array<engine::Plane, 6>& GetMainCameraFrustumPlanes(bool forceRefresh);

  engine::Handle<engine::Camera> RegistMainCameraFromMainCamera();
  // Level 2 error, 1 warning, 0 log, anything else nothing; with onlyPlaying
  // nothing is written unless the application is playing.
  static void printLog(std::string_view message, int level, bool onlyPlaying);

  // The entry under a key, for inspection; null when none.
  const CameraContainer* Entry(int key) const;

 private:
  void GiveBack(std::shared_ptr<CameraContainer> entry);
  std::shared_ptr<CameraContainer> TakeEntry(ECameraType type,
                                             const engine::Handle<engine::Camera>& camera);

  std::map<int, std::shared_ptr<CameraContainer>> mCameras;
  CameramFrustumPlanesData mMainFrustumPlanes;
  int mIgnoreLayer = -999;
};

}  // namespace Korvane

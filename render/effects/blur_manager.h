#pragma once
// BlurManager: one blurred copy of what a camera renders, for the interface
// to show behind a panel. A call renders the chosen camera's image once into
// a reduced-size target, blurs it in place, answers the target at once and
// calls back on the main thread at the end of the frame in which the camera
// ran the pass (the camera's CameraUnit times the buffer for that frame).
//
//   auto rt = Korvane::Core::Runtime::BlurManager::Instance()->Blur(1, 2, false, [] { /* rt is
//   filled */ });
//   ...
//   BlurManager::Instance()->Release();   // the target goes back to the pool
//
// At most one target at a time: the next Blur releases the previous one. A
// target released while its pass is still pending goes back to the pool only
// once the pass ran, so no other holder gets it meanwhile; the pending
// callback is still called then (a later Blur's callback replaces it).
// Main thread only.

#include <functional>
#include <string>

#include <memory>
#include <vector>
#include "core/game_object_singleton.h"

#include "engine/graphics/assets.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/render_texture.h"
#include "worldmap/camera_unit.h"

namespace Korvane::Core::Runtime {

class BlurManager : public GameObjectSingleton<BlurManager> {
  ENGINE_TYPE(BlurManager, "Korvane.Core.Runtime.BlurManager")

  enum class PassSettings : int { Copy = 0, Blur = 1 };
  using Callback = std::function<void()>;

  static inline const std::string mShaderName = "Hidden/korvane/ImageEffect/Blur";
  // The shader property id of the intermediate target "_BlurTempTex".
  static int mBlurTempTexId();

  BlurManager() = default;
  ~BlurManager() override;

  // The camera of the UI role (includeUI) or of the main role; the target is
  // its pixel size shifted right by downSample (low 5 bits, at least 1 pixel
  // a side), blurred applyCount times. Without such a camera, or without a
  // CameraUnit on it, the error is logged, nothing is captured, the callback
  // is never called and the answer is null.
  engine::Handle<engine::RenderTexture> Blur(int downSample, int applyCount, bool includeUI,
                                             Callback callback);
  // Gives the current target back to the pool; nothing when there is none.
  void Release();

  // The current target, null when there is none.
  engine::Handle<engine::RenderTexture> ScreenShot() const { return mScreenShot; }
  // Counts the captures made. The pool hands a released target out again, so
  // a holder tells its own capture from a later one by this number, not by
  // the texture.
  int CaptureSerial() const { return mCaptureSerial; }
  // The blur material (made once from the shader); null while the shader is
  // missing, and the copies then run without material.
  engine::Handle<engine::Material> Material() const { return mMaterial; }
  // Targets whose pass has not run yet.
  std::size_t PendingCount() const { return mPending.size(); }

 protected:
  void onDestroy() override;

 private:
  // A target and whether it was given up before its pass ran.
  struct Pending {
    engine::Handle<engine::RenderTexture> target;
    engine::Handle<Korvane::CameraUnit> unit;
    bool released = false;
  };
  void onFinish(const std::shared_ptr<Pending>& pending);

  engine::Handle<engine::RenderTexture> mScreenShot;
  engine::Handle<engine::Material> mMaterial;
  Callback mCallback;
  std::vector<std::shared_ptr<Pending>> mPending;
  int mCaptureSerial = 0;
};

}  // namespace Korvane::Core::Runtime

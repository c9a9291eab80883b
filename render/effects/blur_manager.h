#pragma once
// BlurManager: one blurred copy of what a camera renders, for the interface
// to show behind a panel. A call renders the chosen camera's image once into
// a reduced-size target, blurs it in place, answers the target at once and
// calls back on the main thread once that camera has run the pass.
//
//   auto rt = Korvane::Core::Runtime::BlurManager::Instance()->Blur(1, 2, false, [] { /* rt is filled */ });
//   ...
//   BlurManager::Instance()->Release();   // the target goes back to the pool
//
// At most one target at a time: the next Blur releases the previous one.
// Main thread only.

#include <functional>
#include <string>

#include "core/game_object_singleton.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/render_texture.h"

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
  // its pixel size shifted right by downSample (low 5 bits), blurred
  // applyCount times. Without such a camera nothing is captured, the callback
  // is never called and the answer is null.
  engine::Handle<engine::RenderTexture> Blur(int downSample, int applyCount, bool includeUI, Callback callback);
  // Gives the current target back to the pool; nothing when there is none.
  void Release();

  // The current target, null when there is none.
  engine::Handle<engine::RenderTexture> ScreenShot() const { return mScreenShot; }
  // Counts the captures made. The pool hands a released target out again, so
  // a holder tells its own capture from a later one by this number, not by
  // the texture.
  int CaptureSerial() const { return mCaptureSerial; }

 protected:
  void onDestroy() override;

 private:
  void onFinish(engine::Camera& camera);
  // Takes a pending pass off its camera without running the callback.
  void Detach();

  engine::Handle<engine::RenderTexture> mScreenShot;
  Callback mCallback;
  engine::Handle<engine::Camera> mCamera;
  engine::CommandBufferPtr mBuffer;
  int mPostRenderId = 0;
  int mCaptureSerial = 0;
};

}  // namespace Korvane::Core::Runtime

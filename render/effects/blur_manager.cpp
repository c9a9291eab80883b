#include "render/effects/blur_manager.h"

#include <algorithm>
#include <utility>

#include "engine/graphics/graphics.h"
#include "engine/runtime/log.h"
#include "worldmap/camera_manager.h"

namespace Korvane::Core::Runtime {

int BlurManager::mBlurTempTexId() {
  static const int id = engine::PropertyToID("_BlurTempTex");
  return id;
}

BlurManager::~BlurManager() { Detach(); }

engine::Handle<engine::RenderTexture> BlurManager::Blur(int downSample, int applyCount, bool includeUI,
                                                        Callback callback) {
  Release();
  engine::Handle<engine::Camera> camera = includeUI ? CameraManager::Instance().UI() : CameraManager::Instance().Main();
  if (!camera) {
    engine::Debug::LogWarning(std::string("BlurManager: no ") + (includeUI ? "UI" : "main") + " camera to blur");
    return nullptr;
  }

  ++mCaptureSerial;
  const int shift = downSample & 31;
  const int width = std::max(1, camera->pixelWidth() >> shift);
  const int height = std::max(1, camera->pixelHeight() >> shift);
  mScreenShot = engine::RenderTexture::GetTemporary(width, height, 16, engine::RenderTextureFormat::ARGB32,
                                                    engine::RenderTextureReadWrite::Default, 1);
  mScreenShot->set_name("Blur RT " + std::to_string(mScreenShot->GetInstanceID()));

  auto buffer = std::make_shared<engine::CommandBuffer>("Blur");
  buffer->GetTemporaryRT(mBlurTempTexId(), width, height, 0, engine::FilterMode::Bilinear,
                         engine::RenderTextureFormat::ARGB32, engine::RenderTextureReadWrite::Default, 1);
  buffer->Blit(engine::BuiltinRenderTextureType::CurrentActive, mScreenShot, nullptr,
               static_cast<int>(PassSettings::Copy));
  for (int i = 0; i < applyCount; ++i) {
    buffer->Blit(mScreenShot, mBlurTempTexId(), nullptr, static_cast<int>(PassSettings::Blur));
    buffer->Blit(mBlurTempTexId(), mScreenShot, nullptr, static_cast<int>(PassSettings::Blur));
  }
  buffer->ReleaseTemporaryRT(mBlurTempTexId());

  camera->AddCommandBuffer(engine::CameraEvent::AfterForwardAlpha, buffer);
  mCamera = camera;
  mBuffer = std::move(buffer);
  // The pass runs once: the listener takes it off after the camera's render.
  mPostRenderId = camera->postRenderCallbacks().Add([this](engine::Camera& cam) { onFinish(cam); });
  mCallback = std::move(callback);
  return mScreenShot;
}

void BlurManager::onFinish(engine::Camera& camera) {
  (void)camera;
  Detach();
  if (mCallback) {
    Callback callback = std::move(mCallback);
    mCallback = nullptr;
    callback();
  }
}

void BlurManager::Detach() {
  if (engine::Camera* cam = mCamera.Get()) {
    if (mBuffer) cam->RemoveCommandBuffer(engine::CameraEvent::AfterForwardAlpha, mBuffer);
    if (mPostRenderId != 0) cam->postRenderCallbacks().Remove(mPostRenderId);
  }
  if (mBuffer) mBuffer->Dispose();
  mBuffer = nullptr;
  mCamera = nullptr;
  mPostRenderId = 0;
}

void BlurManager::Release() {
  // A pending pass would write into a texture that is back in the pool.
  Detach();
  mCallback = nullptr;
  if (mScreenShot) {
    engine::RenderTexture::ReleaseTemporary(mScreenShot);
    mScreenShot = nullptr;
  }
}

void BlurManager::onDestroy() { Release(); }

ENGINE_REGISTER_COMPONENT(BlurManager);

}  // namespace Korvane::Core::Runtime

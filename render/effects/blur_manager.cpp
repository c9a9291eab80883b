/*
 * Takes a reduced-size copy of one camera's image and blurs it by recording a command buffer for
 * the camera's CameraUnit to run later in the frame. Blur returns its target before anything is
 * drawn, so each timed pass has a shared Pending record that outlives the call. Release and the
 * pass's completion handler both read that record to decide which of them returns the target to
 * the pool. onFinish then drops the record and calls the stored callback.
 */
#include "render/effects/blur_manager.h"

#include <algorithm>
#include <utility>

#include "assets/shader_helper.h"
#include "engine/graphics/graphics.h"
#include "engine/runtime/log.h"
#include "worldmap/camera_manager.h"

namespace Korvane::Core::Runtime {

int BlurManager::mBlurTempTexId() {
  static const int id = engine::PropertyToID("_BlurTempTex");
  return id;
}

namespace {

int TexelSizeId() {
  static const int id = engine::PropertyToID("_MainTex_TexelSize");
  return id;
}

}  // namespace

BlurManager::~BlurManager() = default;

engine::Handle<engine::RenderTexture> BlurManager::Blur(int downSample, int applyCount,
                                                        bool includeUI, Callback callback) {
  const char* role = includeUI ? "UI" : "main";
  engine::Handle<engine::Camera> camera =
      includeUI ? CameraManager::Instance().UI() : CameraManager::Instance().Main();
  if (!camera) {
    engine::Debug::LogError(std::string("BlurManager: no ") + role + " camera to blur");
    return nullptr;
  }
  engine::Handle<CameraUnit> unit = camera->gameObject()->GetComponent<CameraUnit>();
  if (!unit || !unit->Camera()) {
    engine::Debug::LogError(std::string("BlurManager: the ") + role + " camera \"" +
                            camera->gameObject()->name() + "\" has no CameraUnit");
    return nullptr;
  }
  engine::Camera& cam = *unit->Camera();

  // The old target goes first, because the pool may hand the same texture back below. Failed calls
  // return above and so leave the current target and the serial untouched.
  Release();
  ++mCaptureSerial;
  // Masking keeps the shift within 0 to 31, since shifting an int by 32 or by a negative count is
  // undefined. A width of 1920 gives 960 for 1, 1920 for 32, and 0 for 30, which the clamp raises
  // to 1.
  const int shift = downSample & 31;
  const int width = std::max(1, cam.pixelWidth() >> shift);
  const int height = std::max(1, cam.pixelHeight() >> shift);
  mScreenShot =
      engine::RenderTexture::GetTemporary(width, height, 16, engine::RenderTextureFormat::ARGB32,
                                          engine::RenderTextureReadWrite::Default, 1);
  mScreenShot->set_name("Blur RT " + std::to_string(mScreenShot->GetInstanceID()));
  // The lookup repeats on each capture until it succeeds, so a shader that arrives later is still
  // picked up.
  if (!mMaterial) {
    if (auto shader = Asset::Runtime::ShaderHelper::Find(mShaderName)) {
      mMaterial = engine::Object::Create<engine::Material>(mShaderName);
      mMaterial->set_shaderName(shader->name());
    }
  }
  if (engine::Material* material = mMaterial.Get()) {
    engine::SetMaterialVector(
        *material, TexelSizeId(),
        engine::Vector4(1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height), 0, 0));
  }

  auto buffer = std::make_shared<engine::CommandBuffer>("Blur");
  buffer->GetTemporaryRT(mBlurTempTexId(), width, height, 0, engine::FilterMode::Bilinear,
                         engine::RenderTextureFormat::ARGB32,
                         engine::RenderTextureReadWrite::Default, 1);
  buffer->Blit(engine::BuiltinRenderTextureType::CurrentActive, mScreenShot, mMaterial,
               static_cast<int>(PassSettings::Copy));
  // Each round blurs into the intermediate and back, so the result always ends in mScreenShot. An
  // applyCount of 2 makes four blur passes; zero or less leaves the plain copy.
  for (int i = 0; i < applyCount; ++i) {
    buffer->Blit(mScreenShot, mBlurTempTexId(), mMaterial, static_cast<int>(PassSettings::Blur));
    buffer->Blit(mBlurTempTexId(), mScreenShot, mMaterial, static_cast<int>(PassSettings::Blur));
  }
  buffer->ReleaseTemporaryRT(mBlurTempTexId());

  // The handler owns a share of the record and only a weak handle to the manager, so a released
  // target still reaches the pool when the manager is destroyed first.
  auto pending = std::make_shared<Pending>(Pending{mScreenShot, unit, false});
  const engine::Handle<BlurManager> self(this);
  // The unit removes the buffer at the end of this frame, after the camera
  // ran it, and then calls back.
  const bool timed =
      unit->AddCommandBuffer(engine::CameraEvent::AfterForwardAlpha, buffer, 0, [self, pending] {
        if (pending->released) engine::RenderTexture::ReleaseTemporary(pending->target);
        pending->released = false;
        pending->target = nullptr;
        if (BlurManager* manager = self.Get()) manager->onFinish(pending);
      });
  // Without a timed pass no record is kept, and Release then returns the target directly.
  if (timed) mPending.push_back(std::move(pending));
  mCallback = std::move(callback);
  return mScreenShot;
}

void BlurManager::onFinish(const std::shared_ptr<Pending>& pending) {
  std::erase(mPending, pending);
  if (mCallback) {
    // The member is emptied before the call so that a callback which starts another Blur can store
    // a new one without losing it.
    Callback callback = std::move(mCallback);
    mCallback = nullptr;
    callback();
  }
}

void BlurManager::Release() {
  if (!mScreenShot) return;
  auto at = std::find_if(mPending.begin(), mPending.end(), [&](const std::shared_ptr<Pending>& p) {
    return p->target == mScreenShot;
  });
  // A pass still to run writes into the target: it goes back to the pool
  // after that, unless the unit that would run it is gone.
  if (at != mPending.end() && (*at)->unit) {
    (*at)->released = true;
  } else {
    engine::RenderTexture::ReleaseTemporary(mScreenShot);
  }
  mScreenShot = nullptr;
}

void BlurManager::onDestroy() { Release(); }

ENGINE_REGISTER_COMPONENT(BlurManager);

}  // namespace Korvane::Core::Runtime

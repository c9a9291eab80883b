/*
 * Draws a camera's chosen layers an extra time with a depth shader into a pooled texture, and
 * publishes that texture and a light's direction as shader globals. Awake picks the texture
 * format, finds the shader and hooks the camera's pre-cull event; the hook makes the texture when
 * it is missing and renders into it through the same camera. Disabling or destroying the component
 * gives the texture back, and the first suitable cull after enabling makes another. The light
 * component writes its global in Awake and does nothing afterwards.
 */
#include "render/quality/depth_renderer.h"

#include <algorithm>
#include <limits>

#include "assets/shader_helper.h"
#include "core/log.h"
#include "engine/graphics/graphics.h"
#include "engine/runtime/application.h"

namespace Korvane {

ENGINE_REGISTER_COMPONENT(DepthRenderer);
ENGINE_REGISTER_COMPONENT(MainSpecularLight);

namespace {

constexpr std::string_view kReplaceTag = "RenderType";

}  // namespace

int DepthRenderer::DepthMapPropertyId() {
  static const int id = engine::PropertyToID("_CustomDepthMap");
  return id;
}

int DepthRenderer::EditorPreviewDepthMapPropertyId() {
  static const int id = engine::PropertyToID("_CustomEditorPreviewDepthMap");
  return id;
}

DepthRenderer::DepthRenderer() = default;
DepthRenderer::~DepthRenderer() = default;

void DepthRenderer::Awake() {
  mCamera = gameObject()->GetComponent<engine::Camera>();
  engine::GraphicsGlobals::DisableKeyword(EditorPreviewKeyword);
  if (engine::Graphics::supportsDepthRenderTexture()) {
    engine::GraphicsGlobals::DisableKeyword(PackedDepthMapKeyword);
  } else {
    // The shader then packs depth into the colour channels.
    mFormat = engine::RenderTextureFormat::ARGB32;
    engine::GraphicsGlobals::EnableKeyword(PackedDepthMapKeyword);
  }
  m_DepthShader = Asset::Runtime::ShaderHelper::Find(DepthShaderName);
  if (!mCamera) {
    Log::w("DepthRenderer on \"" + name() + "\" has no camera; it renders nothing");
    return;
  }
  // The callback captures this, so OnDestroy has to detach it before the component goes away.
  mPreCull.Attach(
      mCamera, &engine::Camera::preCullCallbacks,
      std::function<void(engine::Camera&)>([this](engine::Camera& c) { OnPreCull(c); }));
}

void DepthRenderer::OnPreCull(engine::Camera& camera) {
  // The hook stays attached while the component is disabled, so the state is checked on each
  // event.
  if (!isActiveAndEnabled()) return;
  // m_Skip is set while camera.Render() runs below; a pre-cull event raised by that nested render
  // returns here instead of recursing.
  if (!m_DepthShader || DepthLayer == 0 || m_Skip) return;
  const engine::Vector3 position = camera.transform().position();
  const engine::Vector3 zero(0, 0, 0);
  // The threshold is the smallest positive float, so practically any change of position renders
  // again. A last position of zero never counts as up to date, which makes a camera at the origin
  // render at each cull.
  if (mDepthRenderTexture && mLastPos != zero &&
      engine::Vector3::Distance(position, mLastPos) <= std::numeric_limits<float>::denorm_min())
    return;
  if (!mDepthRenderTexture && !MakeDepthTexture(camera)) return;
  m_Skip = true;
  mLastPos = position;

  // The frame's own render continues with this same camera, so its mask and target are saved here
  // and put back after the depth pass.
  const int mask = camera.cullingMask;
  const engine::Handle<engine::RenderTexture> target = camera.targetTexture();
  camera.cullingMask = DepthLayer;
  camera.set_targetTexture(mDepthRenderTexture);
  camera.SetReplacementShader(m_DepthShader, kReplaceTag);
  camera.Render();
  camera.ResetReplacementShader();
  camera.set_targetTexture(target);
  camera.cullingMask = mask;
  m_Skip = false;
}

bool DepthRenderer::MakeDepthTexture(engine::Camera& camera) {
  // Clamping also keeps the shift count valid, as a negative one is undefined in C++. A 1280 x 720
  // screen with offset 2 gives 320 x 180.
  const int offset = std::clamp(TextureOffset, 0, 3);
  const int width = engine::Screen::width() >> offset;
  const int height = engine::Screen::height() >> offset;
  if (width < 1 || height < 1) {
    // A screen without pixels (minimised, not yet sized) gives no map; the
    // next cull tries again.
    if (!mSizeLogged)
      Log::w("DepthRenderer: the screen " + std::to_string(engine::Screen::width()) + " x " +
             std::to_string(engine::Screen::height()) + " gives no depth map");
    mSizeLogged = true;
    return false;
  }
  mSizeLogged = false;
  engine::RenderTextureDescriptor desc(width, height, mFormat, 16);
  desc.readWrite = engine::RenderTextureReadWrite::Default;
  desc.msaaSamples = 1;
  desc.autoGenerateMips = false;
  mDepthRenderTexture = engine::RenderTexture::GetTemporary(desc);
  if (engine::RenderTexture* rt = mDepthRenderTexture.Get()) {
    rt->set_hideFlags(engine::kHideAndDontSave);
    rt->set_name(camera.name() + "_DepthMap");
  }
  engine::GraphicsGlobals::SetGlobalTexture(DepthMapPropertyId(), mDepthRenderTexture);
  return static_cast<bool>(mDepthRenderTexture);
}

void DepthRenderer::ReleaseDepthTexture() {
  if (engine::Camera* camera = mCamera.Get()) camera->set_targetTexture({});
  if (!mDepthRenderTexture) return;
  // The pool may hand the texture to someone else: shaders must not keep
  // reading it as the depth map.
  if (engine::GraphicsGlobals::GetGlobalTexture(DepthMapPropertyId()) == mDepthRenderTexture)
    engine::GraphicsGlobals::SetGlobalTexture(DepthMapPropertyId(), {});
  engine::RenderTexture::ReleaseTemporary(mDepthRenderTexture);
  // The empty handle makes the next cull take a new texture and render, even if the camera has not
  // moved.
  mDepthRenderTexture = {};
}

void DepthRenderer::OnDisable() { ReleaseDepthTexture(); }

void DepthRenderer::OnDestroy() {
  ReleaseDepthTexture();
  mPreCull.Detach();
}

// ---- main specular light ----

int MainSpecularLight::MainSpecularLightId() {
  static const int id = engine::PropertyToID("_MainSpecularLight");
  return id;
}

MainSpecularLight::MainSpecularLight() = default;
MainSpecularLight::~MainSpecularLight() = default;

void MainSpecularLight::Awake() {
  if (!gameObject()->GetComponent<engine::Light>()) {
    Log::w("MainSpecularLight on \"" + name() + "\" has no light");
    return;
  }
  // Negated, so the vector points back towards the light: a light facing (0,-1,0) publishes
  // (0,1,0). The w of 0 marks a direction, not a point.
  const engine::Vector3 forward = transform().forward();
  engine::GraphicsGlobals::SetGlobalVector(MainSpecularLightId(),
                                           engine::Vector4(-forward.x, -forward.y, -forward.z, 0));
}

}  // namespace Korvane

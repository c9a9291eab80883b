/*
 * Borrows a temporary texture of the camera's pixel size while the component is enabled and
 * publishes it to shaders globally; without a camera on the object nothing is borrowed.
 */
#include "render/effects/depth_renderer.h"

#include "engine/graphics/graphics.h"

namespace Korvane {

ENGINE_REGISTER_COMPONENT(DepthRenderer);

DepthRenderer::DepthRenderer() = default;
DepthRenderer::~DepthRenderer() = default;

void DepthRenderer::OnEnable() {
  auto camera = gameObject()->GetComponent<engine::Camera>();
  if (!camera) return;
  depth_texture_ = engine::RenderTexture::GetTemporary(camera->pixelWidth(), camera->pixelHeight(), 24);
  engine::GraphicsGlobals::SetGlobalTexture("_CustomDepthMap", depth_texture_);
}

void DepthRenderer::OnDisable() {
  if (depth_texture_) {
    engine::RenderTexture::ReleaseTemporary(depth_texture_);
    // Clearing the handle keeps a second OnDisable from releasing the same texture twice.
    depth_texture_ = {};
  }
  if (auto camera = gameObject()->GetComponent<engine::Camera>()) camera->set_targetTexture({});
}

}  // namespace Korvane

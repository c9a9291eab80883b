#pragma once
// DepthRenderer: while enabled, the camera's depth of its depth layer goes into
// a temporary texture that shaders read as "_CustomDepthMap".

#include "engine/graphics/camera.h"
#include "engine/object/game_object.h"
#include "engine/graphics/render_texture.h"

namespace Korvane {

class DepthRenderer : public engine::Behaviour {
  ENGINE_TYPE(DepthRenderer, "Korvane.DepthRenderer")

  DepthRenderer();
  ~DepthRenderer() override;

  // The layer mask whose depth is rendered.
  int depthLayer = 0;

  engine::Handle<engine::RenderTexture> depthTexture() const { return depth_texture_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Handle<engine::RenderTexture> depth_texture_;
};

}  // namespace Korvane

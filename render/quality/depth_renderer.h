#pragma once
// DepthRenderer: a camera's depth of chosen layers, rendered into a reduced
// texture that shaders read as "_CustomDepthMap", again only after the camera
// has moved (turning alone does not count). MainSpecularLight: a light's
// direction published once as "_MainSpecularLight". Both only feed shader
// globals; neither is script-facing.
//
//   auto depth = camera->gameObject()->AddComponent<DepthRenderer>();
//   depth->DepthLayer = 1 << terrainLayer;   // empty: off
//   depth->TextureOffset = 2;                 // a quarter of the screen

#include <string_view>

#include "engine/graphics/camera.h"
#include "engine/graphics/light.h"
#include "engine/graphics/render_texture.h"
#include "engine/object/game_object.h"
#include "render/effects/event_hook.h"

namespace Korvane {

class DepthRenderer : public engine::Behaviour {
  ENGINE_TYPE(DepthRenderer, "Korvane.DepthRenderer")

  static constexpr std::string_view DepthShaderName = "Hidden/korvane/CustomDepthRenderer";
  static constexpr std::string_view EditorPreviewKeyword = "_EdtorPreview";
  static constexpr std::string_view PackedDepthMapKeyword = "_PackedDepthMap";
  static int DepthMapPropertyId();
  static int EditorPreviewDepthMapPropertyId();

  DepthRenderer();
  ~DepthRenderer() override;

  // The layers whose depth is rendered; empty means off.
  int DepthLayer = 0;
  // The depth map is the screen size shifted right by this: 1 half, 2 a
  // quarter, 3 an eighth. Values outside 0 to 3 are used as the nearer end.
  int TextureOffset = 2;

  engine::Handle<engine::RenderTexture> depthTexture() const { return mDepthRenderTexture; }
  engine::RenderTextureFormat format() const { return mFormat; }

 protected:
  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void OnPreCull(engine::Camera& camera);
  bool MakeDepthTexture(engine::Camera& camera);
  void ReleaseDepthTexture();

  engine::Handle<engine::RenderTexture> mDepthRenderTexture;
  engine::Handle<engine::Camera> mCamera;
  engine::Vector3 mLastPos;
  engine::RenderTextureFormat mFormat = engine::RenderTextureFormat::Depth;
  engine::Handle<engine::Shader> m_DepthShader;
  bool m_Skip = false;
  bool mSizeLogged = false;
  EventHook mPreCull;
};

class MainSpecularLight : public engine::Behaviour {
  ENGINE_TYPE(MainSpecularLight, "MainSpecularLight")

  static int MainSpecularLightId();

  MainSpecularLight();
  ~MainSpecularLight() override;

 protected:
  void Awake() override;
};

}  // namespace Korvane

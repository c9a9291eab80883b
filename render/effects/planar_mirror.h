#pragma once
// ZerEZ_Mirror: a flat mirror. Before a camera draws the surface, the scene
// is rendered mirrored in the surface's plane (with an oblique near plane, so
// nothing behind the mirror shows) into a square texture that the surface's
// materials read as "_Ref". One hidden reflection camera per viewing camera.
// In camera-facing mode the plane turns to face the viewing camera.
//
//   auto mirror = surface->AddComponent<ZerEZ_Mirror>();   // on a mesh renderer
//   mirror->m_TextureSize = 512;
//
// A mirror seen inside another mirror's reflection shows what its texture
// last held: reflection renders do not nest, across all mirrors.

#include <map>
#include <string>

#include "engine/graphics/camera.h"
#include "engine/graphics/render_texture.h"
#include "engine/graphics/renderer.h"
#include "engine/object/game_object.h"
#include "render/effects/event_hook.h"

namespace Korvane {

class ZerEZ_Mirror : public engine::Behaviour {
  ENGINE_TYPE(ZerEZ_Mirror, "ZerEZ_Mirror")

  static constexpr int kAlwaysLeftOutLayers = 0x10;

  ZerEZ_Mirror();
  ~ZerEZ_Mirror() override;

  // Render the reflection with no per-pixel lights.
  bool m_DisablePixelLights = true;
  // Width and height of the reflection texture; below 1 nothing is reflected.
  int m_TextureSize = 256;
  // How far the reflection and clip planes are pushed along the normal.
  float m_ClipPlaneOffset = 0.07f;
  // The plane's normal is the object's up direction; false: it points from
  // the viewing camera to the mirror.
  bool m_IsFlatMirror = true;
  // The layers the reflection shows (layer 4 never).
  int m_ReflectLayers = -1;

  engine::Handle<engine::RenderTexture> ReflectionTexture() const { return m_ReflectionTexture; }
  // The reflection camera made for a viewing camera; null when none.
  engine::Handle<engine::Camera> ReflectionCamera(const engine::Camera& viewer) const;
  std::size_t ReflectionCameraCount() const { return m_ReflectionCameras.size(); }
  // A reflection render is in progress (in any mirror).
  static bool InsideRendering() { return s_InsideRendering; }

 protected:
  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  struct Entry {
    engine::Handle<engine::Camera> viewer;
    engine::Handle<engine::Camera> reflection;
  };

  void OnWillRenderObject(engine::Camera& current);
  engine::Handle<engine::Camera> CreateMirrorObjects(engine::Camera& current);
  void UpdateCameraModes(const engine::Camera& src, engine::Camera& dest) const;
  void DropGoneViewers();
  void Release();

  engine::Handle<engine::Renderer> mRenderer;
  // By the viewing camera's instance id.
  std::map<int, Entry> m_ReflectionCameras;
  engine::Handle<engine::RenderTexture> m_ReflectionTexture;
  int m_OldReflectionTextureSize = 0;
  int mLoggedSize = 1;
  bool mObliqueLogged = false;
  EventHook mWillRender;
  static inline bool s_InsideRendering = false;
};

}  // namespace Korvane

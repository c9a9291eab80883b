#pragma once
// What a canvas would hand to the renderer, and the once-a-frame rebuild of
// the graphics that changed.
//
//   image->SetVerticesDirty();                 // any number of times
//   loop.RunFrame(dt);                         // one rebuild, after LateUpdate
//   image->canvasRenderer().vertices();        // the mesh it built
//
// Each frame, after the late update and before the cameras render, the
// frame loop runs CanvasUpdateRegistry::PerformUpdate: the pending layout
// passes first, then every graphic marked dirty since the last pass, once
// each, in the order they were marked. A graphic rebuilds its geometry
// (its populate step into a VertexHelper, then the mesh effects on its
// object in component order) when its vertices are dirty, and its material
// and texture when its material is dirty. A graphic marked dirty during the
// pass is rebuilt in the next one. Last, every maskable graphic's renderer
// is clipped to what the enabled RectMask2D components on its object and
// above it leave (world x and y, screen pixels under an overlay), and culled
// when nothing of its rectangle is left.

#include <vector>

#include "engine/graphics/assets.h"
#include "engine/math/math.h"
#include "engine/ui/behaviour.h"
#include "engine/ui/vertex_helper.h"

namespace engine {

class Graphic;

// The extra vertex data a canvas passes to its shaders, as flags.
enum class AdditionalCanvasShaderChannels : int {
  None = 0,
  TexCoord1 = 1,
  TexCoord2 = 2,
  TexCoord3 = 4,
  Normal = 8,
  Tangent = 16,
};
constexpr AdditionalCanvasShaderChannels operator|(AdditionalCanvasShaderChannels a,
                                                   AdditionalCanvasShaderChannels b) {
  return static_cast<AdditionalCanvasShaderChannels>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr bool HasChannel(AdditionalCanvasShaderChannels set, AdditionalCanvasShaderChannels c) {
  return (static_cast<int>(set) & static_cast<int>(c)) != 0;
}

// The drawn state of one graphic: its mesh, material, texture, culling and
// clipping.
class CanvasRenderer final : public Component {
  ENGINE_TYPE(CanvasRenderer, "engine.CanvasRenderer")

  CanvasRenderer();
  ~CanvasRenderer() override;

  // Copies the helper's vertices and triangles.
  void SetMesh(const VertexHelper& mesh);
  void Clear();
  const std::vector<UIVertex>& vertices() const { return vertices_; }
  const std::vector<int>& triangles() const { return triangles_; }
  // Times SetMesh was called; what tests read to count rebuilds.
  int meshVersion() const { return mesh_version_; }

  Handle<Material> GetMaterial() const { return material_; }
  void SetMaterial(const Handle<Material>& material, const Handle<Object>& texture);
  Handle<Object> GetTexture() const { return texture_; }
  void SetTexture(const Handle<Object>& texture) { texture_ = texture; }
  void SetColor(Color color) { color_ = color; }
  Color GetColor() const { return color_; }

  // Nothing of the graphic is visible (set by the clipping pass).
  bool cull = false;
  bool hasRectClipping() const { return clipping_; }
  Rect clipRect() const { return clip_rect_; }
  void EnableRectClipping(const Rect& rect);
  void DisableRectClipping();

 private:
  std::vector<UIVertex> vertices_;
  std::vector<int> triangles_;
  int mesh_version_ = 0;
  Handle<Material> material_;
  Handle<Object> texture_;
  Color color_ = Color::white;
  bool clipping_ = false;
  Rect clip_rect_;
};

// Components that change the mesh of the graphic on their object. Each
// rebuild calls every one on the object in component order, enabled or not.
class IMeshModifier {
 public:
  virtual ~IMeshModifier() = default;
  virtual void ModifyMesh(VertexHelper& vh) = 0;
};

// Components that change the material the graphic on their object draws
// with; like mesh modifiers, each is asked, enabled or not.
class IMaterialModifier {
 public:
  virtual ~IMaterialModifier() = default;
  virtual Handle<Material> GetModifiedMaterial(const Handle<Material>& base) = 0;
};

// The base of mesh effects (outlines, gradients, shadows): switching one on
// or off, or changing it (MarkDirty), rebuilds its graphic's mesh. Effects
// that should leave the mesh alone while switched off test IsActive() in
// ModifyMesh.
class BaseMeshEffect : public UIBehaviour, public IMeshModifier {
  ENGINE_TYPE(BaseMeshEffect, "engine.UI.BaseMeshEffect")

  ~BaseMeshEffect() override;

  // The graphic on the same object; null when there is none.
  Graphic* graphic() const;
  void MarkDirty();

 protected:
  BaseMeshEffect();
  void OnEnable() override { MarkDirty(); }
  void OnDisable() override { MarkDirty(); }
};

class CanvasUpdateRegistry {
 public:
  // Queues the graphic for the next pass; a graphic already queued is not
  // queued again.
  static void RegisterCanvasElementForGraphicRebuild(Graphic& graphic);
  static void UnRegisterCanvasElementForRebuild(Graphic& graphic);
  static bool IsRebuildingGraphics();
  // The pass (see the header comment). The frame loop calls it.
  static void PerformUpdate();
};

}  // namespace engine

#pragma once
// Canvas graphics that draw through meshes of their own.
//
// FakeImage draws a mesh that scripts set (m_mesh), scaled into its rect, with
// a sprite's or its material's texture, and can hit-test against the
// sprite's alpha. BaseImage is a minimal sprite graphic; CircleImage extends
// it into a disc or ring cut off at a fill fraction, hit-tested against the
// drawn rims. PolygonImage is a mesh effect for a plain simple image that
// swaps its quad for the sprite's own tight polygon. Main thread only, inside
// the toolkit's mesh rebuilds.

#include <vector>

#include "engine/graphics/assets.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_update.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"

namespace Korvane {

class FakeImage : public engine::MaskableGraphic,
                  public engine::ILayoutElement,
                  public engine::ICanvasRaycastFilter {
  ENGINE_TYPE(FakeImage, "FakeImage")

  // The shader name FakeImage switches its material to.
  static constexpr const char* mShader = "UI/Custom";

  FakeImage();
  ~FakeImage() override;

  engine::Handle<engine::Sprite> sprite() const { return m_Sprite; }
  void set_sprite(const engine::Handle<engine::Sprite>& s);
  // The override while set, otherwise the sprite.
  engine::Handle<engine::Sprite> overrideSprite() const {
    return m_OverrideSprite ? m_OverrideSprite : m_Sprite;
  }
  void set_overrideSprite(const engine::Handle<engine::Sprite>& s);
  // The override alone (none while unset), as the template holds it.
  engine::Handle<engine::Sprite> overrideSpriteOnly() const { return m_OverrideSprite; }
  bool preserveAspect() const { return m_PreserveAspect; }
  void set_preserveAspect(bool on);
  float eventAlphaThreshold = 1.0f;

  // Scripts read and write these directly; nothing is marked dirty.
  engine::Handle<engine::Mesh> m_mesh;
  bool m_PreserveAspect = false;

  engine::Handle<engine::Object> mainTexture() const override;
  // The process-wide fallback texture: 1 x 1 of (10, 27, 55, 255).
  static engine::Handle<engine::Texture2D> m_defaultTex();
  float pixelsPerUnit() const;

  // (minX, minY, maxX, maxY) of the mesh's vertex positions; zeros (logged)
  // without a mesh.
  engine::Vector4 GetMeshDimensions() const;
  void SetNativeSize() override;

  void Cull(const engine::Rect& clipRect, bool validRect);
  void SetClipRect(const engine::Rect& clipRect, bool validRect);
  engine::Handle<engine::Material> GetModifiedMaterial(const engine::Handle<engine::Material>& m) {
    return m;
  }
  void RecalculateClipping() {}
  void RecalculateMasking() { SetMaterialDirty(); }
  void OnBeforeSerialize() {}
  void OnAfterDeserialize() {}
  void CalculateLayoutInputHorizontal() {}
  void CalculateLayoutInputVertical() {}
  void SetLayoutHorizontal() { SetMaterialDirty(); }
  void SetLayoutVertical() { SetMaterialDirty(); }

  float minWidth() const override { return 0.0f; }
  float preferredWidth() const override;
  float flexibleWidth() const override { return -1.0f; }
  float minHeight() const override { return 0.0f; }
  float preferredHeight() const override;
  float flexibleHeight() const override { return -1.0f; }
  int layoutPriority() const override { return 0; }

  bool IsRaycastLocationValid(engine::Vector2 screen_point,
                              const engine::Camera* event_camera) override;
  // p measured from the rect's lower-left corner, mapped into the sprite's
  // pixel space through its borders (slices repeat).
  engine::Vector2 MapCoordinate(engine::Vector2 local, const engine::Rect& rect) const;
  static engine::Vector4 GetAdjustedBorders(engine::Vector4 border, const engine::Rect& rect);

 protected:
  void OnPopulateMesh(engine::VertexHelper& vh) override;

 private:
  void GenerateMeshSprite(engine::VertexHelper& vh, bool preserve);

  engine::Handle<engine::Sprite> m_Sprite;
  engine::Handle<engine::Sprite> m_OverrideSprite;
  engine::Handle<engine::CanvasRenderer> m_canvasRenderer;
};

class BaseImage : public engine::MaskableGraphic,
                  public engine::ILayoutElement,
                  public engine::ICanvasRaycastFilter {
  ENGINE_TYPE(BaseImage, "BaseImage")

  BaseImage();
  ~BaseImage() override;

  engine::Handle<engine::Sprite> sprite() const { return m_Sprite; }
  void set_sprite(const engine::Handle<engine::Sprite>& s);
  engine::Handle<engine::Sprite> overrideSprite() const {
    return m_OverrideSprite ? m_OverrideSprite : m_Sprite;
  }
  void set_overrideSprite(const engine::Handle<engine::Sprite>& s);
  // The override alone (none while unset), as the template holds it.
  engine::Handle<engine::Sprite> overrideSpriteOnly() const { return m_OverrideSprite; }

  engine::Handle<engine::Object> mainTexture() const override;
  float pixelsPerUnit() const;

  void OnBeforeSerialize() {}
  void OnAfterDeserialize() {}
  void CalculateLayoutInputHorizontal() {}
  void CalculateLayoutInputVertical() {}

  float minWidth() const override { return 0.0f; }
  float preferredWidth() const override;
  float flexibleWidth() const override { return -1.0f; }
  float minHeight() const override { return 0.0f; }
  float preferredHeight() const override;
  float flexibleHeight() const override { return -1.0f; }
  int layoutPriority() const override { return 0; }

  bool IsRaycastLocationValid(engine::Vector2, const engine::Camera*) override { return true; }

 private:
  engine::Handle<engine::Sprite> m_Sprite;
  engine::Handle<engine::Sprite> m_OverrideSprite;
};

class CircleImage : public BaseImage {
  ENGINE_TYPE(CircleImage, "CircleImage")

  CircleImage();
  ~CircleImage() override;

  float fillPercent = 1.0f;
  bool fill = true;
  float thickness = 5.0f;
  int segements = 20;
  // Two vertices a segment (and the centre when filled) within what one mesh
  // holds.
  static constexpr int kMaxSegments = (engine::Mesh::kMaxVertexCount - 1) / 2;
  // The script-facing setter: a count above kMaxSegments is refused.
  void set_segements(int value);
  std::vector<engine::Vector3> innerVertices;
  std::vector<engine::Vector3> outterVertices;

  bool IsRaycastLocationValid(engine::Vector2 screen_point,
                              const engine::Camera* event_camera) override;
  // Whether the local point lies inside the drawn shape (odd crossing count).
  bool Contains(engine::Vector2 p, const std::vector<engine::Vector3>& outer,
                const std::vector<engine::Vector3>& inner) const;
  static void RayCrossing(engine::Vector2 p, const std::vector<engine::Vector3>& rim, int& count);

 protected:
  void Update() override;
  void OnPopulateMesh(engine::VertexHelper& vh) override;
};

class PolygonImage : public engine::BaseMeshEffect {
  ENGINE_TYPE(PolygonImage, "PolygonImage")

  PolygonImage();
  ~PolygonImage() override;

  void ModifyMesh(engine::VertexHelper& vh) override;

 private:
  engine::Handle<engine::RectTransform> rectTransform_;
  engine::Handle<engine::Image> image_;
};

}  // namespace Korvane

#pragma once
// GuideHighlightMask: the tutorial's dark overlay with a hole over one
// target widget. It draws a large quad in its colour with a circular hole
// (soft edge) or a rectangular one (with a white glow frame) at the target,
// and lets touches through only inside the target's rectangle.
//
//   auto mask = overlay->AddComponent<Korvane::GuideHighlightMask>();
//   mask->SetArrow(button_go);
//   mask->DoUpdate();          // while the target moves or the hole animates
//
// Nothing happens per frame by itself: scripts call DoUpdate. The mesh is
// built whenever the toolkit rebuilds the graphic. Main thread only.

#include "engine/graphics/assets.h"
#include "engine/math/math.h"
#include "engine/ui/graphic.h"

namespace Korvane {

class GuideHighlightMask : public engine::MaskableGraphic, public engine::ICanvasRaycastFilter {
  ENGINE_TYPE(GuideHighlightMask, "Korvane.GuideHighlightMask")

  GuideHighlightMask();
  ~GuideHighlightMask() override;

  // The highlighted target.
  engine::Handle<engine::RectTransform> arrow;
  // 1: circular hole; any other value: rectangular hole.
  int lightType = 1;
  // The hole's size when not (0, 0); otherwise the target's own size.
  engine::Vector2 lightSize;
  engine::Vector2 size{100.0f, 100.0f};
  // The target's anchored position and scale at the last update.
  engine::Vector2 center;
  engine::Vector3 scale{1.0f, 1.0f, 1.0f};
  float curRadius = 0.0f;
  // Vertices per hole ring; each mesh build sets it (20 circular, 4 rectangular).
  int segements = 4;
  // Corners of the outer quad.
  int number = 4;
  int angleIndex = 1;
  engine::Vector2 resolution{2000.0f, 1500.0f};
  float screenWidth = 2000.0f;
  float screenHeight = 1500.0f;
  engine::Vector2 topRight{1000.0f, 750.0f};
  engine::Vector2 topLeft{-1000.0f, 750.0f};
  engine::Vector2 bottomLeft{-1000.0f, -750.0f};
  engine::Vector2 bottomRight{1000.0f, -750.0f};
  // Kept for scripts; the mesh draws in the graphic's own colour.
  engine::Color maskColor = engine::Color::white;
  engine::Handle<engine::Sprite> image;

  // Takes the object's rectangle as the target; an object without one
  // clears the target.
  void SetArrow(const engine::Handle<engine::GameObject>& target);
  // Follows the target's moves and scale changes and shrinks the circular
  // hole; nothing without a target.
  void DoUpdate();
  // The target's centre in the UI root's space; (0, 0) without a target.
  engine::Vector2 GetPos() const;
  // True (the mask takes the touch) everywhere outside the target's
  // rectangle, and everywhere when there is no target.
  bool IsRaycastLocationValid(engine::Vector2 screen_point,
                              const engine::Camera* event_camera) override;

 protected:
  void OnAwake() override;
  void OnPopulateMesh(engine::VertexHelper& vh) override;

 private:
  engine::Vector2 TargetSize() const;
  engine::Vector2 HoleCentre() const;
  void CornerFan(engine::VertexHelper& vh, int start) const;
};

}  // namespace Korvane

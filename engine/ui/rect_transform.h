#pragma once
// The rectangle of a UI element, kept beside the object's Transform.
//
//   auto rt = go->AddComponent<engine::RectTransform>();
//   rt->set_anchorMin({0, 0});
//   rt->set_anchorMax({1, 1});          // stretch over the parent
//   rt->set_offsetMin({10, 10});        // 10 units of margin on each side
//   rt->set_offsetMax({-10, -10});
//   engine::Rect r = rt->rect();        // in the element's local space
//
// Quantities (canvas units, y up):
//   anchorMin, anchorMax  fractions (0..1) of the parent's rectangle
//   pivot                 fractions of the element's own rectangle
//   anchoredPosition      the pivot relative to the anchor reference point,
//                         the point between the anchors at the pivot's fractions
//   sizeDelta             own size minus the size of the area between the anchors
//   offsetMin, offsetMax  lower-left corner relative to the lower-left anchor,
//                         upper-right corner relative to the upper-right anchor
// with sizeDelta = offsetMax - offsetMin and anchoredPosition = offsetMin +
// sizeDelta * pivot. The parent's rectangle is its RectTransform's rect; a
// parent without one counts as an empty rectangle at its origin.
//
// The element's place lives in its Transform: the RectTransform writes the
// Transform's local x and y (the pivot's point in the parent's space) whenever
// its values or its parent's rectangle change, and keeps local z, rotation and
// scale as they are. The Transform has no change notification, so a local
// position written straight on the Transform is taken over (as the new
// anchored position) the next time the RectTransform is read or changed.
//
// The RectTransform of a root canvas that is not in world space is driven by
// its canvas: its size is the screen size divided by the canvas's scale
// factor. An overlay's pivot point sits at the screen's centre in pixels and
// its scale is the scale factor, so world x and y below it are screen pixels.
// A camera-space canvas with a camera takes the size of the camera's pixel
// rectangle instead and sits planeDistance in front of the camera, turned
// as the camera is and scaled so that it fills the camera's view.

#include <array>

#include "engine/math/math.h"
#include "engine/object/game_object.h"

namespace engine {

class Camera;
class Canvas;

class RectTransform final : public Component {
  ENGINE_TYPE(RectTransform, "engine.RectTransform")

  enum class Edge : int { Left = 0, Right = 1, Top = 2, Bottom = 3 };
  enum class Axis : int { Horizontal = 0, Vertical = 1 };

  RectTransform();
  ~RectTransform() override;

  Vector2 anchorMin() const;
  void set_anchorMin(Vector2 v);
  Vector2 anchorMax() const;
  void set_anchorMax(Vector2 v);
  Vector2 pivot() const;
  // Keeps the anchored position, so the rectangle moves around the pivot.
  void set_pivot(Vector2 v);
  Vector2 anchoredPosition() const;
  void set_anchoredPosition(Vector2 v);
  // The anchored position with the Transform's local z.
  Vector3 anchoredPosition3D() const;
  void set_anchoredPosition3D(Vector3 v);
  Vector2 sizeDelta() const;
  void set_sizeDelta(Vector2 v);
  // Setting one offset keeps the other.
  Vector2 offsetMin() const;
  void set_offsetMin(Vector2 v);
  Vector2 offsetMax() const;
  void set_offsetMax(Vector2 v);

  // The element's own rectangle in its local space: (-pivot * size, size).
  Rect rect() const;

  // Makes the size along the axis `size` with the anchors as they are.
  void SetSizeWithCurrentAnchors(Axis axis, float size);
  // Anchors the element to one edge of its parent, `inset` away from it, and
  // gives it `size` along that axis.
  void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

  // Corners in the order lower-left, upper-left, upper-right, lower-right.
  std::array<Vector3, 4> GetLocalCorners() const;
  std::array<Vector3, 4> GetWorldCorners() const;

  // Brings this element's and its descendants' Transforms up to date now.
  void ForceUpdateRectTransforms();

  // The parent's RectTransform; null for a root or a parent without one.
  RectTransform* parentRectTransform() const;
  // The canvas that drives this element (see the header comment), or null.
  Canvas* drivingCanvas() const;

  // Brings the Transforms of the ancestors and of this element up to date,
  // root first, so that world positions read below are current.
  void SyncChain() const;

  // The rectangle the element has inside a parent rectangle `parent` (rect()
  // is this with its actual parent's rectangle). For walks down a tree that
  // know each parent's rectangle already.
  Rect RectInParent(const Rect& parent) const;

 private:
  // The rectangle from the stored values alone: sizes never depend on
  // positions, so this needs no Transform brought up to date.
  Rect ComputedRect() const;
  Rect ParentRect() const;
  Vector2 DrivenSize(const Canvas& canvas) const;
  Vector2 AnchorReferenceIn(const Rect& parent) const;
  void Sync() const;
  void SyncIn(const Rect& parent) const;
  void WriteLocalIn(const Rect& parent) const;
  void Changed();
  void PropagateToChildren(const Rect& own) const;
  void DriveByCanvas(const Canvas& canvas, const Rect& parent) const;

  mutable Vector2 anchor_min_{0.5f, 0.5f};
  mutable Vector2 anchor_max_{0.5f, 0.5f};
  mutable Vector2 pivot_{0.5f, 0.5f};
  mutable Vector2 anchored_position_{0.0f, 0.0f};
  mutable Vector2 size_delta_{100.0f, 100.0f};
  // The local position last written, to tell it from one written by others.
  mutable Vector3 written_local_;
  mutable bool has_written_ = false;
};

// Conversions between screen pixels (from the lower-left corner) and UI
// rectangles. The camera is the one the element is seen through (its
// canvas's eventCamera); null for overlays, where world x and y are screen
// pixels and the line of sight runs along +Z.
class RectTransformUtility {
 public:
  // Whether the point lies inside the element's rectangle as it appears on the
  // screen (rotation included). An empty rectangle holds no point.
  static bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screen_point,
                                           const Camera* camera = nullptr);
  // Where the line of sight through the screen point meets the element's
  // plane, in world space and in the element's local space. False when the
  // element's plane is edge-on to it, or behind the camera.
  static bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screen_point,
                                                 const Camera* camera, Vector3* world_point,
                                                 float* distance = nullptr);
  static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screen_point,
                                                 const Camera* camera, Vector2* local_point);
  static Vector2 WorldToScreenPoint(const Camera* camera, Vector3 world_point);
};

namespace detail {
// RectTransformUtility's hit test for a tree already brought up to date
// (RectTransform::ForceUpdateRectTransforms on its root), which a ray cast
// over a whole canvas does once rather than for every element.
// local_rect is the element's rect().
bool RectHitInUpdatedTree(const RectTransform& rect, const Rect& local_rect, Vector2 screen_point,
                          const Camera* camera, Vector3* world_point, float* distance);
}  // namespace detail

}  // namespace engine

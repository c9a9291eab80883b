/*
 * Draws a dark quad around a hole at a target widget and claims the touches outside that widget.
 * SetArrow picks the target and the starting radius. DoUpdate compares the target with its last
 * known place, steps the radius and marks the graphic dirty, and the mesh is then rebuilt in
 * OnPopulateMesh from the hole size and radius left in the shared fields.
 */
#include "ui/bridge/guide_highlight_mask.h"

#include <cmath>
#include <numbers>

#include "engine/graphics/camera.h"
#include "engine/ui/rect_transform.h"
#include "script_host/game_app.h"

namespace Korvane {

using engine::Color32;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

namespace {

// The camera on the object itself, or none (an overlay's conversion).
const engine::Camera* CameraOf(const engine::GameObject& go) {
  return go.GetComponent<engine::Camera>().Get();
}

// The world position's x and y are used as the screen point. A failed conversion gives (0, 0), the
// origin of the space.
Vector2 ToLocal(const engine::RectTransform& space, const engine::Camera* camera, Vector3 world) {
  Vector2 local;
  if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(space, Vector2(world),
                                                                        camera, &local))
    return Vector2::zero;
  return local;
}

}  // namespace

GuideHighlightMask::GuideHighlightMask() = default;
GuideHighlightMask::~GuideHighlightMask() = default;

// Centres the 2000 x 1500 quad on the origin, with corners at 1000 and 750 to either side. Values
// set before waking are overwritten.
void GuideHighlightMask::OnAwake() {
  screenWidth = 2000.0f;
  screenHeight = 1500.0f;
  resolution = Vector2(screenWidth, screenHeight);
  topRight = Vector2(resolution.x * 0.5f, resolution.y * 0.5f);
  topLeft = Vector2(resolution.x * -0.5f, resolution.y * 0.5f);
  bottomLeft = Vector2(resolution.x * -0.5f, resolution.y * -0.5f);
  bottomRight = Vector2(resolution.x * 0.5f, resolution.y * -0.5f);
}

// Needs a target when lightSize is zero; both callers check for one first. The rectangle is
// unscaled, so the target's own scale is applied here.
Vector2 GuideHighlightMask::TargetSize() const {
  if (!(lightSize == Vector2::zero)) return lightSize;
  const engine::Rect r = arrow->rect();
  const Vector3 s = arrow->transform().localScale();
  return Vector2(r.width * s.x, r.height * s.y);
}

void GuideHighlightMask::SetArrow(const engine::Handle<engine::GameObject>& target) {
  arrow = target ? target->GetComponent<engine::RectTransform>() : nullptr;
  if (!arrow) return;
  size = TargetSize();
  curRadius = size.x;
}

void GuideHighlightMask::DoUpdate() {
  if (!arrow) return;
  const Vector2 pos = arrow->anchoredPosition();
  const Vector3 s = arrow->transform().localScale();
  // With lightSize at zero, a target that has not moved or changed scale ends the call here,
  // before the radius step. A set lightSize passes on every call.
  if (center == pos && scale == s && lightSize == Vector2::zero) return;
  center = pos;
  size = TargetSize();
  scale = s;
  // The radius starts at the full width and shrinks until it is below half of it: for a width of
  // 120 it goes 120, 100, 83.3, 69.4, 57.9 and stays there.
  if (size.x * 0.5f <= curRadius) curRadius = curRadius / 1.2f;
  SetVerticesDirty();
  SetMaterialDirty();
}

Vector2 GuideHighlightMask::HoleCentre() const {
  if (!arrow) return Vector2::zero;
  engine::Canvas* c = canvas();
  if (c == nullptr) return Vector2::zero;
  auto canvas_go = c->gameObject();
  return ToLocal(c->rectTransform(), CameraOf(*canvas_go), arrow->transform().position());
}

// Fills the area between four corners at s to s + 3 and a ring of `segements` vertices that must
// follow directly at s + 4. Each corner fans out to its quarter of the ring, then one triangle per
// side joins neighbouring corners. Both must run counter-clockwise from the right or top right, or
// the triangles would cross.
void GuideHighlightMask::CornerFan(engine::VertexHelper& vh, int s) const {
  const int per_corner = segements / 4;
  for (int k = 0; k <= segements - 2; ++k) vh.AddTriangle(s + 4 + k, s + k / per_corner, s + 5 + k);
  vh.AddTriangle(s + 3 + segements, s + 3, s + 4);
  for (int q = 0; q < 4; ++q) {
    const int m = q < 3 ? 4 + per_corner * (q + 1) : 4;
    vh.AddTriangle(s + q, s + m, s + (q + 1) % 4);
  }
}

void GuideHighlightMask::OnPopulateMesh(engine::VertexHelper& vh) {
  vh.Clear();
  const Color32 c(color);
  const Color32 clear(0, 0, 0, 0);
  const Vector4 uv(0, 0, 0, 0);
  auto add = [&](Vector2 p, Color32 col) { vh.AddVert(Vector3(p), col, uv); };
  add(topRight, c);
  add(topLeft, c);
  add(bottomLeft, c);
  add(bottomRight, c);
  const Vector2 centre = HoleCentre();

  if (lightType == 1) {
    segements = 20;
    angleIndex = segements / (number > 0 ? number : 4);
    const float step = std::numbers::pi_v<float> / 10.0f;
    for (int k = 0; k < 20; ++k)
      add(centre + Vector2(std::cos(k * step), std::sin(k * step)) * curRadius, c);
    // Vertices 4 to 23 are the outer ring and 24 to 43 the clear ring at half the radius. The band
    // between them fades out, and no triangle covers the middle.
    for (int k = 0; k < 20; ++k)
      add(centre + Vector2(std::cos(k * step), std::sin(k * step)) * (curRadius * 0.5f), clear);
    for (int i = 4; i <= 22; ++i) vh.AddTriangle(i, i + 1, i + 20);
    vh.AddTriangle(23, 4, 43);
    for (int i = 25; i <= 43; ++i) vh.AddTriangle(i - 1, i, i - 20);
    vh.AddTriangle(43, 24, 4);
    CornerFan(vh, 0);
    return;
  }

  segements = 4;
  angleIndex = segements / number;
  const Vector2 dirs[4] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
  // Three nested rectangles, 4 units apart on each side: for a size of 200 x 100 they are 208 x
  // 108, 200 x 100 and 192 x 92. Colour runs from the mask's own to white to clear.
  const Vector2 outer = (size + Vector2(8, 8)) * 0.5f;
  const Vector2 middle = size * 0.5f;
  const Vector2 inner = (size - Vector2(8, 8)) * 0.5f;
  for (const Vector2& d : dirs) add(centre + Vector2::Scale(d, outer), c);
  for (const Vector2& d : dirs)
    add(centre + Vector2::Scale(d, middle), Color32(255, 255, 255, 255));
  for (const Vector2& d : dirs) add(centre + Vector2::Scale(d, inner), clear);
  // Each ring of four also serves as the corners of the next fan, so the starts 0, 4 and 8 rely on
  // the order in which the vertices were added.
  CornerFan(vh, 4);
  CornerFan(vh, 8);
  CornerFan(vh, 0);
}

bool GuideHighlightMask::IsRaycastLocationValid(Vector2 screen_point,
                                                const engine::Camera* event_camera) {
  if (!arrow) return true;
  return !engine::RectTransformUtility::RectangleContainsScreenPoint(*arrow, screen_point,
                                                                     event_camera);
}

Vector2 GuideHighlightMask::GetPos() const {
  if (!arrow) return Vector2::zero;
  auto root = GameApp::UIRoot();
  if (!root) return Vector2::zero;
  auto root_rect = root->GetComponent<engine::RectTransform>();
  if (!root_rect) return Vector2::zero;
  const Vector2 local = ToLocal(*root_rect, CameraOf(*root), arrow->transform().position());
  const engine::Rect r = arrow->rect();
  const Vector2 pivot = arrow->pivot();
  // Moves from the pivot to the middle of the rectangle: a 200 x 100 target with pivot (0, 1) is
  // shifted by (100, -50).
  return local + Vector2(r.width * (0.5f - pivot.x), r.height * (0.5f - pivot.y));
}

ENGINE_REGISTER_COMPONENT(GuideHighlightMask);

}  // namespace Korvane

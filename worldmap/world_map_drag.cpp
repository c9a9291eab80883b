/*
 * Turns a press and the drags after it into a shift of the map image. A press stores the gap
 * between the image and the pointer, and each drag adds that gap to the new pointer position, so a
 * drag relies on an earlier press. Both do nothing when the pointer cannot be converted to canvas
 * coordinates, but throw if the image is missing. The limits use the panel size filled in by
 * Start.
 */
#include "worldmap/world_map_drag.h"

#include "binding/stack.h"

namespace Korvane {

using engine::Vector2;

std::function<Vector2()> WorldMapDrag::ReferenceResolution;

WorldMapDrag::WorldMapDrag() = default;
WorldMapDrag::~WorldMapDrag() = default;

void WorldMapDrag::Start() {
  panelSize = ReferenceResolution ? ReferenceResolution() : Vector2(1280, 720);
}

void WorldMapDrag::OnDestroy() { pointerDown.Dispose(); }

bool WorldMapDrag::LocalPoint(Vector2 screen, const engine::Camera* camera, Vector2& local) const {
  const auto* area = canvas.Get();
  if (area == nullptr) return false;
  return engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*area, screen, camera,
                                                                          &local);
}

void WorldMapDrag::OnPointerDown(engine::PointerEventData& data) {
  PointerDownAt(data.position, data.pressEventCamera());
}

void WorldMapDrag::OnDrag(engine::PointerEventData& data) {
  DragTo(data.position, data.pressEventCamera());
}

void WorldMapDrag::PointerDownAt(Vector2 screen, const engine::Camera* camera) {
  Vector2 local;
  if (!LocalPoint(screen, camera, local)) return;
  auto* image = imgRect.Get();
  if (image == nullptr) throw std::runtime_error("WorldMapDrag.OnPointerDown: imgRect is not set");
  // With the image at x 100 and the pointer at 30 the gap is 70, so dragging to 50 puts the image
  // at 120.
  offset = image->anchoredPosition() - local;
  if (pointerDown.IsLive()) pointerDown.Call();
}

void WorldMapDrag::DragTo(Vector2 screen, const engine::Camera* camera) {
  Vector2 local;
  if (!LocalPoint(screen, camera, local)) return;
  auto* image = imgRect.Get();
  if (image == nullptr) throw std::runtime_error("WorldMapDrag.OnDrag: imgRect is not set");
  const Vector2 p = offset + local;
  const Vector2 size = image->sizeDelta();
  const float w = size.x;
  const float h = size.y;
  // Each test reads the unclamped position, so for an image smaller than
  // twice the panel the lower limit, tested last, wins.
  float x = p.x;
  float y = p.y;
  // An image 4000 wide in a panel of 1280 may move between -720 and 720, since 2000 - 1280 = 720.
  if (p.x > w * 0.5f - panelSize.x) x = w * 0.5f - panelSize.x;
  if (p.x < panelSize.x - w * 0.5f) x = panelSize.x - w * 0.5f;
  if (p.y > h * 0.5f - panelSize.y) y = h * 0.5f - panelSize.y;
  if (p.y < panelSize.y - h * 0.5f) y = panelSize.y - h * 0.5f;
  image->set_anchoredPosition({x, y});
}

ENGINE_REGISTER_COMPONENT(WorldMapDrag);

}  // namespace Korvane

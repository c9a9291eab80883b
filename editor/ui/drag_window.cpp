/*
 * Turns each pointer move into two positions, a UI one for the window's rectangle and a world one
 * for the bound node. Until Init has filled rect and node, OnDrag moves nothing.
 */
#include "editor/ui/drag_window.h"

#include "editor/camera_manager.h"

namespace com::korvane::tools {

DragWindow::DragWindow() = default;
DragWindow::~DragWindow() = default;

void DragWindow::Awake() {
  engine::Handle<UIBase> self(this);
  for (const auto& drag : GetComponents<UIDrag>())
    if (drag && !drag->target) drag->target = self;
}

void DragWindow::Init(const std::any& obj) {
  const auto* n = std::any_cast<std::shared_ptr<MapNode>>(&obj);
  node = n ? *n : nullptr;
  rect = GetComponent<engine::RectTransform>();
}

void DragWindow::Dispose() { node.reset(); }

void DragWindow::OnDrag(engine::Vector3 screenPos) {
  CameraManager* hub = CameraManager::Live();
  // Both conversions go through the camera manager, so without a live one the move is ignored.
  if (!hub) return;
  if (rect) {
    const engine::Vector3 ui = hub->ScreePos2UguiPos({screenPos.x, screenPos.y});
    rect->set_anchoredPosition({ui.x, ui.y});
  }
  // A node disposed since the window was opened has no scene object to move.
  if (node && node->gameObject) node->OnMove(hub->MousePos2WorldPos(screenPos));
}

}  // namespace com::korvane::tools

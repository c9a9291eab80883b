#pragma once
// The window that carries a waypoint node with the pointer: each drag move
// puts the window under the pointer and the node on the cell below it.

#include <any>
#include <memory>

#include "editor/map_node.h"
#include "editor/ui/ui_base.h"
#include "engine/ui/rect_transform.h"

namespace com::korvane::tools {

class DragWindow final : public UIBase {
  ENGINE_TYPE(DragWindow, "com.korvane.tools.DragWindow")

  static constexpr const char* NAME = "DragWindow";

  DragWindow();
  ~DragWindow() override;

  // None while the window was opened without a node: it then only follows
  // the pointer.
  std::shared_ptr<MapNode> node;
  engine::Handle<engine::RectTransform> rect;

  // obj: a std::shared_ptr<MapNode>; anything else binds no node.
  void Init(const std::any& obj) override;
  void Dispose() override;
  void OnDrag(engine::Vector3 screenPos) override;

 protected:
  // A drag forwarder on the window's own object without a target forwards
  // to the window.
  void Awake() override;
};

}  // namespace com::korvane::tools

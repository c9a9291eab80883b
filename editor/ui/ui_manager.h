#pragma once
// Opens and closes the editor's windows on the bus: a window is a template
// named after it, made on first use under the canvas's "UIRoot", parked
// under "UIHide" on close and shown again on the next open.

#include <map>
#include <string>

#include "adventure_data/tools_core.h"
#include "editor/ui/ui_base.h"
#include "engine/ui/rect_transform.h"

namespace com::korvane::tools {

class UIManager final : public Singleton<UIManager> {
 public:
  static constexpr const char* UI_ROOT_PATH = "Assets/Tools/AdventureMapEditor/Prefabs/";
  static constexpr const char* UI_EXTENSION = ".prefab";

  engine::Handle<engine::RectTransform> canvas;
  engine::Handle<engine::RectTransform> uiRoot;
  engine::Handle<engine::RectTransform> uiHide;
  std::map<std::string, engine::Handle<UIBase>> panels;

  void OnOpenUI(IEvent* payload);
  void OnCloseUI(IEvent* payload);
  void OnCloseAllUI(IEvent* payload);
  void Close(const std::string& name);
  void Dispose() override {}

 protected:
  void Init() override;
};

}  // namespace com::korvane::tools

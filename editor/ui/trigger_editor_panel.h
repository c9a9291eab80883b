#pragma once
// The panel for one waypoint node's trigger: the node's id and name, the
// trigger template chosen from the trigger table, removal of the trigger,
// the start of the trigger area's editing and the return to the node.

#include <memory>
#include <string>

#include "editor/map_grid.h"
#include "engine/object/game_object.h"
#include "engine/ui/widgets.h"

namespace com::korvane::tools {

class MapTriggerEditorPanel final : public engine::Behaviour {
  ENGINE_TYPE(MapTriggerEditorPanel, "com.korvane.tools.MapTriggerEditorPanel")

  // The panel's template, and the name of the one panel object under the
  // canvas.
  static constexpr const char* PrefabPath =
      "Assets/Tools/AdventureMapEditor/Prefabs/MapTriggerEditorPanel.prefab";
  static constexpr const char* ObjectName = "MapTriggerEditorPanel";

  MapTriggerEditorPanel();
  ~MapTriggerEditorPanel() override;

  engine::Handle<engine::InputField> iptNodeId, iptNodeName;
  engine::Handle<engine::Dropdown> ddTriggerId;
  engine::Handle<engine::Button> btnConfirm, btnTriggerArea, btnDelTrigger;
  // The controls' object paths below the panel, as templates name them.
  std::string iptNodeIdPath, iptNodeNamePath, ddTriggerIdPath, btnConfirmPath, btnTriggerAreaPath,
      btnDelTriggerPath;
  std::shared_ptr<MapNode> node;

  void Init(std::shared_ptr<MapNode> n);
  void OnChangeTriggerID(int value);
  void OnTriggerArea();
  void OnDelTrigger();
  void OnConfirm();

 protected:
  void Awake() override;

 private:
  std::shared_ptr<MapNode> Bound(const char* action) const;
};

// Registers the panel's component type and its template field reader.
void RegisterTriggerEditorPanel();

}  // namespace com::korvane::tools

#pragma once
// The side panel that creates a waypoint node on a free cell and edits an
// existing one (name, cell shape, trigger, object, height, scale), moves,
// rotates and deletes it, removes its object, and starts or ends the editing
// of its trigger area.

#include <memory>
#include <string>

#include "adventure_data/tools_core.h"
#include "editor/map_grid.h"
#include "editor/ui/editor_lists.h"
#include "editor/ui/panel_support.h"
#include "engine/ui/widgets.h"

namespace com::korvane::tools {

class MapTriggerList;

class MapNodeEditorPanel final : public engine::Behaviour {
  ENGINE_TYPE(MapNodeEditorPanel, "com.korvane.tools.MapNodeEditorPanel")

  enum class EditorMode : int { Create = 0, Alter = 1, Trigger = 2 };
  static constexpr const char* NAME = "MapNodeEditorPanel";

  MapNodeEditorPanel();
  ~MapNodeEditorPanel() override;

  engine::Handle<engine::InputField> iptNodeId, iptNodeName, iptNodePosY, iptNodeScale;
  engine::Handle<engine::Dropdown> ddNodeType, ddTriggerType, ddObjectType, ddObjectId;
  engine::Handle<engine::Button> btnConfirm, btnRotate, btnTriggerArea, btnDelObj, btnDelNode,
      btnMove;
  engine::Handle<MapTriggerList> mMapTriggerList;
  PanelPaths paths;

  EditorMode mode = EditorMode::Create;
  int nodeId = 0;
  std::string nodeName;

  engine::Handle<MapGrid> grid() const { return grid_; }
  void set_grid(engine::Handle<MapGrid> g) { grid_ = std::move(g); }
  const std::shared_ptr<MapNode>& node() const { return node_; }
  void set_node(std::shared_ptr<MapNode> n) { node_ = std::move(n); }

  void Show();
  void Hide();
  void Init(engine::Handle<MapGrid> cell);
  void Init(std::shared_ptr<MapNode> mapNode);
  void SetGrid(engine::Handle<MapGrid> cell) { set_grid(std::move(cell)); }
  void OnChangeMode(EditorMode m);
  void OnConfirm();
  void OnChangeEditorMode(IEvent* ievt);
  void OnMoveNode();
  void OnRotate();
  void OnTriggerArea();
  void OnDelObj();
  void OnDelNode();
  void OnChangeObjectType(int type);
  void OnInputNodeName(const std::string& value);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  // The edited node, when it is still one of the node manager's (a level
  // load or another tool may have deleted it).
  bool NodeIsLive() const;
  // False when a field stopped it.
  bool ConfirmAlter();
  void ConfirmCreate();
  void FillSelectors();
  void ShowTriggerCells();

  engine::Handle<MapGrid> grid_;
  std::shared_ptr<MapNode> node_;
  // Selectors showing entry 0 because the edited record's row is missing
  // from its table, and whether the designer has chosen an entry since: a
  // confirm keeps the record's value until then.
  bool shapeMissing_ = false, triggerMissing_ = false, objectMissing_ = false;
  bool shapeChosen_ = false, triggerChosen_ = false, objectChosen_ = false;
  // True while the panel itself fills its selectors.
  bool filling_ = false;
  BusListener modeListener_;
};

void RegisterNodeEditorPanel();

}  // namespace com::korvane::tools

/*
 * Drives the side panel through which a designer creates and edits map nodes. Awake finds the
 * widgets and wires their callbacks; one Init overload then prepares the form for a cell and the
 * other loads an existing node, and OnConfirm writes the form back through ConfirmCreate or
 * ConfirmAlter. The mode decides what a confirm does and which buttons respond. Pairs of missing
 * and chosen flags remember which selectors could not show the record's value, so that a confirm
 * does not overwrite it with entry 0.
 */
#include "editor/ui/node_editor_panel.h"

#include "adventure_data/data_manager.h"
#include "core/log.h"
#include "editor/camera_manager.h"
#include "editor/map_node.h"
#include "editor/ui/editor_lists.h"
#include "editor/ui/ui_base.h"
#include "engine/object/template.h"

namespace com::korvane::tools {

using Korvane::Log;

namespace {

void Send(Events id, IEvent* e) { EventManager::I().Dispatch(id, e); }

void CloseDragWindow() {
  UIEvent e(std::string("DragWindow"));
  Send(Events::UI_CLOSE, &e);
}

void SetHubMode(ModeState s) {
  if (CameraManager* hub = CameraManager::Live()) hub->SetModeState(s);
}

// Entry k of the trigger selector: row k - 1 of the trigger table, -1 (no
// trigger) for the empty entry 0.
int TriggerIdAt(int entry) { return DataManager::I().triggers.GetTmplId(entry - 1); }

// The selection is set without notification, so a caller that changes the object type must also
// call OnChangeObjectType to refill the dependent object list.
void Fill(engine::Dropdown* dd, const std::vector<std::string>& entries, int selected) {
  if (!dd) return;
  dd->ClearOptions();
  dd->AddOptions(entries);
  dd->SetValueWithoutNotify(selected);
  dd->RefreshShownValue();
}

// Setting the text without notification keeps the panel's own writes out of OnInputNodeName, which
// is why both Init overloads assign nodeName themselves.
void ShowText(engine::InputField* field, const std::string& text) {
  if (field) field->SetTextWithoutNotify(text);
}

// A selector absent from the template reads as entry 0, which for the trigger selector means no
// trigger.
int Value(const engine::Handle<engine::Dropdown>& dd) { return dd ? dd->value() : 0; }

void Interactable(const engine::Handle<engine::Button>& b, bool on) {
  if (b) b->set_interactable(on);
}

}  // namespace

MapNodeEditorPanel::MapNodeEditorPanel() = default;
MapNodeEditorPanel::~MapNodeEditorPanel() = default;

void MapNodeEditorPanel::Awake() {
  engine::Transform& t = transform();
  iptNodeId = paths.Find<engine::InputField>(t, "iptNodeId");
  iptNodeName = paths.Find<engine::InputField>(t, "iptNodeName");
  iptNodePosY = paths.Find<engine::InputField>(t, "iptNodePosY");
  iptNodeScale = paths.Find<engine::InputField>(t, "iptNodeScale");
  ddNodeType = paths.Find<engine::Dropdown>(t, "ddNodeType");
  ddTriggerType = paths.Find<engine::Dropdown>(t, "ddTriggerType");
  ddObjectType = paths.Find<engine::Dropdown>(t, "ddObjectType");
  ddObjectId = paths.Find<engine::Dropdown>(t, "ddObjectId");
  btnConfirm = paths.Find<engine::Button>(t, "btnConfirm");
  btnRotate = paths.Find<engine::Button>(t, "btnRotate");
  btnTriggerArea = paths.Find<engine::Button>(t, "btnTriggerArea");
  btnDelObj = paths.Find<engine::Button>(t, "btnDelObj");
  btnDelNode = paths.Find<engine::Button>(t, "btnDelNode");
  btnMove = paths.Find<engine::Button>(t, "btnMove");
  mMapTriggerList = paths.Find<MapTriggerList>(t, "mMapTriggerList");

  // The type and the object selector share one chosen flag because together they identify one
  // object. The flag is set before the object list is refilled, and that refill does not count as
  // a choice.
  if (ddObjectType)
    ddObjectType->onValueChanged.AddListener([this](int type) {
      if (!filling_) objectChosen_ = true;
      OnChangeObjectType(type);
    });
  if (ddObjectId)
    ddObjectId->onValueChanged.AddListener([this](int) {
      if (!filling_) objectChosen_ = true;
    });
  if (ddNodeType)
    ddNodeType->onValueChanged.AddListener([this](int) {
      if (!filling_) shapeChosen_ = true;
    });
  if (ddTriggerType)
    ddTriggerType->onValueChanged.AddListener([this](int) {
      if (!filling_) triggerChosen_ = true;
    });
  if (iptNodeName)
    iptNodeName->onValueChanged.AddListener([this](const std::string& v) { OnInputNodeName(v); });
  if (btnConfirm) btnConfirm->onClick.AddListener([this] { OnConfirm(); });
  if (btnRotate) btnRotate->onClick.AddListener([this] { OnRotate(); });
  if (btnTriggerArea) btnTriggerArea->onClick.AddListener([this] { OnTriggerArea(); });
  if (btnDelObj) btnDelObj->onClick.AddListener([this] { OnDelObj(); });
  if (btnDelNode) btnDelNode->onClick.AddListener([this] { OnDelNode(); });
  if (btnMove) btnMove->onClick.AddListener([this] { OnMoveNode(); });

  // The callback captures this panel, so OnDestroy resets the listener before the panel goes away.
  modeListener_.Listen(Events::Editor_Mode_Change, [this](IEvent* e) { OnChangeEditorMode(e); });
}

void MapNodeEditorPanel::OnDestroy() { modeListener_.Reset(); }

void MapNodeEditorPanel::Show() {
  if (auto go = gameObject()) go->SetActive(true);
}

void MapNodeEditorPanel::Hide() {
  if (auto go = gameObject()) go->SetActive(false);
}

// Compares the node itself and not just its id: after a reload another node may hold the same id,
// and the one edited here then counts as gone.
bool MapNodeEditorPanel::NodeIsLive() const {
  return node_ && node_->data && MapNodeManager::I().GetNode(node_->data->tmplId) == node_;
}

void MapNodeEditorPanel::FillSelectors() {
  auto& hub = DataManager::I();
  Fill(ddNodeType.Get(), hub.cells.keys(), 0);
  Fill(ddTriggerType.Get(), hub.triggerList, 0);
  Fill(ddObjectType.Get(), hub.objTypeList, 0);
}

// Prepares create mode. The id shown is a preview taken from NodeCount: with a count of 5 the form
// shows 5 and the name "Node-5". ConfirmCreate passes on the name but not this id.
void MapNodeEditorPanel::Init(engine::Handle<MapGrid> cell) {
  grid_ = std::move(cell);
  node_.reset();
  filling_ = true;
  FillSelectors();
  if (ddObjectId) ddObjectId->ClearOptions();
  filling_ = false;
  shapeMissing_ = triggerMissing_ = objectMissing_ = false;
  shapeChosen_ = triggerChosen_ = objectChosen_ = false;
  nodeId = MapNodeManager::I().NodeCount;
  ShowText(iptNodeId.Get(), std::to_string(nodeId));
  nodeName = "Node-" + std::to_string(nodeId);
  ShowText(iptNodeName.Get(), nodeName);
  ShowText(iptNodePosY.Get(), "0");
  ShowText(iptNodeScale.Get(), "1");
  OnChangeMode(EditorMode::Create);
}

// A null node or one without a record is refused before the panel changes, so the previous form
// stays usable.
void MapNodeEditorPanel::Init(std::shared_ptr<MapNode> mapNode) {
  if (!mapNode || !mapNode->data) {
    Log::e("打开路点编辑面板, 但是MapNode参数为空!!!");
    return;
  }
  node_ = std::move(mapNode);
  grid_ = node_->baseGrid;
  const MapNodeData& data = *node_->data;
  ShowText(iptNodePosY.Get(), FieldText(data.offsetY));
  ShowText(iptNodeScale.Get(), FieldText(data.scale));
  ShowText(iptNodeId.Get(), std::to_string(data.tmplId));
  ShowText(iptNodeName.Get(), data.name);
  nodeName = data.name;

  auto& hub = DataManager::I();
  filling_ = true;
  // A record whose row is missing from its table shows entry 0 there.
  auto shape = data.Cell();
  shapeMissing_ = !shape;
  Fill(ddNodeType.Get(), hub.cells.keys(), shape ? shape->xIndex : 0);
  auto trigger = data.Trigger();
  // Only an id above 0 refers to a trigger row; a record with 0 or -1 simply has no trigger and is
  // not treated as missing.
  triggerMissing_ = data.triggerId > 0 && !trigger;
  // Entry 0 is the empty one, so rows are shifted by one: row 2 is shown as entry 3, and
  // TriggerIdAt(3) looks up row 2 again.
  Fill(ddTriggerType.Get(), hub.triggerList, trigger ? trigger->xIndex + 1 : 0);
  const int types = static_cast<int>(hub.objTypeList.size());
  // The stored type is used as an index into the type list, so with 4 types only 0 to 3 are
  // accepted; others show entry 0 and mark the object as missing.
  const bool typeKnown = data.objectType >= 0 && data.objectType < types;
  const int objectType = typeKnown ? data.objectType : 0;
  Fill(ddObjectType.Get(), hub.objTypeList, objectType);
  // Must run before the object's row is selected below, because it refills the object list and
  // puts it back to entry 0.
  OnChangeObjectType(objectType);
  objectMissing_ = !typeKnown;
  if (typeKnown && data.objectType != 0) {
    auto row = hub.GetObjectDataByTmplId(data.objectType, data.objectId);
    objectMissing_ = !row;
    if (row && ddObjectId) {
      ddObjectId->SetValueWithoutNotify(row->xIndex);
      ddObjectId->RefreshShownValue();
    }
  }
  filling_ = false;
  shapeChosen_ = triggerChosen_ = objectChosen_ = false;
  OnChangeMode(EditorMode::Alter);
  ShowTriggerCells();
}

// The five buttons act on an existing node, so they work only in Alter mode with a node bound;
// deleting the object also requires one to be present. Confirm is left enabled, as it is the way
// out of Trigger mode.
void MapNodeEditorPanel::OnChangeMode(EditorMode m) {
  CloseDragWindow();
  mode = m;
  const bool alter = mode == EditorMode::Alter && node_;
  Interactable(btnMove, alter);
  Interactable(btnRotate, alter);
  Interactable(btnDelNode, alter);
  Interactable(btnTriggerArea, alter);
  Interactable(btnDelObj, alter && node_->mObject);
}

// In Trigger mode this only ends the area editing: the hub returns to interactive mode, curNode is
// released and no form values are applied. Alter and Create write the form first. On success all
// three end in Alter mode with the trigger cells shown again.
void MapNodeEditorPanel::OnConfirm() {
  CloseDragWindow();
  if (mode == EditorMode::Trigger) {
    SetHubMode(ModeState::eInteractive);
    MapNodeManager::I().curNode.reset();
  }
  if (mode != EditorMode::Create && !NodeIsLive()) {
    // Deleted elsewhere (the node menu, a level load): nothing to apply to.
    Log::w("the node being edited no longer exists; the panel returns to create mode");
    node_.reset();
    Init(grid_);
    return;
  }
  if (mode == EditorMode::Alter) {
    // A rejected field leaves the panel in Alter mode with the text still there to correct.
    if (!ConfirmAlter()) return;
  } else if (mode == EditorMode::Create) {
    ConfirmCreate();
    // No node means that creation was refused or failed, so the panel stays in Create mode.
    if (!node_) return;
  }
  OnChangeMode(EditorMode::Alter);
  ShowTriggerCells();
}

// Applies name, shape, trigger, object, height and scale in that order, with no rollback. With
// height "3" and scale "abc", everything up to the height is already written when this returns
// false.
bool MapNodeEditorPanel::ConfirmAlter() {
  auto& hub = DataManager::I();
  MapNodeData& data = *node_->data;
  data.name = nodeName;
  if (node_->gameObject) node_->gameObject->set_name(nodeName);
  // While the record's shape has no row, the selector shows entry 0 only as a placeholder, so its
  // value counts only after the designer picks one.
  if (!shapeMissing_ || shapeChosen_) {
    const int gridType = hub.cells.GetTmplId(Value(ddNodeType));
    if (gridType != data.gridType) {
      data.SetGridType(gridType);
      node_->ChangeGridType();
    }
  }
  if (!triggerMissing_ || triggerChosen_) node_->SetTrigger(TriggerIdAt(Value(ddTriggerType)));
  if (objectMissing_ && !objectChosen_) {
    // Set again as it is, so that its close cells follow a new footprint.
    node_->SetObject(data.objectType, data.objectId);
  } else {
    const int objType = Value(ddObjectType);
    // The selector yields a position in the list, not an id. When no row matches, the object id
    // becomes 0.
    auto row = hub.GetObjectData(objType, Value(ddObjectId));
    node_->SetObject(objType, row ? row->tmplId : 0);
    objectMissing_ = false;
  }
  // Once a choice has been applied, the record follows the selector again.
  shapeMissing_ = shapeMissing_ && !shapeChosen_;
  triggerMissing_ = triggerMissing_ && !triggerChosen_;
  const std::string height = iptNodePosY ? iptNodePosY->text() : std::string();
  const auto offsetY = ParseFieldFloat(height);
  if (!offsetY) {
    Log::e("node " + std::to_string(data.tmplId) + ": the height \"" + height +
           "\" is not a number; its height and scale stay as they were");
    return false;
  }
  data.offsetY = *offsetY;
  node_->RefreshOffsetY();
  const std::string scaleText = iptNodeScale ? iptNodeScale->text() : std::string();
  const auto scale = ParseFieldFloat(scaleText);
  if (!scale) {
    Log::e("node " + std::to_string(data.tmplId) + ": the scale \"" + scaleText +
           "\" is not a number; its scale stays as it was");
    return false;
  }
  data.scale = *scale;
  node_->RefreshScale();
  return true;
}

// Reports its result through node_, which OnConfirm checks afterwards. A cell holds one node at
// most, so an occupied cell is refused.
void MapNodeEditorPanel::ConfirmCreate() {
  if (!grid_) {
    Log::w("the node panel has no cell to create a node on");
    return;
  }
  if (grid_->node) {
    Log::w("cell (row " + std::to_string(grid_->row) + ", column " + std::to_string(grid_->col) +
           ") already holds a node; nothing created");
    return;
  }
  auto& hub = DataManager::I();
  const int nodeType = hub.cells.GetTmplId(Value(ddNodeType));
  const int objType = Value(ddObjectType);
  auto row = hub.GetObjectData(objType, Value(ddObjectId));
  const int objId = row ? row->tmplId : 0;
  const int triggerType = TriggerIdAt(Value(ddTriggerType));
  node_ =
      MapNodeManager::I().CreateMapNode(nodeName, nodeType, triggerType, objType, objId, *grid_);
  if (!node_) return;
  shapeMissing_ = triggerMissing_ = objectMissing_ = false;
  // CreateMapNode takes neither scale nor height, so both fields are set to what the new node
  // holds.
  ShowText(iptNodeScale.Get(), FieldText(node_->data->scale));
  ShowText(iptNodePosY.Get(), FieldText(node_->data->offsetY));
}

// Confirms the edit when the editor leaves the mode that the panel's own mode depends on: eTrigger
// for Trigger, eInteractive for Alter. Create mode ignores the change, so a half-filled form does
// not create a node.
void MapNodeEditorPanel::OnChangeEditorMode(IEvent* ievt) {
  auto* e = dynamic_cast<ObjEvent*>(ievt);
  if (!e) return;
  const auto next = static_cast<ModeState>(e->state);
  if ((mode == EditorMode::Trigger && next != ModeState::eTrigger) ||
      (mode == EditorMode::Alter && next != ModeState::eInteractive))
    OnConfirm();
}

void MapNodeEditorPanel::OnMoveNode() {
  if (!NodeIsLive()) {
    Log::t("没有要移动的路点");
    return;
  }
  // Without a cell handle the position is computed from the record, where y is the row and x the
  // column.
  const engine::Vector3 p = node_->baseGrid
                                ? node_->baseGrid->transform().position()
                                : MapGridManager::GetPosByRowCol(node_->data->y, node_->data->x) +
                                      AdventureConst::MapOffset;
  CameraManager* hub = CameraManager::Live();
  const engine::Vector3 q = hub ? hub->WorldPos2UguiPos(p) : engine::Vector3{};
  UIEvent e(std::string("DragWindow"), q, std::any(node_));
  Send(Events::UI_OPEN, &e);
}

void MapNodeEditorPanel::OnRotate() {
  if (NodeIsLive()) node_->Rotate();
}

void MapNodeEditorPanel::OnTriggerArea() {
  if (!NodeIsLive() || !node_->mTrigger) {
    Log::t("请先选择触发器!!!!");
    return;
  }
  CloseDragWindow();
  // OnConfirm releases this node again when the area editing ends.
  MapNodeManager::I().curNode = node_;
  // The panel is still in Alter mode here, so a mode event raised during this call confirms the
  // form first. Switching the panel to Trigger before it would lose that.
  SetHubMode(ModeState::eTrigger);
  OnChangeMode(EditorMode::Trigger);
}

// Takes effect at once, without a confirm. The selectors go back to entry 0 and the missing flag
// is cleared so that the next confirm does not bring the object back.
void MapNodeEditorPanel::OnDelObj() {
  if (!NodeIsLive()) return;
  node_->SetObject(0, 0);
  filling_ = true;
  Fill(ddObjectType.Get(), DataManager::I().objTypeList, 0);
  OnChangeObjectType(0);
  filling_ = false;
  objectMissing_ = false;
  OnChangeMode(EditorMode::Alter);
}

void MapNodeEditorPanel::OnDelNode() {
  if (!NodeIsLive()) return;
  MapNodeManager::I().DelMapNode(node_);
  node_.reset();
  // The cell is kept, so the panel is ready to create another node in the same place.
  Init(grid_);
}

void MapNodeEditorPanel::OnChangeObjectType(int type) {
  if (!ddObjectId) return;
  // Init calls this in the middle of its own fill, so the earlier value is restored rather than
  // false; otherwise the rest of that fill could count as the designer's choice.
  const bool wasFilling = filling_;
  filling_ = true;
  Fill(ddObjectId.Get(), DataManager::I().GetObjectListByType(type), 0);
  filling_ = wasFilling;
}

// Keeps nodeName non-empty, since a confirm uses it without checking. An empty field gets the last
// accepted name back: erasing "Node-5" letter by letter stores each shorter name, and removing the
// final letter restores "N".
void MapNodeEditorPanel::OnInputNodeName(const std::string& value) {
  if (value.empty()) {
    ShowText(iptNodeName.Get(), nodeName);
    if (iptNodeName) iptNodeName->ActivateInputField();
    Log::t("路点名称不能为空!!!");
    return;
  }
  nodeName = value;
}

void MapNodeEditorPanel::ShowTriggerCells() {
  if (mMapTriggerList) mMapTriggerList->Show(node_);
}

// The reader only stores the object paths; Awake resolves them to widgets, so they must be read
// before it runs.
void RegisterNodeEditorPanel() {
  engine::ComponentFactory::Register<MapNodeEditorPanel>();
  engine::TemplateFieldReaders::Register<MapNodeEditorPanel>(
      [](MapNodeEditorPanel& p, const nlohmann::json& f, const engine::TemplateContext&) {
        p.paths.Read(f);
      });
}

}  // namespace com::korvane::tools

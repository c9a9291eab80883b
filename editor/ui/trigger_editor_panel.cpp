/*
 * Connects the trigger panel's controls to the map node being edited. Awake finds the controls and
 * attaches the handlers, and Init then binds a node and fills the controls from it. Each handler
 * first asks Bound for a live node and does nothing without one. Changes go straight to the node
 * through SetTrigger, while the editing mode is switched on the camera hub and the return to the
 * node is announced on the event bus.
 */
#include "editor/ui/trigger_editor_panel.h"

#include <any>

#include <nlohmann/json.hpp>

#include "adventure_data/data_manager.h"
#include "core/log.h"
#include "editor/camera_manager.h"
#include "editor/map_node.h"
#include "editor/ui/map_menus.h"
#include "engine/object/template.h"

namespace com::korvane::tools {

using Korvane::Log;
using nlohmann::json;

namespace {

// Without a live camera hub the mode change is skipped, so the handlers also run where no camera
// exists.
void SetModeState(ModeState mode) {
  if (CameraManager* hub = CameraManager::Live()) hub->SetModeState(mode);
}

}  // namespace

MapTriggerEditorPanel::MapTriggerEditorPanel() = default;
MapTriggerEditorPanel::~MapTriggerEditorPanel() = default;

void MapTriggerEditorPanel::Awake() {
  // A handle that is already set wins over its path, so code can supply controls before the panel
  // wakes.
  if (!iptNodeId) iptNodeId = ComponentAt<engine::InputField>(*this, iptNodeIdPath);
  if (!iptNodeName) iptNodeName = ComponentAt<engine::InputField>(*this, iptNodeNamePath);
  if (!ddTriggerId) ddTriggerId = ComponentAt<engine::Dropdown>(*this, ddTriggerIdPath);
  if (!btnConfirm) btnConfirm = ComponentAt<engine::Button>(*this, btnConfirmPath);
  if (!btnTriggerArea) btnTriggerArea = ComponentAt<engine::Button>(*this, btnTriggerAreaPath);
  if (!btnDelTrigger) btnDelTrigger = ComponentAt<engine::Button>(*this, btnDelTriggerPath);
  // Missing controls are reported, not fatal: the rest of the panel keeps working, which is why
  // later code tests each handle before use.
  ReportMissing(ObjectName, {{"iptNodeId", iptNodeId},
                             {"iptNodeName", iptNodeName},
                             {"ddTriggerId", ddTriggerId},
                             {"btnConfirm", btnConfirm},
                             {"btnTriggerArea", btnTriggerArea},
                             {"btnDelTrigger", btnDelTrigger}});
  if (btnConfirm) btnConfirm->onClick.AddListener([this] { OnConfirm(); });
  if (btnTriggerArea) btnTriggerArea->onClick.AddListener([this] { OnTriggerArea(); });
  if (btnDelTrigger) btnDelTrigger->onClick.AddListener([this] { OnDelTrigger(); });
  if (ddTriggerId) ddTriggerId->onValueChanged.AddListener([this](int v) { OnChangeTriggerID(v); });
}

// Accepts a null node or one without data: the fields are then emptied. The fields are set without
// notifying, so showing a node does not look like an edit by the user.
void MapTriggerEditorPanel::Init(std::shared_ptr<MapNode> n) {
  node = std::move(n);
  const MapNodeData* d = node && node->data ? node->data.get() : nullptr;
  if (iptNodeId) iptNodeId->SetTextWithoutNotify(d ? std::to_string(d->tmplId) : std::string());
  if (iptNodeName) iptNodeName->SetTextWithoutNotify(d ? d->name : std::string());
  if (!ddTriggerId) return;
  auto& hub = DataManager::I();
  std::vector<engine::Dropdown::OptionData> options;
  for (const auto& key : hub.triggerList) options.push_back({key, {}, {}});
  ddTriggerId->set_options(std::move(options));
  int selected = 0;
  // Entry 0 stands for no listed trigger, so a table row is shown one place after its index: a row
  // with xIndex 2 selects entry 3.
  if (node && node->mTrigger)
    if (auto row = hub.triggers.GetByTmplId(node->mTrigger->triggerId)) selected = row->xIndex + 1;
  // Showing the node's own trigger is no change to it: the choice handler
  // would only hand the node the trigger it has, and for a trigger id the
  // table does not list (shown as entry 0) it would remove the trigger.
  ddTriggerId->SetValueWithoutNotify(selected);
  ddTriggerId->RefreshShownValue();
}

// Returns the bound node if it is still live, else logs the refused action and returns null.
// Handlers work on the returned pointer, which also keeps the node alive until they end.
std::shared_ptr<MapNode> MapTriggerEditorPanel::Bound(const char* action) const {
  auto live = LiveNode(node);
  if (!live)
    Log::w(std::string("MapTriggerEditorPanel: ") + action +
           " needs a bound node; nothing was changed");
  return live;
}

void MapTriggerEditorPanel::OnChangeTriggerID(int value) {
  auto n = Bound("choosing a trigger");
  if (!n) return;
  // Undoes the shift made in Init: entry 3 asks for table index 2, and entry 0 asks for index -1,
  // which has no row.
  n->SetTrigger(DataManager::I().triggers.GetTmplId(value - 1));
}

void MapTriggerEditorPanel::OnTriggerArea() {
  auto n = Bound("editing the trigger area");
  if (!n) return;
  // An area belongs to a trigger, so without one the user is told to choose a trigger first and
  // the mode stays as it is.
  if (!n->mTrigger) {
    Log::t("请先选择触发器!!!!");
    return;
  }
  // The node is made current before the mode changes, so trigger editing starts with this node in
  // place.
  MapNodeManager::I().curNode = n;
  SetModeState(ModeState::eTrigger);
}

void MapTriggerEditorPanel::OnDelTrigger() {
  auto n = Bound("removing the trigger");
  if (!n) return;
  // The list stays empty after this until Init fills it again for a node.
  if (ddTriggerId) ddTriggerId->ClearOptions();
  n->SetTrigger(0);
}

void MapTriggerEditorPanel::OnConfirm() {
  auto n = Bound("confirm");
  if (!n) return;
  SetModeState(ModeState::eInteractive);
  // The trigger editing's node stays current: the node panel that opens
  // next ends it.
  ObjEvent e{std::any(n)};
  EventManager::I().Dispatch(Events::ALTER_MAP_NODE, &e);
}

void RegisterTriggerEditorPanel() {
  engine::ComponentFactory::Register<MapTriggerEditorPanel>();
  engine::TemplateFieldReaders::Register<MapTriggerEditorPanel>(
      [](MapTriggerEditorPanel& p, const json& f, const engine::TemplateContext&) {
        // A path absent from the template reads as an empty string, so loading does not fail here;
        // Awake is where a control that was not found gets reported.
        p.iptNodeIdPath = f.value("iptNodeId", std::string());
        p.iptNodeNamePath = f.value("iptNodeName", std::string());
        p.ddTriggerIdPath = f.value("ddTriggerId", std::string());
        p.btnConfirmPath = f.value("btnConfirm", std::string());
        p.btnTriggerAreaPath = f.value("btnTriggerArea", std::string());
        p.btnDelTriggerPath = f.value("btnDelTrigger", std::string());
      });
}

}  // namespace com::korvane::tools

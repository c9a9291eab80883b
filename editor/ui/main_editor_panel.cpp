/*
 * Connects the toolbar's widgets to the rest of the editor in both directions. Awake finds the
 * widgets by the paths read from the template, fills them silently and only then attaches their
 * callbacks. User input then flows out as bus events and as calls to the camera manager and the
 * grid, node and area managers, while events from the map come back in and decide which side panel
 * is open. The show flags and the radius are the state kept here, and the widgets only mirror
 * them. Widgets are optional, so each use tests its handle first.
 */
#include "editor/ui/main_editor_panel.h"

#include <algorithm>

#include "adventure_data/data_manager.h"
#include "core/log.h"
#include "editor/camera_manager.h"
#include "editor/map_grid.h"
#include "editor/ui/area_editor_panel.h"
#include "editor/ui/editor_lists.h"
#include "editor/ui/node_editor_panel.h"
#include "engine/object/template.h"
#include "engine/runtime/log.h"

namespace com::korvane::tools {

using Korvane::Log;

namespace {

// Asks for a window by name over the bus, so the toolbar needs no handle to it. The event is a
// local passed by address: listeners must not keep the pointer after Dispatch.
void Open(const char* name) {
  UIEvent e{std::string(name)};
  EventManager::I().Dispatch(Events::UI_OPEN, &e);
}

void SetActive(const engine::Handle<engine::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}

// Clears before adding, so that entries already in the dropdown do not stay ahead of the new ones
// and shift the indices, which the callbacks cast straight to enumeration values.
void Entries(const engine::Handle<engine::Dropdown>& dd, const std::vector<std::string>& texts) {
  if (!dd) return;
  dd->ClearOptions();
  dd->AddOptions(texts);
}

}  // namespace

// Defaulted here, where the node and area panel types that the header only declares are complete.
AdventureMapEditorPanel::AdventureMapEditorPanel() = default;
AdventureMapEditorPanel::~AdventureMapEditorPanel() = default;

// The position in this list is the value cast to ViewState in OnChangViewState, so the order must
// follow that enumeration. The static vector lives until the program ends, which makes the
// returned reference lasting.
const std::vector<std::string>& AdventureMapEditorPanel::ViewTexts() {
  static const std::vector<std::string> texts = {"游戏视图", "顶视图"};
  return texts;
}

// The position is cast to ModeState, so a new mode needs its text at the matching place. SetMode
// also cuts this list at eTrigger, which only works while the trigger text comes last.
const std::vector<std::string>& AdventureMapEditorPanel::ModeTexts() {
  static const std::vector<std::string> texts = {"观看模式", "编辑移动路径区", "编辑探索区域",
                                                 "编辑交互物", "编辑触发器"};
  return texts;
}

const std::vector<std::string>& AdventureMapEditorPanel::WalkableToolTexts() {
  static const std::vector<std::string> texts = {"画刷", "橡皮"};
  return texts;
}

// The paths must have been read from the template by now, since every lookup depends on them. All
// handles are fetched before the Set steps run, because those steps fill the widgets and some
// reach more than one, as the radius does with its slider and field.
void AdventureMapEditorPanel::Awake() {
  engine::Transform& t = transform();
  btnNew = paths.Find<engine::Button>(t, "btnNew");
  btnImport = paths.Find<engine::Button>(t, "btnImport");
  btnExport = paths.Find<engine::Button>(t, "btnExport");
  btnSaveAs = paths.Find<engine::Button>(t, "btnSaveAs");
  menusBar = paths.FindObject(t, "menusBar");
  infoBar = paths.FindObject(t, "infoBar");
  walkableToolBar = paths.FindObject(t, "walkableToolBar");
  itemsBar = paths.Find<UIRecover>(t, "itemsBar");
  view = paths.Find<engine::Dropdown>(t, "view");
  mode = paths.Find<engine::Dropdown>(t, "mode");
  walkableTool = paths.Find<engine::Dropdown>(t, "walkableTool");
  radiusSlider = paths.Find<engine::Slider>(t, "radiusSlider");
  radiusField = paths.Find<engine::InputField>(t, "radiusField");
  sceneName = paths.Find<engine::Text>(t, "sceneName");
  meshFileID = paths.Find<engine::Text>(t, "meshFileID");
  togPaths = paths.Find<engine::Toggle>(t, "togPaths");
  togNodes = paths.Find<engine::Toggle>(t, "togNodes");
  togTrigger = paths.Find<engine::Toggle>(t, "togTrigger");
  togModel = paths.Find<engine::Toggle>(t, "togModel");
  pMapNodeEditor = paths.Find<MapNodeEditorPanel>(t, "pMapNodeEditor");
  pMapAreaEditor = paths.Find<MapAreaEditorPanel>(t, "pMapAreaEditor");
  mMapNodeList = paths.Find<MapNodeList>(t, "mMapNodeList");
  mMapAreaList = paths.Find<MapAreaList>(t, "mMapAreaList");

  AddEventListeners();
  SetFile();
  SetView();
  SetMode();
  SetShow();
  SetWalkableTool();
  SetRadius();
}

// The bus handlers capture this, so they are dropped here, before the panel itself goes away.
void AdventureMapEditorPanel::OnDestroy() { listeners_.clear(); }

void AdventureMapEditorPanel::AddEventListeners() {
  // Wraps a member function as a bus handler and stores its listener. The list container matters:
  // adding an element to a std::list moves none of the others, so a listener stays at the address
  // where Listen was called on it.
  auto on = [this](Events id, void (AdventureMapEditorPanel::*handler)(IEvent*)) {
    listeners_.emplace_back().Listen(id, [this, handler](IEvent* e) { (this->*handler)(e); });
  };
  on(Events::Editor_LoadScene, &AdventureMapEditorPanel::OnLoadScene);
  on(Events::CREATE_MAP_NODE, &AdventureMapEditorPanel::OnNewMapNode);
  on(Events::ALTER_MAP_NODE, &AdventureMapEditorPanel::OnAlterMapNode);
  on(Events::EDITOR_SCENE_LOADED, &AdventureMapEditorPanel::OnSceneLoaded);
  on(Events::SELECT_MAP_AREA, &AdventureMapEditorPanel::OnSelectedArea);
  on(Events::REMOVE_MAP_AREA, &AdventureMapEditorPanel::OnRemoveArea);
}

void AdventureMapEditorPanel::SetFile() {
  if (btnNew) btnNew->onClick.AddListener([this] { OnClickNew(); });
  if (btnImport) btnImport->onClick.AddListener([this] { OnClickImport(); });
  if (btnExport) btnExport->onClick.AddListener([this] { OnClickExport(); });
  if (btnSaveAs) btnSaveAs->onClick.AddListener([this] { OnClickSaveAs(); });
}

void AdventureMapEditorPanel::SetView() {
  if (!view) return;
  Entries(view, ViewTexts());
  // Set without notifying and before the callback is attached, so building the panel does not push
  // a view state to the camera manager.
  view->SetValueWithoutNotify(0);
  view->RefreshShownValue();
  view->onValueChanged.AddListener([this](int s) { OnChangViewState(s); });
}

void AdventureMapEditorPanel::SetMode() {
  if (!mode) return;
  // The trigger mode is entered from the node panels only.
  const auto& texts = ModeTexts();
  // The end iterator stops before eTrigger. The trigger text is at index 4, so the dropdown offers
  // entries 0 to 3, and their indices still equal the mode values because only the tail is cut
  // off.
  Entries(mode, {texts.begin(), texts.begin() + static_cast<int>(ModeState::eTrigger)});
  // Mode 0 is shown but not applied: OnChangModeState does not run here, so no mode event is sent
  // and no panel or grid is switched at this point.
  mode->SetValueWithoutNotify(0);
  mode->RefreshShownValue();
  mode->onValueChanged.AddListener([this](int s) { OnChangModeState(s); });
}

void AdventureMapEditorPanel::SetShow() {
  // Pairs each toggle with its flag, so the toggles start out showing the flags. This comes before
  // the callbacks are attached and sends no notice, so the managers are not called during setup.
  const std::pair<engine::Handle<engine::Toggle>*, bool> toggles[] = {{&togPaths, showPaths},
                                                                      {&togNodes, showNodes},
                                                                      {&togTrigger, showTrigger},
                                                                      {&togModel, showModel}};
  for (const auto& [tog, on] : toggles)
    if (*tog) (*tog)->SetIsOnWithoutNotify(on);
  if (togPaths) togPaths->onValueChanged.AddListener([this](bool on) { SetPathsVisible(on); });
  if (togNodes) togNodes->onValueChanged.AddListener([this](bool on) { SetNodesVisible(on); });
  if (togTrigger)
    togTrigger->onValueChanged.AddListener([this](bool on) { SetTriggerVisible(on); });
  if (togModel) togModel->onValueChanged.AddListener([this](bool on) { SetModelVisible(on); });
}

void AdventureMapEditorPanel::SetWalkableTool() {
  if (!walkableTool) return;
  // Read before the entries are rebuilt and put back afterwards, so the chosen tool survives. With
  // entry 1 selected in the template, the dropdown still stands on 1 once the texts are replaced.
  const int kept = walkableTool->value();
  Entries(walkableTool, WalkableToolTexts());
  walkableTool->SetValueWithoutNotify(kept);
  walkableTool->RefreshShownValue();
  walkableTool->onValueChanged.AddListener([this](int s) { OnChangWalkableToolState(s); });
}

void AdventureMapEditorPanel::SetRadius() {
  if (radiusSlider) {
    // The range goes in before the callback, so a value the slider adjusts to fit it does not come
    // back through OnChangRadius. It also has to precede set_radius below, which writes a value
    // into that range.
    radiusSlider->set_minValue(static_cast<float>(min));
    radiusSlider->set_maxValue(static_cast<float>(max));
    radiusSlider->onValueChanged.AddListener([this](float v) { OnChangRadius(v); });
  }
  // The field answers a finished edit: a value shown after each keystroke
  // would cut "0." short before the "5" of "0.5" is typed.
  if (radiusField)
    radiusField->onEndEdit.AddListener([this](const std::string& text) { OnInputRadius(text); });
  set_radius(static_cast<float>(min));
}

// The one place where the radius changes, whether it comes from the slider, the field or setup.
// Both widgets are updated without notice; otherwise the slider's callback would lead straight
// back here. The value is not clamped, so a caller has to bring one within min and max, as
// OnInputRadius does and the slider's own range ensures.
void AdventureMapEditorPanel::set_radius(float v) {
  _radius = v;
  if (radiusSlider) radiusSlider->SetValueWithoutNotify(v);
  if (radiusField) radiusField->SetTextWithoutNotify(FieldText(v));
  if (CameraManager* hub = CameraManager::Live()) hub->SetWalkableToolRadius(v);
}

void AdventureMapEditorPanel::OnClickNew() { Open("NewMapDatawindow"); }
void AdventureMapEditorPanel::OnClickImport() { Open("LoadMapDataWindow"); }
void AdventureMapEditorPanel::OnClickExport() {
  EventManager::I().Dispatch(Events::Editor_Export_Data, nullptr);
}
void AdventureMapEditorPanel::OnClickSaveAs() { Open("SaveMapDataWindow"); }

void AdventureMapEditorPanel::OnChangViewState(int state) {
  if (CameraManager* hub = CameraManager::Live()) hub->SetViewState(static_cast<ViewState>(state));
}

void AdventureMapEditorPanel::OnChangWalkableToolState(int state) {
  if (CameraManager* hub = CameraManager::Live())
    hub->SetWalkableToolState(static_cast<WalkableToolState>(state));
}

// Applies a mode to the whole editor. The bus hears of it first, then the panels and lists are
// switched, and the camera manager is told last, when the display already fits the mode. For eArea
// the first block takes its else branch and clears away the node tools, the second opens the area
// tools and swaps the grid for the areas, and the brush bar is shown. For eWalkable both else
// branches run and the brush bar is shown as well.
void AdventureMapEditorPanel::OnChangModeState(int state) {
  ObjEvent change(state);
  EventManager::I().Dispatch(Events::Editor_Mode_Change, &change);
  const auto s = static_cast<ModeState>(state);
  if (s == ModeState::eInteractive) {
    if (pMapNodeEditor) pMapNodeEditor->Show();
    ShowNodeList(true);
  } else {
    HideItemsBar();
    UIEvent close{std::string("DragWindow")};
    EventManager::I().Dispatch(Events::UI_CLOSE, &close);
    if (pMapNodeEditor) pMapNodeEditor->Hide();
    ShowNodeList(false);
  }
  if (s == ModeState::eArea) {
    if (pMapAreaEditor) pMapAreaEditor->Show();
    ShowAreaList(true);
    // The grid and the area display take turns: each branch hides one before it shows the other,
    // so the two are not shown together after a mode change.
    MapGridManager::I().Hide();
    MapAreaManager::I().Show();
  } else {
    if (pMapAreaEditor) pMapAreaEditor->Hide();
    ShowAreaList(false);
    MapAreaManager::I().Hide();
    MapGridManager::I().Show();
  }
  SetActive(walkableToolBar, s == ModeState::eWalkable || s == ModeState::eArea);
  if (CameraManager* hub = CameraManager::Live()) hub->SetModeState(s);
}

void AdventureMapEditorPanel::OnChangRadius(float value) { set_radius(value); }

// Text that does not parse changes nothing but the field, which is set back to the radius in
// force. A number outside the range is accepted and clamped: with the default range of 0 to 1, "3"
// becomes 1 and "-2" becomes 0.
void AdventureMapEditorPanel::OnInputRadius(const std::string& text) {
  const auto v = ParseFieldFloat(text);
  if (!v) {
    // Straight to the engine's log: the framework's error channel may be
    // switched off by its configuration.
    engine::Debug::LogError("请输入数字");
    // The field shows the radius that stays.
    if (radiusField) radiusField->SetTextWithoutNotify(FieldText(_radius));
    return;
  }
  set_radius(std::clamp(*v, static_cast<float>(min), static_cast<float>(max)));
}

void AdventureMapEditorPanel::SetPathsVisible(bool on) {
  showPaths = on;
  MapGridManager::I().SetPathsVisible(on);
}

void AdventureMapEditorPanel::SetNodesVisible(bool on) {
  if (on) {
    // showNodes is still false here, so the toggles' handlers leave the
    // models and triggers as they are.
    if (togModel) togModel->set_isOn(showModel);
    if (togTrigger) togTrigger->set_isOn(showTrigger);
    showNodes = true;
  } else {
    // Cleared before the toggles are switched off. Their handlers then return at the showNodes
    // test and leave showTrigger and showModel alone, so the earlier choice is remembered. With
    // models on and triggers off, hiding the nodes turns both toggles off, and showing them again
    // brings back models on and triggers off.
    showNodes = false;
    if (togModel) togModel->set_isOn(false);
    if (togTrigger) togTrigger->set_isOn(false);
  }
  MapNodeManager::I().SetNodesVisible(on);
}

void AdventureMapEditorPanel::SetTriggerVisible(bool on) {
  // While the nodes are hidden a change of this toggle is not stored and does not reach the
  // manager. The flag keeps the last choice made with the nodes visible, and SetNodesVisible
  // restores the toggle from it.
  if (!showNodes) return;
  showTrigger = on;
  MapNodeManager::I().SetTriggerVisible(on);
}

void AdventureMapEditorPanel::SetModelVisible(bool on) {
  if (!showNodes) return;
  showModel = on;
  MapNodeManager::I().SetModelVisible(on);
}

void AdventureMapEditorPanel::ShowItemsBar() {
  if (itemsBar) itemsBar->Show();
}

void AdventureMapEditorPanel::HideItemsBar() {
  if (itemsBar) itemsBar->Hide();
}

void AdventureMapEditorPanel::ShowNodeList(bool on) {
  if (!mMapNodeList) return;
  if (on)
    mMapNodeList->Show();
  else
    mMapNodeList->Hide();
}

void AdventureMapEditorPanel::ShowAreaList(bool on) {
  if (!mMapAreaList) return;
  if (on)
    mMapAreaList->Show();
  else
    mMapAreaList->Hide();
}

void AdventureMapEditorPanel::OnNewMapNode(IEvent* ievt) {
  auto* e = dynamic_cast<ObjEvent*>(ievt);
  // The pointer form of any_cast gives null for another payload type instead of throwing. The type
  // must match exactly: a raw MapGrid pointer in the event would be treated as no cell.
  auto* cell = e ? std::any_cast<engine::Handle<MapGrid>>(&e->obj) : nullptr;
  if (!cell || !*cell) {
    Log::w("CREATE_MAP_NODE without a cell; nothing opened");
    return;
  }
  ShowItemsBar();
  if (pMapAreaEditor) pMapAreaEditor->Hide();
  if (!pMapNodeEditor) return;
  pMapNodeEditor->Show();
  pMapNodeEditor->Init(*cell);
}

// Differs from OnNewMapNode in going on without a payload: the bar and the node panel are opened
// all the same, and the missing node is left to the panel's Init.
void AdventureMapEditorPanel::OnAlterMapNode(IEvent* ievt) {
  auto* e = dynamic_cast<ObjEvent*>(ievt);
  auto* node = e ? std::any_cast<std::shared_ptr<MapNode>>(&e->obj) : nullptr;
  ShowItemsBar();
  if (pMapAreaEditor) pMapAreaEditor->Hide();
  if (!pMapNodeEditor) return;
  pMapNodeEditor->Show();
  // Without a node the panel logs and keeps what it shows.
  pMapNodeEditor->Init(node ? *node : std::shared_ptr<MapNode>());
}

void AdventureMapEditorPanel::OnSelectedArea(IEvent* ievt) {
  auto* e = dynamic_cast<ObjEvent*>(ievt);
  auto* area = e ? std::any_cast<std::shared_ptr<MapAreaData>>(&e->obj) : nullptr;
  if (!area || !*area) {
    Log::w("SELECT_MAP_AREA without an area; nothing opened");
    return;
  }
  ShowItemsBar();
  // The node handlers hide the area panel and this one hides the node panel, so that the two do
  // not share the items bar.
  if (pMapNodeEditor) pMapNodeEditor->Hide();
  if (!pMapAreaEditor) return;
  pMapAreaEditor->Show();
  pMapAreaEditor->Init(*area);
}

void AdventureMapEditorPanel::OnRemoveArea(IEvent*) { HideItemsBar(); }

// The menus bar is activated only here, when a scene load is announced. The info bar is filled now
// and again in OnSceneLoaded, so its texts are read afresh once the scene is there.
void AdventureMapEditorPanel::OnLoadScene(IEvent*) {
  SetActive(menusBar, true);
  SetInfoBar();
}

void AdventureMapEditorPanel::OnSceneLoaded(IEvent*) { SetInfoBar(); }

void AdventureMapEditorPanel::SetInfoBar() {
  SetActive(infoBar, true);
  // Without a current document both texts are emptied, so the name of an earlier one does not
  // linger.
  auto doc = DataManager::I().curSceneNodeFile();
  if (sceneName) sceneName->text = doc ? doc->sceneName : std::string();
  if (meshFileID) meshFileID->text = doc ? doc->fileName : std::string();
}

// The field reader hands the template's JSON to paths, which Awake later searches with. The node
// and area panels are registered along with this one, so a single call covers the toolbar and both
// panels it opens.
void RegisterMainEditorPanel() {
  engine::ComponentFactory::Register<AdventureMapEditorPanel>();
  engine::TemplateFieldReaders::Register<AdventureMapEditorPanel>(
      [](AdventureMapEditorPanel& p, const nlohmann::json& f, const engine::TemplateContext&) {
        p.paths.Read(f);
      });
  RegisterNodeEditorPanel();
  RegisterAreaEditorPanel();
}

}  // namespace com::korvane::tools

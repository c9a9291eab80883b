#pragma once
// The editor's main toolbar: the camera view and editing mode, the walkable
// brush and its radius, the display of paths, nodes, triggers and models,
// the file actions, the loaded document's name and file, and the node and
// area panels it opens when a node or an area is to be edited.

#include <list>
#include <string>

#include "adventure_data/tools_core.h"
#include "editor/ui/editor_lists.h"
#include "editor/ui/panel_support.h"
#include "editor/ui/ui_base.h"
#include "engine/ui/widgets.h"

namespace com::korvane::tools {

class MapNodeEditorPanel;
class MapAreaEditorPanel;
class MapNodeList;
class MapAreaList;

class AdventureMapEditorPanel final : public UIBase {
  ENGINE_TYPE(AdventureMapEditorPanel, "com.korvane.tools.AdventureMapEditorPanel")

  AdventureMapEditorPanel();
  ~AdventureMapEditorPanel() override;

  engine::Handle<engine::Button> btnNew, btnImport, btnExport, btnSaveAs;
  engine::Handle<engine::GameObject> menusBar, infoBar, walkableToolBar;
  engine::Handle<UIRecover> itemsBar;
  engine::Handle<engine::Dropdown> view, mode, walkableTool;
  engine::Handle<engine::Slider> radiusSlider;
  engine::Handle<engine::InputField> radiusField;
  engine::Handle<engine::Text> sceneName, meshFileID;
  engine::Handle<engine::Toggle> togPaths, togNodes, togTrigger, togModel;
  engine::Handle<MapNodeEditorPanel> pMapNodeEditor;
  engine::Handle<MapAreaEditorPanel> pMapAreaEditor;
  engine::Handle<MapNodeList> mMapNodeList;
  engine::Handle<MapAreaList> mMapAreaList;
  PanelPaths paths;

  int min = 0;
  int max = 1;
  bool showPaths = true, showNodes = true, showTrigger = true, showModel = true;

  // Entry texts by enumeration value.
  static const std::vector<std::string>& ViewTexts();
  static const std::vector<std::string>& ModeTexts();
  static const std::vector<std::string>& WalkableToolTexts();

  float radius() const { return _radius; }
  void set_radius(float v);

  void Init(const std::any&) override {}
  void Dispose() override {}

  void OnClickNew();
  void OnClickImport();
  void OnClickExport();
  void OnClickSaveAs();
  void OnChangViewState(int state);
  void OnChangModeState(int state);
  void OnChangWalkableToolState(int state);
  void OnChangRadius(float value);
  void OnInputRadius(const std::string& text);
  void SetPathsVisible(bool on);
  void SetNodesVisible(bool on);
  void SetTriggerVisible(bool on);
  void SetModelVisible(bool on);
  void OnNewMapNode(IEvent* ievt);
  void OnAlterMapNode(IEvent* ievt);
  void OnSelectedArea(IEvent* ievt);
  void OnRemoveArea(IEvent* ievt);
  void OnLoadScene(IEvent* ievt);
  void OnSceneLoaded(IEvent* ievt);
  void SetInfoBar();

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void AddEventListeners();
  void SetFile();
  void SetView();
  void SetMode();
  void SetShow();
  void SetWalkableTool();
  void SetRadius();
  void ShowItemsBar();
  void HideItemsBar();
  void ShowNodeList(bool on);
  void ShowAreaList(bool on);

  float _radius = 0.0f;
  std::list<BusListener> listeners_;
};

void RegisterMainEditorPanel();

}  // namespace com::korvane::tools

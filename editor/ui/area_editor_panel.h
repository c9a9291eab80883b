#pragma once
// The side panel that edits one exploration area as the designer types: its
// name, description, born cell and direction, its unlock conditions and
// whether it is the default unlock area; it also moves the view to the born
// cell.

#include <memory>
#include <string>

#include "adventure_data/scene_document.h"
#include "adventure_data/tools_core.h"
#include "editor/ui/editor_lists.h"
#include "editor/ui/panel_support.h"
#include "engine/ui/widgets.h"

namespace com::korvane::tools {

class DynamicInfinityListRenderer;
class DynamicInfinityItem;

class MapAreaEditorPanel final : public engine::Behaviour {
  ENGINE_TYPE(MapAreaEditorPanel, "com.korvane.tools.MapAreaEditorPanel")

  MapAreaEditorPanel();
  ~MapAreaEditorPanel() override;

  engine::Handle<engine::InputField> iptAreaName, iptAreaId, iptAreaDesc, iptBornX, iptBornY,
      iptBornDir;
  engine::Handle<engine::Button> btnGoToBorn, btnAddCondition, btnDelCondition, btnCreateClouds;
  engine::Handle<engine::Dropdown> ddConditions;
  engine::Handle<engine::Toggle> togDefaultUnlockArea;
  engine::Handle<DynamicInfinityListRenderer> dilrConditions, dilrClouds;
  PanelPaths paths;

  std::shared_ptr<MapAreaData> data;
  int m_curConditionId = -1;

  void Show();
  void Hide();
  void Init(std::shared_ptr<MapAreaData> area);
  void Refresh();
  void OnChangeAreaName(const std::string& name);
  void OnChangeAreaDesc(const std::string& desc);
  void OnChangeBornX(const std::string& text);
  void OnChangeBornY(const std::string& text);
  void OnChangeBornDir(const std::string& text);
  void OnSetUnlock(bool value);
  void OnGoBorn();
  void OnAddCondition();
  void OnDelCondition();
  void OnSelectCondition(DynamicInfinityItem& item);
  void OnSelectCloud(DynamicInfinityItem&) {}
  void OnSelectScope(DynamicInfinityItem&) {}
  void OnCreateMesh() {}
  void OnAddMapAreaScope(IEvent*) {}
  // Merges the meshes of obj and its active descendants into obj's own
  // filter and hides the objects they came from; obj stays shown.
  static void CombineMesh(const engine::Handle<engine::GameObject>& obj);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void ReloadConditions();
  void ReloadClouds();
  // Sets the two lists up on first use.
  void SetUpLists();
  void ShowText(const engine::Handle<engine::InputField>& field, const std::string& text);

  // True while Init shows the record: the fields' handlers then write
  // nothing back (a float's text may not give the same float again).
  bool binding_ = false;
  bool listsSetUp_ = false;
  BusListener scopeListener_;
};

void RegisterAreaEditorPanel();

}  // namespace com::korvane::tools

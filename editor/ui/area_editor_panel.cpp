/*
 * Binds one MapAreaData record to the widgets of the area panel. Awake finds the widgets and
 * connects their handlers; Init then takes the shared record, shows it and loads the condition and
 * cloud lists, and from there the handlers write edits straight into that record. The binding_
 * flag separates the two directions: while Init fills the text fields, their handlers must not
 * write back. Conditions are added from the unlock table and removed through the selection kept in
 * m_curConditionId. CombineMesh stands apart from the record and merges a hierarchy's meshes into
 * its root.
 */
#include "editor/ui/area_editor_panel.h"

#include <algorithm>

#include "adventure_data/data_manager.h"
#include "core/log.h"
#include "editor/camera_manager.h"
#include "editor/map_grid.h"
#include "editor/ui/dynamic_infinity_list.h"
#include "editor/ui/editor_lists.h"
#include "engine/graphics/mesh_util.h"
#include "engine/graphics/renderer.h"
#include "engine/object/template.h"

namespace com::korvane::tools {

using Korvane::Log;

MapAreaEditorPanel::MapAreaEditorPanel() = default;
MapAreaEditorPanel::~MapAreaEditorPanel() = default;

// Widgets are looked up by the paths that the template reader stored, so those must be read before
// this runs. A widget that isn't found leaves an empty handle, which is why the code tests a
// handle before using it.
void MapAreaEditorPanel::Awake() {
  engine::Transform& t = transform();
  iptAreaName = paths.Find<engine::InputField>(t, "iptAreaName");
  iptAreaId = paths.Find<engine::InputField>(t, "iptAreaId");
  iptAreaDesc = paths.Find<engine::InputField>(t, "iptAreaDesc");
  iptBornX = paths.Find<engine::InputField>(t, "iptBornX");
  iptBornY = paths.Find<engine::InputField>(t, "iptBornY");
  iptBornDir = paths.Find<engine::InputField>(t, "iptBornDir");
  btnGoToBorn = paths.Find<engine::Button>(t, "btnGoToBorn");
  btnAddCondition = paths.Find<engine::Button>(t, "btnAddCondition");
  btnDelCondition = paths.Find<engine::Button>(t, "btnDelCondition");
  btnCreateClouds = paths.Find<engine::Button>(t, "btnCreateClouds");
  ddConditions = paths.Find<engine::Dropdown>(t, "ddConditions");
  togDefaultUnlockArea = paths.Find<engine::Toggle>(t, "togDefaultUnlockArea");
  dilrConditions = paths.Find<DynamicInfinityListRenderer>(t, "dilrConditions");
  dilrClouds = paths.Find<DynamicInfinityListRenderer>(t, "dilrClouds");

  if (btnGoToBorn) btnGoToBorn->onClick.AddListener([this] { OnGoBorn(); });
  if (btnAddCondition) btnAddCondition->onClick.AddListener([this] { OnAddCondition(); });
  if (btnDelCondition) btnDelCondition->onClick.AddListener([this] { OnDelCondition(); });
  if (btnCreateClouds) btnCreateClouds->onClick.AddListener([this] { OnCreateMesh(); });
  auto onText = [](const engine::Handle<engine::InputField>& f, auto handler) {
    if (f) f->onValueChanged.AddListener(handler);
  };
  // iptAreaId gets no handler: the id is shown, but typing there never reaches the record.
  onText(iptAreaName, [this](const std::string& v) { OnChangeAreaName(v); });
  onText(iptAreaDesc, [this](const std::string& v) { OnChangeAreaDesc(v); });
  onText(iptBornX, [this](const std::string& v) { OnChangeBornX(v); });
  onText(iptBornY, [this](const std::string& v) { OnChangeBornY(v); });
  onText(iptBornDir, [this](const std::string& v) { OnChangeBornDir(v); });
  if (togDefaultUnlockArea)
    togDefaultUnlockArea->onValueChanged.AddListener([this](bool on) { OnSetUnlock(on); });

  scopeListener_.Listen(Events::ADD_MAP_AREA_SCOPE, [this](IEvent* e) { OnAddMapAreaScope(e); });
}

// The bus callback captures this, so it has to be taken off the bus before the panel goes away.
void MapAreaEditorPanel::OnDestroy() { scopeListener_.Reset(); }

void MapAreaEditorPanel::Show() {
  if (auto go = gameObject()) go->SetActive(true);
}

void MapAreaEditorPanel::Hide() {
  if (auto go = gameObject()) go->SetActive(false);
}

void MapAreaEditorPanel::ShowText(const engine::Handle<engine::InputField>& field,
                                  const std::string& text) {
  if (field) field->set_text(text);
}

// The panel shares ownership of the record, so edits land in the caller's area directly and there
// is no separate apply step. A null area also replaces the previous one, after which the handlers
// do nothing or report that no area is selected.
void MapAreaEditorPanel::Init(std::shared_ptr<MapAreaData> area) {
  data = std::move(area);
  if (!data) {
    Log::w("the area panel was opened without an area");
    return;
  }
  // Set without notifying, because OnSetUnlock would otherwise take the display of the state for
  // the designer's choice and change the default unlock area.
  if (togDefaultUnlockArea)
    togDefaultUnlockArea->SetIsOnWithoutNotify(MapAreaManager::I().defaultUnlockArea == data->id);
  // ShowText sets the text in the notifying way, so the handlers may run during these lines. The
  // flag must cover all the ShowText calls and be cleared afterwards, or later typing would be
  // ignored.
  binding_ = true;
  ShowText(iptAreaName, data->name);
  ShowText(iptAreaId, std::to_string(data->id));
  ShowText(iptAreaDesc, data->desc);
  ShowText(iptBornX, std::to_string(data->born.x));
  ShowText(iptBornY, std::to_string(data->born.y));
  ShowText(iptBornDir, FieldText(data->dir));
  binding_ = false;
  if (ddConditions) {
    ddConditions->ClearOptions();
    ddConditions->AddOptions(DataManager::I().unlockList);
    ddConditions->SetValueWithoutNotify(0);
    ddConditions->RefreshShownValue();
  }
  // The renderers have to be initialised before they are given data, so this comes ahead of both
  // reloads.
  SetUpLists();
  ReloadConditions();
  ReloadClouds();
}

void MapAreaEditorPanel::Refresh() {
  EventManager::I().Dispatch(Events::UPDATE_MAP_AREA_LIST, nullptr);
}

// The list refresh is sent even while Init is binding; only the write to the record is held back.
void MapAreaEditorPanel::OnChangeAreaName(const std::string& name) {
  if (!data) return;
  if (!binding_) data->name = name;
  Refresh();
}

void MapAreaEditorPanel::OnChangeAreaDesc(const std::string& desc) {
  if (data && !binding_) data->desc = desc;
}

// When the text doesn't parse as an integer, as may happen halfway through typing, the record
// keeps its last good value and the field is left as typed.
void MapAreaEditorPanel::OnChangeBornX(const std::string& text) {
  if (!data || binding_) return;
  if (auto v = ParseFieldInt(text)) data->born.x = *v;
}

void MapAreaEditorPanel::OnChangeBornY(const std::string& text) {
  if (!data || binding_) return;
  if (auto v = ParseFieldInt(text)) data->born.y = *v;
}

void MapAreaEditorPanel::OnChangeBornDir(const std::string& text) {
  if (!data || binding_) return;
  if (auto v = ParseFieldFloat(text)) data->dir = *v;
}

void MapAreaEditorPanel::OnSetUnlock(bool value) {
  if (!data) {
    Log::t("没有选择区域");
    return;
  }
  MapAreaManager::I().OnSetDefaultUnlockArea(*data, value);
}

// The born cell stores the column in x and the row in y, so the arguments are swapped here: born
// (3, 5) asks for row 5, column 3. MapOffset then shifts the grid position to where the map
// stands.
void MapAreaEditorPanel::OnGoBorn() {
  if (!data) return;
  const engine::Vector3 p =
      MapGridManager::GetPosByRowCol(data->born.y, data->born.x) + AdventureConst::MapOffset;
  if (CameraManager* hub = CameraManager::Live()) hub->MoveCameraViewToWorldPoint(p);
}

void MapAreaEditorPanel::OnAddCondition() {
  if (!data) {
    Log::t("没有选择区域");
    return;
  }
  // The selector's index is used directly as a position in the unlock table, so unlockList must
  // keep the table's row order. Without a selector, row 0 is taken.
  auto u = DataManager::I().unlocks.Get(ddConditions ? ddConditions->value() : 0);
  if (!u) {
    // An empty unlock table (or a selector without entries) has no row to add.
    Log::t("没有可添加的解锁条件");
    return;
  }
  Log::f("condition index = {3}, name = {0}, desc = {1}, tmplId = {2}", u->name.value_or(""),
         u->description.value_or(""), u->tmplId, u->xIndex);
  auto& conditions = data->conditions;
  // An area holds a condition at most once through this path; the check compares template ids, not
  // list positions.
  if (std::find(conditions.begin(), conditions.end(), u->tmplId) != conditions.end()) {
    Log::t("条件已存在!!!!!");
    return;
  }
  conditions.push_back(u->tmplId);
  ReloadConditions();
}

// The value -1 means that no condition is selected. It is put back after a deletion, so a second
// press asks for a new selection instead of looking for the id just removed.
void MapAreaEditorPanel::OnDelCondition() {
  if (m_curConditionId == -1 || !data) {
    Log::t("先选择要删除的条件");
    return;
  }
  auto& conditions = data->conditions;
  if (auto it = std::find(conditions.begin(), conditions.end(), m_curConditionId);
      it != conditions.end())
    conditions.erase(it);
  ReloadConditions();
  m_curConditionId = -1;
}

// Both checks fail quietly: the pointer form of any_cast returns null for another type instead of
// throwing, so an item without an int id leaves the selection as it was.
void MapAreaEditorPanel::OnSelectCondition(DynamicInfinityItem& item) {
  if (!dynamic_cast<MapConditionItem*>(&item)) return;
  if (const int* id = std::any_cast<int>(&item.GetData())) m_curConditionId = *id;
}

void MapAreaEditorPanel::SetUpLists() {
  if (listsSetUp_) return;
  // Set before the attempt, so the click handlers are not connected twice when Init runs again. A
  // set-up that throws is logged and not repeated.
  listsSetUp_ = true;
  try {
    if (dilrConditions)
      dilrConditions->InitRendererList([this](DynamicInfinityItem& c) { OnSelectCondition(c); },
                                       nullptr);
    if (dilrClouds)
      dilrClouds->InitRendererList([this](DynamicInfinityItem& c) { OnSelectCloud(c); }, nullptr);
  } catch (const std::runtime_error& e) {
    Log::e(std::string("the area panel's lists cannot be set up: ") + e.what());
  }
}

void MapAreaEditorPanel::ReloadConditions() {
  if (!dilrConditions || !data) return;
  try {
    dilrConditions->SetDataProvider(data->conditions);
    dilrConditions->RefreshDataProvider();
  } catch (const std::runtime_error& e) {
    Log::e(std::string("the conditions list: ") + e.what());
  }
}

void MapAreaEditorPanel::ReloadClouds() {
  if (!dilrClouds || !data) return;
  try {
    dilrClouds->SetDataProvider(data->clouds);
    dilrClouds->RefreshDataProvider();
  } catch (const std::runtime_error& e) {
    Log::e(std::string("the clouds list: ") + e.what());
  }
}

void MapAreaEditorPanel::CombineMesh(const engine::Handle<engine::GameObject>& obj) {
  if (!obj) return;
  auto own = obj->GetComponent<engine::MeshFilter>();
  if (!own) {
    Log::e("CombineMesh: " + obj->name() + " has no mesh filter to hold the merged mesh");
    return;
  }
  std::vector<engine::CombineInstance> parts;
  // The gathered filters include obj's own, so obj's mesh is part of the result and obj is
  // switched off in this loop too; that is why it is switched on again at the end. The matrix
  // carries each part's vertices into world space.
  for (const auto& filter : obj->GetComponentsInChildren<engine::MeshFilter>()) {
    parts.push_back({filter->sharedMesh(), filter->transform().localToWorldMatrix()});
    filter->gameObject()->SetActive(false);
  }
  own->set_sharedMesh(engine::CombineMeshes(parts));
  obj->SetActive(true);
}

void RegisterAreaEditorPanel() {
  engine::ComponentFactory::Register<MapAreaEditorPanel>();
  // This reader fills the paths that Awake resolves, while the factory registration lets the panel
  // be created by its type.
  engine::TemplateFieldReaders::Register<MapAreaEditorPanel>(
      [](MapAreaEditorPanel& p, const nlohmann::json& f, const engine::TemplateContext&) {
        p.paths.Read(f);
      });
}

}  // namespace com::korvane::tools

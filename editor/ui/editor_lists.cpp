/*
 * Connects the editor's nodes, areas and trigger cells to pooled virtual lists. The list
 * components look for their renderer in Awake and give it a select callback and a data provider;
 * the renderer hands entries to cells as std::any, which the cells unpack into text. A click runs
 * Select on the cell and returns to the list, which moves the camera and, for nodes and areas,
 * dispatches an event. Callbacks capture handles and test them first, so a call arriving after the
 * component is gone does nothing.
 */
#include "editor/ui/editor_lists.h"

#include <nlohmann/json.hpp>

#include "adventure_data/data_manager.h"
#include "editor/camera_manager.h"
#include "editor/ui/drag_window.h"
#include "editor/ui/node_info_tool.h"
#include "engine/object/template.h"
#include "engine/ui/toolkit.h"

namespace com::korvane::tools {

using engine::Vector3;
using nlohmann::json;

namespace {

// Does nothing without a live camera manager, so selecting still works when there is no camera to
// move.
void MoveCameraTo(Vector3 p) {
  if (CameraManager* hub = CameraManager::Live()) hub->MoveCameraViewToWorldPoint(p);
}

// An empty path means the widget was not configured and gives an empty handle, as does a path that
// leads nowhere. Only the object at the path is asked for the component, not its children.
template <class T>
engine::Handle<T> At(engine::Transform& from, const std::string& path) {
  if (path.empty()) return {};
  engine::Transform* t = from.FindRelative(path);
  return t ? t->GetComponent<T>() : engine::Handle<T>();
}

// Matches only an entry stored as exactly std::shared_ptr<T>; another type, an empty any or a null
// pointer gives null. The result is borrowed and lasts only as long as something still owns the
// record.
template <class T>
const T* Entry(const std::any& data) {
  if (const auto* p = std::any_cast<std::shared_ptr<T>>(&data)) return p->get();
  return nullptr;
}

}  // namespace

// ---- BusListener ----

void BusListener::Listen(Events evt, EventManager::EventDelegate fn) {
  // A listener holds one subscription at a time, so the former one is dropped before the new one
  // is made.
  Reset();
  auto bus = EventManager::Shared();
  id_ = bus->AddListener(evt, std::move(fn));
  evt_ = evt;
  // Held weakly, so a subscription does not keep the bus alive.
  bus_ = bus;
}

void BusListener::Reset() {
  if (auto bus = bus_.lock(); bus && id_ >= 0) {
    try {
      // A registration the bus no longer knows counts as removed. Reset also runs in the
      // destructor, where an escaping exception would end the program.
      bus->DelListener(evt_, id_);
    } catch (const std::out_of_range&) {
    }
  }
  // Clearing both makes a second Reset harmless, as when OnDestroy is followed by the destructor.
  bus_.reset();
  id_ = -1;
}

// ---- cells ----

MapListItem::MapListItem() = default;
MapListItem::~MapListItem() = default;

void MapListItem::Awake() { TakeWidgets(); }

// Called from Awake and again from SetText, so a cell can be written to whichever comes first.
// Handles that are already set are kept.
void MapListItem::TakeWidgets() {
  if (!btn) btn = GetComponent<engine::Button>();
  if (!txt) txt = GetComponentInChildren<engine::Text>(true);
  // SetText comes here on every draw; without the flag each redraw would add a listener, and one
  // click would select several times.
  if (btn && !wired_) {
    wired_ = true;
    engine::Handle<MapListItem> self(this);
    btn->onClick.AddListener([self] {
      if (self) self->Select();
    });
  }
}

void MapListItem::SetText(const std::string& text) {
  TakeWidgets();
  if (txt) txt->text = text;
}

void MapListItem::OnDestroy() {
  // Clears the whole click event, including listeners that others added to this button.
  if (btn) btn->onClick.RemoveAllListeners();
}

// A record with id 12, name Gate, x 3 and y 4 gives "12, Gate, (3,4)".
std::string MapNodeItem::Format(const MapNodeData& d) {
  return std::to_string(d.tmplId) + ", " + d.name + ", (" + std::to_string(d.x) + "," +
         std::to_string(d.y) + ")";
}

MapNodeItem::MapNodeItem() = default;
MapNodeItem::~MapNodeItem() = default;
void MapNodeItem::OnRenderer() {
  // An entry of another type, or a null record, leaves the text as it was.
  if (const auto* d = Entry<MapNodeData>(mData)) SetText(Format(*d));
}

MapScopeItem::MapScopeItem() = default;
MapScopeItem::~MapScopeItem() = default;
void MapScopeItem::OnRenderer() {
  if (const auto* d = Entry<MapNodeData>(mData)) SetText(MapNodeItem::Format(*d));
}

MapTriggerItem::MapTriggerItem() = default;
MapTriggerItem::~MapTriggerItem() = default;
void MapTriggerItem::OnRenderer() {
  const auto* cell = std::any_cast<engine::Handle<MapGrid>>(&mData);
  // The entry may be missing or of another type, or the handle may point at no grid cell; both are
  // tested before the transform is read.
  if (!cell || !*cell) return;
  // World positions include the map offset, so it is taken off before the row and column are
  // worked out.
  const V2Int rc = MapGridManager::I().GetRowColByPos((*cell)->transform().position() -
                                                      AdventureConst::MapOffset);
  SetText("(" + std::to_string(rc.x) + "," + std::to_string(rc.y) + ")");
}

MapAreaItem::MapAreaItem() = default;
MapAreaItem::~MapAreaItem() = default;
void MapAreaItem::OnRenderer() {
  if (const auto* d = Entry<MapAreaData>(mData)) SetText(std::to_string(d->id) + ":" + d->name);
}

MapCloudItem::MapCloudItem() = default;
MapCloudItem::~MapCloudItem() = default;
void MapCloudItem::OnRenderer() {
  // Tries a cloud stored by value first, then a shared one.
  const MapAreaCloudData* d = std::any_cast<MapAreaCloudData>(&mData);
  if (!d) d = Entry<MapAreaCloudData>(mData);
  if (d) SetText(std::to_string(d->index));
}

MapConditionItem::MapConditionItem() = default;
MapConditionItem::~MapConditionItem() = default;
void MapConditionItem::OnRenderer() {
  const int* id = std::any_cast<int>(&mData);
  if (!id) return;
  auto row = DataManager::I().unlocks.GetByTmplId(*id);
  // An id without a row, or a row without a name, leaves the text unchanged.
  if (row && row->name) SetText(*row->name);
}

// ---- MapNodeList ----

MapNodeList::MapNodeList() = default;
MapNodeList::~MapNodeList() = default;

void MapNodeList::Awake() {
  dilr = At<DynamicInfinityListRenderer>(transform(), dilrPath);
  // Used when no path was set or the path found no list.
  if (!dilr) dilr = GetComponentInChildren<DynamicInfinityListRenderer>(true);
  engine::Handle<MapNodeList> self(this);
  listener_.Listen(Events::UI_NODE_LIST_UPDATE, [self](IEvent* e) {
    if (self) self->OnUpdateList(e);
  });
  if (!dilr) throw std::runtime_error("MapNodeList has no DynamicInfinityListRenderer below it");
  dilr->InitRendererList(
      [self](DynamicInfinityItem& cell) {
        if (self) self->OnSelectNode(cell);
      },
      nullptr);
  // Starts with an empty provider, because refreshing a list that has none throws.
  dilr->SetDataProvider(std::vector<std::shared_ptr<MapNodeData>>{});
}

void MapNodeList::OnDestroy() { listener_.Reset(); }

// The payload is not read, which is why Show can pass null. The provider is set before the
// refresh, which needs one.
void MapNodeList::OnUpdateList(IEvent*) {
  if (!dilr) return;
  dilr->SetDataProvider(MapNodeManager::I().GetNodeData());
  dilr->RefreshDataProvider();
}

void MapNodeList::Show() {
  gameObject()->SetActive(true);
  OnUpdateList(nullptr);
}

void MapNodeList::Hide() { gameObject()->SetActive(false); }

void MapNodeList::OnSelectNode(DynamicInfinityItem& cell) {
  if (!cell.GetData().has_value()) return;
  // Takes its own shared pointer, so the record outlives a listener that rebuilds the list during
  // the dispatch below. A cell holding another type would throw bad_any_cast here.
  const auto data = cell.GetData<std::shared_ptr<MapNodeData>>();
  if (!data) return;
  // Rows come from y and columns from x: a record at x 3, y 4 asks for row 4, column 3.
  MoveCameraTo(MapGridManager::GetPosByRowCol(data->y, data->x) + AdventureConst::MapOffset);
  // A record whose node was deleted only moves the camera.
  if (auto node = MapNodeManager::I().GetNode(data->tmplId)) {
    // The event lives on the stack, so a listener must copy what it wants to keep.
    ObjEvent e{std::any(node)};
    EventManager::I().Dispatch(Events::ALTER_MAP_NODE, &e);
  }
}

// ---- MapAreaList ----

MapAreaList::MapAreaList() = default;
MapAreaList::~MapAreaList() = default;

// Handles already set win over the paths, and missing widgets are tolerated. Setting up the
// renderer is left to Show.
void MapAreaList::Awake() {
  if (!dilr) dilr = At<DynamicInfinityListRenderer>(transform(), dilrPath);
  if (!btnAddArea) btnAddArea = At<engine::Button>(transform(), btnAddPath);
  if (!btnDelArea) btnDelArea = At<engine::Button>(transform(), btnDelPath);
  engine::Handle<MapAreaList> self(this);
  listener_.Listen(Events::UPDATE_MAP_AREA_LIST, [self](IEvent* e) {
    if (self) self->OnUpdate(e);
  });
  if (btnAddArea)
    btnAddArea->onClick.AddListener([self] {
      if (self) self->OnAdd();
    });
  if (btnDelArea) {
    btnDelArea->onClick.AddListener([self] {
      if (self) self->OnDel();
    });
    // Nothing is selected yet, so there is nothing to delete.
    btnDelArea->set_interactable(false);
  }
}

void MapAreaList::OnDestroy() { listener_.Reset(); }

void MapAreaList::Refresh() {
  if (dilr) dilr->RefreshDataProvider();
}

void MapAreaList::Show() {
  gameObject()->SetActive(true);
  if (!dilr) return;
  engine::Handle<MapAreaList> self(this);
  // Runs on every Show, but a renderer that is already set up ignores the repeat.
  dilr->InitRendererList(
      [self](DynamicInfinityItem& cell) {
        if (self) self->OnSelectItem(cell);
      },
      nullptr);
  // Read through the manager each time: a level load gives it another list.
  dilr->SetDataProvider(MakeLiveDataProvider<std::shared_ptr<MapAreaData>>(
      [] { return &MapAreaManager::I().listArea(); }));
  // The list notices added or removed areas only on a refresh, even though the provider reads live
  // data.
  dilr->RefreshDataProvider();
}

void MapAreaList::Hide() { gameObject()->SetActive(false); }

void MapAreaList::OnAdd() {
  MapAreaManager::I().CreateArea();
  Refresh();
}

void MapAreaList::OnDel() {
  // A disabled delete does nothing even when its click is sent by hand: the
  // kept cell may by now show another area.
  if (!selectedItem || (btnDelArea && !btnDelArea->interactable())) return;
  const auto* data = Entry<MapAreaData>(selectedItem->GetData());
  if (!data) return;
  // The manager gets a copy, so its argument does not depend on the record it is removing.
  const MapAreaData copy = *data;
  MapAreaManager::I().RemoveArea(copy);
  Refresh();
  // Stays off until another area is selected.
  if (btnDelArea) btnDelArea->set_interactable(false);
}

void MapAreaList::OnUpdate(IEvent*) { Refresh(); }

void MapAreaList::OnSelectItem(DynamicInfinityItem& cell) {
  // Keeps the cell, not its record; OnDel reads whatever entry the cell holds at that moment.
  if (auto* item = dynamic_cast<MapAreaItem*>(&cell))
    selectedItem = engine::Handle<MapAreaItem>(item);
  if (btnDelArea) btnDelArea->set_interactable(true);
  if (!cell.GetData().has_value()) return;
  const auto data = cell.GetData<std::shared_ptr<MapAreaData>>();
  if (!data) return;
  MoveCameraTo(MapGridManager::GetPosByRowCol(data->born.y, data->born.x) +
               AdventureConst::MapOffset);
  auto& areas = MapAreaManager::I();
  // The current area and its id change together and before the dispatch, so listeners that ask the
  // manager already see the new selection.
  areas.m_curArea = data;
  areas.m_curAreaId = data->id;
  ObjEvent e{std::any(data)};
  EventManager::I().Dispatch(Events::SELECT_MAP_AREA, &e);
}

// ---- MapTriggerList ----

MapTriggerList::MapTriggerList() = default;
MapTriggerList::~MapTriggerList() = default;

void MapTriggerList::Awake() {
  dilr = At<DynamicInfinityListRenderer>(transform(), dilrPath);
  if (!dilr) dilr = GetComponentInChildren<DynamicInfinityListRenderer>(true);
  if (!dilr) throw std::runtime_error("MapTriggerList has no DynamicInfinityListRenderer below it");
  engine::Handle<MapTriggerList> self(this);
  // Only the callback is set here; the data comes with each Show.
  dilr->InitRendererList(
      [self](DynamicInfinityItem& cell) {
        if (self) self->OnSelect(cell);
      },
      nullptr);
}

void MapTriggerList::Show(std::shared_ptr<MapNode> n) {
  gameObject()->SetActive(true);
  node = std::move(n);
  // A null node and a node without a trigger both show the empty vector, which clears the cells of
  // the node shown before.
  isEmpty = !node || !node->mTrigger;
  if (!dilr) return;
  dilr->SetDataProvider(isEmpty ? empty : node->mTrigger->GetTriggerGrids());
  dilr->RefreshDataProvider();
}

void MapTriggerList::OnSelect(DynamicInfinityItem& cell) {
  if (!cell.GetData().has_value()) return;
  const auto grid = cell.GetData<engine::Handle<MapGrid>>();
  // A grid cell's transform already includes the map offset, so none is added here, unlike for
  // nodes and areas.
  if (grid) MoveCameraTo(grid->transform().position());
}

// ---- registration ----

void RegisterEditorLists() {
  RegisterDynamicInfinityList();
  RegisterNodeInfoTool();
  engine::ComponentFactory::Register<DragWindow>();
  engine::ComponentFactory::Register<MapNodeItem>();
  engine::ComponentFactory::Register<MapScopeItem>();
  engine::ComponentFactory::Register<MapTriggerItem>();
  engine::ComponentFactory::Register<MapAreaItem>();
  engine::ComponentFactory::Register<MapCloudItem>();
  engine::ComponentFactory::Register<MapConditionItem>();
  engine::ComponentFactory::Register<MapNodeList>();
  engine::ComponentFactory::Register<MapAreaList>();
  engine::ComponentFactory::Register<MapTriggerList>();
  // The readers only store paths, which Awake resolves later. A missing key gives an empty path
  // and so the search for the first list below; a value that is not a string throws.
  engine::TemplateFieldReaders::Register<MapNodeList>(
      [](MapNodeList& l, const json& f, const engine::TemplateContext&) {
        l.dilrPath = f.value("dilr", std::string());
      });
  engine::TemplateFieldReaders::Register<MapTriggerList>(
      [](MapTriggerList& l, const json& f, const engine::TemplateContext&) {
        l.dilrPath = f.value("dilr", std::string());
      });
  // There is no fallback search for this list: a path left out leaves that widget unset unless its
  // handle was filled beforehand.
  engine::TemplateFieldReaders::Register<MapAreaList>(
      [](MapAreaList& l, const json& f, const engine::TemplateContext&) {
        l.dilrPath = f.value("dilr", std::string());
        l.btnAddPath = f.value("btnAddArea", std::string());
        l.btnDelPath = f.value("btnDelArea", std::string());
      });
}

}  // namespace com::korvane::tools

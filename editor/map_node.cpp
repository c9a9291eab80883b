/*
 * Turns the current document's nodes and areas into scene objects and carries edits back to its
 * records. Each node claims a base cell of the MapGridManager grid and draws a footprint, an
 * optional object with a ring of bordering cells, and an optional trigger whose cells can be
 * toggled. Areas use a second grid of the same size, where each cell holds an area id. Nodes share
 * their records with the document, and GetNodeData and GetAreaShape gather what the scene holds.
 * MapGridManager must have set the map offset and laid its cells first, because node positions,
 * base cells and both layers depend on them.
 */
#include "editor/map_node.h"

#include <algorithm>
#include <cmath>

#include "adventure_data/data_manager.h"
#include "core/log.h"
#include "editor/boot.h"
#include "editor/camera_manager.h"
#include "editor/ui/ui_base.h"
#include "engine/graphics/mesh_util.h"
#include "engine/graphics/renderer.h"
#include "engine/physics/physics.h"

namespace com::korvane::tools {

using engine::Vector3;
using Korvane::Log;

namespace {

// Gives 1 for an odd column of either sign. Column offsets from a base cell need this: the columns
// at -1 and +1 are both shifted the same way.
int AbsMod2(int c) { return std::abs(c % 2); }

// Destroys without delay, so a removed object is gone before the code that follows builds its
// replacement.
void DestroyNow(const engine::Handle<engine::GameObject>& go) {
  if (go) engine::Object::DestroyImmediate(engine::Handle<engine::Object>(go));
}

void DestroyNow(const engine::Handle<MapGrid>& cell) {
  if (cell) DestroyNow(cell->gameObject());
}

// A cell copy for a footprint, a close ring or a trigger: site label off,
// value label empty.
void Plain(MapGrid& cell) {
  if (cell.txtSite) cell.txtSite->gameObject()->SetActive(false);
  if (cell.txtValue) cell.txtValue->text.clear();
}

Vector3 GridScale() { return AdventureConst::GridScale * AdventureConst::GridSize; }

// An existing child is returned untouched, so a template's own placement of it is kept.
engine::Transform* EnsureChild(engine::GameObject& go, const char* name) {
  if (engine::Transform* t = go.transform().Find(name)) return t;
  auto child = engine::GameObject::Create(name);
  child->transform().SetParent(&go.transform(), false);
  child->transform().set_localPosition({0, 0, 0});
  return &child->transform();
}

}  // namespace

// ---- MapTrigger ----

MapTrigger::MapTrigger(int id) {
  Init(std::to_string(id));
  SetTriggerId(id);
}

void MapTrigger::SetTriggerId(int id) {
  triggerId = id;
  tmpl = DataManager::I().triggers.GetByTmplId(id);
}

// Without a stored area the trigger starts with its base cell alone; without a base cell as well
// it starts empty.
void MapTrigger::OnInit(engine::Handle<MapGrid> base, const std::vector<V2Int>& triggerArea) {
  SetBaseGrid(std::move(base));
  if (!triggerArea.empty())
    SetTriggerArea(triggerArea);
  else if (baseGrid)
    AddArea(*baseGrid);
}

// Each entry goes through the toggle, so the list must name a cell once: a second mention would
// take it out again.
void MapTrigger::SetTriggerArea(const std::vector<V2Int>& triggerArea) {
  for (const V2Int& cell : triggerArea) AddTriggerArea(cell.x, cell.y);
}

// Toggles one cell given by its absolute column and row, in that order. A cell that can be copied
// from the grid is drawn; any other goes on the outside list, so that GetTriggerArea still returns
// it.
void MapTrigger::AddTriggerArea(int col, int row) {
  engine::Handle<MapGrid> cell = MapGridManager::I().GetGrid(row, col);
  if (baseGrid && cell) {
    // Cells are keyed by their offset from the base, in the form MapGrid::SetSite uses. With the
    // base at row 4, column 3, the cell at row 5, column 2 gets 10000 - 1 = 9999.
    const int key = (row - baseGrid->row) * 10000 + col - baseGrid->col;
    if (grids.count(key))
      RemoveArea(key);
    else
      AddArea(*cell);
    return;
  }
  // No grid cell to copy (or no base to key it by): the cell is kept as
  // stored and toggled like any other, but not drawn.
  auto same = [&](const V2Int& v) { return v.x == col && v.y == row; };
  if (auto it = std::find_if(outside.begin(), outside.end(), same); it != outside.end()) {
    outside.erase(it);
  } else {
    Log::w("trigger " + std::to_string(triggerId) + ": cell (" + std::to_string(col) + ", " +
           std::to_string(row) + ") is outside the grid; kept, not drawn");
    outside.emplace_back(col, row);
  }
  EventManager::I().Dispatch(Events::Map_Trigger_Update, nullptr);
}

void MapTrigger::AddTriggerArea(MapGrid& grid) {
  if (!baseGrid) return;
  const int key = (grid.row - baseGrid->row) * 10000 + grid.col - baseGrid->col;
  if (grids.count(key))
    RemoveArea(key);
  else
    AddArea(grid);
}

// Draws a copy of the grid cell as part of the trigger. The site is rewritten as an offset from
// the base before the copy is stored, because SetSite also computes the key it is stored under.
void MapTrigger::AddArea(const MapGrid& grid) {
  if (!baseGrid || !gameObject) return;
  auto c = grid.Clone();
  if (!c) return;
  Plain(*c);
  c->SetSite(grid.row - baseGrid->row, grid.col - baseGrid->col);
  engine::Transform& t = c->transform();
  // Parenting keeps the world position, so the copy stays over the cell it came from; only its
  // height is then changed. As a child of the trigger it follows the node when that moves.
  t.SetParent(transform(), true);
  const Vector3 local = t.localPosition();
  t.set_localPosition({local.x, offsetY, local.z});
  c->ChangeState(MapGridState::Trigger);
  grids[c->key] = c;
  EventManager::I().Dispatch(Events::Map_Trigger_Update, nullptr);
}

// The handle is copied out because erasing the entry invalidates the iterator. The entry is gone
// before the event is sent, so a listener that asks for the area no longer gets this cell.
void MapTrigger::RemoveArea(int key) {
  auto it = grids.find(key);
  if (it == grids.end()) return;
  engine::Handle<MapGrid> cell = it->second;
  grids.erase(it);
  if (cell) cell->gameObject()->SetActive(false);
  EventManager::I().Dispatch(Events::Map_Trigger_Update, nullptr);
  DestroyNow(cell);
}

std::vector<engine::Handle<MapGrid>> MapTrigger::GetTriggerGrids() const {
  std::vector<engine::Handle<MapGrid>> out;
  for (const auto& [key, cell] : grids) out.push_back(cell);
  return out;
}

// Works from where the cells now lie and not from their keys, so cells carried along by a moved
// node are reported at their new places. The offset is subtracted because GetRowColByPos expects a
// position local to the grid. Cells that could not be drawn are added at the end.
std::vector<V2Int> MapTrigger::GetTriggerArea() const {
  std::vector<V2Int> out;
  for (const auto& [key, cell] : grids) {
    if (!cell) continue;
    out.push_back(MapGridManager::I().GetRowColByPos(cell->transform().position() -
                                                     AdventureConst::MapOffset));
  }
  out.insert(out.end(), outside.begin(), outside.end());
  return out;
}

void MapTrigger::Dispose() {
  for (const auto& [key, cell] : grids) DestroyNow(cell);
  grids.clear();
  DestroyNow(gameObject);
}

// ---- MapObject ----

MapObject::MapObject(int type, int id)
    : closeIndexOdd{V2Int(0, 1),  V2Int(1, 0),   V2Int(1, -1),
                    V2Int(0, -1), V2Int(-1, -1), V2Int(-1, 0)},
      closeIndexEven{V2Int(0, 1),  V2Int(1, 1),  V2Int(1, 0),
                     V2Int(0, -1), V2Int(-1, 0), V2Int(-1, 1)} {
  Init(std::to_string(type) + "-" + std::to_string(id));
  objType = type;
  objId = id;
}

// Finds the cells that border a footprint, as absolute columns and rows without duplicates. A
// single cell has six neighbours; two adjacent ones give twelve, less two shared and two that are
// the cells themselves, so eight. Neighbours are not tested against the grid's bounds. The base
// cell must not be null.
std::vector<std::pair<std::string, V2Int>> MapObject::CalcCloseGrids(
    const engine::Handle<MapGrid>& baseGrid, const std::vector<engine::Handle<MapGrid>>& grids,
    int offsetZ) const {
  std::vector<std::pair<std::string, V2Int>> result;
  auto keyOf = [](int c, int r) { return std::to_string(c) + "-" + std::to_string(r); };
  // Footprint offsets are drawn as for an even base column, so an odd base needs a correction of
  // one row in odd offset columns. With the base at row 4, column 3 and a part at row 0, column 1,
  // the covered cell is row 4 + 0 - 1 = 3, column 4.
  auto covered = [&](const MapGrid& g, int& col, int& row) {
    row = baseGrid->row + g.row - offsetZ * AbsMod2(g.col);
    col = baseGrid->col + g.col;
  };
  for (const auto& g : grids) {
    if (!g) continue;
    int col = 0, row = 0;
    covered(*g, col, row);
    if (!MapGridManager::I().GetGrid(row, col)) continue;
    // Which rows of the next columns touch a cell depends on its absolute column: an odd one
    // touches its own row and the one below, an even one its own row and the one above.
    const auto& table = AbsMod2(col) == 1 ? closeIndexOdd : closeIndexEven;
    for (const V2Int& d : table) {
      const std::string key = keyOf(col + d.x, row + d.y);
      const bool known =
          std::any_of(result.begin(), result.end(), [&](const auto& e) { return e.first == key; });
      if (!known) result.emplace_back(key, V2Int(col + d.x, row + d.y));
    }
  }
  // Covered cells can be removed only after all neighbours are gathered, since a later part could
  // add back a cell that an earlier part covers.
  for (const auto& g : grids) {
    if (!g) continue;
    int col = 0, row = 0;
    covered(*g, col, row);
    const std::string key = keyOf(col, row);
    std::erase_if(result, [&](const auto& e) { return e.first == key; });
  }
  return result;
}

// Rebuilds the ring from nothing. The old cells go even when no new ones follow, as with a missing
// base cell or a type below 1.
void MapObject::SetCloseGrid(engine::Transform* parent, const engine::Handle<MapGrid>& baseGrid,
                             const std::vector<engine::Handle<MapGrid>>& grids, int offsetZ) {
  for (const auto& cell : closeGrids) DestroyNow(cell);
  closeGrids.clear();
  if (!baseGrid || objType < 1) return;
  // The half-row shift between neighbouring columns changes sign with the base. From an odd
  // column, the cell in the same row one column over lies HalfGapZ higher; from an even column it
  // lies HalfGapZ lower.
  const int sign = AbsMod2(baseGrid->col) == 1 ? 1 : -1;
  for (const auto& [key, rc] : CalcCloseGrids(baseGrid, grids, offsetZ)) {
    auto cell = MapGridManager::I().NewMapGrid();
    if (!cell) continue;
    engine::Transform& t = cell->transform();
    t.SetParent(parent, false);
    cell->gameObject()->set_name(key);
    // These cells store absolute sites, unlike the footprint and trigger cells, which store
    // offsets. GetObjArea returns them as they are.
    cell->SetSite(rc.y, rc.x);
    Plain(*cell);
    t.set_localScale(GridScale());
    const int dc = rc.x - baseGrid->col, dr = rc.y - baseGrid->row;
    t.set_localPosition(
        {dc * AdventureConst::GapX, 0,
         dr * AdventureConst::GapZ + sign * AbsMod2(dc) * AdventureConst::HalfGapZ});
    cell->ChangeState(MapGridState::Edge);
    closeGrids.push_back(cell);
  }
}

std::vector<V2Int> MapObject::GetObjArea() const {
  std::vector<V2Int> out;
  for (const auto& cell : closeGrids)
    if (cell) out.emplace_back(cell->col, cell->row);
  return out;
}

// Type 11 has no model to load and is shown as a half-size cube. For other types the path comes
// from the data manager; if it is empty or loading fails, the object stays without a model, but
// its ring and record remain.
void MapObject::Render() {
  if (!gameObject) return;
  if (objType == 11) {
    res = engine::CreatePrimitive(engine::PrimitiveType::Cube);
    if (!res) return;
    res->set_name("3DSound_" + std::to_string(objId));
    res->transform().SetParent(transform(), false);
    res->transform().set_localScale({0.5f, 0.5f, 0.5f});
    res->transform().set_localEulerAngles({0, 0, 0});
    res->transform().set_localPosition({0, 0, 0});
    return;
  }
  resPath = DataManager::I().GetResourcePath(objType, objId);
  engine::Handle<engine::Template> model;
  if (!resPath.empty()) model = LoaderManager::Load<engine::Template>("Assets/" + resPath);
  if (!model) {
    Log::e("无法加载资源, 交互物类型:" + std::to_string(objType) +
           ", 交互物id:" + std::to_string(objId) + ", path = " + resPath);
    return;
  }
  res = model->Instantiate();
  if (!res) return;
  res->transform().SetParent(transform(), false);
  res->transform().set_localScale({1, 1, 1});
  res->transform().set_localEulerAngles({0, 0, 0});
  res->transform().set_localPosition({0, 0, 0});
}

void MapObject::Dispose() {
  for (const auto& cell : closeGrids) DestroyNow(cell);
  closeGrids.clear();
  DestroyNow(gameObject);
}

// ---- MapNode ----

engine::Transform* MapNode::Child(const char* name) const {
  return gameObject ? gameObject->transform().Find(name) : nullptr;
}

// Builds the node's whole appearance from its record. The caller must have set gameObject and must
// hold the node in a shared_ptr, because SetBaseGrid calls shared_from_this. The base cell comes
// first since it fixes offsetZ and the position, and ResetGrids must precede SetObject, which
// computes the ring from the footprint.
void MapNode::Init(std::shared_ptr<MapNodeData> record) {
  data = std::move(record);
  auto& gridManager = MapGridManager::I();
  engine::Handle<MapGrid> base = gridManager.GetGrid(data->y, data->x);
  if (!base)
    Log::w("node " + std::to_string(data->tmplId) + ": cell (row " + std::to_string(data->y) +
           ", column " + std::to_string(data->x) + ") is outside the grid; kept, not drawn");
  SetBaseGrid(base);
  gameObject->transform().set_localScale({1, 1, 1});
  const Vector3 p =
      base ? base->transform().position()
           : MapGridManager::GetPosByRowCol(data->y, data->x) + AdventureConst::MapOffset;
  // A stored height of 0 counts as not set: the terrain is then asked for one, and the answer is
  // written to the record. Any other value is used as stored.
  if (data->offsetY != 0) {
    set_offsetY(data->offsetY);
  } else {
    SetOffsetY({p.x, 0.01f, p.z});
    data->offsetY = offsetY_;
  }
  gameObject->transform().set_position({p.x, 0.01f, p.z});
  ResetGrids();
  Refresh();
  SetObject(data->objectType, data->objectId);
  SetDir(data->forward);
  SetTrigger(data->triggerId, data->triggerArea ? *data->triggerArea : std::vector<V2Int>{});
  if (data->name.empty()) data->name = "Node-" + std::to_string(data->tmplId);
  gameObject->set_name(data->name);
  RefreshScale();
  // Hidden last, once all parts are built, so the node stays complete in the list though nothing
  // of it is drawn.
  if (!base) gameObject->SetActive(false);
}

// Moves the node's claim from one cell to another and writes the new site to the record. With a
// null cell the record keeps its last row and column.
void MapNode::SetBaseGrid(engine::Handle<MapGrid> grid) {
  if (grid && baseGrid && grid->Equal(baseGrid.Get())) return;
  // The old cell is released only if it still names this node, so a claim another node has made on
  // it survives.
  if (baseGrid && baseGrid->node.get() == this) baseGrid->node.reset();
  baseGrid = grid;
  if (baseGrid) {
    offsetZ = AbsMod2(baseGrid->col);
    // The cell holds a strong reference that keeps the node alive, which is why Dispose must clear
    // it.
    baseGrid->node = shared_from_this();
    data->x = baseGrid->col;
    data->y = baseGrid->row;
  }
  if (mTrigger) mTrigger->SetBaseGrid(baseGrid);
}

// Redraws the footprint: the base cell, then the parts of the record's shape. Sites are offsets
// from the base, with offsetZ as the row and offsetX as the column, which CalcCloseGrids and
// GetOccupyArea turn into absolute cells.
void MapNode::ResetGrids() {
  for (const auto& cell : grids) {
    if (!cell) continue;
    cell->gameObject()->SetActive(false);
    DestroyNow(cell);
  }
  grids.clear();
  engine::Transform* shape = Child("Shape");
  const int layer = MapNodeManager::I().layer;
  auto add = [&](const std::string& name, int row, int col, Vector3 pos) {
    auto cell = MapGridManager::I().NewMapGrid();
    if (!cell) return;
    engine::Transform& t = cell->transform();
    t.SetParent(shape, false);
    t.set_localScale(GridScale());
    t.set_localPosition(pos);
    cell->gameObject()->set_layer(layer);
    cell->gameObject()->set_name(name);
    cell->SetSite(row, col);
    Plain(*cell);
    grids.push_back(cell);
  };
  add("0-0:0", 0, 0, {0, 0, 0});
  auto shapeRow = data->Cell();
  if (!shapeRow) {
    if (data->gridType != 0)
      Log::w("node " + std::to_string(data->tmplId) + ": no cell shape " +
             std::to_string(data->gridType) + "; only its base cell is drawn");
    return;
  }
  for (const auto& part : shapeRow->offsetList)
    add(part.name, part.offsetZ, part.offsetX, CalcPos(part.offsetZ, part.offsetX));
}

// The tint follows from whether an object is present, so this has to run again whenever the
// footprint or the object changes.
void MapNode::Refresh() {
  const MapGridState s = mObject ? MapGridState::Object : MapGridState::Node;
  for (const auto& cell : grids)
    if (cell) cell->ChangeState(s);
}

// Replaces the object and records the new one; type 0 leaves none and brings the flag back. The
// old object is disposed first, since its ring hangs under the same child as the new one.
void MapNode::SetObject(int objType, int objId) {
  if (mObject) {
    mObject->Dispose();
    mObject.reset();
  }
  data->SetObject(objType, objId);
  engine::Transform* flag = Child("Flag");
  if (objType != 0) {
    mObject = std::make_unique<MapObject>(data->objectType, data->objectId);
    if (flag) flag->gameObject()->SetActive(false);
    mObject->SetParent(Child("Object"));
    mObject->SetCloseGrid(Child("Closed"), baseGrid, grids, offsetZ);
    mObject->Render();
  } else if (flag) {
    flag->gameObject()->SetActive(true);
  }
  Refresh();
}

// A positive id on a node that already has a trigger changes only the template: the cells stay and
// triggerArea is not read. The area is used only when a trigger is created. An id of 0 or less
// removes the trigger with its cells.
void MapNode::SetTrigger(int triggerId, const std::vector<V2Int>& triggerArea) {
  data->SetTrigger(triggerId);
  if (triggerId > 0 && mTrigger) {
    mTrigger->SetTriggerId(triggerId);
  } else if (triggerId > 0) {
    mTrigger = std::make_unique<MapTrigger>(triggerId);
    mTrigger->SetParent(&gameObject->transform());
    mTrigger->OnInit(baseGrid, triggerArea);
  } else if (mTrigger) {
    mTrigger->Dispose();
    mTrigger.reset();
  }
}

// Passes the site and not the cell, so the trigger copies the map grid's own cell at that place,
// even if the argument belongs to another layer.
void MapNode::AddTriggerArea(MapGrid& grid) {
  if (mTrigger) mTrigger->AddTriggerArea(grid.col, grid.row);
}

// The angle is in degrees about the vertical axis. Only the arrow and the object turn; footprint,
// ring and trigger stay aligned with the grid.
void MapNode::SetDir(int dir) {
  data->forward = dir;
  for (const char* name : {"Arrow", "Object"})
    if (engine::Transform* t = Child(name))
      t->set_localEulerAngles({0, static_cast<float>(dir), 0});
}

void MapNode::Rotate() { SetDir((data->forward + AdventureConst::NodeRotateGap) % 360); }

void MapNode::set_offsetY(float v) {
  // Two decimals, exact halves to the even digit, as the record stores them.
  offsetY_ = static_cast<float>(std::nearbyint(static_cast<double>(v) * 100.0) / 100.0);
  for (const char* name : {"Flag", "Arrow", "Object"})
    if (engine::Transform* t = Child(name)) t->set_localPosition({0, offsetY_, 0});
}

// Keeps the previous height when there is no camera manager or it finds no terrain at the point.
void MapNode::SetOffsetY(Vector3 p) {
  CameraManager* hub = CameraManager::Live();
  float y = 0;
  if (hub && hub->GetTerrainOffsetY(p, y)) set_offsetY(y);
}

void MapNode::RefreshScale() {
  if (engine::Transform* t = Child("Object"))
    t->set_localScale({data->scale, data->scale, data->scale});
}

// Snaps the node to the cell nearest a world position. Off the grid the node still follows, but it
// loses its base cell, and ToData then returns the record with its last site.
void MapNode::OnMove(Vector3 wPos) {
  const Vector3 w = wPos - AdventureConst::MapOffset;
  auto& gridManager = MapGridManager::I();
  auto cell = gridManager.GetGridByPos(w);
  // A base cell belongs to one node: a cell that holds another node is
  // passed over and this node stays on its last cell, where taking it would
  // leave the other node without its cell and both at one place.
  if (cell && cell->node && cell->node.get() != this) return;
  const Vector3 centre = gridManager.GetPosByWorldPos(w);
  // The centre has y = 0 in the node layer, which itself lies at 0.01, so the node keeps the
  // height Init gave it.
  gameObject->transform().set_localPosition(centre);
  // The terrain is looked up under the cell's centre in the world: the node
  // layer lies at the map's offset, so the local centre is not that place.
  SetOffsetY(centre + AdventureConst::MapOffset);
  SetBaseGrid(cell);
}

// Returns the shared record itself, brought up to date in place, so a caller that changes the
// result changes the node's data.
std::shared_ptr<MapNodeData> MapNode::ToData() {
  // A node without a base cell (stored outside the grid) keeps its record
  // as it came: nothing drawn can stand for it.
  if (!baseGrid) return data;
  if (mTrigger) data->triggerArea = mTrigger->GetTriggerArea();
  if (mObject) data->objArea = mObject->GetObjArea();
  data->offsetY = offsetY_;
  // The area comes from the area grid's cell at the same site, and is -1 where that cell belongs
  // to none.
  data->area = MapAreaManager::I().GetAreaByPos(data->y, data->x);
  return data;
}

std::vector<V2Int> MapNode::GetWarnningArea() const {
  return mObject ? mObject->GetObjArea() : std::vector<V2Int>{};
}

// Turns footprint offsets into absolute cells with the same odd-column correction as
// CalcCloseGrids. For an even base column offsetZ is 0 and the offsets are simply added.
std::vector<V2Int> MapNode::GetOccupyArea() const {
  std::vector<V2Int> out;
  if (!baseGrid) return out;
  for (const auto& g : grids)
    if (g)
      out.emplace_back(baseGrid->col + g->col, baseGrid->row + g->row - offsetZ * AbsMod2(g->col));
  return out;
}

// Places a part relative to the base cell. Columns -1 and 1 both come out HalfGapZ lower, where
// MapGridManager::GetPosByRowCol would raise column -1.
Vector3 MapNode::CalcPos(int row, int col) {
  return {col * AdventureConst::GapX, 0,
          row * AdventureConst::GapZ - AbsMod2(col) * AdventureConst::HalfGapZ};
}

// Undoes CalcPos, column first because the row's shift depends on it: x = GapX, z = -HalfGapZ
// gives column 1 and row 0.
V2Int MapNode::CalcRowCol(float x, float z) {
  const int col = static_cast<int>(std::nearbyint(x / AdventureConst::GapX));
  const int row = static_cast<int>(
      std::nearbyint((AbsMod2(col) * AdventureConst::HalfGapZ + z) / AdventureConst::GapZ));
  return V2Int(col, row);
}

// The flag takes the opposite state, so a node whose model is hidden can still be found on the
// map.
void MapNode::SetObjectVisible(bool v) {
  for (const char* name : {"Object", "Closed"})
    if (engine::Transform* t = Child(name)) t->gameObject()->SetActive(v);
  if (engine::Transform* t = Child("Flag")) t->gameObject()->SetActive(!v);
}

void MapNode::SetTriggerVisible(bool v) {
  if (mTrigger) mTrigger->set_visible(v);
}

// Releases the base cell first so another node can take it, then removes the parts before the
// object they hang under. The null tests let this run on a node that never got a cell, an object
// or a trigger.
void MapNode::Dispose() {
  if (baseGrid && baseGrid->node.get() == this) baseGrid->node.reset();
  baseGrid.Reset();
  for (const auto& cell : grids) DestroyNow(cell);
  grids.clear();
  if (mTrigger) {
    mTrigger->Dispose();
    mTrigger.reset();
  }
  if (mObject) {
    mObject->Dispose();
    mObject.reset();
  }
  // The node leaves the scene at once: a deleted node that stayed drawn
  // would look like one still in the document.
  DestroyNow(gameObject);
}

// ---- MapNodeManager ----

void MapNodeManager::Init() {
  nodes.clear();
  layer = engine::LayerMask::NameToLayer("build");
  if (layer < 0) layer = 0;
  prefabNode = LoaderManager::Load<engine::Template>(NodePath);
  if (!prefabNode) {
    Log::e(std::string("无法加载路点资源, 路径: ") + NodePath);
    // Makes NewNodeObject use its built-in cube from now on, so nodes can still be edited without
    // the template.
    standIn_ = true;
  }
  EventManager::I().AddListener(Events::MENU_ALTER_MAP_NODE,
                                [this](IEvent* e) { OnAlterMapNode(e); });
  EventManager::I().AddListener(Events::EDITOR_SCENE_LOADED,
                                [this](IEvent* e) { OnSceneLoaded(e); });
  NodeCount = 1;
}

engine::Handle<engine::GameObject> MapNodeManager::NewNodeObject() {
  engine::Handle<engine::GameObject> go;
  if (!standIn_ && prefabNode) go = prefabNode->Instantiate();
  if (!go) {
    // The stand-in for a missing template: a cube with the marker children
    // the node moves and shows.
    go = engine::CreatePrimitive(engine::PrimitiveType::Cube);
    if (!go) go = engine::GameObject::Create("AdventureMapNode");
    EnsureChild(*go, "Arrow");
    EnsureChild(*go, "Flag");
  }
  // Both the template and the cube pass through here, so Child finds these three on any new node;
  // ResetGrids and SetObject hang their parts under them.
  for (const char* name : {"Shape", "Closed", "Object"}) EnsureChild(*go, name);
  if (nodeLayer) go->transform().SetParent(&nodeLayer->transform(), false);
  go->set_layer(layer);
  return go;
}

// The node layer must exist before the first node is made, because NewNodeObject attaches to it.
// Nodes are given the document's own records and not copies, so edits land in the document's data
// directly.
void MapNodeManager::InitNodes() {
  Clear();
  NewNodeLayer();
  auto doc = DataManager::I().curSceneNodeFile();
  if (!doc || !doc->nodes) return;
  for (const auto& record : *doc->nodes) {
    if (!record) continue;
    auto node = CreateMapNode(record);
    nodes[record->tmplId] = node;
    // Follows the last record listed, not the highest id: records 5 then 2 leave 3 here.
    // CreateMapNode skips ids that are taken.
    NodeCount = record->tmplId + 1;
  }
}

// Shared by loading and by new nodes. It does not enter the node in the nodes map; the caller does
// that.
std::shared_ptr<MapNode> MapNodeManager::CreateMapNode(std::shared_ptr<MapNodeData> data) {
  auto node = std::make_shared<MapNode>();
  node->gameObject = NewNodeObject();
  node->Init(std::move(data));
  EventManager::I().Dispatch(Events::UI_NODE_LIST_UPDATE, nullptr);
  return node;
}

std::shared_ptr<MapNode> MapNodeManager::CreateMapNode(const std::string& name, int nodeType,
                                                       int triggerType, int objType, int objId,
                                                       const MapGrid& grid) {
  // A base cell names one node: a second node there would take the cell
  // from the first and leave two nodes on one place.
  if (grid.node) {
    Log::w("cell (row " + std::to_string(grid.row) + ", column " + std::to_string(grid.col) +
           ") is the base cell of node " +
           (grid.node->data ? std::to_string(grid.node->data->tmplId) : std::string("?")) +
           "; nothing created");
    return nullptr;
  }
  // The next id skips ids in use: a document not listed in ascending order
  // leaves NodeCount at or below a taken id.
  while (nodes.count(NodeCount)) ++NodeCount;
  const int id = NodeCount;
  auto record = std::make_shared<MapNodeData>(id, name, nodeType, triggerType, objType, objId,
                                              grid.row, grid.col);
  auto node = CreateMapNode(record);
  nodes[id] = node;
  NodeCount += 1;
  // Sent again because the event inside the call above went out before the node was in the map, so
  // a list filled then would lack it.
  EventManager::I().Dispatch(Events::UI_NODE_LIST_UPDATE, nullptr);
  return node;
}

// The document's own record list is not changed here. The node only drops out of GetNodeData, from
// which that list can be filled again. The update goes out last, when the node is already gone.
void MapNodeManager::DelMapNode(const std::shared_ptr<MapNode>& node) {
  if (!node || !node->data) return;
  nodes.erase(node->data->tmplId);
  if (curNode == node) curNode.reset();
  node->Dispose();
  EventManager::I().Dispatch(Events::UI_NODE_LIST_UPDATE, nullptr);
}

std::shared_ptr<MapNode> MapNodeManager::GetNode(int id) const {
  auto it = nodes.find(id);
  return it == nodes.end() ? nullptr : it->second;
}

// Calls ToData on each node, so asking for the data also writes the current scene state into the
// records.
std::vector<std::shared_ptr<MapNodeData>> MapNodeManager::GetNodeData() {
  std::vector<std::shared_ptr<MapNodeData>> out;
  for (const auto& [id, node] : nodes) out.push_back(node->ToData());
  return out;
}

void MapNodeManager::SetNodesVisible(bool v) {
  if (nodeLayer) nodeLayer->SetActive(v);
}

void MapNodeManager::SetTriggerVisible(bool v) {
  for (const auto& [id, node] : nodes) node->SetTriggerVisible(v);
}

void MapNodeManager::SetModelVisible(bool v) {
  for (const auto& [id, node] : nodes) node->SetObjectVisible(v);
}

// Takes the grid's offset, so a node's local position equals its cell's, and lies 0.01 higher to
// keep the footprints from coinciding with the cells below.
void MapNodeManager::NewNodeLayer() {
  nodeLayer = engine::GameObject::Create("NodeLayer");
  nodeLayer->transform().set_position(
      {AdventureConst::MapOffset.x, 0.01f, AdventureConst::MapOffset.z});
}

// Nodes are disposed one by one, since each must release its base cell; destroying the layer alone
// would leave the cells pointing to them.
void MapNodeManager::Clear() {
  for (const auto& [id, node] : nodes) node->Dispose();
  nodes.clear();
  curNode.reset();
  NodeCount = 1;
  if (nodeLayer) {
    nodeLayer->SetActive(false);
    DestroyNow(nodeLayer);
  }
  nodeLayer.Reset();
}

void MapNodeManager::OnAlterMapNode(IEvent*) {
  // The event lives on the stack, so a listener may use the pointer only during the dispatch.
  UIEvent e(std::string("AlterMapNodeWindow"));
  EventManager::I().Dispatch(Events::UI_OPEN, &e);
}

// ---- MapAreaManager ----

void MapAreaManager::Init() {
  defaultUnlockArea = 0;
  ownList_.clear();
  // The manager's own list serves until a document with areas is loaded, so areas can be created
  // before that.
  list_ = &ownList_;
  colors.clear();
  EventManager::I().AddListener(Events::EDITOR_SCENE_LOADED,
                                [this](IEvent* e) { OnSceneLoaded(e); });
}

// The area cells are built hidden and appear only after Show, since they lie on the same places as
// the map cells.
void MapAreaManager::OnSceneLoaded(IEvent*) {
  if (auto doc = DataManager::I().curSceneNodeFile()) defaultUnlockArea = doc->defaultUnlockArea;
  InitGrids();
  Hide();
}

void MapAreaManager::Clear() {
  grids.clear();
  if (tfAreaLayer) {
    tfAreaLayer->SetActive(false);
    DestroyNow(tfAreaLayer);
  }
  tfAreaLayer.Reset();
}

void MapAreaManager::NewLayer() {
  tfAreaLayer = engine::GameObject::Create("AreaLayer");
  tfAreaLayer->transform().set_localScale({1, 1, 1});
  tfAreaLayer->transform().set_position(AdventureConst::MapOffset);
}

void MapAreaManager::Show() {
  if (tfAreaLayer) tfAreaLayer->SetActive(true);
}
void MapAreaManager::Hide() {
  if (tfAreaLayer) tfAreaLayer->SetActive(false);
}

// Rebuilds the area cells with the size rules of the map grid, so row and column mean the same
// place in both. Without a document or with too large a size the counts stay 0 and lookups find no
// area.
void MapAreaManager::InitGrids() {
  Clear();
  auto doc = DataManager::I().curSceneNodeFile();
  rows = cols = 0;
  if (!doc) return;
  if (!MapGridManager::FitsCap(doc->width, doc->height)) {
    Log::e("The document's size asks for more than " + std::to_string(MapGridManager::maxCells) +
           " cells: no area cells");
    return;
  }
  NewLayer();
  rows = static_cast<int>(MapGridManager::RowsFor(doc->height));
  cols = static_cast<int>(MapGridManager::ColsFor(doc->width));
  Log::f("scene width:{0}, height:{1}, rows:{2}, cols:{3}", doc->width, doc->height, rows, cols);
  if (doc->areas) {
    // list_ points into the document's data, so the document is held here to keep that pointer
    // valid.
    doc_ = doc;
    list_ = &*doc->areas;
    // Areas 2, 7 and 3 raise the maximum to at least 7, so CreateArea's next id cannot match one
    // in the document.
    for (const auto& a : *list_)
      if (a) m_maxAreaId = std::max(m_maxAreaId, a->id);
  }
  auto& resources = ResourceManager::I();
  // The matrix gets its full size before the template is checked, so without a template the
  // lookups see null cells within the bounds.
  grids.assign(rows, std::vector<engine::Handle<MapGrid>>(cols));
  if (!resources.pfGrid) return;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      auto go = resources.pfGrid->Instantiate();
      if (!go) continue;
      go->set_name(std::to_string(c) + "-" + std::to_string(r));
      go->transform().SetParent(&tfAreaLayer->transform(), false);
      go->transform().set_localScale(GridScale());
      go->transform().set_localPosition(MapGridManager::GetPosByRowCol(r, c));
      auto collider = go->AddComponent<engine::MeshCollider>();
      if (auto filter = go->GetComponent<engine::MeshFilter>())
        collider->sharedMesh = filter->sharedMesh();
      auto cell = go->AddComponent<MapGrid>();
      cell->SetSite(r, c);
      cell->SetValue(-1);
      grids[r][c] = cell;
    }
  }
  if (!doc->areaShapes) return;
  // A matrix of another size (left by a rescale) lays only the cells both share.
  const Grid& shapes = *doc->areaShapes;
  if (static_cast<int>(shapes.size()) != rows ||
      std::any_of(shapes.begin(), shapes.end(),
                  [&](const auto& l) { return static_cast<int>(l.size()) != cols; }))
    Log::w("the area matrix's size differs from the grid's " + std::to_string(rows) + " x " +
           std::to_string(cols) + "; only the cells both share are laid");
  for (int i = 0; i < std::min<int>(rows, static_cast<int>(shapes.size())); ++i) {
    for (int j = 0; j < std::min<int>(cols, static_cast<int>(shapes[i].size())); ++j) {
      const int k = shapes[i][j];
      auto& cell = grids[i][j];
      // An entry of -1 means no area, which is how a new cell already stands.
      if (k == -1 || !cell) continue;
      cell->areaId = k;
      cell->SetValue(k);
      // One colour is kept per id, so all cells of an area share it, and an area keeps it when the
      // grid is rebuilt.
      if (!colors.count(k)) colors[k] = Log::GetColor32(200);
      cell->SetColor(colors[k]);
    }
  }
}

// Adds an area with the next free id, makes it current and announces it. It has no cells until
// AddAreaScope assigns some.
void MapAreaManager::CreateArea() {
  const int id = m_maxAreaId + 1;
  if (colors.count(id)) {
    Log::e("错误, 区域id重复!!!");
    return;
  }
  m_curAreaId = m_maxAreaId = id;
  m_curArea = std::make_shared<MapAreaData>();
  m_curArea->id = id;
  // 0 stands for no default, so the first area created without one becomes the default.
  if (defaultUnlockArea == 0) defaultUnlockArea = id;
  colors[id] = Log::GetColor32(200);
  listArea().push_back(m_curArea);
  // The event carries a shared_ptr to the record inside std::any, so a listener must cast to
  // exactly that type.
  ObjEvent e{std::any(m_curArea)};
  EventManager::I().Dispatch(Events::SELECT_MAP_AREA, &e);
}

// Frees the area's cells, then drops its record from the list. The id is copied first because data
// may refer to the record that the erase releases. The highest id is not lowered, so a removed id
// is not given out again. The event is sent only if the area was the current one.
void MapAreaManager::RemoveArea(const MapAreaData& data) {
  const int id = data.id;
  auto& list = listArea();
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& a) { return a && a->id == id; });
  if (it == list.end()) {
    Log::e("错误, 找不到要删除的区域!!!");
    return;
  }
  for (auto& line : grids)
    for (auto& cell : line)
      if (cell && cell->areaId == id) {
        cell->areaId = -1;
        cell->SetValue(-1);
        cell->SetColor(defaultColor);
      }
  list.erase(it);
  if (m_curArea && m_curArea->id == id) {
    m_curArea.reset();
    EventManager::I().Dispatch(Events::REMOVE_MAP_AREA, nullptr);
  }
}

// A null record clears the selection; AddAreaScope and DelAreaScope then do nothing.
void MapAreaManager::OnSelecArea(std::shared_ptr<MapAreaData> data) {
  m_curArea = std::move(data);
  m_curAreaId = m_curArea ? m_curArea->id : 0;
}

// Assigns the cell to the current area, replacing any area it had, since a cell holds a single id.
void MapAreaManager::AddAreaScope(MapGrid& grid) {
  if (!m_curArea) return;
  grid.areaId = m_curArea->id;
  grid.SetValue(grid.areaId);
  if (!colors.count(grid.areaId)) colors[grid.areaId] = Log::GetColor32(200);
  grid.SetColor(colors[grid.areaId]);
  // The cell arrives as a plain reference, so its handle is fetched through the scene object.
  // Listeners must cast the std::any to a handle of MapGrid.
  ObjEvent e{std::any(grid.gameObject()->GetComponent<MapGrid>())};
  EventManager::I().Dispatch(Events::ADD_MAP_AREA_SCOPE, &e);
}

// Clears only cells of the current area, so erasing across a border leaves the neighbouring area
// whole.
void MapAreaManager::DelAreaScope(MapGrid& grid) {
  if (!m_curArea || grid.areaId != m_curArea->id) return;
  grid.areaId = -1;
  grid.SetValue(-1);
  grid.SetColor(defaultColor);
}

// Deselecting resets the default only if this area holds it; with area 3 as the default,
// deselecting area 5 changes nothing.
void MapAreaManager::OnSetDefaultUnlockArea(const MapAreaData& data, bool isSelect) {
  if (isSelect)
    defaultUnlockArea = data.id;
  else if (defaultUnlockArea == data.id)
    defaultUnlockArea = 0;
}

// Shares the map grid's conversion but returns this manager's cell and checks its own bounds. As
// there, the position must have the map offset subtracted, and unusable coordinates are refused
// before the conversion to int.
engine::Handle<MapGrid> MapAreaManager::GetGridByPos(Vector3 wpos) const {
  if (!std::isfinite(wpos.x) || !std::isfinite(wpos.z) || std::fabs(wpos.x) > 1e8f ||
      std::fabs(wpos.z) > 1e8f)
    return {};
  const V2Int rc = MapGridManager::I().GetRowColByPos(wpos);
  if (rc.y < 0 || rc.x < 0 || rc.y >= rows || rc.x >= cols || grids.empty()) return {};
  return grids[rc.y][rc.x];
}

// Gives -1 alike for a site outside the grid, a missing cell and a cell without an area.
int MapAreaManager::GetAreaByPos(int row, int col) const {
  if (row < 0 || col < 0 || row >= rows || col >= cols || grids.empty() || !grids[row][col])
    return -1;
  return grids[row][col]->areaId;
}

// Scans the whole grid on each call. Passing -1 returns the cells that belong to no area.
std::vector<engine::Handle<MapGrid>> MapAreaManager::GetMapArea(int area) const {
  std::vector<engine::Handle<MapGrid>> out;
  for (const auto& line : grids)
    for (const auto& cell : line)
      if (cell && cell->areaId == area) out.push_back(cell);
  return out;
}

// Produces the matrix that InitGrids reads, with -1 for unassigned or missing cells. Without a
// grid it has no rows.
Grid MapAreaManager::GetAreaShape() const {
  Grid out(rows, std::vector<std::int32_t>(cols, -1));
  for (int r = 0; r < rows && r < static_cast<int>(grids.size()); ++r)
    for (int c = 0; c < cols && c < static_cast<int>(grids[r].size()); ++c)
      if (grids[r][c]) out[r][c] = grids[r][c]->areaId;
  return out;
}

// Pairs each record with its id in list order, leaving out null entries. The records are shared,
// so changes made through the result reach the list.
std::vector<std::pair<int, std::shared_ptr<MapAreaData>>> MapAreaManager::GetAreas() {
  std::vector<std::pair<int, std::shared_ptr<MapAreaData>>> out;
  for (const auto& a : listArea())
    if (a) out.emplace_back(a->id, a);
  return out;
}

}  // namespace com::korvane::tools

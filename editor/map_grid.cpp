/*
 * Lays scene cells for the current document's map and converts between positions and cells. A
 * scene load runs InitGrids, which clears the old grid, checks the size, places the cells under
 * one layer object and marks the document's roads; GetMapPaths turns the roads back into a matrix.
 * Positions are local to that layer, which is shifted by AdventureConst::MapOffset to bring the
 * middle cell to the world origin, so callers subtract MapOffset from a world position first.
 * Nodes and areas place their layers by the same offset, so it must be set before theirs are made.
 */
#include "editor/map_grid.h"

#include <cmath>

#include "adventure_data/data_manager.h"
#include "core/log.h"
#include "editor/boot.h"
#include "engine/graphics/renderer.h"
#include "engine/physics/physics.h"

namespace com::korvane::tools {

using engine::Vector3;
using Korvane::Log;

namespace {

engine::Handle<engine::TextMesh> LabelIn(engine::GameObject& go, std::string_view child) {
  engine::Transform* t = go.transform().Find(child);
  if (!t) return {};
  return t->GetComponentInChildren<engine::TextMesh>(true);
}

// The remainder with the sign of the dividend, as the layout's odd columns
// need for negative columns.
int Mod2(int c) { return c % 2; }

}  // namespace

// The tints are indexed by the number of the MapGridState, so their order must follow the enum:
// entry 1 is the tint of Road.
MapGrid::MapGrid()
    : colors{engine::Color32{255, 255, 255, 40},  engine::Color32{0, 255, 0, 80},
             engine::Color32{255, 200, 0, 100},   engine::Color32{255, 255, 0, 100},
             engine::Color32{137, 207, 240, 120}, engine::Color32{255, 0, 255, 50}} {}
MapGrid::~MapGrid() = default;

// A template without a renderer or without one of the label children is accepted: that handle
// stays null, and the setters skip it.
void MapGrid::Awake() {
  auto go = gameObject();
  if (auto renderer = go->GetComponent<engine::Renderer>()) mat = renderer->material();
  txtSite = LabelIn(*go, "Site");
  txtValue = LabelIn(*go, "Value");
  ChangeState(MapGridState::Default);
}

void MapGrid::ChangeState(MapGridState s) {
  state = s;
  SetColor(colors[static_cast<int>(s)]);
}

engine::Color32 MapGrid::GetColorByState(MapGridState s) const {
  return colors[static_cast<int>(s)];
}

void MapGrid::SetColor(engine::Color32 c) {
  if (mat) mat->SetColor("_TintColor", static_cast<engine::Color>(c));
}

void MapGrid::SetColor(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  SetColor(engine::Color32{r, g, b, a});
}

// The key packs the site into one number: row 2, column 5 gives 20005, and row -1, column 3 gives
// -9997. Keys stay distinct only while the columns in use span fewer than 10000. MapTrigger builds
// the same number by hand to find its cells, so both formulas must change together.
void MapGrid::SetSite(int r, int c) {
  row = r;
  col = c;
  if (txtSite) txtSite->text = std::to_string(c) + "," + std::to_string(r);
  key = c + r * 10000;
}

void MapGrid::SetValue(int v) {
  if (txtValue) txtValue->text = std::to_string(v);
}

bool MapGrid::Equal(const MapGrid* b) const { return b && b->row == row && b->col == col; }

// Copies state, site and local placement, but neither the node nor the area id. The state is
// assigned without ChangeState, so the copy is not retinted until the caller sets a state. The
// parent comes first because the copied values are local to it.
engine::Handle<MapGrid> MapGrid::Clone() const {
  auto copy = MapGridManager::I().NewMapGrid();
  if (!copy) return copy;
  copy->state = state;
  copy->SetSite(row, col);
  engine::Transform& mine = transform();
  engine::Transform& theirs = copy->transform();
  theirs.SetParent(mine.parent(), false);
  theirs.set_localScale(mine.localScale());
  theirs.set_localRotation(mine.localRotation());
  theirs.set_localPosition(mine.localPosition());
  return copy;
}

void MapGridManager::Init() {
  layer = engine::LayerMask::NameToLayer("Terrain");
  if (layer < 0) {
    Log::e("The layer Terrain is not defined; the cells stay on layer 0");
    layer = 0;
  }
  EventManager::I().AddListener(Events::EDITOR_SCENE_LOADED,
                                [this](IEvent* e) { OnSceneLoaded(e); });
}

void MapGridManager::OnSceneLoaded(IEvent*) { InitGrids(); }

// An even count is raised by one so that a middle row exists: a quotient rounded up to 10 becomes
// 11, with row 5 in the middle. A height of 0 still gives one row.
std::int64_t MapGridManager::RowsFor(std::int64_t h) {
  auto n = static_cast<std::int64_t>(std::ceil(static_cast<double>(h) / AdventureConst::GapZ));
  return n % 2 == 0 ? n + 1 : n;
}

std::int64_t MapGridManager::ColsFor(std::int64_t w) {
  auto n = static_cast<std::int64_t>(std::ceil(static_cast<double>(w) / AdventureConst::GapX));
  return n % 2 == 0 ? n + 1 : n;
}

// Dividing the cap by the columns avoids the product of rows and columns, which could overflow for
// a huge size. With a cap of 1000000 and 1001 columns the quotient is 999, so 999 rows fit and
// 1001 do not.
bool MapGridManager::FitsCap(std::int64_t w, std::int64_t h) {
  if (w < 0 || h < 0) return false;
  const std::int64_t r = RowsFor(h), c = ColsFor(w);
  return r > 0 && c > 0 && r <= maxCells / c;
}

// The old grid goes first, so each refusal below leaves no cells and zero rows and columns, and
// lookups then return null.
void MapGridManager::InitGrids() {
  Clear();
  auto doc = DataManager::I().curSceneNodeFile();
  if (!doc) {
    Log::e("No scene document: no grid");
    return;
  }
  const int w = doc->width, h = doc->height;
  if (!FitsCap(w, h)) {
    Log::e("The document's size " + std::to_string(w) + " x " + std::to_string(h) +
           " asks for more than " + std::to_string(maxCells) + " cells: no grid");
    return;
  }
  auto& resources = ResourceManager::I();
  if (!resources.pfGrid) {
    Log::e(std::string("No cell template at ") + ResourceManager::GridPath + ": no grid");
    return;
  }
  NewGridLayer();
  rows = static_cast<int>(RowsFor(h));
  cols = static_cast<int>(ColsFor(w));
  Log::f("scene width:{0}, height:{1}, rows:{2}, cols:{3}", w, h, rows, cols);
  // With 11 rows and 7 columns the middle cell is row 5, column 3, at z = 4.5 * GapZ because of
  // the odd column's shift. The negated position becomes the shared offset, and the layer, created
  // at the previous offset, is moved to it.
  const Vector3 p = GetPosByRowCol(rows / 2, cols / 2);
  AdventureConst::MapOffset = {-p.x, 0, -p.z};
  tfGridLayer->transform().set_localPosition(AdventureConst::MapOffset);
  grids.assign(rows, std::vector<engine::Handle<MapGrid>>(cols));
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      auto go = resources.pfGrid->Instantiate();
      if (!go) continue;
      go->set_layer(layer);
      go->set_name(std::to_string(c) + "-" + std::to_string(r));
      go->transform().SetParent(&tfGridLayer->transform(), false);
      go->transform().set_localScale(AdventureConst::GridScale * AdventureConst::GridSize);
      go->transform().set_localPosition(GetPosByRowCol(r, c));
      auto collider = go->AddComponent<engine::MeshCollider>();
      if (auto filter = go->GetComponent<engine::MeshFilter>())
        collider->sharedMesh = filter->sharedMesh();
      auto cell = go->AddComponent<MapGrid>();
      cell->SetSite(r, c);
      grids[r][c] = cell;
    }
  }
  if (doc->paths) {
    // The bounds are the smaller of the stored and the laid sizes, so a path matrix of another
    // size fills only the cells both have.
    for (std::size_t i = 0; i < doc->paths->size() && i < static_cast<std::size_t>(rows); ++i) {
      const auto& line = (*doc->paths)[i];
      for (std::size_t j = 0; j < line.size() && j < static_cast<std::size_t>(cols); ++j) {
        auto& cell = grids[i][j];
        if (!cell) continue;
        cell->SetValue(line[j]);
        // Both values load as Road, while GetMapPaths writes 0 for a Road cell.
        if (line[j] == 0 || line[j] == -10) cell->ChangeState(MapGridState::Road);
      }
    }
  }
}

engine::Handle<MapGrid> MapGridManager::NewMapGrid() const {
  auto& resources = ResourceManager::I();
  if (!resources.pfGrid) return {};
  auto go = resources.pfGrid->Instantiate();
  if (!go) return {};
  return go->AddComponent<MapGrid>();
}

void MapGridManager::NewGridLayer() {
  auto go = engine::GameObject::Create("GridLayer");
  go->transform().set_localScale({1, 1, 1});
  go->transform().set_position(AdventureConst::MapOffset);
  tfGridLayer = go;
}

// The layer is switched off before it is destroyed, so the old cells stop showing even if the
// destruction takes effect later.
void MapGridManager::Clear() {
  grids.clear();
  rows = cols = 0;
  if (tfGridLayer) {
    tfGridLayer->SetActive(false);
    engine::Object::Destroy(engine::Handle<engine::Object>(tfGridLayer));
  }
  tfGridLayer.Reset();
}

void MapGridManager::Hide() {
  if (tfGridLayer) tfGridLayer->SetActive(false);
}
void MapGridManager::Show() {
  if (tfGridLayer) tfGridLayer->SetActive(true);
}
void MapGridManager::SetPathsVisible(bool visible) {
  if (tfGridLayer) tfGridLayer->SetActive(visible);
}

// Odd columns sit half a row lower in z: row 2, column 3 lies at x = 3 * GapX, z = 1.5 * GapZ. The
// result leaves out MapOffset.
Vector3 MapGridManager::GetPosByRowCol(int row, int col) {
  return {col * AdventureConst::GapX, 0,
          row * AdventureConst::GapZ - Mod2(col) * AdventureConst::GapZ * 0.5f};
}

// The inverse of GetPosByRowCol. The column must be found first because the row's half shift
// depends on it: x = 3 * GapX, z = 1.5 * GapZ gives column 3, then (1.5 + 0.5) rounds to row 2.
void MapGridManager::RowCol(Vector3 pos, int& r, int& c) {
  c = static_cast<int>(std::nearbyint(pos.x / AdventureConst::GapX));
  r = static_cast<int>(
      std::nearbyint((pos.z + Mod2(c) * AdventureConst::GapZ * 0.5f) / AdventureConst::GapZ));
}

// Non-finite and huge coordinates are turned away before RowCol, since converting a float outside
// the range of int is undefined. The position is expected with MapOffset already subtracted.
engine::Handle<MapGrid> MapGridManager::GetGridByPos(Vector3 wpos) const {
  if (!std::isfinite(wpos.x) || !std::isfinite(wpos.z) || std::fabs(wpos.x) > 1e8f ||
      std::fabs(wpos.z) > 1e8f)
    return {};
  int r = 0, c = 0;
  RowCol(wpos, r, c);
  return GetMapGrid(r, c);
}

// Snaps to a cell centre without a bounds test, so a point beyond the grid's edge still gets a
// place in the pattern.
Vector3 MapGridManager::GetPosByWorldPos(Vector3 wpos) const {
  int r = 0, c = 0;
  RowCol(wpos, r, c);
  return GetPosByRowCol(r, c);
}

// The column goes in x and the row in y, the reverse of the (row, col) argument order used
// elsewhere.
V2Int MapGridManager::GetRowColByPos(Vector3 pos) const {
  int r = 0, c = 0;
  RowCol(pos, r, c);
  return V2Int(c, r);
}

// Null also comes back for a site inside the bounds whose template could not be instantiated.
engine::Handle<MapGrid> MapGridManager::GetMapGrid(int row, int col) const {
  if (row < 0 || col < 0 || row >= rows || col >= cols || grids.empty()) return {};
  return grids[row][col];
}

// Starts from 1 everywhere and writes 0 for Road, so a missing cell counts as 1. Without a grid
// the matrix is empty.
Grid MapGridManager::GetMapPaths() const {
  Grid out;
  if (grids.empty()) return out;
  out.assign(rows, std::vector<std::int32_t>(cols, 1));
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      if (grids[r][c] && grids[r][c]->state == MapGridState::Road) out[r][c] = 0;
  return out;
}

engine::Transform* BaseGameObject::transform() const {
  return gameObject ? &gameObject->transform() : nullptr;
}

void BaseGameObject::Init(const std::string& name) {
  gameObject = engine::GameObject::Create(name);
}

// The local transform is reset after parenting, so the object takes the parent's place and turn.
// The parent pointer is not owned, and it is kept even when there is no object yet.
void BaseGameObject::SetParent(engine::Transform* t) {
  mParent = t;
  if (!gameObject) return;
  engine::Transform& tr = gameObject->transform();
  tr.SetParent(t, true);
  tr.set_localScale({1, 1, 1});
  tr.set_localEulerAngles({0, 0, 0});
  tr.set_localPosition({0, 0, 0});
}

Vector3 BaseGameObject::localPosition() const {
  return gameObject ? gameObject->transform().localPosition() : Vector3{};
}
void BaseGameObject::set_localPosition(Vector3 p) {
  if (gameObject) gameObject->transform().set_localPosition(p);
}
Vector3 BaseGameObject::position() const {
  return gameObject ? gameObject->transform().position() : Vector3{};
}
void BaseGameObject::set_position(Vector3 p) {
  if (gameObject) gameObject->transform().set_position(p);
}
void BaseGameObject::set_localScale(Vector3 s) {
  if (gameObject) gameObject->transform().set_localScale(s);
}
void BaseGameObject::set_localEulerAngles(Vector3 e) {
  if (gameObject) gameObject->transform().set_localEulerAngles(e);
}
bool BaseGameObject::visible() const { return gameObject && gameObject->activeSelf(); }
void BaseGameObject::set_visible(bool v) {
  if (gameObject) gameObject->SetActive(v);
}
// The handle is left as it is; MapTrigger and MapObject override this to destroy their cells as
// well, and at once.
void BaseGameObject::Dispose() {
  if (gameObject) engine::Object::Destroy(engine::Handle<engine::Object>(gameObject));
}

}  // namespace com::korvane::tools

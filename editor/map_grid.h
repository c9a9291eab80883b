#pragma once
// The editor's cell grid: one scene object per hexagonal cell over the
// loaded level, centred on the world origin, with its state, tint and
// labels, and the conversions between grid positions and cells.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "adventure_data/scene_document.h"
#include "adventure_data/tools_core.h"
#include "engine/graphics/assets.h"
#include "engine/graphics/text_mesh.h"
#include "engine/math/math.h"
#include "engine/object/game_object.h"

namespace com::korvane::tools {

enum class MapGridState : int {
  Default = 0,
  Road = 1,
  Node = 2,
  Object = 3,
  Edge = 4,
  Trigger = 5
};

class MapGrid;
class MapNode;

class MapGrid final : public engine::Behaviour {
  ENGINE_TYPE(MapGrid, "com.korvane.tools.MapGrid")

  MapGrid();
  ~MapGrid() override;

  int row = 0, col = 0, key = 0;
  int areaId = -1;
  MapGridState state = MapGridState::Default;
  engine::Handle<engine::Material> mat;
  engine::Handle<engine::TextMesh> txtSite;
  engine::Handle<engine::TextMesh> txtValue;
  std::shared_ptr<MapNode> node;
  std::array<engine::Color32, 6> colors;

  void ChangeState(MapGridState s);
  engine::Color32 GetColorByState(MapGridState s) const;
  void SetColor(engine::Color32 c);
  void SetColor(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
  void SetSite(int r, int c);
  void SetValue(int v);
  bool Equal(const MapGrid* b) const;
  engine::Handle<MapGrid> Clone() const;
  void SetMapNode(std::shared_ptr<MapNode> n) { node = std::move(n); }

 protected:
  void Awake() override;
};

class MapGridManager final : public Singleton<MapGridManager> {
 public:
  // A document asking for more cells than this is refused before anything
  // is allocated.
  static inline std::int64_t maxCells = 1000000;

  std::vector<std::vector<engine::Handle<MapGrid>>> grids;
  int layer = 0;
  engine::Handle<engine::GameObject> tfGridLayer;
  engine::Handle<MapGrid> curGrid;
  int rows = 0, cols = 0;

  // The odd row and column counts of a document's size.
  static std::int64_t RowsFor(std::int64_t height);
  static std::int64_t ColsFor(std::int64_t width);
  static bool FitsCap(std::int64_t width, std::int64_t height);

  void OnSceneLoaded(IEvent*);
  void InitGrids();
  engine::Handle<MapGrid> NewMapGrid() const;
  void NewGridLayer();
  void Clear();
  void Show();
  void Hide();
  void SetPathsVisible(bool visible);
  void Dispose() override { Clear(); }

  static engine::Vector3 GetPosByRowCol(int row, int col);
  engine::Handle<MapGrid> GetGridByPos(engine::Vector3 wpos) const;
  engine::Vector3 GetPosByWorldPos(engine::Vector3 wpos) const;
  V2Int GetRowColByPos(engine::Vector3 pos) const;
  engine::Handle<MapGrid> GetMapGrid(int row, int col) const;
  engine::Handle<MapGrid> GetGrid(int row, int col) const { return GetMapGrid(row, col); }
  engine::Handle<MapGrid> GetGrid(engine::Vector2Int site) const {
    return GetMapGrid(site.y, site.x);
  }
  Grid GetMapPaths() const;

 protected:
  void Init() override;

 private:
  static void RowCol(engine::Vector3 pos, int& r, int& c);
};

class BaseGameObject {
 public:
  virtual ~BaseGameObject() = default;
  engine::Handle<engine::GameObject> gameObject;
  engine::Transform* transform() const;
  engine::Transform* mParent = nullptr;

  void Init(const std::string& name);
  void SetParent(engine::Transform* t);
  engine::Vector3 localPosition() const;
  void set_localPosition(engine::Vector3 p);
  engine::Vector3 position() const;
  void set_position(engine::Vector3 p);
  void set_localScale(engine::Vector3 s);
  void set_localEulerAngles(engine::Vector3 e);
  bool visible() const;
  void set_visible(bool v);
  virtual void Dispose();
};

class MapGridEvent : public IEvent {
 public:
  MapGridEvent(int _row, int _col) : row(_row), col(_col) {}
  int row, col;
};

}  // namespace com::korvane::tools

// The node model and the exploration areas build on the cells above.
#include "editor/map_node.h"

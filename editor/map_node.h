#pragma once
// The editor's model of a scene: waypoint nodes with their footprints,
// interactive objects and trigger areas, and the exploration areas painted
// cell by cell over the grid.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "adventure_data/scene_document.h"
#include "adventure_data/tools_core.h"
#include "editor/map_grid.h"
#include "engine/math/math.h"
#include "engine/object/game_object.h"
#include "engine/object/template.h"

namespace com::korvane::tools {

// A trigger's area: tinted copies of its cells under the trigger's object,
// keyed relative to the node's base cell.
class MapTrigger final : public BaseGameObject {
 public:
  explicit MapTrigger(int triggerId);

  int triggerId = 0;
  std::shared_ptr<const tpl_adventure_trigger> tmpl;
  float offsetY = 0.01f;
  std::map<int, engine::Handle<MapGrid>> grids;
  engine::Handle<MapGrid> baseGrid;
  // Stored cells that have no grid cell to copy: kept as they are, in
  // order, so that a record goes back out unchanged.
  std::vector<V2Int> outside;

  void SetTriggerId(int id);
  void SetBaseGrid(engine::Handle<MapGrid> grid) { baseGrid = std::move(grid); }
  void OnInit(engine::Handle<MapGrid> base, const std::vector<V2Int>& triggerArea);
  void SetTriggerArea(const std::vector<V2Int>& triggerArea);
  void AddTriggerArea(int col, int row);
  void AddTriggerArea(MapGrid& grid);
  void AddArea(const MapGrid& grid);
  void RemoveArea(int key);
  static int GetKey(int row, int col) { return col + row * 10000; }
  std::vector<engine::Handle<MapGrid>> GetTriggerGrids() const;
  std::vector<V2Int> GetTriggerArea() const;
  void Dispose() override;
};

// A node's interactive object: its model (or a cube for a 3D sound) and the
// ring of close cells around the node's footprint.
class MapObject final : public BaseGameObject {
 public:
  MapObject(int objType, int objId);

  int objType = 0;
  int objId = 0;
  std::string resPath;
  engine::Handle<engine::GameObject> res;
  std::vector<engine::Handle<MapGrid>> closeGrids;
  std::vector<V2Int> closeIndexOdd, closeIndexEven;

  bool IsMonster() const { return objType == 1; }
  void SetCloseGrid(engine::Transform* parent, const engine::Handle<MapGrid>& baseGrid,
                    const std::vector<engine::Handle<MapGrid>>& grids, int offsetZ);
  // Key "column-row" to (column, row), in order of first discovery.
  std::vector<std::pair<std::string, V2Int>> CalcCloseGrids(
      const engine::Handle<MapGrid>& baseGrid, const std::vector<engine::Handle<MapGrid>>& grids,
      int offsetZ) const;
  std::vector<V2Int> GetObjArea() const;
  void Render();
  void Dispose() override;
};

class MapNode : public std::enable_shared_from_this<MapNode> {
 public:
  virtual ~MapNode() = default;

  // The node's scene object (a copy of the node template) and its children.
  engine::Handle<engine::GameObject> gameObject;
  std::shared_ptr<MapNodeData> data;
  std::unique_ptr<MapObject> mObject;
  std::unique_ptr<MapTrigger> mTrigger;
  std::vector<engine::Handle<MapGrid>> grids;
  engine::Handle<MapGrid> baseGrid;
  int offsetZ = 0;

  engine::Transform* Child(const char* name) const;

  void Init(std::shared_ptr<MapNodeData> record);
  void SetBaseGrid(engine::Handle<MapGrid> grid);
  void SetObject(int objType, int objId);
  void SetTrigger(int triggerId) { SetTrigger(triggerId, {}); }
  void SetTrigger(int triggerId, const std::vector<V2Int>& triggerArea);
  virtual void AddTriggerArea(MapGrid& grid);
  void SetDir(int dir);
  void Rotate();
  float offsetY() const { return offsetY_; }
  void set_offsetY(float v);
  void SetOffsetY(engine::Vector3 p);
  void RefreshOffsetY() { set_offsetY(data->offsetY); }
  void RefreshScale();
  void ResetGrids();
  void Refresh();
  void ChangeGridType() {
    ResetGrids();
    Refresh();
  }
  virtual void OnMove(engine::Vector3 wPos);
  std::shared_ptr<MapNodeData> ToData();
  std::vector<V2Int> GetWarnningArea() const;
  std::vector<V2Int> GetOccupyArea() const;
  bool IsMonster() const { return mObject && mObject->IsMonster(); }
  static engine::Vector3 CalcPos(int row, int col);
  static V2Int CalcRowCol(float x, float z);
  void SetObjectVisible(bool v);
  void SetTriggerVisible(bool v);
  void Dispose();

 private:
  float offsetY_ = 0.0f;
};

class MapNodeManager final : public Singleton<MapNodeManager> {
 public:
  static constexpr const char* NodePath =
      "Assets/Tools/AdventureMapEditor/Prefabs/AdventureMapNode.prefab";

  std::int32_t NodeCount = 1;
  engine::Handle<engine::Template> prefabNode;
  engine::Handle<engine::GameObject> nodeLayer;
  int layer = 0;
  std::map<int, std::shared_ptr<MapNode>> nodes;
  std::shared_ptr<MapNode> curNode;

  void OnSceneLoaded(IEvent*) { InitNodes(); }
  void InitNodes();
  std::shared_ptr<MapNode> CreateMapNode(const std::string& name, int nodeType, int triggerType,
                                         int objType, int objId, const MapGrid& grid);
  std::shared_ptr<MapNode> CreateMapNode(std::shared_ptr<MapNodeData> data);
  void DelMapNode(const std::shared_ptr<MapNode>& node);
  std::shared_ptr<MapNode> GetNode(int id) const;
  std::vector<std::shared_ptr<MapNodeData>> GetNodeData();
  void SetNodesVisible(bool v);
  void SetTriggerVisible(bool v);
  void SetModelVisible(bool v);
  void NewNodeLayer();
  void Clear();
  void Dispose() override { Clear(); }
  void OnAlterMapNode(IEvent*);

 protected:
  void Init() override;

 private:
  engine::Handle<engine::GameObject> NewNodeObject();
  bool standIn_ = false;
};

class MapAreaManager final : public Singleton<MapAreaManager> {
 public:
  std::vector<std::shared_ptr<MapAreaData>>& listArea() { return *list_; }
  std::map<int, engine::Color32> colors;
  std::shared_ptr<MapAreaData> m_curArea;
  int m_curAreaId = 0;
  int m_maxAreaId = 0;
  engine::Color32 defaultColor{255, 255, 255, 40};
  int defaultUnlockArea = 0;
  std::vector<std::vector<engine::Handle<MapGrid>>> grids;
  engine::Handle<engine::GameObject> tfAreaLayer;
  int rows = 0, cols = 0;

  void OnSceneLoaded(IEvent*);
  void InitGrids();
  void NewLayer();
  void Clear();
  void Show();
  void Hide();
  void Dispose() override {}
  void CreateArea();
  void RemoveArea(const MapAreaData& data);
  void OnSelecArea(std::shared_ptr<MapAreaData> data);
  void AddAreaScope(MapGrid& grid);
  void DelAreaScope(MapGrid& grid);
  void OnSetDefaultUnlockArea(const MapAreaData& data, bool isSelect);
  engine::Handle<MapGrid> GetGridByPos(engine::Vector3 wpos) const;
  int GetAreaByPos(int row, int col) const;
  std::vector<engine::Handle<MapGrid>> GetMapArea(int area) const;
  Grid GetAreaShape() const;
  std::vector<std::pair<int, std::shared_ptr<MapAreaData>>> GetAreas();

 protected:
  void Init() override;

 private:
  // The document's own area list after a load (so that areas made here are
  // the document's), else a list of the manager's own.
  std::shared_ptr<tpl_adventure_point> doc_;
  std::vector<std::shared_ptr<MapAreaData>> ownList_;
  std::vector<std::shared_ptr<MapAreaData>>* list_ = &ownList_;
};

}  // namespace com::korvane::tools

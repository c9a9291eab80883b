#pragma once
// The adventure scene document: the walkability and area grids, the
// exploration areas and the waypoint nodes of one scene, the rescale check
// that fits a loaded document to the grid pitch, and its exports: a Lua data
// script for the game client and JSON for the game server.
//
// Every export is a composite format text written without the process
// locale: integers in decimal, single floats in their 7-digit general form,
// V3Float components in their 15-digit form.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adventure_data/table_rows.h"
#include "adventure_data/tools_core.h"

namespace com::korvane::tools {

class MapNodeData {
 public:
  static constexpr const char* MapNodeToLua =
      "{{ tmplId={0}, x={1}, y={2}, forward={3}, gridType={4}, objectType={5}, objectId={6}, "
      "triggerId={7}, "
      "triggerArea={{ {8} }}, offsetY={9}, area={10}, objArea={{ {11} }}, scale={12}, "
      "isHidden={13} }}";
  static constexpr const char* MapNodeToJson =
      "{{ \r\n"
      "    \"tmplId\":{4},\r\n"
      "    \"gridType\":{0}, \r\n"
      "    \"objectType\":{2}, \r\n"
      "    \"objectId\":{3}, \r\n"
      "    \"triggerId\":{1}, \r\n"
      "    \"triggerArea\":[{5}],\r\n"
      "    \"offsetY\":{6},\r\n"
      "    \"area\":{7}\r\n"
      "}}";

  // Looks up the cell shape, trigger and object rows in the data hub.
  MapNodeData(int id, std::string name, int gridType, int triggerType, int objType, int objId,
              int row, int col);

  std::int32_t gridType = 0;
  std::int32_t triggerId = 0;
  std::int32_t objectType = 0;
  std::int32_t objectId = 0;
  std::int32_t forward = 0;
  float scale = 1.0f;
  bool isHidden = false;
  std::int32_t x = 0;
  std::int32_t y = 0;
  float offsetY = 0.0f;
  std::int32_t area = 0;
  std::int32_t tmplId = 0;
  std::string name;
  std::optional<std::vector<V2Int>> objArea;
  std::optional<std::vector<V2Int>> triggerArea;

  void SetGridType(int type);
  // The same id again looks nothing up; an id of 0 or below means no trigger.
  void SetTrigger(int id);
  void SetObject(int objType, int objId);

  std::shared_ptr<const BTable> Obj() const { return mObj; }
  std::shared_ptr<const tpl_adventure_cell> Cell() const { return cell; }
  std::shared_ptr<const tpl_adventure_trigger> Trigger() const { return trigger; }

  bool Equal(const MapNodeData& data) const { return tmplId == data.tmplId; }

  std::string ToLua() const;
  std::string ToJson() const;

 private:
  std::shared_ptr<const BTable> mObj;
  std::shared_ptr<const tpl_adventure_cell> cell;
  std::shared_ptr<const tpl_adventure_trigger> trigger;
};

class MapAreaCloudData {
 public:
  V3Float position{0, 0, 0};
  V3Float rotation{0, 0, 0};
  V3Float scale{0, 0, 0};
  std::int32_t index = 0;

  std::string ToLua() const;
};

class MapAreaData {
 public:
  std::int32_t id = 0;
  std::string name;
  std::string desc;
  std::vector<std::int32_t> conditions;
  V2Int born{0, 0};
  float dir = 0.0f;
  std::vector<MapAreaCloudData> clouds;

  std::string ToLua() const;
  std::string ToServerJson() const;
  // No client JSON form of an area is defined.
  std::string ToClientJson() const { return ""; }

 private:
  std::string GetConditions() const;
};

using Grid = std::vector<std::vector<std::int32_t>>;

class tpl_adventure_point {
 public:
  static const char* const SceneNodeToLua;
  static const char* const SceneNodeToJson;

  std::int32_t height = 0;
  std::int32_t width = 0;
  std::int32_t tmplId = 0;
  std::string fileName;
  std::string sceneName;
  std::int32_t rows = 0;
  std::int32_t cols = 0;
  std::int32_t sceneConfigId = 0;
  std::optional<std::vector<std::shared_ptr<MapNodeData>>> nodes;
  std::optional<Grid> paths;
  std::int32_t defaultUnlockArea = 0;
  std::optional<std::vector<std::shared_ptr<MapAreaData>>> areas;
  std::optional<Grid> areaShapes;

  // The client's Lua data script. A fileName holding a line break raises
  // std::invalid_argument: it is written on a comment line of a script the
  // client runs.
  std::string ToLua() const;
  // Fits the document to the grid pitch: rescales nodes, grids and start
  // cells, and stores the new row and column counts.
  void Check();
};

// The scene as the game server receives it.
class ServerSceneData {
 public:
  static const char* const FormatToJson;

  std::int32_t defaultUnlockArea = 0;
  std::string name;
  std::int32_t tmplId = 0;
  std::vector<std::shared_ptr<MapNodeData>> nodes;
  std::vector<std::shared_ptr<MapAreaData>> areas;

  std::string ToJson() const;
};

}  // namespace com::korvane::tools

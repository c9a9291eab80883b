#pragma once
// A plain scrolling list of every waypoint node, one cell per node id, made
// from copies of a cell template; each cell keeps its text current and on a
// click moves the camera to its node and asks the main panel to edit it.
//
// Template fields (object paths from the tool's own object):
//   NodeInfoTool  {"content": "Scroll/Content", "cellTem": "Cell"}
// The cell template holds a Button on its root and a Text below it.

#include <map>
#include <memory>
#include <string>

#include "adventure_data/scene_document.h"
#include "adventure_data/tools_core.h"
#include "engine/object/game_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"

namespace com::korvane::tools {

class NodeInfoCell final : public engine::Behaviour {
  ENGINE_TYPE(NodeInfoCell, "com.korvane.tools.NodeInfoCell")

  NodeInfoCell();
  ~NodeInfoCell() override;

  std::shared_ptr<MapNodeData> data;
  engine::Handle<engine::Button> btn;
  engine::Handle<engine::Text> text;

  void Init(std::shared_ptr<MapNodeData> record);
  void OnClickCell();
  // "{0},{1}: {2}": x, y and name of the record.
  static std::string Format(const MapNodeData& d);

 protected:
  void Update() override;
  void OnDestroy() override;
};

class NodeInfoTool final : public engine::Behaviour {
  ENGINE_TYPE(NodeInfoTool, "com.korvane.tools.NodeInfoTool")

  NodeInfoTool();
  ~NodeInfoTool() override;

  engine::Handle<engine::RectTransform> content;
  engine::Handle<engine::RectTransform> cellTem;
  std::map<int, engine::Handle<NodeInfoCell>> cells;
  std::string contentPath, cellTemPath;

  void InitList();
  void AddNode(const std::shared_ptr<MapNodeData>& record);
  void ResizeContent();
  // Payloads other than a UINodeListEvent with a record are ignored.
  void OnAddNode(IEvent* payload);
  void OnDelNode(IEvent* payload);

 protected:
  void Awake() override;
  void Start() override;
};

void RegisterNodeInfoTool();

}  // namespace com::korvane::tools

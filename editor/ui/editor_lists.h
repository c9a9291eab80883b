#pragma once
// The editor panels' lists over the virtualised list: all waypoint nodes,
// all exploration areas (with add and delete buttons) and the trigger-area
// cells of one node, and the cells that draw their entries.
//
// Template fields (object paths from the component's own object):
//   MapNodeList     {"dilr": "Scroll/Content"}   (default: the first list below it)
//   MapAreaList     {"dilr": ..., "btnAddArea": "btnAdd", "btnDelArea": "btnDel"}
//   MapTriggerList  {"dilr": ...}                (default: the first list below it)
// A cell takes the button on its own object and the first text below it.

#include <memory>
#include <string>
#include <vector>

#include "adventure_data/scene_document.h"
#include "adventure_data/tools_core.h"
#include "editor/map_grid.h"
#include "editor/ui/dynamic_infinity_list.h"
#include "engine/ui/widgets.h"

namespace com::korvane::tools {

// The widgets every editor cell shares, taken on first use.
class MapListItem : public DynamicInfinityItem {
  ENGINE_TYPE(MapListItem, "com.korvane.tools.MapListItem")

  MapListItem();
  ~MapListItem() override;

  engine::Handle<engine::Button> btn;
  engine::Handle<engine::Text> txt;

  // Takes the button and the text and wires the click once.
  void TakeWidgets();
  void SetText(const std::string& text);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  bool wired_ = false;
};

class MapNodeItem final : public MapListItem {
  ENGINE_TYPE(MapNodeItem, "com.korvane.tools.MapNodeItem")
  MapNodeItem();
  ~MapNodeItem() override;
  // "{3}, {2}, ({0},{1})": id, name and (x,y) of the record.
  static std::string Format(const MapNodeData& data);
  void OnRenderer() override;
};

class MapScopeItem final : public MapListItem {
  ENGINE_TYPE(MapScopeItem, "com.korvane.tools.MapScopeItem")
  MapScopeItem();
  ~MapScopeItem() override;
  void OnRenderer() override;
};

class MapTriggerItem final : public MapListItem {
  ENGINE_TYPE(MapTriggerItem, "com.korvane.tools.MapTriggerItem")
  MapTriggerItem();
  ~MapTriggerItem() override;
  void OnRenderer() override;
};

class MapAreaItem final : public MapListItem {
  ENGINE_TYPE(MapAreaItem, "com.korvane.tools.MapAreaItem")
  MapAreaItem();
  ~MapAreaItem() override;
  void OnRenderer() override;
};

// Entry: a MapAreaCloudData (or a shared one).
class MapCloudItem final : public MapListItem {
  ENGINE_TYPE(MapCloudItem, "com.korvane.tools.MapCloudItem")
  MapCloudItem();
  ~MapCloudItem() override;
  void OnRenderer() override;
};

// Entry: an int, an unlock template id.
class MapConditionItem final : public MapListItem {
  ENGINE_TYPE(MapConditionItem, "com.korvane.tools.MapConditionItem")
  MapConditionItem();
  ~MapConditionItem() override;
  void OnRenderer() override;
};

// A subscription to the tools' bus that ends with its owner.
class BusListener {
 public:
  BusListener() = default;
  BusListener(const BusListener&) = delete;
  BusListener& operator=(const BusListener&) = delete;
  ~BusListener() { Reset(); }
  void Listen(Events evt, EventManager::EventDelegate fn);
  void Reset();

 private:
  std::weak_ptr<EventManager> bus_;
  Events evt_ = Events::UI_OPEN;
  int id_ = -1;
};

class MapNodeList final : public engine::Behaviour {
  ENGINE_TYPE(MapNodeList, "com.korvane.tools.MapNodeList")

  MapNodeList();
  ~MapNodeList() override;

  engine::Handle<DynamicInfinityListRenderer> dilr;
  std::string dilrPath;

  void OnUpdateList(IEvent* payload);
  void Show();
  void Hide();
  void OnSelectNode(DynamicInfinityItem& cell);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  BusListener listener_;
};

class MapAreaList final : public engine::Behaviour {
  ENGINE_TYPE(MapAreaList, "com.korvane.tools.MapAreaList")

  MapAreaList();
  ~MapAreaList() override;

  engine::Handle<DynamicInfinityListRenderer> dilr;
  engine::Handle<engine::Button> btnAddArea;
  engine::Handle<engine::Button> btnDelArea;
  engine::Handle<MapAreaItem> selectedItem;
  std::string dilrPath, btnAddPath, btnDelPath;

  void Show();
  void Hide();
  void OnAdd();
  void OnDel();
  void OnUpdate(IEvent* payload);
  void OnSelectItem(DynamicInfinityItem& cell);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void Refresh();
  BusListener listener_;
};

class MapTriggerList final : public engine::Behaviour {
  ENGINE_TYPE(MapTriggerList, "com.korvane.tools.MapTriggerList")

  MapTriggerList();
  ~MapTriggerList() override;

  engine::Handle<DynamicInfinityListRenderer> dilr;
  std::string dilrPath;
  std::shared_ptr<MapNode> node;
  bool isEmpty = true;
  std::vector<engine::Handle<MapGrid>> empty;

  void Show(std::shared_ptr<MapNode> n);
  void OnSelect(DynamicInfinityItem& cell);

 protected:
  void Awake() override;
};

// The list types and cells with their template field readers, and the
// node-id list and the drag window.
void RegisterEditorLists();

class EditorTool;
// The tool's commands for the lists and the other window parts of this folder.
void RegisterListCommands(EditorTool& tool);

}  // namespace com::korvane::tools

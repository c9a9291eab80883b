/*
 * Keeps a list of the map's nodes, one entry per node id, and brings a node into view and up for
 * editing when its entry is clicked. Start fills the list from the node manager, and OnAddNode and
 * OnDelNode then change it from event payloads. Each entry shares its node's record and rewrites
 * its label on every update, so renames need no event.
 */
#include "editor/ui/node_info_tool.h"

#include <nlohmann/json.hpp>

#include "core/log.h"
#include "editor/camera_manager.h"
#include "editor/map_grid.h"
#include "editor/ui/dynamic_infinity_list.h"
#include "editor/ui/editor_events.h"
#include "engine/object/instantiate.h"
#include "engine/object/template.h"

namespace com::korvane::tools {

using Korvane::Log;
using nlohmann::json;

// ---- NodeInfoCell ----

NodeInfoCell::NodeInfoCell() = default;
NodeInfoCell::~NodeInfoCell() = default;

// Column comes first, then row: x 3, y 5 and the name "Gate" give "3,5: Gate".
std::string NodeInfoCell::Format(const MapNodeData& d) {
  return std::to_string(d.x) + "," + std::to_string(d.y) + ": " + d.name;
}

// Call once per entry, because each call adds another click listener.
void NodeInfoCell::Init(std::shared_ptr<MapNodeData> record) {
  data = std::move(record);
  btn = GetComponent<engine::Button>();
  text = GetComponentInChildren<engine::Text>(true);
  if (btn) {
    // The callback holds a handle instead of this, so a click arriving after the entry is
    // destroyed does nothing.
    engine::Handle<NodeInfoCell> self(this);
    btn->onClick.AddListener([self] {
      if (self) self->OnClickCell();
    });
  }
  if (text && data) text->text = Format(*data);
}

void NodeInfoCell::Update() {
  // Renames and moves of the record show at once.
  if (text && data) text->text = Format(*data);
}

void NodeInfoCell::OnClickCell() {
  if (!data) return;
  if (CameraManager* hub = CameraManager::Live())
    hub->MoveCameraViewToWorldPoint(MapGridManager::GetPosByRowCol(data->y, data->x) +
                                    AdventureConst::MapOffset);
  // A cell whose node was deleted keeps its record and only moves the camera.
  if (auto node = MapNodeManager::I().GetNode(data->tmplId)) {
    ObjEvent e{std::any(node)};
    EventManager::I().Dispatch(Events::ALTER_MAP_NODE, &e);
  }
}

void NodeInfoCell::OnDestroy() {
  data.reset();
  if (btn) btn->onClick.RemoveAllListeners();
}

// ---- NodeInfoTool ----

NodeInfoTool::NodeInfoTool() = default;
NodeInfoTool::~NodeInfoTool() = default;

// Handles that are already set take precedence over the template's paths.
void NodeInfoTool::Awake() {
  auto rectAt = [this](const std::string& path) {
    engine::Transform* t = path.empty() ? nullptr : transform().FindRelative(path);
    return t ? t->GetComponent<engine::RectTransform>() : engine::Handle<engine::RectTransform>();
  };
  if (!content) content = rectAt(contentPath);
  if (!cellTem) cellTem = rectAt(cellTemPath);
}

void NodeInfoTool::Start() {
  cells.clear();
  InitList();
}

// Resizes once after all entries are added, since AddNode leaves the height to its caller.
void NodeInfoTool::InitList() {
  for (const auto& record : MapNodeManager::I().GetNodeData()) AddNode(record);
  ResizeContent();
}

void NodeInfoTool::AddNode(const std::shared_ptr<MapNodeData>& record) {
  if (!record) return;
  if (cells.count(record->tmplId)) {
    Log::t("错误, 新增路点id重复, 请检查数据!!!");
    return;
  }
  if (!content || !cellTem) {
    Log::e("NodeInfoTool has no content or cell template");
    return;
  }
  // The template is cloned under the content, then activated and put back to unit scale, so its
  // own active state and scale do not carry over.
  auto go = engine::Instantiate(*cellTem->gameObject(), &content->transform(), false);
  if (!go) return;
  go->SetActive(true);
  go->transform().set_localScale({1, 1, 1});
  auto cell = go->AddComponent<NodeInfoCell>();
  cell->Init(record);
  cells[record->tmplId] = cell;
}

// With entries 40 high, 12 of them need 480, so a content of 300 grows to 480; after deletions
// down to 5 they need only 200 and it stays at 480.
void NodeInfoTool::ResizeContent() {
  if (!content || !cellTem) return;
  const float height = static_cast<float>(cells.size()) * cellTem->rect().height;
  // The content only grows: removing cells leaves its height.
  if (height > content->rect().height)
    content->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, height);
}

void NodeInfoTool::OnAddNode(IEvent* payload) {
  auto* e = dynamic_cast<UINodeListEvent*>(payload);
  if (!e || !e->data) return;
  AddNode(e->data);
  ResizeContent();
}

void NodeInfoTool::OnDelNode(IEvent* payload) {
  auto* e = dynamic_cast<UINodeListEvent*>(payload);
  if (!e || !e->data) return;
  auto it = cells.find(e->data->tmplId);
  if (it == cells.end()) {
    Log::t("错误, 路点ID在列表中不存在, 请检查数据!!!");
    return;
  }
  // The handle is copied first because erasing invalidates the iterator.
  engine::Handle<NodeInfoCell> cell = it->second;
  cells.erase(it);
  if (cell) {
    auto go = cell->gameObject();
    // Detaching and hiding the entry takes it out of the list at once, even if its destruction
    // happens later.
    go->transform().SetParent(nullptr, true);
    go->SetActive(false);
    engine::Object::Destroy(go);
  }
  ResizeContent();
}

// Only the tool reads template fields; entries get their component and record in AddNode.
void RegisterNodeInfoTool() {
  engine::ComponentFactory::Register<NodeInfoTool>();
  engine::ComponentFactory::Register<NodeInfoCell>();
  engine::TemplateFieldReaders::Register<NodeInfoTool>(
      [](NodeInfoTool& t, const json& f, const engine::TemplateContext&) {
        t.contentPath = f.value("content", std::string());
        t.cellTemPath = f.value("cellTem", std::string());
      });
}

}  // namespace com::korvane::tools

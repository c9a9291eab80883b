/*
 * Keeps map nodes in two registries, by id and by cell, and derives from the id registry a node
 * list and a parallel list of display strings. A new node is checked against the map, built as an
 * object, filled with data and given a model, and only then registered by Add. Changes to the
 * registries must be followed by ReFreshSclections, because index-based calls read the derived
 * list. That rebuild can shift positions, so an index held across a change may name another node.
 */
#include "adventure_data/hexmap/map_data_container.h"

#include <algorithm>

#include "adventure_data/hexmap/hex_util.h"
#include "core/log.h"
#include "core/runtime_util.h"
#include "engine/graphics/renderer.h"
#include "engine/object/instantiate.h"

namespace VirEraZiduvo {

using engine::GameObject;
using engine::Handle;
using engine::Vector3;
using engine::Vector3Int;
using Korvane::Log;

a_MapDataContainer::a_MapDataContainer(std::shared_ptr<a_Layout> layout,
                                       Handle<engine::Transform> parent, std::string transName,
                                       bool showModel)
    : layout_(std::move(layout)),
      parent_(std::move(parent)),
      transName_(std::move(transName)),
      showModel_(showModel) {}

// Resolves the holder in three steps: the cached handle, then a direct child of the parent with
// the right name, then a new object. Without a parent there is no search, and the new holder stays
// unparented.
engine::Transform& a_MapDataContainer::trans() {
  if (currentTrans_) return *currentTrans_;
  if (parent_) {
    for (int i = 0; i < parent_->childCount(); ++i) {
      engine::Transform& child = parent_->GetChild(i);
      if (child.name() == transName_) {
        currentTrans_ = Handle<engine::Transform>(&child);
        return child;
      }
    }
  }
  auto holder = GameObject::Create(transName_);
  if (parent_) {
    holder->transform().SetParent(parent_.Get(), false);
    holder->transform().set_localPosition(Vector3::zero);
  }
  currentTrans_ = Handle<engine::Transform>(&holder->transform());
  return *currentTrans_;
}

std::shared_ptr<a_Layout> a_MapDataContainer::Layout() {
  if (!layout_) layout_ = std::make_shared<a_Layout>(a_MapSizeSet::OddqDefualt());
  return layout_;
}

a_MapDataContainer::NodeHandle a_MapDataContainer::GetNodeByID(std::int32_t id) const {
  auto it = nodeIDDict.find(id);
  return it == nodeIDDict.end() ? NodeHandle() : it->second;
}

a_MapDataContainer::NodeHandle a_MapDataContainer::GetNodeByPos(Vector3Int cell) const {
  auto it = nodePosDict.find(cell);
  return it == nodePosDict.end() ? NodeHandle() : it->second;
}

a_MapDataContainer::NodeHandle a_MapDataContainer::GetNodeByIndex(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= nodeList.size()) return {};
  return nodeList[static_cast<std::size_t>(index)];
}

// Also logs when the index is in range but the listed handle has become null since the last
// refresh.
a_MapDataContainer::NodeHandle a_MapDataContainer::NodeAt(int index, const char* operation) const {
  NodeHandle node = GetNodeByIndex(index);
  if (!node) Log::e("{0}: no node at index {1}", operation, index);
  return node;
}

std::int32_t a_MapDataContainer::GetNodeID(int index) const {
  NodeHandle node = NodeAt(index, "GetNodeID");
  return node ? node->data.id : 0;
}

std::int32_t a_MapDataContainer::GetNodeID(const NodeHandle& node) const {
  return node ? node->data.id : 0;
}

Vector3Int a_MapDataContainer::GetNodePos(int index) const {
  NodeHandle node = NodeAt(index, "GetNodePos");
  return node ? node->data.pos : Vector3Int();
}

Vector3Int a_MapDataContainer::GetNodePos(const NodeHandle& node) const {
  return node ? node->data.pos : Vector3Int();
}

int a_MapDataContainer::GetNodeIndex(std::int32_t id) const {
  for (std::size_t i = 0; i < nodeList.size(); ++i)
    if (nodeList[i] && nodeList[i]->data.id == id) return static_cast<int>(i);
  return 0;
}

int a_MapDataContainer::GetNodeIndex(const NodeHandle& node) const {
  return node ? GetNodeIndex(node->data.id) : 0;
}

std::string a_MapDataContainer::GetNameByPos(engine::Vector2Int oddq) {
  return std::to_string(oddq.x) + "_" + std::to_string(oddq.y);
}

// The model is taken to be the node's first child, which is where AddModel puts it after clearing
// the others. The output is reset first, so a false return leaves it empty.
bool a_MapDataContainer::TryGetChild(const NodeHandle& node, Handle<GameObject>& child) {
  child = {};
  if (!node || node->transform().childCount() == 0) return false;
  child = node->transform().GetChild(0).gameObject();
  return true;
}

// With EmptyIndex the last comparison is against a null handle, so an occupied cell is refused.
// With a node's own index, that node does not block itself.
bool a_MapDataContainer::CheckConflict(const a_MapNode& data, int ignoreIndex) {
  if (!Layout()->IsHexInMap(data.pos)) return false;
  NodeHandle holder = GetNodeByPos(data.pos);
  if (!holder) return true;
  return holder == GetNodeByIndex(ignoreIndex);
}

// Builds a bare node on the ground under the cell. It is neither registered nor put under the
// holder; callers do that if they need it.
a_MapDataContainer::NodeHandle a_MapDataContainer::InstantiateNodeAt(Vector3Int cell) {
  auto layout = Layout();
  engine::Vector2Int oddq = layout->CubeToOddq(cell);
  Vector3 ground = a_Util::GetMapCollidPos(layout->CubeToCenter(cell), 0.0f);
  auto go = GameObject::Create(GetNameByPos(oddq));
  go->transform().set_position(ground);
  auto node = go->AddComponent<MapNode>();
  node->data.pos = cell;
  node->data.oddqPos = oddq;
  node->data.height = ground.y;
  return node;
}

// A new node keeps the cell, offset position and ground height that InstantiateNodeAt measured,
// and takes the rest from data. Otherwise the stored values win, including a height that differs
// from the ground.
void a_MapDataContainer::CopyDataToNode(MapNode& node, a_MapNode data, bool newNode) {
  if (newNode) {
    data.pos = node.data.pos;
    data.oddqPos = node.data.oddqPos;
    data.height = node.data.height;
  }
  node.data = std::move(data);
}

a_MapDataContainer::NodeHandle a_MapDataContainer::Instantiate(const a_MapNode& data,
                                                               bool newNode) {
  if (!CheckConflict(data, EmptyIndex)) return {};
  NodeHandle node = InstantiateNodeAt(data.pos);
  CopyDataToNode(*node, data, newNode);
  // The vacant id is sought in nodeIDDict, which does not hold this node until Add runs. Add it
  // before instantiating another new node, or both may get the same id.
  node->data.id = newNode ? Core::GetVacantIndex(nodeIDDict, MinID) : data.id;
  node->transform().SetParent(&trans(), true);
  OnNodeTransformChange(*node);
  AddModel(*node, data.go);
  // Up to here go named the model template; in the placed node it refers to the node's own object.
  // AddModel therefore reads the parameter, not the node's copy.
  node->data.go = node->gameObject();
  return node;
}

// Leaves the derived lists untouched so that ReFreshChild can add many nodes and refresh once. A
// node that is already registered is refused quietly, since its own cell counts as occupied.
void a_MapDataContainer::Add(const NodeHandle& node) {
  if (!node) return;
  if (!CheckConflict(node->data, EmptyIndex)) return;
  NodeHandle held = GetNodeByID(node->data.id);
  if (held && held != node) {
    Log::e("node id {0} is already registered; {1} is skipped", node->data.id, node->name());
    return;
  }
  nodeIDDict[node->data.id] = node;
  nodePosDict[node->data.pos] = node;
}

void a_MapDataContainer::Add(const a_MapNode& data) {
  Add(Instantiate(data, false));
  ReFreshSclections();
}

int a_MapDataContainer::Creat(const a_MapNode& data) {
  NodeHandle node = Instantiate(data, true);
  Add(node);
  ReFreshSclections();
  // Looked up after the refresh because the list is in id order: a node given id 3 among ids 1, 2
  // and 4 lands at index 2, not at the end.
  return GetNodeIndex(node);
}

// The copy shares the source's cell and id, so it skips CheckConflict and must not be passed to
// Add. It is also outside the holder, so Clear does not reach it and the caller has to dispose of
// it.
a_MapDataContainer::NodeHandle a_MapDataContainer::CreatTempNodeData(int index) {
  NodeHandle source = NodeAt(index, "CreatTempNodeData");
  if (!source) return {};
  NodeHandle copy = InstantiateNodeAt(source->data.pos);
  Handle<GameObject> model;
  if (TryGetChild(source, model)) engine::Instantiate(*model, &copy->transform(), true);
  copy->data = source->data;
  OnNodeTransformChange(*copy);
  SetRenderEnable(*copy, showModel_);
  return copy;
}

// Both arguments are in-out. A refused id, which includes the node's current one, is overwritten
// with the current id. On success index follows the node to its new place: with ids 1, 2 and 5,
// changing index 0 to id 9 gives the order 2, 5, 9 and index 2.
bool a_MapDataContainer::OnNodeIDChange(int& index, std::int32_t& id) {
  NodeHandle node = NodeAt(index, "OnNodeIDChange");
  if (!node) return false;
  if (nodeIDDict.contains(id) || id < MinID) {
    id = node->data.id;
    return false;
  }
  // The old key must go before data.id is overwritten, as it could not be found afterwards.
  if (GetNodeByID(node->data.id) == node) nodeIDDict.erase(node->data.id);
  node->data.id = id;
  nodeIDDict[id] = node;
  ReFreshSclections();
  index = GetNodeIndex(node);
  return true;
}

void a_MapDataContainer::OnNodeNameChange(int index, const std::string& name) {
  NodeHandle node = NodeAt(index, "OnNodeNameChange");
  if (!node) return;
  node->data.nodeName = name;
  // The display strings are cached copies of ToString(), so a changed node needs a rebuild.
  ReFreshSclections();
}

// Checks a move without changing the node. The area cells are tested only when they travel with
// the node; with moveArea false they stay where they are. Staying on the same cell skips the
// conflict check but still tests the areas.
bool a_MapDataContainer::TryMoveNode(int index, Vector3Int cell, bool moveArea) {
  NodeHandle node = NodeAt(index, "TryMoveNode");
  if (!node) return false;
  auto layout = Layout();
  if (!layout->IsHexInMap(cell)) return false;
  if (cell != node->data.pos) {
    a_MapNode moved = node->data;
    moved.pos = cell;
    if (!CheckConflict(moved, index)) return false;
    if (!moveArea) return true;
  } else if (!moveArea) {
    return true;
  }
  for (const Vector3Int& c : a_Util::GetPointRanges(cell, node->data.objArea, false))
    if (!layout->IsHexInMap(c)) return false;
  if (node->data.triggerArea)
    for (const Vector3Int& c : a_Util::GetPointRanges(cell, node->data.triggerArea, false))
      if (!layout->IsHexInMap(c)) return false;
  return true;
}

void a_MapDataContainer::MoveNode(int index, Vector3Int cell, bool moveArea) {
  if (!TryMoveNode(index, cell, moveArea)) return;
  NodeHandle node = GetNodeByIndex(index);
  a_MapNode& data = node->data;
  if (GetNodeByPos(data.pos) == node) nodePosDict.erase(data.pos);
  // Taken before data.pos is overwritten, since the area correction below depends on the old cell.
  Vector3Int delta = cell - data.pos;
  auto layout = Layout();
  data.pos = cell;
  data.oddqPos = layout->CubeToOddq(cell);
  node->gameObject()->set_name(GetNameByPos(data.oddqPos));
  node->transform().set_position(a_Util::GetMapCollidPos(layout->CubeToCenter(cell), 0.0f));
  // Area cells are offsets from the node, so keeping them in place means subtracting the move. A
  // node at (0, 0, 0) with offset (1, -1, 0) moving to (1, 0, -1) gets offset (0, -1, 1), which
  // still points at (1, -1, 0).
  if (!moveArea) {
    if (data.objArea)
      for (Vector3Int& c : *data.objArea) c -= delta;
    if (data.triggerArea)
      for (Vector3Int& c : *data.triggerArea) c -= delta;
  }
  nodePosDict[cell] = node;
  ReFreshSclections();
}

void a_MapDataContainer::OnNodeTransformChange(MapNode& node) {
  engine::Transform& t = node.transform();
  MehtondExtension::SetHeight(t, node.data.height);
  t.set_localEulerAngles({0.0f, node.data.angle, 0.0f});
  t.set_localScale({node.data.scale, node.data.scale, node.data.scale});
}

// Replaces whatever hangs under the node; a null template gives a cube. The model's local
// transform is reset so that placement, angle and scale come from the node alone. Visibility is
// applied last, because the new renderers do not yet follow showModel_.
void a_MapDataContainer::AddModel(MapNode& node, const Handle<GameObject>& templ) {
  a_Util::ClearChild(node.transform());
  Handle<GameObject> model;
  if (templ)
    model = engine::Instantiate(*templ);
  else
    model = Korvane::Core::Runtime::GameObjectUtil::CreatePrimitive(
        Korvane::Core::Runtime::PrimitiveType::Cube);
  if (model) {
    engine::Transform& t = model->transform();
    t.SetParent(&node.transform(), false);
    t.set_localPosition(Vector3::zero);
    t.set_localRotation(engine::Quaternion::identity);
    t.set_localScale(Vector3::one);
  }
  SetRenderEnable(node, showModel_);
}

void a_MapDataContainer::OnNodeModelChange(int index, const Handle<GameObject>& templ) {
  NodeHandle node = NodeAt(index, "OnNodeModelChange");
  if (node) AddModel(*node, templ);
}

void a_MapDataContainer::SetRenderEnable(const MapNode& node, bool enable) {
  for (const auto& r : node.GetComponentsInChildren<engine::Renderer>(true)) r->set_enabled(enable);
}

// The flag is stored as well as applied, so models added later follow it. It also overrides
// earlier HideNode calls on listed nodes.
void a_MapDataContainer::SetRenderEnable(bool enable) {
  showModel_ = enable;
  for (const NodeHandle& node : nodeList)
    if (node) SetRenderEnable(*node, enable);
}

void a_MapDataContainer::HideNode(int index) {
  NodeHandle node = NodeAt(index, "HideNode");
  if (node) SetRenderEnable(*node, false);
}

void a_MapDataContainer::UnHideNode(int index) {
  NodeHandle node = NodeAt(index, "UnHideNode");
  // Returns the node to the container-wide setting, so it stays invisible while showModel_ is
  // false.
  if (node) SetRenderEnable(*node, showModel_);
}

// Entries are erased only if they hold this very node; a temporary copy with the same id and cell
// can thus be removed without unregistering its source. Keys are read from the node, so
// destruction comes last. The lists stay stale until the caller refreshes.
void a_MapDataContainer::Remove(const NodeHandle& node) {
  if (!node) return;
  if (GetNodeByID(node->data.id) == node) nodeIDDict.erase(node->data.id);
  if (GetNodeByPos(node->data.pos) == node) nodePosDict.erase(node->data.pos);
  engine::Object::DestroyImmediate(node->gameObject());
}

void a_MapDataContainer::Delete(const NodeHandle& node) {
  Remove(node);
  ReFreshSclections();
}

void a_MapDataContainer::DeleteByIndex(int index) {
  NodeHandle node = NodeAt(index, "DeleteByIndex");
  if (node) Delete(node);
}

void a_MapDataContainer::DeleteByID(std::int32_t id) {
  NodeHandle node = GetNodeByID(id);
  if (!node) {
    Log::e("DeleteByID: no node with id {0}", id);
    return;
  }
  Delete(node);
}

void a_MapDataContainer::Delete(Vector3Int cell) {
  NodeHandle node = GetNodeByPos(cell);
  if (node) Delete(node);
}

void a_MapDataContainer::Clear() {
  a_Util::ClearChild(trans());
  selections.clear();
  nodeList.clear();
  nodeIDDict.clear();
  nodePosDict.clear();
}

// Walks the ordered id map, so both lists come out in ascending id and share positions. Null
// handles are left out of the lists but keep their id in nodeIDDict.
void a_MapDataContainer::ReFreshSclections() {
  nodeList.clear();
  selections.clear();
  for (const auto& [id, node] : nodeIDDict) {
    if (!node) continue;  // destroyed outside the container
    nodeList.push_back(node);
    selections.push_back(node->data.ToString());
  }
}

// The registries are emptied first, because Add would otherwise refuse each node whose cell is
// still registered. Only direct children of the holder are considered.
void a_MapDataContainer::ReFreshChild() {
  nodeList.clear();
  nodeIDDict.clear();
  nodePosDict.clear();
  engine::Transform& holder = trans();
  std::vector<NodeHandle> found;
  for (int i = 0; i < holder.childCount(); ++i)
    if (auto node = holder.GetChild(i).gameObject()->GetComponent<MapNode>()) found.push_back(node);
  // If two children claim the same cell or id, the one earlier in child order is registered and
  // the later one is not.
  for (const NodeHandle& node : found) Add(node);
  ReFreshSclections();
}

}  // namespace VirEraZiduvo

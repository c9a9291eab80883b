#pragma once
// The nodes of one kind on a hex map: registered by id and by cell, listed by
// ascending id with a display name each, placed on the ground under their cell
// centre, moved, re-keyed, renamed, deleted, shown or hidden, and rebuilt from
// the node objects found under the container's holder object.
//
// Operations that take a list index or an id that names no node log an error
// and change nothing.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "adventure_data/hexmap/map_layout.h"
#include "adventure_data/hexmap/map_node.h"
#include "engine/object/game_object.h"
#include "engine/object/transform.h"

namespace VirEraZiduvo {

struct CellHash {
  std::size_t operator()(const engine::Vector3Int& c) const noexcept {
    auto h = static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.x)) * 0x9E3779B97F4A7C15ULL;
    h ^= static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.y)) * 0xC2B2AE3D27D4EB4FULL;
    h ^= static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.z)) * 0x165667B19E3779F9ULL;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

class a_MapDataContainer final : public a_IValid {
 public:
  using NodeHandle = engine::Handle<MapNode>;
  static constexpr std::int32_t MinID = 1;
  static constexpr int EmptyIndex = -1;

  a_MapDataContainer(std::shared_ptr<a_Layout> layout, engine::Handle<engine::Transform> parent,
                     std::string transName, bool showModel);

  // The holder object: the child of parent named transName, created when
  // there is none.
  engine::Transform& trans();
  const std::vector<std::string>& selectionList() const { return selections; }
  // A layout of the default size set when none is held.
  std::shared_ptr<a_Layout> Layout();
  void set_Layout(std::shared_ptr<a_Layout> layout) { layout_ = std::move(layout); }
  bool IsValid() const override { return !nodeList.empty(); }
  const std::vector<NodeHandle>& GetAllNode() const { return nodeList; }
  bool ShowModel() const { return showModel_; }

  NodeHandle GetNodeByID(std::int32_t id) const;
  NodeHandle GetNodeByPos(engine::Vector3Int cell) const;
  NodeHandle GetNodeByIndex(int index) const;
  std::int32_t GetNodeID(int index) const;
  std::int32_t GetNodeID(const NodeHandle& node) const;
  engine::Vector3Int GetNodePos(int index) const;
  engine::Vector3Int GetNodePos(const NodeHandle& node) const;
  // The first list position with that id; 0 when there is none.
  int GetNodeIndex(std::int32_t id) const;
  int GetNodeIndex(const NodeHandle& node) const;
  static std::string GetNameByPos(engine::Vector2Int oddq);
  static bool TryGetChild(const NodeHandle& node, engine::Handle<engine::GameObject>& child);

  // True: the placement is allowed (inside the map, and the cell free or
  // held by the node at ignoreIndex).
  bool CheckConflict(const a_MapNode& data, int ignoreIndex);
  bool TryAdd(const a_MapNode& data) { return CheckConflict(data, EmptyIndex); }
  NodeHandle InstantiateNodeAt(engine::Vector3Int cell);
  static void CopyDataToNode(MapNode& node, a_MapNode data, bool newNode);
  NodeHandle Instantiate(const a_MapNode& data, bool newNode);
  // Registers under id and cell; a refused placement or an id held by
  // another node registers nothing (the latter is logged).
  void Add(const NodeHandle& node);
  void Add(const a_MapNode& data);
  // The new node's list index; 0 when the placement was refused.
  int Creat(const a_MapNode& data);
  NodeHandle CreatTempNodeData(int index);

  bool OnNodeIDChange(int& index, std::int32_t& id);
  void OnNodeNameChange(int index, const std::string& name);
  bool TryMoveNode(int index, engine::Vector3Int cell, bool moveArea = true);
  void MoveNode(int index, engine::Vector3Int cell, bool moveArea = true);
  static void OnNodeTransformChange(MapNode& node);
  void AddModel(MapNode& node, const engine::Handle<engine::GameObject>& templ);
  void OnNodeModelChange(int index, const engine::Handle<engine::GameObject>& templ);
  static void SetRenderEnable(const MapNode& node, bool enable);
  void SetRenderEnable(bool enable);
  void HideNode(int index);
  void UnHideNode(int index);

  void Remove(const NodeHandle& node);
  void Delete(const NodeHandle& node);
  void DeleteByIndex(int index);
  void DeleteByID(std::int32_t id);
  void Delete(engine::Vector3Int cell);
  void Clear();

  void ReFreshSclections();
  void ReFreshChild();

 private:
  // The node at index, or null after logging that none is there.
  NodeHandle NodeAt(int index, const char* operation) const;

  std::shared_ptr<a_Layout> layout_;
  engine::Handle<engine::Transform> parent_;
  std::string transName_;
  engine::Handle<engine::Transform> currentTrans_;
  std::vector<std::string> selections;
  std::vector<NodeHandle> nodeList;
  std::map<std::int32_t, NodeHandle> nodeIDDict;
  std::unordered_map<engine::Vector3Int, NodeHandle, CellHash> nodePosDict;
  bool showModel_;
};

}  // namespace VirEraZiduvo

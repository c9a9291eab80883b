#pragma once
// The scene component that holds one hex map: its size set and layout, the
// road cells (on the node of the child "road"), the interactive nodes (under
// "Interaction") and the unlock areas (under "Unlock"), and the projector that
// lays the hex overlay onto the terrain. Before its first frame it rebuilds
// everything from its children.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adventure_data/hexmap/map_data_container.h"
#include "adventure_data/hexmap/map_layout.h"
#include "adventure_data/hexmap/map_node.h"
#include "engine/graphics/assets.h"
#include "engine/graphics/light.h"
#include "engine/object/game_object.h"

namespace VirEraZiduvo {

class a_AdditionalMapStream final : public engine::Behaviour, public a_IValid {
  ENGINE_TYPE(a_AdditionalMapStream, "VirEraZiduvo.a_AdditionalMapStream")

 public:
  // The largest overlay texture side.
  static constexpr int kMaxTextureSide = 4096;

  a_AdditionalMapStream();
  ~a_AdditionalMapStream() override;

  a_MapSizeSet mapSizeSet = a_MapSizeSet::OddqDefualt();
  engine::Handle<engine::GameObject> Player;
  engine::Handle<engine::Projector> projector;
  engine::Handle<engine::GameObject> dot;
  bool ShowModel = true;
  bool showHex = true;
  std::int32_t index = 0;
  std::int32_t sceneID = 0;
  std::string sceneName;
  std::int32_t defaultUnlockArea = 0;
  engine::Handle<MapNode> road;

  // The child "road", made (with a node component) when missing.
  engine::Transform& roadParent();
  // Built from mapSizeSet when none is held (a size set that is not usable
  // throws std::invalid_argument then).
  std::shared_ptr<a_Layout> Layout();
  void set_Layout(std::shared_ptr<a_Layout> layout);
  engine::Handle<engine::Texture2D> Tex();
  bool IsValid() const override { return true; }
  a_MapDataContainer& Interaction();
  a_MapDataContainer& Unlock();

  void Init() { RedrawMapByCube(); }
  void RedrawMapByCube();
  void RedrawMapByOffset() { ReFreshChild(); }
  void ReFreshChild();
  void ResetMapData();
  // A size set that is not usable is refused with an error; nothing changes.
  void RedrawMapByData(const std::string& sceneName, std::int32_t index, std::int32_t sceneID,
                       std::int32_t defaultUnlockArea, const a_MapSizeSet& mapSizeSet,
                       const CellList& roadCells, const std::vector<a_MapNode>& unlockNodes,
                       const std::vector<a_MapNode>& childNodes);
  void ReFreshProjector();
  // A power-of-two square covering the bounds' exclusive maxima, point
  // filtered, every pixel (0, 1, 0, 0). Null (and an error) when the side
  // would exceed kMaxTextureSide.
  static engine::Handle<engine::Texture2D> CreatTex(const engine::RectInt& bounds);
  // Gives the unlock node at index the area (offsets from its cell) and takes
  // those world cells out of every other unlock node's area.
  void SetUnlockArea(int index, const CellList& area);

  void RenameNodeData(int index, const std::string& name) {
    Interaction().OnNodeNameChange(index, name);
  }
  int CreatNodeData(const a_MapNode& record) { return Interaction().Creat(record); }
  void RemoveNodeData(int index) { Interaction().DeleteByIndex(index); }
  engine::Handle<MapNode> CreatTempNodeData(int index) {
    return Interaction().CreatTempNodeData(index);
  }
  engine::Handle<MapNode> GetNode(engine::Vector3Int cell) {
    return Interaction().GetNodeByPos(cell);
  }
  engine::Handle<MapNode> GetNode(int index) { return Interaction().GetNodeByIndex(index); }
  int CreatUnlockData(const a_MapNode& record) { return Unlock().Creat(record); }
  void RemoveUnlockData(int index) { Unlock().DeleteByIndex(index); }
  void SetModleVisible(bool visible);
  void SetPorjectVisible(bool visible);

 protected:
  void Start() override { RedrawMapByCube(); }

 private:
  // The template reader reads the road child reference.
  friend struct HexMapFieldAccess;

  // Hands a layout to both containers; false (logged) for an unusable set.
  bool UseSizeSet(const a_MapSizeSet& set);

  engine::Handle<engine::Transform> _roadParent;
  std::shared_ptr<a_Layout> _layout;
  engine::Handle<engine::Texture2D> _tex;
  std::unique_ptr<a_MapDataContainer> _interaction;
  std::unique_ptr<a_MapDataContainer> _unlock;
};

}  // namespace VirEraZiduvo

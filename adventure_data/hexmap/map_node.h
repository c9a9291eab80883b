#pragma once
// The record of one hex map node (an interactive object or an unlock area on a
// cube cell) and the component that carries it on the node's scene object.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/math.h"
#include "engine/object/game_object.h"

namespace VirEraZiduvo {

// Flags; None is 1, not 0.
enum class a_MapNodeType : std::int32_t {
  None = 1,
  Road = 2,
  Fog = 4,
  Trigger = 8,
  Interaction = 16,
};

constexpr a_MapNodeType operator|(a_MapNodeType a, a_MapNodeType b) {
  return static_cast<a_MapNodeType>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}

enum class a_editorType : std::int32_t { placement = 0, editor = 1, remove = 2 };

class a_IValid {
 public:
  virtual ~a_IValid() = default;
  virtual bool IsValid() const = 0;
};

class a_IHasDefault {
 public:
  virtual ~a_IHasDefault() = default;
  virtual void SetDefaultValues() = 0;
};

using CellList = std::vector<engine::Vector3Int>;

// Cells without repeats, in the order they were first added (the order the
// tools' cell sets enumerate in).
void AddUnique(CellList& cells, engine::Vector3Int cell);

struct a_MapNode {
  std::int32_t id = 0;
  engine::Color color;
  engine::Vector3Int pos;
  engine::Vector2Int oddqPos;
  engine::Handle<engine::GameObject> go;
  float angle = 0.0f;
  float height = 0.0f;
  float scale = 0.0f;
  bool isHidden = false;
  std::string nodeName;
  std::string nodeDetails;
  a_MapNodeType type = a_MapNodeType::None;
  std::int32_t TypeID = 0;
  std::int32_t SubID = 0;
  std::int32_t NodeGroupID = 0;
  std::optional<CellList> objArea;
  std::optional<CellList> triggerArea;
  std::int32_t nodeScale = 0;

  bool IsValid() const { return objArea.has_value() && type != a_MapNodeType::None; }
  // " <id> <name> (<col>_<row>)".
  std::string ToString() const;
  void AppendAddNodes(engine::Vector3Int tapPos);
  void RemoveAddNodes(engine::Vector3Int tapPos);
};

class MapNode final : public engine::Behaviour {
  ENGINE_TYPE(MapNode, "VirEraZiduvo.MapNode")

 public:
  MapNode();
  ~MapNode() override;
  a_MapNode data;
};

}  // namespace VirEraZiduvo

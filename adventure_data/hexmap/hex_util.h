#pragma once
// Static helpers of the hex map: the ground probe onto the terrain layer,
// neighbours and rings of cube cells, hex distance, the lowest free node id,
// vector conversions, and the node type flags with the rules for which nodes
// may not stand together.

#include <array>
#include <climits>
#include <cstdint>
#include <set>
#include <vector>

#include "adventure_data/hexmap/map_node.h"
#include "engine/math/math.h"
#include "engine/object/transform.h"
#include "engine/physics/physics.h"

namespace VirEraZiduvo {

enum class a_MapNodeConflict : std::int32_t {
  None = 0,
  ConflictByPos = 1,
  ConflictByNodeGroup = 2,
  ConflictAll = 3,
};

class a_EnumTools {
 public:
  // Row and column k stand for the type flag 1 << (k + 1): Road, Fog,
  // Trigger, Interaction; only cells with column >= row are read.
  static constexpr std::array<std::array<std::int32_t, 4>, 4> ConflictMatrix{{
      {0, 0, 0, 0},
      {0, 0, 0, 0},
      {0, 0, 2, 2},
      {0, 0, 0, 2},
  }};

  static a_MapNodeType Combain(a_MapNodeType t1, a_MapNodeType t2);
  static a_MapNodeType Remove(a_MapNodeType t1, a_MapNodeType t2);
  // t1 holds every flag of t2.
  static bool Contain(a_MapNodeType t1, a_MapNodeType t2);
  static a_MapNodeConflict GetConflictType(a_MapNodeType t1, a_MapNodeType t2);
};

class a_Util {
 public:
  static constexpr float kProbeHeight = 500.0f;
  static constexpr float kProbeLength = 1000.0f;

  static const std::array<engine::Vector3Int, 6>& cube_directions();
  // The index of the layer named "Terrain"; -1 without one.
  static int layer();

  static bool IsValid(const a_IValid* target) { return target != nullptr && target->IsValid(); }

  // The ground under pos: a ray straight down from height 500 onto the
  // terrain layer. On a hit (x, hit height + fixheight, z); otherwise pos.
  static engine::Vector3 GetMapCollidPos(engine::Vector3 pos, float fixheight = 0.0f);
  static engine::Vector3 GetMapCollidPos(engine::Vector3 pos, float fixheight,
                                         engine::Quaternion& rotation);
  static std::vector<engine::RaycastHit> GetMapCollidPosAll(engine::Vector3 pos);

  static std::vector<engine::Vector3Int> GetNeighbor(engine::Vector3Int pos);
  // pos, then ring by ring out to length steps.
  static std::vector<engine::Vector3Int> GetNeighbor(engine::Vector3Int pos, int length);
  // Throws std::invalid_argument for an invalid cube.
  static std::int32_t HexDistance(engine::Vector3Int p1, engine::Vector3Int p2);
  static void ClearChild(engine::Transform& transform);

  // pos and pos + each offset (an absent list adds none), each with its six
  // neighbours when withNeighb; in the order first added.
  static std::vector<engine::Vector3Int> GetPointRanges(engine::Vector3Int pos,
                                                        const std::optional<CellList>& offsets,
                                                        bool withNeighb);
  static bool CheckConflictByPointRanges(const a_MapNode& n1, const a_MapNode& n2, bool withNeighb);
  static bool CheckConflict(const a_MapNode& n1, const a_MapNode& n2);
};

class Core {
 public:
  // Halves go to the even neighbour. A value that is not finite or does not
  // fit 32 bits throws std::invalid_argument.
  static engine::Vector2Int V2ToV2Int(engine::Vector2 v);
  static engine::Vector2 V2IntToV2(engine::Vector2Int v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y)};
  }
  static engine::Vector2 V3toV2(engine::Vector3 v) { return {v.x, v.z}; }
  static engine::Vector3 V2toV3(engine::Vector2 v) { return {v.x, 0.0f, v.y}; }
  static engine::Vector3 V2toV3(engine::Vector2 v, float height) { return {v.x, height, v.y}; }

  // The lowest integer not below min that no node among the map's values has
  // as id; -1 when every value up to one below INT_MAX is taken.
  template <class Map>
  static std::int32_t GetVacantIndex(const Map& nodes, std::int32_t min = 0) {
    std::set<std::int32_t> ids;
    for (const auto& [key, node] : nodes)
      if (node) ids.insert(node->data.id);
    return GetVacantIndex(ids, min);
  }
  static std::int32_t GetVacantIndex(const std::set<std::int32_t>& ids, std::int32_t min);

  template <class Set>
  static auto HashSetToArray(const Set& set) {
    return std::vector<typename Set::value_type>(set.begin(), set.end());
  }
};

class MehtondExtension {
 public:
  static void SetHeight(engine::Transform& transform, float height) {
    engine::Vector3 p = transform.position();
    transform.set_position({p.x, height, p.z});
  }
};

}  // namespace VirEraZiduvo

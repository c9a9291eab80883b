/*
 * Implements the grid, terrain and conflict helpers of the hex map, which keep no changing state
 * of their own. CheckConflict ties several of them together: the type flags give a conflict kind,
 * the hex distance rules out far pairs, and the footprints or positions decide the rest. The
 * terrain probes share one vertical ray and one layer mask. The neighbour searches share one table
 * of directions, whose order carries over to their results.
 */
#include "adventure_data/hexmap/hex_util.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "adventure_data/hexmap/hexlib.h"
#include "engine/object/object.h"

namespace VirEraZiduvo {

using engine::Vector3;
using engine::Vector3Int;

namespace {
auto Bits(a_MapNodeType t) { return static_cast<std::uint32_t>(t); }
bool HoldsFlag(a_MapNodeType t, int k) {
  std::uint32_t flag = 1u << (k + 1);
  return (Bits(t) & flag) == flag;
}
}  // namespace

a_MapNodeType a_EnumTools::Combain(a_MapNodeType t1, a_MapNodeType t2) {
  return static_cast<a_MapNodeType>(Bits(t1) | Bits(t2));
}

a_MapNodeType a_EnumTools::Remove(a_MapNodeType t1, a_MapNodeType t2) {
  return static_cast<a_MapNodeType>(Bits(t1) & ~Bits(t2));
}

// An empty t2 counts as contained, whatever t1 holds.
bool a_EnumTools::Contain(a_MapNodeType t1, a_MapNodeType t2) {
  return (Bits(t1) & Bits(t2)) == Bits(t2);
}

// Takes the highest matrix value over the pairs of flags the two types hold. Only j >= i is
// visited, so each pair is tested both ways round, and swapping t1 and t2 gives the same result.
a_MapNodeConflict a_EnumTools::GetConflictType(a_MapNodeType t1, a_MapNodeType t2) {
  std::int32_t result = 0;
  for (int i = 0; i < 4; ++i)
    for (int j = i; j < 4; ++j) {
      std::int32_t v = ConflictMatrix[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
      if (v > result &&
          ((HoldsFlag(t1, i) && HoldsFlag(t2, j)) || (HoldsFlag(t1, j) && HoldsFlag(t2, i))))
        result = v;
    }
  return static_cast<a_MapNodeConflict>(result);
}

const std::array<Vector3Int, 6>& a_Util::cube_directions() {
  static const std::array<Vector3Int, 6> d{Vector3Int(1, -1, 0), Vector3Int(1, 0, -1),
                                           Vector3Int(0, 1, -1), Vector3Int(-1, 1, 0),
                                           Vector3Int(-1, 0, 1), Vector3Int(0, -1, 1)};
  return d;
}

// Looked up on each use rather than cached: the project's layer names belong
// to the engine world, which tests and the editor rebuild.
int a_Util::layer() { return engine::LayerMask::NameToLayer("Terrain"); }

namespace {
int TerrainMask() {
  // A missing layer (-1) lands on bit 31, as the shift of the layer modulo 32 does.
  return static_cast<int>(1u << (static_cast<unsigned>(a_Util::layer()) & 31u));
}
// Only x and z of pos count: the ray starts at height 500 and, being 1000 long, ends at -500.
engine::Ray DownRay(Vector3 pos) {
  return engine::Ray({pos.x, a_Util::kProbeHeight, pos.z}, Vector3::down);
}
}  // namespace

Vector3 a_Util::GetMapCollidPos(Vector3 pos, float fixheight) {
  engine::Quaternion unused;
  return GetMapCollidPos(pos, fixheight, unused);
}

Vector3 a_Util::GetMapCollidPos(Vector3 pos, float fixheight, engine::Quaternion& rotation) {
  engine::RaycastHit hit;
  if (engine::Physics::Raycast(DownRay(pos), hit, kProbeLength, TerrainMask())) {
    rotation = engine::Quaternion::FromToRotation(Vector3::up, hit.normal);
    return {pos.x, hit.point.y + fixheight, pos.z};
  }
  // A miss returns pos without fixheight and still sets rotation, so the caller is not left with
  // an old value.
  rotation = engine::Quaternion::identity;
  return pos;
}

std::vector<engine::RaycastHit> a_Util::GetMapCollidPosAll(Vector3 pos) {
  return engine::Physics::RaycastAll(DownRay(pos), kProbeLength, TerrainMask());
}

std::vector<Vector3Int> a_Util::GetNeighbor(Vector3Int pos) {
  std::vector<Vector3Int> out;
  out.reserve(6);
  for (const Vector3Int& d : cube_directions()) out.push_back(pos + d);
  return out;
}

// The result doubles as the queue: each step expands just the cells added by the step before, from
// ringStart to ringEnd. A negative length gives pos alone.
std::vector<Vector3Int> a_Util::GetNeighbor(Vector3Int pos, int length) {
  std::vector<Vector3Int> seen{pos};
  Hexlib::HexSet seenSet;
  // The third component is derived from the other two because the Hex constructor throws when the
  // sum is not 0; a pos that breaks this rule is therefore still accepted.
  auto key = [](Vector3Int c) { return Hexlib::Hex(c.x, c.y, -c.x - c.y); };
  seenSet.insert(key(pos));
  std::size_t ringStart = 0;
  for (int step = 0; step < length; ++step) {
    std::size_t ringEnd = seen.size();
    for (std::size_t i = ringStart; i < ringEnd; ++i)
      for (const Vector3Int& d : cube_directions()) {
        Vector3Int n = seen[i] + d;
        if (seenSet.insert(key(n)).second) seen.push_back(n);
      }
    ringStart = ringEnd;
  }
  return seen;
}

std::int32_t a_Util::HexDistance(Vector3Int p1, Vector3Int p2) {
  return Hexlib::Hex(p1).Distance(Hexlib::Hex(p2));
}

// The handles are gathered first, since destroying children while walking them by index could
// shift the remaining ones.
void a_Util::ClearChild(engine::Transform& transform) {
  std::vector<engine::Handle<engine::Object>> children;
  for (int i = 0; i < transform.childCount(); ++i)
    children.emplace_back(transform.GetChild(i).gameObject());
  for (const auto& child : children) engine::Object::DestroyImmediate(child);
}

std::vector<Vector3Int> a_Util::GetPointRanges(Vector3Int pos,
                                               const std::optional<CellList>& offsets,
                                               bool withNeighb) {
  CellList cells;
  auto add = [&](Vector3Int c) {
    AddUnique(cells, c);
    if (withNeighb)
      for (const Vector3Int& n : GetNeighbor(c)) AddUnique(cells, n);
  };
  add(pos);
  if (offsets)
    for (const Vector3Int& o : *offsets) add(pos + o);
  return cells;
}

// With neighbours on both sides, footprints up to two steps apart already share a cell.
bool a_Util::CheckConflictByPointRanges(const a_MapNode& n1, const a_MapNode& n2, bool withNeighb) {
  auto a = GetPointRanges(n1.pos, n1.objArea, withNeighb);
  auto b = GetPointRanges(n2.pos, n2.objArea, withNeighb);
  for (const auto& c : a)
    if (std::find(b.begin(), b.end(), c) != b.end()) return true;
  return false;
}

bool a_Util::CheckConflict(const a_MapNode& n1, const a_MapNode& n2) {
  a_MapNodeConflict kind = a_EnumTools::GetConflictType(n1.type, n2.type);
  // Summed in 64 bits so that large scales cannot overflow. Scales 1 and 1 give a reach of 4;
  // beyond it the answer is no conflict, even if a footprint stretches that far.
  std::int64_t reach = std::int64_t{n1.nodeScale} + n2.nodeScale + 2;
  // The distance is taken for every kind, None included, so an invalid cube position throws
  // whatever the types are.
  if (HexDistance(n1.pos, n2.pos) > reach) return false;
  switch (kind) {
    case a_MapNodeConflict::ConflictAll:
      return CheckConflictByPointRanges(n1, n2, true);
    case a_MapNodeConflict::ConflictByNodeGroup:
      return CheckConflictByPointRanges(n1, n2, false);
    case a_MapNodeConflict::ConflictByPos:
      return n1.pos == n2.pos;
    case a_MapNodeConflict::None:
      break;
  }
  return false;
}

engine::Vector2Int Core::V2ToV2Int(engine::Vector2 v) {
  auto round = [](float f) {
    double d = std::nearbyint(static_cast<double>(f));
    // The range is checked before the cast, since converting an out-of-range double to int is
    // undefined.
    if (!std::isfinite(d) || d < std::numeric_limits<std::int32_t>::min() ||
        d > std::numeric_limits<std::int32_t>::max())
      throw std::invalid_argument("vector component does not fit an integer cell");
    return static_cast<int>(d);
  };
  return {round(v.x), round(v.y)};
}

// Follows the run of consecutive ids from min and stops at the first gap: {1, 2, 4} with min 1
// gives 3.
std::int32_t Core::GetVacantIndex(const std::set<std::int32_t>& ids, std::int32_t min) {
  constexpr std::int32_t kLimit = std::numeric_limits<std::int32_t>::max();
  std::int32_t candidate = min;
  for (auto it = ids.lower_bound(min); it != ids.end() && *it == candidate; ++it) {
    // Leaves before candidate could become INT_MAX, which is never handed out, so the increment
    // cannot overflow.
    if (candidate >= kLimit - 1) return -1;
    ++candidate;
  }
  return candidate >= kLimit ? -1 : candidate;
}

}  // namespace VirEraZiduvo

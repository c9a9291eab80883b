#pragma once
// One hex map over a square of the ground plane: the size set that describes
// the square and the cell spacing, and the layout that turns it into cell
// conversions (world position <-> cube cell <-> column-offset cell), the
// map's bounds in column-offset cells and reachability over road cells.
// World positions use x and z; the layout's plane point (x, y) is world (x, z).

#include <cstdint>
#include <vector>

#include "adventure_data/hexmap/hexlib.h"
#include "engine/math/math.h"

namespace VirEraZiduvo {

struct a_MapSizeSet {
  float mapSize = 0.0f;
  std::int32_t offset = 1;
  engine::Vector2 origin;
  float size = 0.0f;
  bool flat = false;
  engine::Vector2Int rowCol{4, 4};

  engine::Rect mapRect() const { return GetMapRect(); }
  engine::Rect GetMapRect() const { return {origin.x, origin.y, mapSize, mapSize}; }
  static a_MapSizeSet Oddq() { return OddqDefualt(); }
  static a_MapSizeSet OddqDefualt();
  // size a positive finite number, mapSize finite and not negative.
  bool IsUsable() const;
};

class a_Layout {
 public:
  // A size set that is not usable throws std::invalid_argument.
  explicit a_Layout(const a_MapSizeSet& mapSizeSet);

  a_MapSizeSet MapSizeSet() const { return mapSizeSet_; }
  // A size set that is not usable throws std::invalid_argument and leaves
  // the layout as it was.
  void set_MapSizeSet(const a_MapSizeSet& mapSizeSet);
  void RefreshLayout();

  const engine::RectInt& Rect() const { return rect_; }
  void set_Rect(const engine::RectInt& r) { rect_ = r; }
  const Hexlib::Layout& layout() const { return layout_; }

  engine::Vector3Int PosToCube(engine::Vector3 pos) const;
  engine::Vector2Int PosToOddq(engine::Vector3 pos) const;
  engine::Vector3 PosToCenter(engine::Vector3 pos) const;
  // Always the odd-column shift +1, whatever the size set's offset.
  engine::Vector2Int CubeToOddq(engine::Vector3Int cube) const;
  engine::Vector3Int QddqToCube(engine::Vector2Int oddq) const;
  engine::Vector3 OddqToCenter(std::int32_t col, std::int32_t row) const;
  engine::Vector3 OddqToCenter(engine::Vector2Int oddq) const;
  // Throws std::invalid_argument for an invalid cube.
  engine::Vector3 CubeToCenter(engine::Vector3Int cube) const;
  bool IsHexInMap(engine::Vector3Int cube) const;
  bool IsHexInMap(engine::Vector2Int oddq) const;
  std::int32_t Distance(const Hexlib::Hex& p1, const Hexlib::Hex& p2) const;
  // A flat-topped outline at height 0 whatever the orientation.
  std::vector<engine::Vector3> CenterToOddqPixels(engine::Vector3 center, float scale = 1.0f) const;

  static std::vector<engine::Vector3Int> GetHexWithinCycle(engine::Vector3Int center, int radius);
  // Invalid cubes among road, start or end throw std::invalid_argument.
  template <class Cells>
  static bool CanMoveTo(engine::Vector3Int start, engine::Vector3Int end, const Cells& road) {
    Hexlib::HexSet hexes;
    hexes.reserve(road.size());
    for (const engine::Vector3Int& c : road) hexes.insert(Hexlib::Hex(c));
    return Hexlib::Layout::CanMoveTo(Hexlib::Hex(start), Hexlib::Hex(end), hexes);
  }

 private:
  a_MapSizeSet mapSizeSet_;
  Hexlib::Layout layout_;
  engine::RectInt rect_;
};

}  // namespace VirEraZiduvo

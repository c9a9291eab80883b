/*
 * Axis-aligned rectangle on integer coordinates, stored as a corner and a size that may be
 * negative. Contains and Overlaps go through the ordered edges, so the sign of the size does not
 * affect them.
 */
#pragma once
// Shared conventions (angles, handedness, equality, ToString): see engine/math/math.h.

#include <string>

#include "engine/math/mathf.h"
#include "engine/math/vector2.h"
#include "engine/math/vector2_int.h"

namespace engine {

struct RectInt {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  constexpr RectInt() = default;
  constexpr RectInt(int x_, int y_, int w_, int h_) : x(x_), y(y_), width(w_), height(h_) {}
  constexpr RectInt(Vector2Int position, Vector2Int size)
      : x(position.x), y(position.y), width(size.x), height(size.y) {}

  // With x = 5 and width = -3 the edges are 2 and 5.
  constexpr int xMin() const { return Mathf::Min(x, x + width); }
  constexpr int xMax() const { return Mathf::Max(x, x + width); }
  constexpr int yMin() const { return Mathf::Min(y, y + height); }
  constexpr int yMax() const { return Mathf::Max(y, y + height); }
  constexpr Vector2Int position() const { return {x, y}; }
  constexpr Vector2Int size() const { return {width, height}; }
  // Dividing by 2.0f keeps the half: x = 0 and width = 3 give 1.5.
  constexpr Vector2 center() const { return {x + width / 2.0f, y + height / 2.0f}; }

  // Maximum edges are excluded, so a zero width or height contains nothing.
  constexpr bool Contains(Vector2Int p) const {
    return p.x >= xMin() && p.x < xMax() && p.y >= yMin() && p.y < yMax();
  }
  constexpr bool Overlaps(const RectInt& o) const {
    return o.xMax() > xMin() && o.xMin() < xMax() && o.yMax() > yMin() && o.yMin() < yMax();
  }

  std::string ToString() const;

  friend constexpr bool operator==(const RectInt& a, const RectInt& b) = default;
};

}  // namespace engine

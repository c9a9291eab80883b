#pragma once
// Shared conventions (angles, handedness, equality, ToString): see engine/math/math.h.

#include <string>

#include "engine/math/mathf.h"
#include "engine/math/vector2.h"

namespace engine {

// Axis-aligned rectangle, y up (position is the lower-left corner when width
// and height are positive).
struct Rect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
  constexpr Rect(Vector2 position, Vector2 size)
      : x(position.x), y(position.y), width(size.x), height(size.y) {}

  static const Rect zero;
  static constexpr Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax) {
    return {xmin, ymin, xmax - xmin, ymax - ymin};
  }

  constexpr float xMin() const { return Mathf::Min(x, x + width); }
  constexpr float xMax() const { return Mathf::Max(x, x + width); }
  constexpr float yMin() const { return Mathf::Min(y, y + height); }
  constexpr float yMax() const { return Mathf::Max(y, y + height); }
  constexpr Vector2 min() const { return {xMin(), yMin()}; }
  constexpr Vector2 max() const { return {xMax(), yMax()}; }
  constexpr Vector2 position() const { return {x, y}; }
  constexpr Vector2 size() const { return {width, height}; }
  constexpr Vector2 center() const { return {x + width / 2.0f, y + height / 2.0f}; }

  // The setters of one edge keep the opposite edge in place.
  constexpr void SetXMin(float v) {
    const float xmax = x + width;
    x = v;
    width = xmax - v;
  }
  constexpr void SetXMax(float v) { width = v - x; }
  constexpr void SetYMin(float v) {
    const float ymax = y + height;
    y = v;
    height = ymax - v;
  }
  constexpr void SetYMax(float v) { height = v - y; }
  constexpr void SetPosition(Vector2 p) {
    x = p.x;
    y = p.y;
  }
  constexpr void SetSize(Vector2 s) {
    width = s.x;
    height = s.y;
  }
  constexpr void SetCenter(Vector2 c) {
    x = c.x - width / 2.0f;
    y = c.y - height / 2.0f;
  }

  // Half-open: the minimum edges are inside, the maximum edges are not.
  constexpr bool Contains(Vector2 p) const {
    return p.x >= xMin() && p.x < xMax() && p.y >= yMin() && p.y < yMax();
  }
  // Rectangles that only touch along an edge do not overlap.
  constexpr bool Overlaps(const Rect& o) const {
    return o.xMax() > xMin() && o.xMin() < xMax() && o.yMax() > yMin() && o.yMin() < yMax();
  }

  // "(x:0.00, y:0.00, width:1.00, height:1.00)".
  std::string ToString() const { return ToString(2); }
  std::string ToString(int digits) const;

  friend constexpr bool operator==(const Rect& a, const Rect& b) = default;
};

inline constexpr Rect Rect::zero{0, 0, 0, 0};

}  // namespace engine

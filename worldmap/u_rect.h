#pragma once
// URect: the map's rectangle value, built from its bottom-left and top-right
// corners. Fields are set once by the constructor and each setter changes
// only its own field.

#include <string>

#include "engine/math/math.h"

namespace Korvane {

struct URect {
  engine::Vector2 topLeft;
  engine::Vector2 topRight;
  engine::Vector2 bottomRight;
  engine::Vector2 bottomLeft;
  engine::Vector2 center;
  float width = 0.0f;
  float height = 0.0f;

  URect() = default;
  URect(engine::Vector2 s, engine::Vector2 e);

  engine::Vector2 TopLeft() const { return topLeft; }
  engine::Vector2 TopRight() const { return topRight; }
  engine::Vector2 BottomRight() const { return bottomRight; }
  engine::Vector2 BottomLeft() const { return bottomLeft; }

  // Strictly inside, judged on bottomLeft and topRight alone: a point on the
  // border is outside.
  bool Contains(engine::Vector2 p) const;
  // Overlap judged on centres and sizes, inclusive: rectangles that only touch
  // cross. Any not-a-number value makes the answer false.
  bool Cross(const URect& rect) const;

  // "TopLeft:(0.0, 5.0), TopRight:(10.0, 5.0), BottomLeft:..., BottomRight:..."
  std::string ToString() const;
};

}  // namespace Korvane

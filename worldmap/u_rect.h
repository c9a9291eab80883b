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
  engine::Vector2 Center() const { return center; }
  float Width() const { return width; }
  float Height() const { return height; }
  void set_TopLeft(engine::Vector2 v) { topLeft = v; }
  void set_TopRight(engine::Vector2 v) { topRight = v; }
  void set_BottomRight(engine::Vector2 v) { bottomRight = v; }
  void set_BottomLeft(engine::Vector2 v) { bottomLeft = v; }
  void set_Center(engine::Vector2 v) { center = v; }
  void set_Width(float v) { width = v; }
  void set_Height(float v) { height = v; }

  // Strictly inside, judged on bottomLeft and topRight alone: a point on the
  // border is outside.
  bool Contains(engine::Vector2 p) const;
  // Overlap judged on centres and sizes, inclusive: rectangles that only touch
  // cross. Any not-a-number value makes the answer false.
  bool Cross(const URect& rect) const;

  // "TopLeft:(0.0, 5.0), TopRight:(10.0, 5.0), BottomLeft:..., BottomRight:..."
  std::string ToString() const;

  // Editor debug lines along the four sides, each corner at (x, y, 0), in
  // the debug colour in force: bottom, left, right, top.
  void Draw() const;
};

// A triangle record with an editor debug drawing.
class UPolygon {
 public:
  engine::Vector2 a;
  engine::Vector2 b;
  engine::Vector2 c;

  void Add(engine::Vector2 first, engine::Vector2 second, engine::Vector2 third) {
    a = first;
    b = second;
    c = third;
  }
  // Blue editor debug lines a to b, b to c and c to a.
  void Draw() const;
};

}  // namespace Korvane

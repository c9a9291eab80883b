#pragma once
// A simple-polygon triangulator (ear clipping): the points of one simple
// polygon, in either turning, to index triples.
//
//   std::vector<int> triangles = engine::Triangulator::Triangulate(points);
//
// Fewer than three points, or a polygon with no area, give no triangles.

#include <vector>

#include "engine/math/math.h"

namespace engine {

class Triangulator {
 public:
  static std::vector<int> Triangulate(const std::vector<Vector2>& points);
};

}  // namespace engine

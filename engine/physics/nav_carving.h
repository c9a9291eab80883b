#pragma once
// What carving navigation obstacles take out of the navigation mesh.
//
// An enabled obstacle with `carving` on an active object removes its
// footprint (its world box seen from above) from the mesh. The built-in
// straight-line path refuses a path that starts, ends or passes there; a path
// provider may ask the same questions.

#include "engine/math/math.h"
#include "engine/physics/navigation.h"

namespace engine {

class NavMeshCarving {
 public:
  // The obstacle's world box (rotation ignored: the axis-aligned box of its
  // scaled shape around its world centre).
  static Bounds CarvedBounds(const NavMeshObstacle& obstacle);
  // Whether a carving obstacle's footprint contains the point (x and z).
  static bool IsCarved(Vector3 point);
  // Whether the straight stretch from a to b crosses a carving obstacle's
  // footprint (x and z).
  static bool Crosses(Vector3 a, Vector3 b);
};

}  // namespace engine

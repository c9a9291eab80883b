/*
 * Finds where a ray enters an axis-aligned box and formats boxes as text.
 */
#include "engine/math/bounds.h"

#include <utility>

#include "engine/math/mathf.h"

namespace engine {

bool Bounds::IntersectRay(const Ray& ray, float& distance) const {
  const Vector3 lo = min(), hi = max();
  // The interval starts unbounded and each axis narrows it to the stretch of the ray between that
  // pair of faces.
  float tmin = -Mathf::Infinity, tmax = Mathf::Infinity;
  for (int axis = 0; axis < 3; ++axis) {
    const float o = ray.origin[axis], d = ray.direction[axis];
    // A ray parallel to the faces would divide by zero; it misses if it starts outside them,
    // otherwise this axis sets no limit.
    if (Mathf::Abs(d) < 1e-12f) {
      if (o < lo[axis] || o > hi[axis]) {
        distance = 0.0f;
        return false;
      }
      continue;
    }
    float t1 = (lo[axis] - o) / d, t2 = (hi[axis] - o) / d;
    if (t1 > t2) std::swap(t1, t2);
    tmin = Mathf::Max(tmin, t1);
    tmax = Mathf::Min(tmax, t2);
    if (tmin > tmax) {
      distance = 0.0f;
      return false;
    }
  }
  if (tmax < 0.0f) {
    distance = 0.0f;
    return false;
  }
  distance = Mathf::Max(tmin, 0.0f);
  return true;
}

std::string Bounds::ToString(int digits) const {
  return "Center: " + center.ToString(digits) + ", Extents: " + extents.ToString(digits);
}

}  // namespace engine

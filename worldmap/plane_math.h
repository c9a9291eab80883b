#pragma once
// The vector operations the world-map builders compute with, as the
// rendering platform computes them: a normalised vector is the zero vector
// when the length is at most 0.00001.

#include <cmath>

#include "engine/math/math.h"

namespace Korvane::PlaneMath {

inline engine::Vector2 Normalize(engine::Vector2 v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y);
  if (length <= 0.00001f) return engine::Vector2(0, 0);
  return engine::Vector2(v.x / length, v.y / length);
}

inline engine::Vector3 Normalize(engine::Vector3 v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (length <= 0.00001f) return engine::Vector3(0, 0, 0);
  return engine::Vector3(v.x / length, v.y / length, v.z / length);
}

inline engine::Vector3 Cross(engine::Vector3 a, engine::Vector3 b) {
  return engine::Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

}  // namespace Korvane::PlaneMath

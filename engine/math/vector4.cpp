/*
 * Implements the Vector4 operations kept out of the header, treating w as an ordinary fourth
 * component in lengths and steps.
 */
#include "engine/math/vector4.h"

#include <cmath>

#include "engine/math/math_detail.h"

namespace engine {

using detail::Join;

Vector4 Vector4::normalized() const {
  const float m = magnitude();
  return m > 1e-5f ? *this / m : zero;
}

float Vector4::Distance(Vector4 a, Vector4 b) { return (a - b).magnitude(); }

Vector4 Vector4::Lerp(Vector4 a, Vector4 b, float t) {
  return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

Vector4 Vector4::MoveTowards(Vector4 current, Vector4 target, float maxDistanceDelta) {
  const Vector4 diff = target - current;
  const float sq = diff.sqrMagnitude();
  // Snapping within reach prevents overshoot, and the zero test keeps the division below valid
  // even when the step is negative.
  if (sq == 0.0f || (maxDistanceDelta >= 0.0f && sq <= maxDistanceDelta * maxDistanceDelta))
    return target;
  return current + diff / std::sqrt(sq) * maxDistanceDelta;
}

std::string Vector4::ToString(int digits) const { return Join({x, y, z, w}, digits); }

}  // namespace engine

/*
 * Implements the Vector3 operations kept out of the header: interpolation, stepping, damping,
 * angles and projections. Spherical interpolation relies on Quaternion for the turn, and the
 * damping reuses ClampMagnitude.
 */
#include "engine/math/vector3.h"

#include <cmath>

#include "engine/math/math_detail.h"
#include "engine/math/quaternion.h"

namespace engine {

using detail::Join;

Vector3 Vector3::normalized() const {
  const float m = magnitude();
  return m > 1e-5f ? *this / m : zero;
}

float Vector3::Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }

Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t) {
  return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

Vector3 Vector3::Slerp(Vector3 a, Vector3 b, float t) {
  return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

// Splits each vector into length and direction, turns the direction and blends the length
// separately. From (2, 0, 0) to (0, 4, 0) at t = 0.5, the direction turns 45 degrees and the
// length is 3, giving about (2.12, 2.12, 0).
Vector3 Vector3::SlerpUnclamped(Vector3 a, Vector3 b, float t) {
  const float la = a.magnitude(), lb = b.magnitude();
  // A vector this short has no usable direction to turn.
  if (la < 1e-6f || lb < 1e-6f) return LerpUnclamped(a, b, t);
  const Vector3 na = a / la, nb = b / lb;
  const float d = Mathf::Clamp(Dot(na, nb), -1.0f, 1.0f);
  const float angle = std::acos(d) * Mathf::Rad2Deg;
  if (angle < 1e-4f) return LerpUnclamped(a, b, t);
  Vector3 axis = Cross(na, nb);
  if (axis.sqrMagnitude() < 1e-12f) {
    // Opposite directions: any perpendicular axis turns one onto the other.
    axis = Cross(na, Vector3::up);
    // When na itself lies along up, that cross product vanishes too, and right is then certain to
    // be perpendicular.
    if (axis.sqrMagnitude() < 1e-12f) axis = Cross(na, Vector3::right);
  }
  const Vector3 dir = Quaternion::AngleAxis(angle * t, axis) * na;
  return dir * Mathf::LerpUnclamped(la, lb, t);
}

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
  const Vector3 diff = target - current;
  const float sq = diff.sqrMagnitude();
  if (sq == 0.0f || (maxDistanceDelta >= 0.0f && sq <= maxDistanceDelta * maxDistanceDelta))
    return target;
  return current + diff / std::sqrt(sq) * maxDistanceDelta;
}

// Moves as a critically damped spring. The caller must keep currentVelocity between calls, as it
// is the only state carried from step to step.
Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity,
                            float smoothTime, float deltaTime, float maxSpeed) {
  smoothTime = Mathf::Max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  // Approximates exp(-x) without calling it: x = 0.2 gives 0.8189 against 0.8187.
  const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const Vector3 originalTo = target;
  // Limiting the remaining distance limits the speed; the target is then moved to match, so the
  // original is kept for the overshoot test.
  const Vector3 change = ClampMagnitude(current - target, maxSpeed * smoothTime);
  target = current - change;
  const Vector3 temp = (currentVelocity + omega * change) * deltaTime;
  currentVelocity = (currentVelocity - omega * temp) * e;
  Vector3 output = target + (change + temp) * e;
  // A positive dot product means the step went past the real target, so it stops there with no
  // leftover velocity.
  if (Dot(originalTo - current, output - originalTo) > 0.0f) {
    output = originalTo;
    currentVelocity = zero;
  }
  return output;
}

float Vector3::Angle(Vector3 from, Vector3 to) {
  const float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
  if (denom < 1e-15f) return 0.0f;
  return std::acos(Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f)) * Mathf::Rad2Deg;
}

float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
  return Angle(from, to) * Mathf::Sign(Dot(axis, Cross(from, to)));
}

Vector3 Vector3::ClampMagnitude(Vector3 v, float maxLength) {
  if (v.sqrMagnitude() > maxLength * maxLength) return v.normalized() * maxLength;
  return v;
}

// onNormal may have any length, because dividing by sq cancels it: (3, 4, 0) on (2, 0, 0) gives 6
// / 4 = 1.5, hence (3, 0, 0).
Vector3 Vector3::Project(Vector3 v, Vector3 onNormal) {
  const float sq = Dot(onNormal, onNormal);
  if (sq < 1e-30f) return zero;
  return onNormal * (Dot(v, onNormal) / sq);
}

// With a zero normal, Project returns zero and v comes back unchanged.
Vector3 Vector3::ProjectOnPlane(Vector3 v, Vector3 planeNormal) {
  return v - Project(v, planeNormal);
}

std::string Vector3::ToString(int digits) const { return Join({x, y, z}, digits); }

}  // namespace engine

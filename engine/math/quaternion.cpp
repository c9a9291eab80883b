/*
 * Builds, converts and blends rotations held as unit quaternions. Angles enter and leave in
 * degrees, while the trigonometry runs on half angles in radians, mostly in double with the result
 * narrowed to float. The clamped Slerp and Lerp forward to their unclamped versions, and
 * RotateTowards combines Angle with SlerpUnclamped. Degenerate input such as a zero axis or zero
 * direction falls back to the identity.
 */
#include "engine/math/quaternion.h"

#include <algorithm>
#include <cmath>

#include "engine/math/math_detail.h"
#include "engine/math/mathf.h"

namespace engine {

using detail::FromBasis;
using detail::Join;
using detail::Rot3;
using detail::ToRot3;

namespace {

constexpr double kPiD = 3.14159265358979323846;
constexpr double kDeg2RadD = kPiD / 180.0;
constexpr double kRad2DegD = 180.0 / kPiD;

// Wraps an angle in degrees into [0, 360) as a float; values that round up
// to 360 in float become 0 so that the range holds after the conversion.
float WrapDegrees(double deg) {
  double r = std::fmod(deg, 360.0);
  // std::fmod keeps the sign of its dividend, so -90 stays -90 here and becomes 270.
  if (r < 0.0) r += 360.0;
  float f = static_cast<float>(r);
  if (f >= 360.0f) f = 0.0f;
  return f;
}

}  // namespace

Quaternion Quaternion::Euler(float x, float y, float z) {
  const double hx = x * kDeg2RadD * 0.5, hy = y * kDeg2RadD * 0.5, hz = z * kDeg2RadD * 0.5;
  const double sx = std::sin(hx), cx = std::cos(hx);
  const double sy = std::sin(hy), cy = std::cos(hy);
  const double sz = std::sin(hz), cz = std::cos(hz);
  // qY * qX * qZ expanded: Z is applied first, Y last.
  const double qx = cy * sx * cz + sy * cx * sz;
  const double qy = sy * cx * cz - cy * sx * sz;
  const double qz = cy * cx * sz - sy * sx * cz;
  const double qw = cy * cx * cz + sy * sx * sz;
  return {static_cast<float>(qx), static_cast<float>(qy), static_cast<float>(qz),
          static_cast<float>(qw)};
}

Vector3 Quaternion::eulerAngles() const {
  const Rot3 r = ToRot3(normalized());
  // R = Ry * Rx * Rz gives R12 = -sin x, (R02, R22) = cos x (sin y, cos y)
  // and (R10, R11) = cos x (sin z, cos z).
  const double cosX = std::sqrt(r.m[0][2] * r.m[0][2] + r.m[2][2] * r.m[2][2]);
  double ex, ey, ez;
  if (cosX > 1e-6) {
    // cosX is a square root and never negative, so x lands between -90 and 90 before wrapping.
    // Other inputs come back as an equivalent triple: Euler(120, 0, 0) reads as (60, 180, 180).
    ex = std::atan2(-r.m[1][2], cosX);
    ey = std::atan2(r.m[0][2], r.m[2][2]);
    ez = std::atan2(r.m[1][0], r.m[1][1]);
  } else {
    // Gimbal lock: only y - z (x = 90) or y + z (x = 270) is determined;
    // put the whole turn into y.
    ez = 0.0;
    if (r.m[1][2] < 0.0) {
      ex = kPiD / 2.0;
      ey = std::atan2(r.m[0][1], r.m[0][0]);
    } else {
      ex = -kPiD / 2.0;
      ey = std::atan2(-r.m[0][1], r.m[0][0]);
    }
  }
  return {WrapDegrees(ex * kRad2DegD), WrapDegrees(ey * kRad2DegD), WrapDegrees(ez * kRad2DegD)};
}

Quaternion Quaternion::AngleAxis(float angle, Vector3 axis) {
  const Vector3 n = axis.normalized();
  if (n.sqrMagnitude() == 0.0f) return identity;
  const double half = angle * kDeg2RadD * 0.5;
  const float s = static_cast<float>(std::sin(half));
  // An angle of 360 gives w = -1, the same rotation as the identity, though operator== reports the
  // two as unequal.
  return {n.x * s, n.y * s, n.z * s, static_cast<float>(std::cos(half))};
}

void Quaternion::ToAngleAxis(float& angle, Vector3& axis) const {
  const Quaternion q = normalized();
  // Rounding can push w just past 1, where std::acos would return NaN.
  const double w = std::clamp(static_cast<double>(q.w), -1.0, 1.0);
  angle = WrapDegrees(2.0 * std::acos(w) * kRad2DegD);
  const double s = std::sqrt(1.0 - w * w);
  // s is the sine of the half angle. Near zero there is no turn to take an axis from, so an
  // arbitrary unit axis avoids dividing by almost nothing.
  if (s < 1e-6) {
    axis = Vector3::right;
  } else {
    axis = Vector3(static_cast<float>(q.x / s), static_cast<float>(q.y / s),
                   static_cast<float>(q.z / s));
  }
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
  const Vector3 z = forward.normalized();
  if (z.sqrMagnitude() == 0.0f) return identity;
  Vector3 x = Vector3::Cross(up, z);
  // The cross product vanishes when up is parallel to forward. As up is not normalised first, a
  // tiny up takes this path too.
  if (x.sqrMagnitude() < 1e-12f) return FromToRotation(Vector3::forward, z);
  x = x.normalized();
  // z and x are already perpendicular unit vectors, so y needs no normalising.
  const Vector3 y = Vector3::Cross(z, x);
  return FromBasis(x, y, z);
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
  const Vector3 a = from.normalized(), b = to.normalized();
  if (a.sqrMagnitude() == 0.0f || b.sqrMagnitude() == 0.0f) return identity;
  const float d = Vector3::Dot(a, b);
  // For opposite directions both the cross product and 1 + d approach zero, leaving the general
  // formula below nothing to normalise.
  if (d < -1.0f + 1e-6f) {
    // Half turn about any axis perpendicular to from.
    Vector3 axis = Vector3::Cross(Vector3::right, a);
    if (axis.sqrMagnitude() < 1e-12f) axis = Vector3::Cross(Vector3::up, a);
    axis = axis.normalized();
    return {axis.x, axis.y, axis.z, 0.0f};
  }
  const Vector3 c = Vector3::Cross(a, b);
  // Normalising (sin, 1 + cos) of the full angle yields the sine and cosine of the half angle
  // without trigonometric calls. At 90 degrees, w = 1 / sqrt(2), about 0.707.
  return Quaternion(c.x, c.y, c.z, 1.0f + d).normalized();
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
  // Abs treats q and -q as the same rotation; Min keeps rounding from taking std::acos out of its
  // domain.
  const float d = Mathf::Min(Mathf::Abs(Dot(a, b)), 1.0f);
  // Rotations closer than about 0.16 degrees report exactly 0, which RotateTowards tests before
  // dividing.
  return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
  return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
  double d = Dot(a, b);
  // q and -q are the same rotation, so negating b picks the shorter arc.
  if (d < 0.0) {
    b = b * -1.0f;
    d = -d;
  }
  double wa, wb;
  // This branch also catches a dot product rounded above 1, which std::acos could not take.
  if (d > 0.9995) {
    // Nearly equal: the sine ratio loses precision, a straight blend does not.
    wa = 1.0 - t;
    wb = t;
  } else {
    const double theta = std::acos(d);
    const double s = std::sin(theta);
    wa = std::sin((1.0 - t) * theta) / s;
    wb = std::sin(t * theta) / s;
  }
  return Quaternion(
             static_cast<float>(wa * a.x + wb * b.x), static_cast<float>(wa * a.y + wb * b.y),
             static_cast<float>(wa * a.z + wb * b.z), static_cast<float>(wa * a.w + wb * b.w))
      .normalized();
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
  return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::LerpUnclamped(Quaternion a, Quaternion b, float t) {
  // Same sign flip as in SlerpUnclamped; without it the blend could take the long way round.
  if (Dot(a, b) < 0.0f) b = b * -1.0f;
  return Quaternion(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                    a.w + (b.w - a.w) * t)
      .normalized();
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta) {
  const float angle = Angle(from, to);
  if (angle == 0.0f) return to;
  // The cap at 1 prevents overshooting: 90 degrees apart with a step of 30 gives t = 1/3. A
  // negative step has no lower cap and turns away from the target.
  return SlerpUnclamped(from, to, Mathf::Min(1.0f, maxDegreesDelta / angle));
}

Quaternion Quaternion::normalized() const {
  const float m = std::sqrt(Dot(*this, *this));
  if (m < 1e-30f) return identity;
  return {x / m, y / m, z / m, w / m};
}

std::string Quaternion::ToString(int digits) const { return Join({x, y, z, w}, digits); }

}  // namespace engine

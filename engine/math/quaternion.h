#pragma once
// Shared conventions (angles, handedness, equality, ToString): see engine/math/math.h.

#include <stdexcept>
#include <string>

#include "engine/math/vector3.h"

namespace engine {

// Rotation as a unit quaternion (x, y, z, w), w the scalar part.
struct Quaternion {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;

  // Identity, unlike the all-zero default of the other value types: a
  // default rotation that rotates nothing is what every caller wants.
  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  static const Quaternion identity;

  constexpr float& operator[](int i) {
    if (i == 0) return x;
    if (i == 1) return y;
    if (i == 2) return z;
    if (i == 3) return w;
    throw std::out_of_range("Quaternion index");
  }
  constexpr float operator[](int i) const {
    if (i == 0) return x;
    if (i == 1) return y;
    if (i == 2) return z;
    if (i == 3) return w;
    throw std::out_of_range("Quaternion index");
  }

  // Rotation about Z by z, then X by x, then Y by y (fixed axes, degrees).
  static Quaternion Euler(float x, float y, float z);
  static Quaternion Euler(Vector3 euler) { return Euler(euler.x, euler.y, euler.z); }
  // Canonical Euler triple, each angle in [0, 360). In the gimbal case
  // (x at 90 or 270) z is 0 and y carries the whole turn about the vertical.
  Vector3 eulerAngles() const;
  void SetEulerAngles(Vector3 euler) { *this = Euler(euler); }

  // Rotation by angle degrees about axis (normalised here; a zero axis gives
  // the identity).
  static Quaternion AngleAxis(float angle, Vector3 axis);
  // Angle in degrees, [0, 360), and the unit axis.
  void ToAngleAxis(float& angle, Vector3& axis) const;
  // The rotation whose +Z is forward and whose +Y lies in the plane of
  // forward and up. A zero forward gives the identity; a forward parallel to
  // up falls back to the shortest turn from +Z to forward.
  static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::up);
  // Shortest rotation turning direction from onto direction to.
  static Quaternion FromToRotation(Vector3 from, Vector3 to);
  static Quaternion Inverse(Quaternion q) { return q.conjugate() * (1.0f / Dot(q, q)); }
  constexpr Quaternion conjugate() const { return {-x, -y, -z, w}; }

  static constexpr float Dot(Quaternion a, Quaternion b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  }
  // Angle in degrees between two rotations, [0, 180].
  static float Angle(Quaternion a, Quaternion b);
  // Interpolations take the shorter way round and return unit quaternions.
  static Quaternion Slerp(Quaternion a, Quaternion b, float t);
  static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);
  static Quaternion Lerp(Quaternion a, Quaternion b, float t);
  static Quaternion LerpUnclamped(Quaternion a, Quaternion b, float t);
  static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta);
  // A zero quaternion normalises to the identity.
  Quaternion normalized() const;
  void Normalize() { *this = normalized(); }
  static Quaternion Normalize(Quaternion q) { return q.normalized(); }

  constexpr bool ExactlyEquals(Quaternion o) const {
    return x == o.x && y == o.y && z == o.z && w == o.w;
  }

  std::string ToString() const { return ToString(1); }
  std::string ToString(int digits) const;

  // Hamilton product: the rotation b followed by a.
  friend constexpr Quaternion operator*(Quaternion a, Quaternion b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
  }
  // Rotates v; q is taken to be unit length.
  friend constexpr Vector3 operator*(Quaternion q, Vector3 v) {
    const Vector3 u{q.x, q.y, q.z};
    const Vector3 t = 2.0f * Vector3::Cross(u, v);
    return v + q.w * t + Vector3::Cross(u, t);
  }
  friend constexpr Quaternion operator*(Quaternion q, float s) {
    return {q.x * s, q.y * s, q.z * s, q.w * s};
  }
  constexpr Quaternion& operator*=(Quaternion o) { return *this = *this * o; }
  // Same rotation within the engine's tolerance. q and -q (the same rotation
  // written twice) compare unequal, as in the engine.
  friend constexpr bool operator==(Quaternion a, Quaternion b) { return Dot(a, b) > 1.0f - 1e-6f; }
};

inline constexpr Quaternion Quaternion::identity{0.0f, 0.0f, 0.0f, 1.0f};

}  // namespace engine

/*
 * Provides a four-float value type whose arithmetic, length and comparison treat all four
 * components alike. It can be built from Vector2 or Vector3 with the missing components supplied
 * or left at 0, and xyz goes back the other way. The small operations are constexpr here, while
 * vector4.cpp holds normalising, distance, clamped interpolation, stepping and formatting.
 */
#pragma once
// Shared conventions (angles, handedness, equality, ToString): see engine/math/math.h.

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/math/mathf.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"

namespace engine {

struct Vector4 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;

  constexpr Vector4() = default;
  constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  // w becomes 0, not 1, so code that needs a homogeneous point must pass w itself.
  constexpr Vector4(float x_, float y_, float z_) : x(x_), y(y_), z(z_), w(0.0f) {}
  // The conversions from smaller vectors are explicit, so widening is always visible at the call
  // and w is a deliberate choice.
  explicit constexpr Vector4(Vector3 v, float w_ = 0.0f) : x(v.x), y(v.y), z(v.z), w(w_) {}
  explicit constexpr Vector4(Vector2 v, float z_ = 0.0f, float w_ = 0.0f)
      : x(v.x), y(v.y), z(z_), w(w_) {}

  // Defined after the struct, since a constexpr member of the type itself cannot be initialised
  // while the type is incomplete.
  static const Vector4 zero, one;

  // Index 3 reaches w; an index outside 0 to 3 throws. The returned reference allows assignment,
  // while the const version returns a copy.
  constexpr float& operator[](int i) {
    if (i == 0) return x;
    if (i == 1) return y;
    if (i == 2) return z;
    if (i == 3) return w;
    throw std::out_of_range("Vector4 index");
  }
  constexpr float operator[](int i) const {
    if (i == 0) return x;
    if (i == 1) return y;
    if (i == 2) return z;
    if (i == 3) return w;
    throw std::out_of_range("Vector4 index");
  }

  // Drops w without dividing by it: (2, 4, 6, 2) gives (2, 4, 6).
  constexpr Vector3 xyz() const { return {x, y, z}; }
  // w counts towards the length, so (0, 0, 0, 1) has length 1.
  constexpr float sqrMagnitude() const { return x * x + y * y + z * z + w * w; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  // Divides all four components by the length, or returns zero when that length is 1e-5 or less.
  Vector4 normalized() const;
  void Normalize() { *this = normalized(); }

  static constexpr float Dot(Vector4 a, Vector4 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  }
  static float Distance(Vector4 a, Vector4 b);
  static Vector4 Lerp(Vector4 a, Vector4 b, float t);
  // t is not limited: 0 gives a and 2 gives the point as far beyond b as b is from a. At t = 1,
  // rounding may leave a tiny difference from b.
  static constexpr Vector4 LerpUnclamped(Vector4 a, Vector4 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
            a.w + (b.w - a.w) * t};
  }
  // A step of at least the remaining distance returns target exactly; a negative step moves away
  // from it.
  static Vector4 MoveTowards(Vector4 current, Vector4 target, float maxDistanceDelta);
  static constexpr Vector4 Min(Vector4 a, Vector4 b) {
    return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z), Mathf::Min(a.w, b.w)};
  }
  static constexpr Vector4 Max(Vector4 a, Vector4 b) {
    return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z), Mathf::Max(a.w, b.w)};
  }
  static constexpr Vector4 Scale(Vector4 a, Vector4 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
  }

  constexpr bool ExactlyEquals(Vector4 o) const {
    return x == o.x && y == o.y && z == o.z && w == o.w;
  }

  std::string ToString() const { return ToString(1); }
  std::string ToString(int digits) const;

  friend constexpr Vector4 operator+(Vector4 a, Vector4 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
  }
  friend constexpr Vector4 operator-(Vector4 a, Vector4 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
  }
  friend constexpr Vector4 operator-(Vector4 a) { return {-a.x, -a.y, -a.z, -a.w}; }
  friend constexpr Vector4 operator*(Vector4 a, float s) {
    return {a.x * s, a.y * s, a.z * s, a.w * s};
  }
  friend constexpr Vector4 operator*(float s, Vector4 a) {
    return {a.x * s, a.y * s, a.z * s, a.w * s};
  }
  // s is not checked: dividing by 0 yields infinities, or NaN for components that are 0.
  friend constexpr Vector4 operator/(Vector4 a, float s) {
    return {a.x / s, a.y / s, a.z / s, a.w / s};
  }
  constexpr Vector4& operator+=(Vector4 o) { return *this = *this + o; }
  constexpr Vector4& operator-=(Vector4 o) { return *this = *this - o; }
  constexpr Vector4& operator*=(float s) { return *this = *this * s; }
  constexpr Vector4& operator/=(float s) { return *this = *this / s; }
  // Uses the four-component distance with a limit of about 1e-5, so a difference in w alone can
  // make vectors unequal.
  friend constexpr bool operator==(Vector4 a, Vector4 b) { return (a - b).sqrMagnitude() < 1e-10f; }
};

inline constexpr Vector4 Vector4::zero{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Vector4 Vector4::one{1.0f, 1.0f, 1.0f, 1.0f};

}  // namespace engine

/*
 * Provides a three-int value type for exact whole-number positions. Arithmetic stays in int, with
 * float used only for lengths and for conversion to and from Vector3. Entering from floats means
 * naming a rounding direction, and going back needs an explicit cast. Operators return new values,
 * and Clamp and the compound forms overwrite the object.
 */
#pragma once
// Shared conventions (angles, handedness, equality, ToString): see engine/math/math.h.

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/math/mathf.h"
#include "engine/math/vector3.h"

namespace engine {

struct Vector3Int {
  int x = 0;
  int y = 0;
  int z = 0;

  constexpr Vector3Int() = default;
  // z may be left out, so two numbers give a vector in the z = 0 plane.
  constexpr Vector3Int(int x_, int y_, int z_ = 0) : x(x_), y(y_), z(z_) {}

  static const Vector3Int zero, one, up, down, left, right, forward, back;

  // Returns a reference to the chosen component, so it can be assigned through; an index outside 0
  // to 2 throws.
  constexpr int& operator[](int i) {
    if (i == 0) return x;
    if (i == 1) return y;
    if (i == 2) return z;
    throw std::out_of_range("Vector3Int index");
  }
  constexpr int operator[](int i) const {
    if (i == 0) return x;
    if (i == 1) return y;
    if (i == 2) return z;
    throw std::out_of_range("Vector3Int index");
  }

  // All three squares are added in int. Components up to 26754 in size always fit; three of 26755
  // already exceed the int maximum. magnitude converts only after this sum, so it has the same
  // range.
  constexpr int sqrMagnitude() const { return x * x + y * y + z * z; }
  float magnitude() const { return std::sqrt(static_cast<float>(sqrMagnitude())); }
  static float Distance(Vector3Int a, Vector3Int b) { return (a - b).magnitude(); }
  static constexpr Vector3Int Min(Vector3Int a, Vector3Int b) {
    return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
  }
  static constexpr Vector3Int Max(Vector3Int a, Vector3Int b) {
    return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
  }
  static constexpr Vector3Int Scale(Vector3Int a, Vector3Int b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
  }
  // Works on each component separately and includes both bounds. lo should not exceed hi in a
  // component, otherwise the result there is lo.
  constexpr void Clamp(Vector3Int lo, Vector3Int hi) { *this = Max(lo, Min(hi, *this)); }
  // Floor and ceiling differ from an int cast on opposite sides of zero: -1.5 floors to -2, and
  // 1.5 has ceiling 2, while the cast gives -1 and 1.
  static Vector3Int FloorToInt(Vector3 v) {
    return {Mathf::FloorToInt(v.x), Mathf::FloorToInt(v.y), Mathf::FloorToInt(v.z)};
  }
  static Vector3Int CeilToInt(Vector3 v) {
    return {Mathf::CeilToInt(v.x), Mathf::CeilToInt(v.y), Mathf::CeilToInt(v.z)};
  }
  static Vector3Int RoundToInt(Vector3 v) {
    return {Mathf::RoundToInt(v.x), Mathf::RoundToInt(v.y), Mathf::RoundToInt(v.z)};
  }

  // Components beyond 16777216 in size can lose their last digits in float, so converting back may
  // not restore them.
  explicit constexpr operator Vector3() const {
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
  }

  std::string ToString() const;

  friend constexpr Vector3Int operator+(Vector3Int a, Vector3Int b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
  }
  friend constexpr Vector3Int operator-(Vector3Int a, Vector3Int b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
  }
  friend constexpr Vector3Int operator-(Vector3Int a) { return {-a.x, -a.y, -a.z}; }
  // The factor is an int, so scaling by a fraction has to go through Vector3 and a rounding
  // function.
  friend constexpr Vector3Int operator*(Vector3Int a, int s) { return {a.x * s, a.y * s, a.z * s}; }
  friend constexpr Vector3Int operator*(int s, Vector3Int a) { return {a.x * s, a.y * s, a.z * s}; }
  friend constexpr Vector3Int operator*(Vector3Int a, Vector3Int b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
  }
  // Truncates each component towards zero, so (-3, 3, 5) / 2 is (-1, 1, 2). A zero divisor is not
  // allowed.
  friend constexpr Vector3Int operator/(Vector3Int a, int s) { return {a.x / s, a.y / s, a.z / s}; }
  constexpr Vector3Int& operator+=(Vector3Int o) { return *this = *this + o; }
  constexpr Vector3Int& operator-=(Vector3Int o) { return *this = *this - o; }
  constexpr Vector3Int& operator*=(int s) { return *this = *this * s; }
  // Equal only when all three ints match; there is no tolerance.
  friend constexpr bool operator==(Vector3Int a, Vector3Int b) = default;
};

inline constexpr Vector3Int Vector3Int::zero{0, 0, 0};
inline constexpr Vector3Int Vector3Int::one{1, 1, 1};
inline constexpr Vector3Int Vector3Int::up{0, 1, 0};
inline constexpr Vector3Int Vector3Int::down{0, -1, 0};
inline constexpr Vector3Int Vector3Int::left{-1, 0, 0};
inline constexpr Vector3Int Vector3Int::right{1, 0, 0};
inline constexpr Vector3Int Vector3Int::forward{0, 0, 1};
inline constexpr Vector3Int Vector3Int::back{0, 0, -1};

}  // namespace engine

/*
 * Provides a two-int value type for exact whole-number coordinates, with the same style of
 * operators as Vector2. Float vectors enter through an explicitly chosen rounding function and
 * leave through an explicit cast, so no conversion happens silently. Lengths are summed in int and
 * only the root is taken in float.
 */
#pragma once
// Shared conventions (angles, handedness, equality, ToString): see engine/math/math.h.

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/math/mathf.h"
#include "engine/math/vector2.h"

namespace engine {

struct Vector2Int {
  int x = 0;
  int y = 0;

  constexpr Vector2Int() = default;
  constexpr Vector2Int(int x_, int y_) : x(x_), y(y_) {}

  static const Vector2Int zero, one, up, down, left, right;

  constexpr int& operator[](int i) {
    if (i == 0) return x;
    if (i == 1) return y;
    throw std::out_of_range("Vector2Int index");
  }
  constexpr int operator[](int i) const {
    if (i == 0) return x;
    if (i == 1) return y;
    throw std::out_of_range("Vector2Int index");
  }

  // The sum is formed in int and must fit it: components up to 32767 in size always do, while
  // 46341 alone squares past the int maximum. magnitude and Distance share this limit.
  constexpr int sqrMagnitude() const { return x * x + y * y; }
  float magnitude() const { return std::sqrt(static_cast<float>(sqrMagnitude())); }
  static float Distance(Vector2Int a, Vector2Int b) { return (a - b).magnitude(); }
  static constexpr Vector2Int Min(Vector2Int a, Vector2Int b) {
    return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y)};
  }
  static constexpr Vector2Int Max(Vector2Int a, Vector2Int b) {
    return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y)};
  }
  static constexpr Vector2Int Scale(Vector2Int a, Vector2Int b) { return {a.x * b.x, a.y * b.y}; }
  // The upper bound is applied first, so lo wins if the bounds cross. With x = 7, lo 0 and hi 5,
  // Min gives 5 and Max keeps it.
  constexpr void Clamp(Vector2Int lo, Vector2Int hi) { *this = Max(lo, Min(hi, *this)); }
  // Rounds towards negative infinity, so -0.5 becomes -1, where a plain int cast would give 0.
  static Vector2Int FloorToInt(Vector2 v) {
    return {Mathf::FloorToInt(v.x), Mathf::FloorToInt(v.y)};
  }
  static Vector2Int CeilToInt(Vector2 v) { return {Mathf::CeilToInt(v.x), Mathf::CeilToInt(v.y)}; }
  static Vector2Int RoundToInt(Vector2 v) {
    return {Mathf::RoundToInt(v.x), Mathf::RoundToInt(v.y)};
  }

  // A float holds every whole number only up to 16777216 in size; larger components may be
  // rounded.
  explicit constexpr operator Vector2() const {
    return {static_cast<float>(x), static_cast<float>(y)};
  }

  std::string ToString() const;

  friend constexpr Vector2Int operator+(Vector2Int a, Vector2Int b) {
    return {a.x + b.x, a.y + b.y};
  }
  friend constexpr Vector2Int operator-(Vector2Int a, Vector2Int b) {
    return {a.x - b.x, a.y - b.y};
  }
  friend constexpr Vector2Int operator-(Vector2Int a) { return {-a.x, -a.y}; }
  friend constexpr Vector2Int operator*(Vector2Int a, int s) { return {a.x * s, a.y * s}; }
  friend constexpr Vector2Int operator*(int s, Vector2Int a) { return {a.x * s, a.y * s}; }
  friend constexpr Vector2Int operator*(Vector2Int a, Vector2Int b) {
    return {a.x * b.x, a.y * b.y};
  }
  // Integer division drops the fraction towards zero: -7 / 2 is -3, unlike FloorToInt of -3.5. s
  // must not be 0.
  friend constexpr Vector2Int operator/(Vector2Int a, int s) { return {a.x / s, a.y / s}; }
  constexpr Vector2Int& operator+=(Vector2Int o) { return *this = *this + o; }
  constexpr Vector2Int& operator-=(Vector2Int o) { return *this = *this - o; }
  constexpr Vector2Int& operator*=(int s) { return *this = *this * s; }
  // Exact memberwise comparison, with no tolerance as in Vector2.
  friend constexpr bool operator==(Vector2Int a, Vector2Int b) = default;
};

inline constexpr Vector2Int Vector2Int::zero{0, 0};
inline constexpr Vector2Int Vector2Int::one{1, 1};
inline constexpr Vector2Int Vector2Int::up{0, 1};
inline constexpr Vector2Int Vector2Int::down{0, -1};
inline constexpr Vector2Int Vector2Int::left{-1, 0};
inline constexpr Vector2Int Vector2Int::right{1, 0};

}  // namespace engine

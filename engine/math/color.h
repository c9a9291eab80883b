/*
 * Provides a four-channel float colour with indexed access, blending, arithmetic and named
 * constants, nearly all of it usable at compile time. No operation here clamps its result, so sums
 * and scaled colours may leave [0, 1]. Equality and the vector conversion go through Vector4,
 * while text output is formatted out of line.
 */
#pragma once
// Shared conventions (angles, handedness, equality, ToString): see engine/math/math.h.

#include <stdexcept>
#include <string>

#include "engine/math/mathf.h"
#include "engine/math/vector4.h"

namespace engine {

// Linear colour, float channels, normally in [0, 1].
struct Color {
  // A default colour is transparent black, since alpha starts at 0 too; the three-argument
  // constructor gives an opaque one.
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

  // Declared here and defined below the struct, because Color is still incomplete at this point
  // and cannot hold constexpr values of itself.
  static const Color white, black, red, green, blue, clear, gray, grey, yellow, cyan, magenta;

  // Indices 0 to 3 follow the order r, g, b, a; others throw, which becomes a compile error in a
  // constant expression.
  constexpr float& operator[](int i) {
    if (i == 0) return r;
    if (i == 1) return g;
    if (i == 2) return b;
    if (i == 3) return a;
    throw std::out_of_range("Color index");
  }
  constexpr float operator[](int i) const {
    if (i == 0) return r;
    if (i == 1) return g;
    if (i == 2) return b;
    if (i == 3) return a;
    throw std::out_of_range("Color index");
  }

  // Clamping t keeps the result between the two colours: t = 1.5 gives y.
  static constexpr Color Lerp(Color x, Color y, float t) {
    return LerpUnclamped(x, y, Mathf::Clamp01(t));
  }
  // With t outside [0, 1] the line is extended: from 0.2 to 0.4, t = 2 gives 0.6. Alpha is blended
  // like the rest.
  static constexpr Color LerpUnclamped(Color x, Color y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
            x.a + (y.a - x.a) * t};
  }
  // The weights add up to 1, so white gives 1 and pure green 0.587; alpha plays no part.
  constexpr float grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
  constexpr float maxColorComponent() const { return Mathf::Max(Mathf::Max(r, g), b); }

  explicit constexpr operator Vector4() const { return {r, g, b, a}; }
  // Plain float comparison per channel, so a colour holding NaN does not equal itself. operator==
  // follows Vector4's rule instead.
  constexpr bool ExactlyEquals(Color o) const {
    return r == o.r && g == o.g && b == o.b && a == o.a;
  }

  // "RGBA(1.000, 0.000, 0.000, 1.000)".
  std::string ToString() const { return ToString(3); }
  std::string ToString(int digits) const;

  friend constexpr Color operator+(Color x, Color y) {
    return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
  }
  friend constexpr Color operator-(Color x, Color y) {
    return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a};
  }
  // Multiplies alpha as well, so tinting with a half-transparent colour halves the alpha.
  friend constexpr Color operator*(Color x, Color y) {
    return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
  }
  friend constexpr Color operator*(Color x, float s) {
    return {x.r * s, x.g * s, x.b * s, x.a * s};
  }
  friend constexpr Color operator*(float s, Color x) { return x * s; }
  friend constexpr Color operator/(Color x, float s) {
    return {x.r / s, x.g / s, x.b / s, x.a / s};
  }
  friend constexpr bool operator==(Color x, Color y) {
    return static_cast<Vector4>(x) == static_cast<Vector4>(y);
  }
};

inline constexpr Color Color::white{1, 1, 1, 1};
inline constexpr Color Color::black{0, 0, 0, 1};
inline constexpr Color Color::red{1, 0, 0, 1};
inline constexpr Color Color::green{0, 1, 0, 1};
inline constexpr Color Color::blue{0, 0, 1, 1};
inline constexpr Color Color::clear{0, 0, 0, 0};
inline constexpr Color Color::gray{0.5f, 0.5f, 0.5f, 1};
inline constexpr Color Color::grey{0.5f, 0.5f, 0.5f, 1};
// The engine's yellow is a warm yellow, not pure (1, 1, 0).
inline constexpr Color Color::yellow{1.0f, 0.92156863f, 0.015686275f, 1.0f};
inline constexpr Color Color::cyan{0, 1, 1, 1};
inline constexpr Color Color::magenta{1, 0, 1, 1};

}  // namespace engine

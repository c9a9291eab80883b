#pragma once
// Shared conventions (angles, handedness, equality, ToString): see engine/math/math.h.

#include <cstdint>
#include <string>

#include "engine/math/color.h"

namespace engine {

// 8-bit colour.
struct Color32 {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;

  constexpr Color32() = default;
  constexpr Color32(std::uint8_t r_, std::uint8_t g_, std::uint8_t b_, std::uint8_t a_)
      : r(r_), g(g_), b(b_), a(a_) {}
  // Channels clamped to [0, 1] and rounded to the nearest byte.
  explicit Color32(Color c);

  constexpr operator Color() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
  static Color32 Lerp(Color32 x, Color32 y, float t);
  static Color32 LerpUnclamped(Color32 x, Color32 y, float t);

  // "RGBA(255, 0, 0, 255)".
  std::string ToString() const;

  friend constexpr bool operator==(Color32 x, Color32 y) = default;
};

}  // namespace engine

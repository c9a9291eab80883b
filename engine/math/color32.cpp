/*
 * Converts float colours to bytes, blends byte colours and prints them.
 */
#include "engine/math/color32.h"

#include <cstdint>

#include "engine/math/mathf.h"

namespace engine {

namespace {

// Adding 0.5 before the cast rounds to nearest: 0.5 becomes 127.5, then 128.
std::uint8_t ToByte(float unit) {
  if (!(unit > 0.0f)) return 0;  // Also catches NaN.
  if (unit >= 1.0f) return 255;
  return static_cast<std::uint8_t>(unit * 255.0f + 0.5f);
}

// The blend truncates instead: 0 to 255 at 0.5 is 127.5 and gives 127. The limits matter for the
// unclamped form, where v can leave the byte range.
std::uint8_t LerpByte(std::uint8_t a, std::uint8_t b, float t) {
  const float v = a + (b - a) * t;
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<std::uint8_t>(v);
}

}  // namespace

Color32::Color32(Color c) : r(ToByte(c.r)), g(ToByte(c.g)), b(ToByte(c.b)), a(ToByte(c.a)) {}

Color32 Color32::Lerp(Color32 x, Color32 y, float t) {
  return LerpUnclamped(x, y, Mathf::Clamp01(t));
}

Color32 Color32::LerpUnclamped(Color32 x, Color32 y, float t) {
  return {LerpByte(x.r, y.r, t), LerpByte(x.g, y.g, t), LerpByte(x.b, y.b, t),
          LerpByte(x.a, y.a, t)};
}

std::string Color32::ToString() const {
  return "RGBA(" + std::to_string(r) + ", " + std::to_string(g) + ", " + std::to_string(b) + ", " +
         std::to_string(a) + ")";
}

}  // namespace engine

#pragma once
// The engine's maths types as script values: tables {x=, y=, z=} (colours
// {r=, g=, b=, a=}) carrying the metatables Vector2, Vector3, Vector4,
// Quaternion and Color that every state defines, so scripts get arithmetic and
// methods on what the framework returns, and may pass plain tables in.
// Integer vectors and rectangles cross as plain tables.

#include <string_view>
#include <tuple>

#include "binding/value_traits.h"
#include "engine/math/math.h"

namespace Korvane::Lua {

template <>
struct ValueTraits<engine::Vector2> {
  static constexpr std::string_view kName = "Vector2";
  static constexpr auto kFields =
      std::make_tuple(Required("x", &engine::Vector2::x), Required("y", &engine::Vector2::y));
};

// A Vector2 passes where a Vector3 is expected, z taken as 0.
template <>
struct ValueTraits<engine::Vector3> {
  static constexpr std::string_view kName = "Vector3";
  static constexpr auto kFields =
      std::make_tuple(Required("x", &engine::Vector3::x), Required("y", &engine::Vector3::y),
                      Defaulted("z", &engine::Vector3::z, 0.0f));
};

template <>
struct ValueTraits<engine::Vector4> {
  static constexpr std::string_view kName = "Vector4";
  static constexpr auto kFields = std::make_tuple(
      Required("x", &engine::Vector4::x), Required("y", &engine::Vector4::y),
      Defaulted("z", &engine::Vector4::z, 0.0f), Defaulted("w", &engine::Vector4::w, 0.0f));
};

template <>
struct ValueTraits<engine::Quaternion> {
  static constexpr std::string_view kName = "Quaternion";
  static constexpr auto kFields =
      std::make_tuple(Required("x", &engine::Quaternion::x), Required("y", &engine::Quaternion::y),
                      Required("z", &engine::Quaternion::z), Required("w", &engine::Quaternion::w));
};

// Alpha defaults to opaque.
template <>
struct ValueTraits<engine::Color> {
  static constexpr std::string_view kName = "Color";
  static constexpr auto kFields =
      std::make_tuple(Required("r", &engine::Color::r), Required("g", &engine::Color::g),
                      Required("b", &engine::Color::b), Defaulted("a", &engine::Color::a, 1.0f));
};

template <>
struct ValueTraits<engine::Vector2Int> {
  static constexpr std::string_view kName = "Vector2Int";
  static constexpr auto kFields =
      std::make_tuple(Required("x", &engine::Vector2Int::x), Required("y", &engine::Vector2Int::y));
};

template <>
struct ValueTraits<engine::Vector3Int> {
  static constexpr std::string_view kName = "Vector3Int";
  static constexpr auto kFields =
      std::make_tuple(Required("x", &engine::Vector3Int::x), Required("y", &engine::Vector3Int::y),
                      Required("z", &engine::Vector3Int::z));
};

// {x=, y=, width=, height=}: camera viewports, the safe area, UI rectangles.
template <>
struct ValueTraits<engine::Rect> {
  static constexpr std::string_view kName = "Rect";
  static constexpr auto kFields =
      std::make_tuple(Required("x", &engine::Rect::x), Required("y", &engine::Rect::y),
                      Required("width", &engine::Rect::width), Required("height", &engine::Rect::height));
};

}  // namespace Korvane::Lua

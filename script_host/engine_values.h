#pragma once
// Engine value types that cross to scripts as plain tables, beside the
// vectors and colours the binding itself defines.

#include <string_view>
#include <tuple>

#include "binding/value_traits.h"
#include "engine/math/rect.h"

namespace Korvane::Lua {

// {x=, y=, width=, height=}, as camera viewports, the safe area and UI
// rectangles read.
template <>
struct ValueTraits<engine::Rect> {
  static constexpr std::string_view kName = "Rect";
  static constexpr auto kFields = std::make_tuple(
      Required("x", &engine::Rect::x), Required("y", &engine::Rect::y),
      Required("width", &engine::Rect::width), Required("height", &engine::Rect::height));
};

}  // namespace Korvane::Lua

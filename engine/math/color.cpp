/*
 * Formats a colour as text with the requested number of decimals.
 */
#include "engine/math/color.h"

#include "engine/math/math_detail.h"

namespace engine {

using detail::Join;

std::string Color::ToString(int digits) const { return "RGBA" + Join({r, g, b, a}, digits); }

}  // namespace engine

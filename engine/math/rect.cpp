/*
 * Formats a rectangle as text from its stored fields, so a negative width prints as negative.
 */
#include "engine/math/rect.h"

namespace engine {

std::string Rect::ToString(int digits) const {
  return "(x:" + FormatFixed(x, digits) + ", y:" + FormatFixed(y, digits) +
         ", width:" + FormatFixed(width, digits) + ", height:" + FormatFixed(height, digits) + ")";
}

}  // namespace engine

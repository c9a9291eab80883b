/*
 * Formats an integer rectangle as text; whole numbers need no digits parameter.
 */
#include "engine/math/rect_int.h"

namespace engine {

std::string RectInt::ToString() const {
  return "(x:" + std::to_string(x) + ", y:" + std::to_string(y) +
         ", width:" + std::to_string(width) + ", height:" + std::to_string(height) + ")";
}

}  // namespace engine

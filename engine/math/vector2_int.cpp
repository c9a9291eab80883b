/*
 * Formats a two-integer vector as text, for example (3, -4).
 */
#include "engine/math/vector2_int.h"

namespace engine {

std::string Vector2Int::ToString() const {
  return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

}  // namespace engine

/*
 * Formats a three-integer vector as text, for example (1, 2, -3).
 */
#include "engine/math/vector3_int.h"

namespace engine {

std::string Vector3Int::ToString() const {
  return "(" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(z) + ")";
}

}  // namespace engine

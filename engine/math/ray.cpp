/*
 * Formats a ray as text, passing digits on to both vectors.
 */
#include "engine/math/ray.h"

namespace engine {

std::string Ray::ToString(int digits) const {
  return "Origin: " + origin.ToString(digits) + ", Dir: " + direction.ToString(digits);
}

}  // namespace engine

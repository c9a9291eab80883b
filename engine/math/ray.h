#pragma once
// Shared conventions (angles, handedness, equality, ToString): see engine/math/math.h.

#include <string>

#include "engine/math/vector3.h"

namespace engine {

// Half line: direction is normalised on construction.
struct Ray {
  Vector3 origin;
  Vector3 direction = Vector3::forward;

  Ray() = default;
  Ray(Vector3 origin_, Vector3 direction_) : origin(origin_), direction(direction_.normalized()) {}

  constexpr Vector3 GetPoint(float distance) const { return origin + direction * distance; }

  std::string ToString() const { return ToString(1); }
  std::string ToString(int digits) const;
};

}  // namespace engine

#pragma once
// Internal to engine/math/: helpers shared by its .cpp files. Not part of the
// umbrella math.h; not for use outside engine/math/.

#include <initializer_list>
#include <string>

#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

namespace engine::detail {

// Rows of the rotation matrix of a unit quaternion.
struct Rot3 {
  double m[3][3];
};

Rot3 ToRot3(const Quaternion& q);

// Quaternion of an orthonormal right-handed-determinant basis given as
// columns; picks the largest diagonal term to keep the division stable, and
// returns the representative with w >= 0.
Quaternion FromBasis(Vector3 cx, Vector3 cy, Vector3 cz);

// "(a, b, ...)": the values as FormatFixed text with `digits` decimals.
std::string Join(std::initializer_list<float> values, int digits);

}  // namespace engine::detail

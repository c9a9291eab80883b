/*
 * Converts between unit quaternions and rotation matrices in double precision, and formats float
 * lists as text. ToRot3 and FromBasis share one column-vector layout, so passing the matrix's
 * columns back recovers the rotation, possibly with all four signs flipped.
 */
#include "engine/math/math_detail.h"

#include <cmath>

#include "engine/math/mathf.h"

namespace engine::detail {

// Nothing here divides by the norm, so a q that is not unit length yields a matrix that is no pure
// rotation.
Rot3 ToRot3(const Quaternion& q) {
  const double x = q.x, y = q.y, z = q.z, w = q.w;
  Rot3 r{};
  r.m[0][0] = 1 - 2 * (y * y + z * z);
  r.m[0][1] = 2 * (x * y - w * z);
  r.m[0][2] = 2 * (x * z + w * y);
  r.m[1][0] = 2 * (x * y + w * z);
  r.m[1][1] = 1 - 2 * (x * x + z * z);
  r.m[1][2] = 2 * (y * z - w * x);
  r.m[2][0] = 2 * (x * z - w * y);
  r.m[2][1] = 2 * (y * z + w * x);
  r.m[2][2] = 1 - 2 * (x * x + y * y);
  return r;
}

Quaternion FromBasis(Vector3 cx, Vector3 cy, Vector3 cz) {
  const double r00 = cx.x, r10 = cx.y, r20 = cx.z;
  const double r01 = cy.x, r11 = cy.y, r21 = cy.z;
  const double r02 = cz.x, r12 = cz.y, r22 = cz.z;
  const double trace = r00 + r11 + r22;
  double x, y, z, w;
  // For a rotation the trace is 4w² - 1, making s = 4w here. A half turn about Y has diagonal (-1,
  // 1, -1), so the r11 branch runs with s = 4, y = 1.
  if (trace > 0.0) {
    const double s = std::sqrt(trace + 1.0) * 2.0;
    w = 0.25 * s;
    x = (r21 - r12) / s;
    y = (r02 - r20) / s;
    z = (r10 - r01) / s;
  } else if (r00 > r11 && r00 > r22) {
    const double s = std::sqrt(1.0 + r00 - r11 - r22) * 2.0;
    w = (r21 - r12) / s;
    x = 0.25 * s;
    y = (r01 + r10) / s;
    z = (r02 + r20) / s;
  } else if (r11 > r22) {
    const double s = std::sqrt(1.0 + r11 - r00 - r22) * 2.0;
    w = (r02 - r20) / s;
    x = (r01 + r10) / s;
    y = 0.25 * s;
    z = (r12 + r21) / s;
  } else {
    const double s = std::sqrt(1.0 + r22 - r00 - r11) * 2.0;
    w = (r10 - r01) / s;
    x = (r02 + r20) / s;
    y = (r12 + r21) / s;
    z = 0.25 * s;
  }
  // Negating all four components keeps the same rotation.
  if (w < 0.0) {
    x = -x;
    y = -y;
    z = -z;
    w = -w;
  }
  // Removes length drift from slightly non-orthonormal columns before narrowing to float.
  const double n = std::sqrt(x * x + y * y + z * z + w * w);
  return {static_cast<float>(x / n), static_cast<float>(y / n), static_cast<float>(z / n),
          static_cast<float>(w / n)};
}

std::string Join(std::initializer_list<float> values, int digits) {
  std::string out = "(";
  bool first = true;
  for (float v : values) {
    // The separator precedes every value but the first, so an empty list gives "()".
    if (!first) out += ", ";
    first = false;
    out += FormatFixed(v, digits);
  }
  out += ")";
  return out;
}

}  // namespace engine::detail

/*
 * Builds placement and projection matrices and takes placements apart again. Vectors are columns,
 * so the rightmost factor of a product acts first; columns 0 to 2 hold the scaled axes and column
 * 3 the position. LookAt builds on TRS and TRS on Rotate, while rotation, lossyScale and ValidTRS
 * read the same columns back. The projections expect a view that looks down -Z, but LookAt faces
 * +Z, so a camera has to invert its placement and flip z first.
 */
#include "engine/math/matrix4x4.h"

#include <cmath>

#include "engine/math/math_detail.h"
#include "engine/math/mathf.h"

namespace engine {

using detail::FromBasis;
using detail::Rot3;
using detail::ToRot3;

Matrix4x4 Matrix4x4::Rotate(Quaternion q) {
  const Rot3 r = ToRot3(q);
  Matrix4x4 m = identity;
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) m(row, col) = static_cast<float>(r.m[row][col]);
  return m;
}

Matrix4x4 Matrix4x4::TRS(Vector3 pos, Quaternion rot, Vector3 scale) {
  Matrix4x4 m = Rotate(rot);
  // Scaling whole columns equals multiplying by a scale matrix on the right, so scale acts along
  // the local axes before rotation.
  for (int row = 0; row < 3; ++row) {
    m(row, 0) *= scale.x;
    m(row, 1) *= scale.y;
    m(row, 2) *= scale.z;
  }
  m.m03 = pos.x;
  m.m13 = pos.y;
  m.m23 = pos.z;
  return m;
}

Matrix4x4 Matrix4x4::Perspective(float fov, float aspect, float zNear, float zFar) {
  const float f = 1.0f / std::tan(fov * Mathf::Deg2Rad * 0.5f);
  Matrix4x4 m;
  m.m00 = f / aspect;
  m.m11 = f;
  m.m22 = (zFar + zNear) / (zNear - zFar);
  m.m23 = 2.0f * zFar * zNear / (zNear - zFar);
  // This makes w equal to -z, the distance ahead of the eye, so the later division by w shrinks
  // far objects.
  m.m32 = -1.0f;
  return m;
}

Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear,
                           float zFar) {
  Matrix4x4 m = identity;
  m.m00 = 2.0f / (right - left);
  m.m11 = 2.0f / (top - bottom);
  m.m22 = -2.0f / (zFar - zNear);
  m.m03 = -(right + left) / (right - left);
  m.m13 = -(top + bottom) / (top - bottom);
  m.m23 = -(zFar + zNear) / (zFar - zNear);
  return m;
}

Matrix4x4 Matrix4x4::Frustum(float left, float right, float bottom, float top, float zNear,
                             float zFar) {
  Matrix4x4 m;
  m.m00 = 2.0f * zNear / (right - left);
  m.m11 = 2.0f * zNear / (top - bottom);
  // The offsets of an off-centre window sit in the z column, so they grow with depth; they are
  // zero for a symmetric window.
  m.m02 = (right + left) / (right - left);
  m.m12 = (top + bottom) / (top - bottom);
  m.m22 = -(zFar + zNear) / (zFar - zNear);
  m.m23 = -2.0f * zFar * zNear / (zFar - zNear);
  m.m32 = -1.0f;
  return m;
}

Matrix4x4 Matrix4x4::LookAt(Vector3 from, Vector3 to, Vector3 up) {
  return TRS(from, Quaternion::LookRotation(to - from, up), Vector3::one);
}

Matrix4x4 Matrix4x4::inverse() const {
  // Adjugate over the determinant, in double to keep well-conditioned
  // transforms exact to float precision.
  double a[4][4];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) a[r][c] = (*this)(r, c);
  auto minor3 = [&a](int skipRow, int skipCol) {
    double s[3][3];
    for (int r = 0, sr = 0; r < 4; ++r) {
      if (r == skipRow) continue;
      for (int c = 0, sc = 0; c < 4; ++c) {
        if (c == skipCol) continue;
        s[sr][sc++] = a[r][c];
      }
      ++sr;
    }
    return s[0][0] * (s[1][1] * s[2][2] - s[1][2] * s[2][1]) -
           s[0][1] * (s[1][0] * s[2][2] - s[1][2] * s[2][0]) +
           s[0][2] * (s[1][0] * s[2][1] - s[1][1] * s[2][0]);
  };
  double cof[4][4];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) cof[r][c] = ((r + c) % 2 == 0 ? 1.0 : -1.0) * minor3(r, c);
  const double det =
      a[0][0] * cof[0][0] + a[0][1] * cof[0][1] + a[0][2] * cof[0][2] + a[0][3] * cof[0][3];
  // A singular or overflowing matrix yields the zero matrix, which callers can test for.
  if (det == 0.0 || !std::isfinite(det)) return zero;
  Matrix4x4 inv;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) inv(r, c) = static_cast<float>(cof[c][r] / det);
  return inv;
}

Quaternion Matrix4x4::rotation() const {
  const Vector3 c0{m00, m10, m20}, c1{m01, m11, m21};
  const Vector3 x = c0.normalized();
  // Removing the part of the second column that lies along x keeps the axes perpendicular even if
  // the matrix is sheared.
  const Vector3 y = (c1 - x * Vector3::Dot(c1, x)).normalized();
  if (x.sqrMagnitude() == 0.0f || y.sqrMagnitude() == 0.0f) return Quaternion::identity;
  // The third axis follows from the first two, which also drops a mirroring
  // (negative determinant) scale.
  return FromBasis(x, y, Vector3::Cross(x, y));
}

Vector3 Matrix4x4::lossyScale() const {
  // Lengths carry no sign, so a mirroring scale of -2 reads back as 2.
  return {Vector3(m00, m10, m20).magnitude(), Vector3(m01, m11, m21).magnitude(),
          Vector3(m02, m12, m22).magnitude()};
}

bool Matrix4x4::ValidTRS() const {
  if (m30 != 0.0f || m31 != 0.0f || m32 != 0.0f || m33 != 1.0f) return false;
  const Vector3 c0{m00, m10, m20}, c1{m01, m11, m21}, c2{m02, m12, m22};
  const float l0 = c0.magnitude(), l1 = c1.magnitude(), l2 = c2.magnitude();
  if (l0 < 1e-6f || l1 < 1e-6f || l2 < 1e-6f) return false;
  auto orthogonal = [](Vector3 a, Vector3 b, float la, float lb) {
    // Dividing by both lengths gives the cosine of the angle, so the limit does not depend on
    // scale.
    return Mathf::Abs(Vector3::Dot(a, b)) / (la * lb) < 1e-4f;
  };
  return orthogonal(c0, c1, l0, l1) && orthogonal(c0, c2, l0, l2) && orthogonal(c1, c2, l1, l2);
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
  const Vector4 r = *this * Vector4(p, 1.0f);
  // For a placement w is 1 and the division changes nothing; for a perspective matrix it produces
  // the clip cube coordinates.
  return Vector3(r.x, r.y, r.z) / r.w;
}

bool Matrix4x4::ExactlyEquals(const Matrix4x4& o) const {
  // Elements are compared with plain float equality, so 0.0 matches -0.0 and a matrix holding NaN
  // does not equal itself.
  for (int i = 0; i < 16; ++i)
    if ((*this)[i] != o[i]) return false;
  return true;
}

std::string Matrix4x4::ToString(int digits) const {
  std::string out;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      if (col > 0) out += '\t';
      out += FormatFixed((*this)(row, col), digits);
    }
    out += '\n';
  }
  return out;
}

}  // namespace engine

#pragma once
// Shared conventions (angles, handedness, equality, ToString): see engine/math/math.h.

#include <stdexcept>
#include <string>

#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"
#include "engine/math/vector4.h"

namespace engine {

// 4x4 matrix for column vectors. Members are laid out column by column;
// mRC is row R, column C.
struct Matrix4x4 {
  float m00 = 0, m10 = 0, m20 = 0, m30 = 0;
  float m01 = 0, m11 = 0, m21 = 0, m31 = 0;
  float m02 = 0, m12 = 0, m22 = 0, m32 = 0;
  float m03 = 0, m13 = 0, m23 = 0, m33 = 0;

  // All zero, as the engine's default matrix.
  constexpr Matrix4x4() = default;
  constexpr Matrix4x4(Vector4 c0, Vector4 c1, Vector4 c2, Vector4 c3)
      : m00(c0.x),
        m10(c0.y),
        m20(c0.z),
        m30(c0.w),
        m01(c1.x),
        m11(c1.y),
        m21(c1.z),
        m31(c1.w),
        m02(c2.x),
        m12(c2.y),
        m22(c2.z),
        m32(c2.w),
        m03(c3.x),
        m13(c3.y),
        m23(c3.z),
        m33(c3.w) {}

  static const Matrix4x4 identity, zero;

  constexpr float& operator()(int row, int col) { return this->*Element(row, col); }
  constexpr float operator()(int row, int col) const { return this->*Element(row, col); }
  // Element by index in column order: index = row + col * 4.
  constexpr float& operator[](int index) { return this->*Element(index % 4, index / 4); }
  constexpr float operator[](int index) const { return this->*Element(index % 4, index / 4); }

  constexpr Vector4 GetColumn(int col) const {
    return {(*this)(0, col), (*this)(1, col), (*this)(2, col), (*this)(3, col)};
  }
  constexpr Vector4 GetRow(int row) const {
    return {(*this)(row, 0), (*this)(row, 1), (*this)(row, 2), (*this)(row, 3)};
  }
  constexpr void SetColumn(int col, Vector4 v) {
    (*this)(0, col) = v.x;
    (*this)(1, col) = v.y;
    (*this)(2, col) = v.z;
    (*this)(3, col) = v.w;
  }
  constexpr void SetRow(int row, Vector4 v) {
    (*this)(row, 0) = v.x;
    (*this)(row, 1) = v.y;
    (*this)(row, 2) = v.z;
    (*this)(row, 3) = v.w;
  }
  constexpr Vector3 GetPosition() const { return {m03, m13, m23}; }

  static constexpr Matrix4x4 Translate(Vector3 v);
  static Matrix4x4 Rotate(Quaternion q);
  static constexpr Matrix4x4 Scale(Vector3 v);
  // Translation * Rotation * Scale: scales first, then rotates, then moves.
  static Matrix4x4 TRS(Vector3 pos, Quaternion rot, Vector3 scale);
  void SetTRS(Vector3 pos, Quaternion rot, Vector3 scale) { *this = TRS(pos, rot, scale); }
  // OpenGL-style projection (see engine/math/math.h): fov is the vertical field
  // of view in degrees; view space looks down -Z; depth maps to [-1, 1].
  static Matrix4x4 Perspective(float fov, float aspect, float zNear, float zFar);
  static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
  static Matrix4x4 Frustum(float left, float right, float bottom, float top, float zNear,
                           float zFar);
  // The placement (object-to-world) of an object at from whose +Z faces to,
  // with +Y towards up. Not a view matrix: a camera's world-to-camera matrix
  // is Scale(1, 1, -1) * LookAt(...).inverse().
  static Matrix4x4 LookAt(Vector3 from, Vector3 to, Vector3 up);

  // General inverse; a singular matrix gives the zero matrix.
  Matrix4x4 inverse() const;
  static Matrix4x4 Inverse(const Matrix4x4& m) { return m.inverse(); }
  constexpr Matrix4x4 transpose() const;
  static constexpr Matrix4x4 Transpose(const Matrix4x4& m) { return m.transpose(); }
  constexpr float determinant() const;
  static constexpr float Determinant(const Matrix4x4& m) { return m.determinant(); }
  bool isIdentity() const { return ExactlyEquals(identity); }
  // Rotation of the upper 3x3 with the scale taken out (columns
  // orthonormalised). Exact for a TRS with positive scale; for a mirroring
  // matrix the z axis is flipped first.
  Quaternion rotation() const;
  // Column lengths of the upper 3x3, i.e. the scale of a TRS with positive
  // scale.
  Vector3 lossyScale() const;
  bool ValidTRS() const;

  // Full transform with the division by w.
  Vector3 MultiplyPoint(Vector3 p) const;
  // Affine transform: ignores the bottom row.
  constexpr Vector3 MultiplyPoint3x4(Vector3 p) const {
    return {m00 * p.x + m01 * p.y + m02 * p.z + m03, m10 * p.x + m11 * p.y + m12 * p.z + m13,
            m20 * p.x + m21 * p.y + m22 * p.z + m23};
  }
  // Direction transform: upper 3x3 only.
  constexpr Vector3 MultiplyVector(Vector3 v) const {
    return {m00 * v.x + m01 * v.y + m02 * v.z, m10 * v.x + m11 * v.y + m12 * v.z,
            m20 * v.x + m21 * v.y + m22 * v.z};
  }

  bool ExactlyEquals(const Matrix4x4& o) const;

  // Four rows, each of four tab-separated numbers, each row ending in "\n".
  std::string ToString() const { return ToString(5); }
  std::string ToString(int digits) const;

  friend constexpr Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
    Matrix4x4 r;
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < 4; ++col) {
        float s = 0.0f;
        for (int k = 0; k < 4; ++k) s += a(row, k) * b(k, col);
        r(row, col) = s;
      }
    return r;
  }
  friend constexpr Vector4 operator*(const Matrix4x4& m, Vector4 v) {
    return {m.m00 * v.x + m.m01 * v.y + m.m02 * v.z + m.m03 * v.w,
            m.m10 * v.x + m.m11 * v.y + m.m12 * v.z + m.m13 * v.w,
            m.m20 * v.x + m.m21 * v.y + m.m22 * v.z + m.m23 * v.w,
            m.m30 * v.x + m.m31 * v.y + m.m32 * v.z + m.m33 * v.w};
  }
  // Column-wise tolerant comparison, as the engine compares matrices.
  friend constexpr bool operator==(const Matrix4x4& a, const Matrix4x4& b) {
    for (int c = 0; c < 4; ++c)
      if (!(a.GetColumn(c) == b.GetColumn(c))) return false;
    return true;
  }

 private:
  static constexpr float Matrix4x4::*Element(int row, int col) {
    constexpr float Matrix4x4::*kElements[16] = {
        &Matrix4x4::m00, &Matrix4x4::m10, &Matrix4x4::m20, &Matrix4x4::m30,
        &Matrix4x4::m01, &Matrix4x4::m11, &Matrix4x4::m21, &Matrix4x4::m31,
        &Matrix4x4::m02, &Matrix4x4::m12, &Matrix4x4::m22, &Matrix4x4::m32,
        &Matrix4x4::m03, &Matrix4x4::m13, &Matrix4x4::m23, &Matrix4x4::m33};
    if (row < 0 || row > 3 || col < 0 || col > 3) throw std::out_of_range("Matrix4x4 index");
    return kElements[row + col * 4];
  }
};

inline constexpr Matrix4x4 Matrix4x4::identity{
    {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
inline constexpr Matrix4x4 Matrix4x4::zero{};

constexpr Matrix4x4 Matrix4x4::Translate(Vector3 v) {
  Matrix4x4 m = identity;
  m.m03 = v.x;
  m.m13 = v.y;
  m.m23 = v.z;
  return m;
}

constexpr Matrix4x4 Matrix4x4::Scale(Vector3 v) {
  Matrix4x4 m = identity;
  m.m00 = v.x;
  m.m11 = v.y;
  m.m22 = v.z;
  return m;
}

constexpr Matrix4x4 Matrix4x4::transpose() const {
  Matrix4x4 r;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) r(col, row) = (*this)(row, col);
  return r;
}

constexpr float Matrix4x4::determinant() const {
  // Laplace expansion through 2x2 minors of the top and bottom row pairs.
  const float s0 = m00 * m11 - m10 * m01, s1 = m00 * m12 - m10 * m02, s2 = m00 * m13 - m10 * m03;
  const float s3 = m01 * m12 - m11 * m02, s4 = m01 * m13 - m11 * m03, s5 = m02 * m13 - m12 * m03;
  const float c5 = m22 * m33 - m32 * m23, c4 = m21 * m33 - m31 * m23, c3 = m21 * m32 - m31 * m22;
  const float c2 = m20 * m33 - m30 * m23, c1 = m20 * m32 - m30 * m22, c0 = m20 * m31 - m30 * m21;
  return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
}

}  // namespace engine

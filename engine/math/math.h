#pragma once
// Value types of the engine's 3D maths: vectors, quaternions, 4x4 matrices,
// colours, rectangles, bounds, planes and rays, plus the scalar helpers.
//
// Umbrella header: each value type has its own header beside this one
// (mathf.h holds Mathf and FormatFixed), and this one includes them all. The
// conventions below hold for all of them.
//
// Conventions (shared by every caller):
// - Angles are in degrees at every public interface.
// - World space is left-handed: +X right, +Y up, +Z forward. Cross is the
//   standard formula, so Cross(right, up) == forward and a positive rotation
//   about an axis turns clockwise when looking along that axis
//   (Euler(0, 90, 0) * forward == right).
// - Euler(x, y, z) rotates about Z by z, then about X by x, then about Y by y,
//   each about the fixed axes: q = qY * qX * qZ. eulerAngles() reads back the
//   canonical triple with each angle in [0, 360); x itself is in
//   [0, 90] or [270, 360).
// - Quaternion a * b applies b first, then a.
// - Matrices act on column vectors (p' = M * p); the translation sits in
//   m03, m13, m23. Element mRC is row R, column C.
// - Perspective() and Ortho() build OpenGL-style clip matrices: view space is
//   right-handed looking down -Z, and depth maps to [-1, 1] in NDC. A camera
//   looking down +Z in (left-handed) world space therefore needs a
//   world-to-camera matrix with z negated: Scale(1, 1, -1) * inverse(placement).
// - Tolerant equality (operator==) follows the engine: vectors compare equal
//   when the squared length of their difference is below 1e-10, quaternions
//   when their dot product exceeds 1 - 1e-6. ExactlyEquals compares bitwise
//   values component by component.
// - ToString is independent of the process locale.

#include "engine/math/bounds.h"
#include "engine/math/color.h"
#include "engine/math/color32.h"
#include "engine/math/mathf.h"
#include "engine/math/matrix4x4.h"
#include "engine/math/plane.h"
#include "engine/math/quaternion.h"
#include "engine/math/ray.h"
#include "engine/math/rect.h"
#include "engine/math/rect_int.h"
#include "engine/math/vector2.h"
#include "engine/math/vector2_int.h"
#include "engine/math/vector3.h"
#include "engine/math/vector3_int.h"
#include "engine/math/vector4.h"

/*
 * Supplies the plane and matrix arithmetic for a mirrored view as free functions without shared
 * state.
 */
#include "render/effects/planar_reflection.h"

#include <cmath>

namespace Korvane::PlanarReflection {
namespace {

float Sign(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

bool Finite(const engine::Matrix4x4& m) {
  for (int i = 0; i < 16; ++i)
    if (!std::isfinite(m[i])) return false;
  return true;
}

}  // namespace

engine::Vector4 Plane(engine::Vector3 normal, engine::Vector3 point, float offset) {
  // With normal (0, 1, 0), point height 2 and offset 0.5, d is -2.5, which is the plane y = 2.5.
  const float d = -engine::Vector3::Dot(normal, point) - offset;
  return {normal.x, normal.y, normal.z, d};
}

engine::Matrix4x4 ReflectionMatrix(engine::Vector4 p) {
  engine::Matrix4x4 r;
  r.SetRow(0, {1.0f - 2.0f * p.x * p.x, -2.0f * p.x * p.y, -2.0f * p.x * p.z, -2.0f * p.w * p.x});
  r.SetRow(1, {-2.0f * p.y * p.x, 1.0f - 2.0f * p.y * p.y, -2.0f * p.y * p.z, -2.0f * p.w * p.y});
  r.SetRow(2, {-2.0f * p.z * p.x, -2.0f * p.z * p.y, 1.0f - 2.0f * p.z * p.z, -2.0f * p.w * p.z});
  r.SetRow(3, {0.0f, 0.0f, 0.0f, 1.0f});
  return r;
}

engine::Vector4 CameraSpacePlane(const engine::Matrix4x4& worldToCamera, engine::Vector3 point,
                                 engine::Vector3 normal, float sideSign, float offset) {
  const engine::Vector3 onPlane = point + normal * offset;
  const engine::Vector3 cp = worldToCamera.MultiplyPoint(onPlane);
  // The normal is transformed as a direction, without the translation that applies to the point.
  const engine::Vector3 cn = worldToCamera.MultiplyVector(normal).normalized() * sideSign;
  return {cn.x, cn.y, cn.z, -engine::Vector3::Dot(cp, cn)};
}

bool MakeOblique(engine::Matrix4x4& projection, engine::Vector4 c) {
  // q is the view-space position of the far corner on the side the clip plane's normal points to.
  const engine::Vector4 q =
      projection.inverse() * engine::Vector4(Sign(c.x), Sign(c.y), 1.0f, 1.0f);
  const float dot = engine::Vector4::Dot(c, q);
  // A zero plane gives 0 here, and NaN or infinite input fails the finite check.
  if (dot == 0.0f || !std::isfinite(dot)) return false;
  const engine::Vector4 scaled = c * (2.0f / dot);
  // Built in a copy, so the caller's matrix stays untouched if the check below fails.
  engine::Matrix4x4 result = projection;
  const engine::Vector4 fourth = projection.GetRow(3);
  // For a point on the plane, scaled · v is 0, which leaves z = -w, the near plane. At q it is 2
  // and w is 1, which leaves z = w, the far plane.
  result.SetRow(
      2, {scaled.x - fourth.x, scaled.y - fourth.y, scaled.z - fourth.z, scaled.w - fourth.w});
  if (!Finite(result)) return false;
  projection = result;
  return true;
}

}  // namespace Korvane::PlanarReflection

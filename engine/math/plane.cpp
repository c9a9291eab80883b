/*
 * Builds planes and tests rays and boxes against them. The six planes from CalculateFrustumPlanes
 * face inwards, which is the orientation TestPlanesAABB relies on when it rejects a box.
 */
#include "engine/math/plane.h"

#include "engine/math/mathf.h"

namespace engine {

void Plane::Set3Points(Vector3 a, Vector3 b, Vector3 c) {
  normal = Vector3::Cross(b - a, c - a).normalized();
  distance = -Vector3::Dot(normal, a);
}

bool Plane::Raycast(const Ray& ray, float& enter) const {
  const float along = Vector3::Dot(ray.direction, normal);
  const float toPlane = -Vector3::Dot(ray.origin, normal) - distance;
  if (Mathf::Approximately(along, 0.0f)) {
    enter = 0.0f;
    return false;
  }
  // A plane facing up through the origin, hit from y = 5 straight down, gives -5 / -1 = 5. An
  // origin on the plane gives 0, which counts as a miss.
  enter = toPlane / along;
  return enter > 0.0f;
}

std::string Plane::ToString(int digits) const {
  return "(normal:" + normal.ToString(digits) + ", distance:" + FormatFixed(distance, digits) + ")";
}

std::array<Plane, 6> CalculateFrustumPlanes(const Matrix4x4& m) {
  const Vector4 r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2), r3 = m.GetRow(3);
  // Inside means -w <= x <= w in clip space, so x + w >= 0 becomes row 3 plus row 0.
  const Vector4 raw[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  std::array<Plane, 6> planes;
  for (int i = 0; i < 6; ++i) {
    const Vector3 n{raw[i].x, raw[i].y, raw[i].z};
    const float len = n.magnitude();
    Plane p;
    if (len > 0.0f) {
      p.normal = n / len;
      p.distance = raw[i].w / len;
    } else {
      p.normal = Vector3::zero;
      p.distance = raw[i].w;
    }
    planes[static_cast<std::size_t>(i)] = p;
  }
  return planes;
}

bool TestPlanesAABB(const std::array<Plane, 6>& planes, const Bounds& bounds) {
  for (const Plane& p : planes) {
    const float centre = p.GetDistanceToPoint(bounds.center);
    // Projects the half-size onto the normal: the box's farthest reach towards the inner side.
    const float reach = Mathf::Abs(p.normal.x) * bounds.extents.x +
                        Mathf::Abs(p.normal.y) * bounds.extents.y +
                        Mathf::Abs(p.normal.z) * bounds.extents.z;
    if (centre + reach < 0.0f) return false;
  }
  return true;
}

}  // namespace engine

/*
 * Answers whether a point or a straight path on the ground is blocked by carving obstacles. Each
 * query goes through the obstacles found in the scene at that moment and tests their footprints
 * with heights flattened to y = 0, so nothing is cached between calls.
 */
#include "engine/physics/nav_carving.h"

#include "engine/object/transform.h"

namespace engine {
namespace {

bool Carving(const NavMeshObstacle& o) { return o.carving && o.isActiveAndEnabled(); }

// The footprint as a box of unlimited height on the plane y = 0.
Bounds Footprint(const NavMeshObstacle& o) {
  const Bounds b = NavMeshCarving::CarvedBounds(o);
  return Bounds({b.center.x, 0.0f, b.center.z}, {b.size().x, 1e9f, b.size().z});
}

}  // namespace

Bounds NavMeshCarving::CarvedBounds(const NavMeshObstacle& o) {
  const Transform& t = o.transform();
  const Vector3 s = t.lossyScale();
  const Vector3 centre = t.TransformPoint(o.center);
  // Other shapes use the diameter as width and depth: radius 0.5 at scale 2 gives 2.
  Vector3 size = o.shape == NavMeshObstacleShape::Box
                     ? Vector3(o.size.x * s.x, o.size.y * s.y, o.size.z * s.z)
                     : Vector3(2 * o.radius * s.x, o.height * s.y, 2 * o.radius * s.z);
  // Negative (mirroring) scale would otherwise give negative extents.
  size = Vector3(std::abs(size.x), std::abs(size.y), std::abs(size.z));
  return Bounds(centre, size);
}

bool NavMeshCarving::IsCarved(Vector3 point) {
  const Vector3 flat(point.x, 0.0f, point.z);
  for (const auto& o : FindObjectsOfType<NavMeshObstacle>())
    if (Carving(*o) && Footprint(*o).Contains(flat)) return true;
  return false;
}

bool NavMeshCarving::Crosses(Vector3 a, Vector3 b) {
  const Vector3 from(a.x, 0.0f, a.z);
  const Vector3 d(b.x - a.x, 0.0f, b.z - a.z);
  const float length = d.magnitude();
  for (const auto& o : FindObjectsOfType<NavMeshObstacle>()) {
    if (!Carving(*o)) continue;
    const Bounds f = Footprint(*o);
    if (f.Contains(from)) return true;
    float distance = 0.0f;
    // A hit farther than length lies beyond b. A path of almost no length has no usable direction,
    // so only the start test above counts for it.
    if (length > 1e-6f && f.IntersectRay(Ray(from, d), distance) && distance <= length) return true;
  }
  return false;
}

}  // namespace engine

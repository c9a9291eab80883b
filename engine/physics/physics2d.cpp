/*
 * Answers whether a world point lies in a 2D shape by taking the point into local space and
 * subtracting the offset. Each shape then tests it in unscaled units around its own origin.
 */
#include "engine/physics/physics2d.h"

#include <cmath>

#include "engine/object/transform.h"

namespace engine {

Collider2D::Collider2D() = default;
Collider2D::~Collider2D() = default;

bool Collider2D::OverlapPoint(Vector2 point) const {
  if (!isActiveAndEnabled()) return false;
  const Vector3 local = transform().InverseTransformPoint(Vector3(point.x, point.y, 0.0f));
  return ContainsLocal(Vector2(local.x - offset.x, local.y - offset.y));
}

BoxCollider2D::BoxCollider2D() = default;
BoxCollider2D::~BoxCollider2D() = default;

bool BoxCollider2D::ContainsLocal(Vector2 p) const {
  return std::fabs(p.x) <= size.x * 0.5f && std::fabs(p.y) <= size.y * 0.5f;
}

CircleCollider2D::CircleCollider2D() = default;
CircleCollider2D::~CircleCollider2D() = default;

bool CircleCollider2D::ContainsLocal(Vector2 p) const {
  return p.x * p.x + p.y * p.y <= radius * radius;
}

PolygonCollider2D::PolygonCollider2D() = default;
PolygonCollider2D::~PolygonCollider2D() = default;

bool PolygonCollider2D::ContainsLocal(Vector2 p) const {
  bool inside = false;
  const std::size_t n = points.size();
  // With no points n - 1 wraps round, but the loop never runs, so j goes unused and nothing is
  // inside.
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const Vector2 a = points[i];
    const Vector2 b = points[j];
    // The two heights differ here, so the division is sound. For (2, 2) in the triangle (0,0),
    // (10,0), (0,10), only the slanted edge toggles, at x = 8.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
      inside = !inside;
  }
  return inside;
}

ENGINE_REGISTER_COMPONENT(BoxCollider2D);
ENGINE_REGISTER_COMPONENT(CircleCollider2D);
ENGINE_REGISTER_COMPONENT(PolygonCollider2D);

}  // namespace engine

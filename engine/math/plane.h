#pragma once
// Shared conventions (angles, handedness, equality, ToString): see engine/math/math.h.

#include <array>
#include <string>

#include "engine/math/bounds.h"
#include "engine/math/matrix4x4.h"
#include "engine/math/ray.h"
#include "engine/math/vector3.h"

namespace engine {

// Plane of the points p with Dot(normal, p) + distance == 0; normal is unit
// length.
struct Plane {
  Vector3 normal = Vector3::up;
  float distance = 0.0f;

  Plane() = default;
  // The normal is normalised; distance is kept as given.
  Plane(Vector3 inNormal, float d) : normal(inNormal.normalized()), distance(d) {}
  Plane(Vector3 inNormal, Vector3 inPoint)
      : normal(inNormal.normalized()), distance(-Vector3::Dot(normal, inPoint)) {}
  // Normal Cross(b - a, c - a): clockwise a, b, c seen from the normal's side
  // in the left-handed world.
  Plane(Vector3 a, Vector3 b, Vector3 c) { Set3Points(a, b, c); }

  void SetNormalAndPosition(Vector3 inNormal, Vector3 inPoint) { *this = Plane(inNormal, inPoint); }
  void Set3Points(Vector3 a, Vector3 b, Vector3 c);
  constexpr void Flip() {
    normal = -normal;
    distance = -distance;
  }
  constexpr Plane flipped() const {
    Plane p = *this;
    p.Flip();
    return p;
  }
  constexpr void Translate(Vector3 translation) { distance += Vector3::Dot(normal, translation); }

  // Signed: positive on the side the normal points to.
  constexpr float GetDistanceToPoint(Vector3 p) const { return Vector3::Dot(normal, p) + distance; }
  constexpr bool GetSide(Vector3 p) const { return GetDistanceToPoint(p) > 0.0f; }
  constexpr bool SameSide(Vector3 a, Vector3 b) const { return GetSide(a) == GetSide(b); }
  constexpr Vector3 ClosestPointOnPlane(Vector3 p) const {
    return p - normal * GetDistanceToPoint(p);
  }
  // enter is the distance along the ray to the plane. False with enter 0 when
  // the ray runs parallel to the plane; false with a negative enter when the
  // plane lies behind the origin.
  bool Raycast(const Ray& ray, float& enter) const;

  std::string ToString() const { return ToString(1); }
  std::string ToString(int digits) const;
};

// Frustum planes of a world-to-clip matrix (OpenGL clip space), normals
// pointing inwards, in the order left, right, bottom, top, near, far.
std::array<Plane, 6> CalculateFrustumPlanes(const Matrix4x4& worldToClip);
// False only when the box lies wholly on the outer side of one plane.
bool TestPlanesAABB(const std::array<Plane, 6>& planes, const Bounds& bounds);

}  // namespace engine

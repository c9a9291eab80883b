#pragma once
// The maths of planar reflections, shared by the water and the mirror: the
// matrix that mirrors the world in a plane, a plane moved into a camera's
// view space, and the oblique projection whose near plane is that plane, so
// that nothing behind the reflecting surface shows in the reflection.
//
//   const engine::Vector4 plane = PlanarReflection::Plane(normal, point, offset);
//   const engine::Matrix4x4 r = PlanarReflection::ReflectionMatrix(plane);
//   reflection->set_worldToCameraMatrix(viewer->worldToCameraMatrix() * r);
//   engine::Vector4 clip = PlanarReflection::CameraSpacePlane(
//       reflection->worldToCameraMatrix(), point, normal, 1.0f, offset);
//   engine::Matrix4x4 p = viewer->projectionMatrix();
//   if (PlanarReflection::MakeOblique(p, clip)) reflection->set_projectionMatrix(p);
//
// Planes are (nx, ny, nz, d) with n · x + d = 0 for the points x on them.

#include "engine/math/math.h"

namespace Korvane::PlanarReflection {

// The plane through point with that normal, pushed along the normal by
// offset: d = −(normal · point) − offset.
engine::Vector4 Plane(engine::Vector3 normal, engine::Vector3 point, float offset);

// The matrix that mirrors points in the plane (normal of unit length).
engine::Matrix4x4 ReflectionMatrix(engine::Vector4 plane);

// The plane through point + normal × offset with that normal, in the view
// space of worldToCamera; sideSign (+1 or −1) picks which side faces the
// camera. The normal is normalised after the transform.
engine::Vector4 CameraSpacePlane(const engine::Matrix4x4& worldToCamera, engine::Vector3 point,
                                 engine::Vector3 normal, float sideSign, float offset);

// Replaces the third row of projection so that its near plane becomes the
// view-space plane clipPlane. False, and projection unchanged, when the plane
// cannot give one: it meets the view volume's far corner edge-on (the
// scaling divides by zero) or the result is not finite.
bool MakeOblique(engine::Matrix4x4& projection, engine::Vector4 clipPlane);

}  // namespace Korvane::PlanarReflection

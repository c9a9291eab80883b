// The reflection matrix and the oblique projection against values worked out
// by hand, and the cases where no oblique projection exists.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render/effects/planar_reflection.h"

namespace Korvane::PlanarReflection {
namespace {

using engine::Matrix4x4;
using engine::Vector3;
using engine::Vector4;

void ExpectNear(Vector3 got, Vector3 want) {
  EXPECT_NEAR(got.x, want.x, 1e-4f);
  EXPECT_NEAR(got.y, want.y, 1e-4f);
  EXPECT_NEAR(got.z, want.z, 1e-4f);
}

TEST(PlanarReflectionTest, MirrorsPointsInThePushedPlane) {
  struct Case {
    Vector3 normal, point;
    float offset;
    Vector3 in, out;
  };
  const float s = std::sqrt(0.5f);
  const Case cases[] = {
      // The ground plane: y flips.
      {{0, 1, 0}, {0, 0, 0}, 0.0f, {1, 2, 3}, {1, -2, 3}},
      // Water at height 2, clip plane 0.5 above it: the mirror is y = 2.5.
      {{0, 1, 0}, {7, 2, -4}, 0.5f, {1, 2, 3}, {1, 3, 3}},
      // A wall x = 1 facing −x.
      {{-1, 0, 0}, {1, 5, 5}, 0.0f, {3, 1, 2}, {-1, 1, 2}},
      // A diagonal plane through the origin: (x, y) swap.
      {{s, -s, 0}, {0, 0, 0}, 0.0f, {2, 5, 1}, {5, 2, 1}},
  };
  for (const Case& c : cases) {
    const Vector4 plane = Plane(c.normal, c.point, c.offset);
    const Matrix4x4 r = ReflectionMatrix(plane);
    ExpectNear(r.MultiplyPoint(c.in), c.out);
    // Mirroring twice is no mirroring.
    ExpectNear((r * r).MultiplyPoint(c.in), c.in);
  }
  const Matrix4x4 r = ReflectionMatrix(Plane({0, 1, 0}, {0, 2, 0}, 0.5f));
  EXPECT_EQ(r.GetRow(1), Vector4(0, -1, 0, 5));
  EXPECT_EQ(r.GetRow(3), Vector4(0, 0, 0, 1));
}

TEST(PlanarReflectionTest, CameraSpacePlaneMovesThePushedPlaneIntoViewSpace) {
  // A camera at (0, 10, 0) looking straight down: view space is the world
  // turned so that world −y is view −z.
  Matrix4x4 worldToCamera = Matrix4x4::identity;
  worldToCamera.SetRow(0, {1, 0, 0, 0});
  worldToCamera.SetRow(1, {0, 0, -1, 0});
  worldToCamera.SetRow(2, {0, 1, 0, -10});
  const Vector4 c = CameraSpacePlane(worldToCamera, {0, 0, 0}, {0, 1, 0}, 1.0f, 1.0f);
  // The plane y = 1 is 9 in front of the camera, its normal towards it.
  EXPECT_NEAR(c.x, 0, 1e-5f);
  EXPECT_NEAR(c.y, 0, 1e-5f);
  EXPECT_NEAR(c.z, 1, 1e-5f);
  EXPECT_NEAR(c.w, 9, 1e-5f);
  const Vector4 flipped = CameraSpacePlane(worldToCamera, {0, 0, 0}, {0, 1, 0}, -1.0f, 1.0f);
  EXPECT_NEAR(flipped.z, -1, 1e-5f);
  EXPECT_NEAR(flipped.w, -9, 1e-5f);
}

TEST(PlanarReflectionTest, ObliqueProjectionPutsTheClipPlaneOnTheNearPlane) {
  const Matrix4x4 perspective = Matrix4x4::Perspective(60, 1, 0.3f, 1000);
  // The view-space plane z = −5, facing away from the camera: what lies
  // nearer than 5 is behind it.
  const Vector4 clip(0, 0, -1, -5);
  Matrix4x4 p = perspective;
  ASSERT_TRUE(MakeOblique(p, clip));
  // By hand: q = P⁻¹(0, 0, 1, 1) = (0, 0, −1, 0.001), c · q = 0.995,
  // row 3 = c × 2 / 0.995 − row 4 = (0, 0, −1.01005, −10.05025).
  const Vector4 row = p.GetRow(2);
  EXPECT_NEAR(row.x, 0, 1e-5f);
  EXPECT_NEAR(row.y, 0, 1e-5f);
  EXPECT_NEAR(row.z, -1.0100503f, 1e-4f);
  EXPECT_NEAR(row.w, -10.050251f, 1e-3f);
  for (int r : {0, 1, 3}) EXPECT_EQ(p.GetRow(r), perspective.GetRow(r));

  auto clipOf = [&](Vector3 v) { return p * Vector4(v.x, v.y, v.z, 1); };
  // On the plane, anywhere across the view: the near plane (NDC z = −1).
  for (Vector3 on : {Vector3(0, 0, -5), Vector3(1.5f, -2, -5), Vector3(-2.5f, 2.5f, -5)}) {
    const Vector4 c = clipOf(on);
    EXPECT_NEAR(c.z / c.w, -1.0f, 1e-4f);
  }
  // Behind the plane: in front of the near plane, clipped.
  const Vector4 behind = clipOf({0, 0, -2});
  EXPECT_LT(behind.z, -behind.w);
  // Beyond it: kept.
  const Vector4 beyond = clipOf({0.5f, 0.5f, -50});
  EXPECT_GT(beyond.z, -beyond.w);
  EXPECT_LT(beyond.z, beyond.w);
}

TEST(PlanarReflectionTest, APlaneWithoutAnObliqueFormLeavesTheProjectionAlone) {
  const Matrix4x4 perspective = Matrix4x4::Perspective(60, 1.5f, 0.3f, 1000);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // No plane at all (c · q = 0), and planes of a broken view.
  for (Vector4 bad : {Vector4(0, 0, 0, 0), Vector4(nan, 0, 1, 0), Vector4(0, inf, 1, -2)}) {
    Matrix4x4 p = perspective;
    EXPECT_FALSE(MakeOblique(p, bad));
    EXPECT_TRUE(p.ExactlyEquals(perspective));
  }
}

}  // namespace
}  // namespace Korvane::PlanarReflection

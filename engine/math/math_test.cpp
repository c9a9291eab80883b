/*
 * Checks the maths types against results worked out by hand and against identities, such as a
 * matrix times its inverse giving the identity. Several tests walk a table of cases under a
 * SCOPED_TRACE, so that a failure names the case behind it. Results pass through the tolerance
 * helpers at the top, which treat vectors, matrices, Euler triples and rotations differently. The
 * static assertions stop the build instead of failing a test run. Tests share no objects, but the
 * locale test changes process-wide state and has to put it back.
 */
#include "engine/math/math.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "testing/near.h"

namespace engine {
namespace {

// Tighter than the shared default: the math is exact up to rounding.
void ExpectNear(Vector3 actual, Vector3 expected, float tol = 1e-4f) {
  // The qualified name reaches the shared helper; an unqualified call with these arguments would
  // pick this overload again and recurse.
  Korvane::testing::ExpectNear(actual, expected, tol);
}

// Euler angles compared on the circle, so that 359.9999 matches 0.
void ExpectSameAngles(Vector3 actual, Vector3 expected, float tol = 1e-3f) {
  // Each axis is compared on its own, so two different triples for one rotation do not match here:
  // (120, 0, 0) against (60, 180, 180) fails. Use ExpectSameRotation when only the rotation
  // matters.
  EXPECT_NEAR(Mathf::DeltaAngle(actual.x, expected.x), 0.0f, tol) << actual.ToString(4);
  EXPECT_NEAR(Mathf::DeltaAngle(actual.y, expected.y), 0.0f, tol) << actual.ToString(4);
  EXPECT_NEAR(Mathf::DeltaAngle(actual.z, expected.z), 0.0f, tol) << actual.ToString(4);
}

// Measures the angle between the rotations instead of comparing components, because q and -q turn
// a vector the same way. A NaN angle fails too, since no comparison with NaN is true.
void ExpectSameRotation(Quaternion a, Quaternion b, float tolDegrees = 1e-2f) {
  EXPECT_LT(Quaternion::Angle(a, b), tolDegrees) << a.ToString(5) << " vs " << b.ToString(5);
}

void ExpectNear(const Matrix4x4& a, const Matrix4x4& b, float tol = 1e-4f) {
  // The tolerance is absolute for each element. Near 300, the largest position used below,
  // neighbouring floats are about 3e-5 apart, so the default 1e-4 leaves only a few rounding
  // steps.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a(r, c), b(r, c), tol) << "element " << r << "," << c;
}

// Compile-time checks of the constexpr surface and the handedness.
static_assert(Vector3::Cross(Vector3::right, Vector3::up) == Vector3::forward);
// Swapping the operands would negate the result, so these two checks pin the sign of the cross
// product as well as its axis.
static_assert(Vector3::Cross(Vector3::up, Vector3::forward) == Vector3::right);
// Small whole numbers are exact in float, so (1, 1, 1) moved by (1, 2, 3) can be compared without
// a tolerance.
static_assert(Matrix4x4::Translate({1, 2, 3}).MultiplyPoint3x4({1, 1, 1}).ExactlyEquals({2, 3, 4}));
static_assert(Matrix4x4::Scale({2, 3, 4}).determinant() == 24.0f);
// Reads one element by row and column and another by field name, so both forms must work in
// constant expressions.
static_assert(Matrix4x4::identity(3, 3) == 1.0f && Matrix4x4::identity.m03 == 0.0f);

// Converts a triple to a quaternion and back, expecting the canonical form of the input and not
// the numbers that were typed in.
TEST(MathEuler, ReadsBackCanonicalAnglesInRange) {
  struct Case {
    Vector3 in;
    Vector3 expected;
  };
  // Negative angles come back with 360 added, so -30 reads as 330, and whole turns drop out, so
  // 400 reads as 40.
  const std::vector<Case> cases = {
      {{-90, 0, 0}, {270, 0, 0}},
      {{30, 45, 60}, {30, 45, 60}},
      {{0, -90, 0}, {0, 270, 0}},
      {{0, 0, -30}, {0, 0, 330}},
      {{-30, -45, -60}, {330, 315, 300}},
      {{360, 720, -360}, {0, 0, 0}},
      // Pitch past the vertical reads back as the equivalent canonical triple.
      {{120, 0, 0}, {60, 180, 180}},
      {{10, 400, 0}, {10, 40, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in.ToString());
    const Vector3 e = Quaternion::Euler(c.in).eulerAngles();
    ExpectSameAngles(e, c.expected);
    // The range needs its own check because ExpectSameAngles accepts 360 as equal to 0, and -30 as
    // equal to 330.
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(e[i], 0.0f);
      EXPECT_LT(e[i], 360.0f);
    }
  }
}

// Pins the order in which Euler combines its three angles, first as a quaternion product and then
// by its effect on vectors.
TEST(MathEuler, IsZThenXThenYAboutFixedAxes) {
  const std::vector<Vector3> triples = {{30, 45, 60}, {-20, 170, 5}, {80, -100, 250}, {0, 0, 0}};
  const std::vector<Vector3> probes = {Vector3::forward, Vector3::up, Vector3::right, {1, 2, 3}};
  for (const Vector3& t : triples) {
    SCOPED_TRACE(t.ToString());
    const Quaternion qz = Quaternion::AngleAxis(t.z, Vector3::forward);
    const Quaternion qx = Quaternion::AngleAxis(t.x, Vector3::right);
    const Quaternion qy = Quaternion::AngleAxis(t.y, Vector3::up);
    const Quaternion q = Quaternion::Euler(t);
    // The rightmost factor acts first, so this product rolls about z, then pitches about x, then
    // yaws about y.
    ExpectSameRotation(q, qy * qx * qz);
    // Turning the probe one axis at a time also shows that quaternion products and vector rotation
    // agree on the order.
    for (const Vector3& p : probes) ExpectNear(q * p, qy * (qx * (qz * p)));
    // Read-back gives a triple for the same rotation.
    ExpectSameRotation(Quaternion::Euler(q.eulerAngles()), q);
  }
}

// With pitch at 90 degrees, yaw and roll turn about the same line. The triple (90, 30, 20)
// therefore reads back as (90, 10, 0), and (-90, 10, 50) as (270, 60, 0).
TEST(MathEuler, GimbalCaseReproducesTheRotation) {
  // At x = +-90 only y -+ z is determined; the read-back puts it all in y.
  const std::vector<Vector3> triples = {{90, 30, 20}, {90, 0, 45}, {-90, 10, 50}, {270, 200, 100}};
  for (const Vector3& t : triples) {
    SCOPED_TRACE(t.ToString());
    const Quaternion q = Quaternion::Euler(t);
    const Vector3 e = q.eulerAngles();
    EXPECT_NEAR(Mathf::DeltaAngle(e.z, 0.0f), 0.0f, 1e-3f);
    // The angles may differ from the input here, so the matrices are compared to show that the
    // rotation itself survived.
    ExpectNear(Matrix4x4::Rotate(Quaternion::Euler(e)), Matrix4x4::Rotate(q), 1e-4f);
  }
}

// Fixes the direction of positive rotation about each axis, which the cross product assertions
// alone do not settle.
TEST(MathRotation, LeftHandedSense) {
  struct Case {
    Vector3 euler;
    Vector3 in;
    Vector3 out;
  };
  const std::vector<Case> cases = {
      {{0, 90, 0}, Vector3::forward, Vector3::right},  // yaw right
      {{0, 90, 0}, Vector3::right, Vector3::back},
      {{90, 0, 0}, Vector3::forward, Vector3::down},  // pitch down
      {{0, 0, 90}, Vector3::right, Vector3::up},      // roll
      {{0, 180, 0}, {1, 2, 3}, {-1, 2, -3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.euler.ToString() + " * " + c.in.ToString());
    // The quaternion and the matrix made from it have to turn the vector alike, so both are held
    // to the same expected result.
    ExpectNear(Quaternion::Euler(c.euler) * c.in, c.out);
    ExpectNear(Matrix4x4::Rotate(Quaternion::Euler(c.euler)).MultiplyVector(c.in), c.out);
  }
}

TEST(MathQuaternion, InverseAngleAndInterpolation) {
  const Quaternion q = Quaternion::Euler(30, 45, 60);
  ExpectSameRotation(Quaternion::Inverse(q) * q, Quaternion::identity);
  // Rotating and then applying the inverse must restore the vector, which also checks the order of
  // the two steps.
  ExpectNear(Quaternion::Inverse(q) * (q * Vector3(1, 2, 3)), {1, 2, 3});

  const Quaternion yaw90 = Quaternion::Euler(0, 90, 0);
  EXPECT_NEAR(Quaternion::Angle(Quaternion::identity, yaw90), 90.0f, 1e-3f);
  // Halfway through a 90 degree yaw is a 45 degree yaw about the same axis.
  ExpectSameRotation(Quaternion::Slerp(Quaternion::identity, yaw90, 0.5f),
                     Quaternion::Euler(0, 45, 0));
  ExpectSameRotation(Quaternion::Lerp(Quaternion::identity, yaw90, 1.0f), yaw90);
  ExpectSameRotation(Quaternion::Slerp(Quaternion::identity, yaw90, 2.0f), yaw90);  // clamped
  // -q is the same rotation: interpolation must take the short way round.
  ExpectSameRotation(Quaternion::Slerp(Quaternion::identity, yaw90 * -1.0f, 0.5f),
                     Quaternion::Euler(0, 45, 0));
  // The last argument is a limit in degrees, so 30 of the 90 degrees are covered.
  ExpectSameRotation(Quaternion::RotateTowards(Quaternion::identity, yaw90, 30.0f),
                     Quaternion::Euler(0, 30, 0));

  float angle = 0.0f;
  Vector3 axis;
  // The axis has length 2 on purpose: its length must not change the angle, and it has to come
  // back as a unit vector.
  Quaternion::AngleAxis(120.0f, {0, 2, 0}).ToAngleAxis(angle, axis);
  EXPECT_NEAR(angle, 120.0f, 1e-3f);
  ExpectNear(axis, Vector3::up);

  // An axis of zero length gives no direction to turn about, so the result is the identity
  // whatever the angle.
  ExpectSameRotation(Quaternion::AngleAxis(45.0f, Vector3::zero), Quaternion::identity);
  // A zero quaternion has no length to divide by; normalizing it yields the identity instead of
  // NaN components.
  ExpectSameRotation(Quaternion(0, 0, 0, 0).normalized(), Quaternion::identity);
}

TEST(MathQuaternion, LookRotationAndFromTo) {
  struct Case {
    Vector3 forward;
    Vector3 up;
  };
  // The inputs are not all unit length, and (0, -1, 1) is not perpendicular to its up vector, so
  // the function must normalize and straighten them itself.
  const std::vector<Case> cases = {{{1, 0, 0}, Vector3::up},
                                   {{0, -1, 1}, Vector3::up},
                                   {{-3, 2, -1}, Vector3::up},
                                   {{0, 0, 1}, {1, 1, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.forward.ToString());
    const Quaternion q = Quaternion::LookRotation(c.forward, c.up);
    // The forward direction is met exactly, while up is only a hint. For (0, -1, 1) the resulting
    // up is (0, 0.71, 0.71), which is perpendicular to forward and still on the upper side.
    ExpectNear(q * Vector3::forward, c.forward.normalized());
    const Vector3 up = q * Vector3::up;
    EXPECT_NEAR(Vector3::Dot(up, c.forward), 0.0f, 1e-4f);
    EXPECT_GT(Vector3::Dot(up, c.up), 0.0f);  // up side stays up
  }
  ExpectSameRotation(Quaternion::LookRotation(Vector3::right), Quaternion::Euler(0, 90, 0));
  // Degenerate inputs still give a usable rotation.
  ExpectNear(Quaternion::LookRotation(Vector3::up, Vector3::up) * Vector3::forward, Vector3::up);
  // A zero direction has nothing to look at and gives the identity.
  ExpectSameRotation(Quaternion::LookRotation(Vector3::zero), Quaternion::identity);

  // The opposite pairs matter most: their cross product is zero, so the rotation axis has to be
  // chosen some other way. The last pair is parallel but differs in length.
  const std::vector<std::pair<Vector3, Vector3>> pairs = {{Vector3::right, Vector3::forward},
                                                          {{1, 2, 3}, {-2, 0, 5}},
                                                          {Vector3::forward, Vector3::back},
                                                          {Vector3::right, Vector3::left},
                                                          {Vector3::up, {0, 3, 0}}};
  for (const auto& [from, to] : pairs) {
    SCOPED_TRACE(from.ToString() + " -> " + to.ToString());
    // Both sides are normalized because a rotation keeps length, so only the direction can be
    // expected to match.
    ExpectNear(Quaternion::FromToRotation(from, to) * from.normalized(), to.normalized());
  }
}

// Builds a placement from its parts, then checks that the inverse undoes it and that the parts can
// be read back.
TEST(MathMatrix, TrsInverseRoundTripAndRotationExtraction) {
  struct Case {
    Vector3 pos;
    Vector3 euler;
    Vector3 scale;
  };
  const std::vector<Case> cases = {
      {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},      {{1, -2, 3}, {30, 45, 60}, {2, 0.5f, 3}},
      {{-5, 0, 10}, {0, 270, 0}, {1, 1, 1}},  // quaternion with negative w
      {{0, 7, 0}, {90, 30, 0}, {0.1f, 4, 1}}, {{100, 200, -300}, {-170, 10, 359}, {3, 3, 3}},
  };
  const std::vector<Vector3> points = {{0, 0, 0}, {1, 2, 3}, {-4, 0.5f, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.euler.ToString() + " scale " + c.scale.ToString());
    const Quaternion q = Quaternion::Euler(c.euler);
    const Matrix4x4 m = Matrix4x4::TRS(c.pos, q, c.scale);
    // The factors act from the right: scale first, then rotation, then translation. Another order
    // would rotate the scale or scale the position.
    ExpectNear(m, Matrix4x4::Translate(c.pos) * Matrix4x4::Rotate(q) * Matrix4x4::Scale(c.scale));
    ExpectNear(m * m.inverse(), Matrix4x4::identity);
    for (const Vector3& p : points) {
      // The tolerance is wider than the default because positions reach 300, where rounding in the
      // two products weighs more.
      ExpectNear(m.inverse().MultiplyPoint(m.MultiplyPoint(p)), p, 1e-3f);
      ExpectNear(m.MultiplyPoint3x4(p), c.pos + q * Vector3::Scale(c.scale, p), 1e-3f);
    }
    // Recovering q works because the scales in the table are positive; a mirroring scale would not
    // come back as the same rotation.
    ExpectSameRotation(m.rotation(), q);
    ExpectNear(m.lossyScale(), c.scale);
    ExpectNear(m.GetPosition(), c.pos);
    // A rotation and a translation leave the determinant alone, so it equals the product of the
    // scales: 2 * 0.5 * 3 = 3 for the second case.
    EXPECT_NEAR(m.determinant(), c.scale.x * c.scale.y * c.scale.z, 1e-3f);
    EXPECT_TRUE(m.ValidTRS());
  }
  // A scale of zero on one axis flattens space and cannot be undone, so inverse() reports this
  // with the zero matrix.
  EXPECT_TRUE(Matrix4x4::Scale({1, 0, 1}).inverse().ExactlyEquals(Matrix4x4::zero));
}

TEST(MathMatrix, ElementAccessRowsAndColumns) {
  Matrix4x4 m;
  // The flat index is column * 4 + row, so m01 holds 4, m10 holds 1 and m23 holds 3 * 4 + 2 = 14.
  for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(i);  // column order
  EXPECT_EQ(m.m10, 1.0f);
  EXPECT_EQ(m.m01, 4.0f);
  EXPECT_EQ(m.m23, 14.0f);
  EXPECT_EQ(m(2, 3), m.m23);
  EXPECT_TRUE(m.GetColumn(3).ExactlyEquals({12, 13, 14, 15}));
  // A row picks every fourth element, starting at its own number.
  EXPECT_TRUE(m.GetRow(1).ExactlyEquals({1, 5, 9, 13}));
  EXPECT_TRUE(m.transpose().GetRow(3).ExactlyEquals(m.GetColumn(3)));
  m.SetColumn(0, {9, 9, 9, 9});
  EXPECT_EQ(m.m30, 9.0f);
  // Row 4 is one past the end; access by row and column throws instead of reading a neighbouring
  // element.
  EXPECT_THROW(m(4, 0), std::out_of_range);
}

TEST(MathMatrix, ProjectionsUseOpenGlClipSpace) {
  const float nearZ = 0.3f, farZ = 1000.0f;
  const Matrix4x4 p = Matrix4x4::Perspective(60.0f, 16.0f / 9.0f, nearZ, farZ);
  // View space looks down -Z; depth goes from -1 at near to +1 at far.
  EXPECT_NEAR(p.MultiplyPoint({0, 0, -nearZ}).z, -1.0f, 1e-4f);
  // Depth is compared more loosely here, as large nearly equal terms cancel at the far plane.
  EXPECT_NEAR(p.MultiplyPoint({0, 0, -farZ}).z, 1.0f, 1e-3f);
  // A field of view of 60 degrees leaves 30 above the axis, so at distance 10 the top edge lies at
  // about 5.77.
  const float halfHeight = 10.0f * std::tan(30.0f * Mathf::Deg2Rad);
  EXPECT_NEAR(p.MultiplyPoint({0, halfHeight, -10}).y, 1.0f, 1e-4f);
  // The angle is vertical; the horizontal edge is the same height multiplied by the aspect ratio.
  EXPECT_NEAR(p.MultiplyPoint({halfHeight * 16.0f / 9.0f, 0, -10}).x, 1.0f, 1e-4f);

  const Matrix4x4 o = Matrix4x4::Ortho(-4, 4, -3, 3, 1, 11);
  // Opposite corners of the box must land on opposite corners of the clip cube, with the near side
  // at -1 and the far side at 1.
  ExpectNear(o.MultiplyPoint({4, -3, -1}), {1, -1, -1});
  ExpectNear(o.MultiplyPoint({-4, 3, -11}), {-1, 1, 1});

  // LookAt is a placement; its +Z faces the target.
  const Matrix4x4 look = Matrix4x4::LookAt({0, 10, -10}, {0, 0, 0}, Vector3::up);
  // The direction from the eye to the target is (0, -10, 10), which normalizes to the expected
  // vector.
  ExpectNear(look.MultiplyVector(Vector3::forward), Vector3(0, -1, 1).normalized());
  ExpectNear(look.GetPosition(), {0, 10, -10});
}

TEST(MathMatrix, FrustumPlanesOfACamera) {
  // A camera at the origin looking down world +Z, built as callers will:
  // flip z to reach the view space the projection expects.
  const Matrix4x4 worldToCamera =
      Matrix4x4::Scale({1, 1, -1}) *
      Matrix4x4::LookAt({0, 0, 0}, Vector3::forward, Vector3::up).inverse();
  // The planes come from the combined matrix, so they are in world space and the boxes need no
  // transform.
  const auto planes = CalculateFrustumPlanes(Matrix4x4::Perspective(60, 1, 1, 100) * worldToCamera);
  EXPECT_TRUE(TestPlanesAABB(planes, Bounds({0, 0, 10}, Vector3::one)));
  // The box spans z from 98 to 102, and partly inside counts as visible.
  EXPECT_TRUE(TestPlanesAABB(planes, Bounds({0, 0, 100}, {1, 1, 4})));      // crosses the far plane
  EXPECT_FALSE(TestPlanesAABB(planes, Bounds({0, 0, -10}, Vector3::one)));  // behind
  // At z = 10 the view reaches about 5.77 to the side, while this box starts at 49.5.
  EXPECT_FALSE(TestPlanesAABB(planes, Bounds({50, 0, 10}, Vector3::one)));  // off to the right
}

TEST(MathPlane, RaycastParallelAndBehind) {
  // The plane is y = 2 with its normal up, so an origin at height 10 lies 8 above it.
  const Plane ground(Vector3::up, Vector3(0, 2, 0));
  struct Case {
    Ray ray;
    bool hit;
    float enter;
  };
  // Distances run along a unit direction: falling 8 at 45 degrees takes 8 * sqrt(2). A plane
  // behind the ray is no hit, but its negative distance is still reported.
  const std::vector<Case> cases = {
      {Ray({0, 10, 0}, Vector3::down), true, 8.0f},
      {Ray({0, 10, -10}, {0, -1, 1}), true, 8.0f * std::sqrt(2.0f)},
      {Ray({0, -3, 0}, Vector3::up), true, 5.0f},        // from below
      {Ray({0, 10, 0}, Vector3::forward), false, 0.0f},  // parallel
      {Ray({0, 10, 0}, Vector3::up), false, -8.0f},      // plane behind
      {Ray({0, 2, 0}, Vector3::down), false, 0.0f},      // starts on the plane
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ray.ToString());
    // The odd starting value shows that Raycast writes the distance on a miss as well, since 123
    // would match no case.
    float enter = 123.0f;
    EXPECT_EQ(ground.Raycast(c.ray, enter), c.hit);
    EXPECT_NEAR(enter, c.enter, 1e-4f);
    // A miss is left out because its distance need not lead to the plane: for the parallel ray it
    // is 0, and the origin lies 8 above.
    if (c.hit) {
      EXPECT_NEAR(ground.GetDistanceToPoint(c.ray.GetPoint(enter)), 0.0f, 1e-4f);
    }
  }
}

TEST(MathPlane, ConstructionAndSides) {
  // The order of the points sets the normal: (0, 0, 1) cross (1, 0, 0) points up, and swapping the
  // last two would turn it down.
  const Plane p({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
  ExpectNear(p.normal, Vector3::up);
  EXPECT_FLOAT_EQ(p.distance, 0.0f);
  const Plane q(Vector3(0, 0, -4), Vector3(0, 0, 3));  // normal normalised
  ExpectNear(q.normal, Vector3::back);
  // The distance is minus the dot product of the unit normal and the point: -(-1 * 3) = 3. The
  // signed distance of a point is its dot product with the normal plus this value.
  EXPECT_FLOAT_EQ(q.distance, 3.0f);
  EXPECT_FLOAT_EQ(q.GetDistanceToPoint({5, 5, 0}), 3.0f);
  EXPECT_TRUE(q.GetSide({0, 0, 0}));
  EXPECT_FALSE(q.GetSide({0, 0, 4}));
  // The point is 3 in front of the plane, so it moves 3 against the normal, from z = 0 to z = 3.
  ExpectNear(q.ClosestPointOnPlane({1, 2, 0}), {1, 2, 3});
  EXPECT_FALSE(q.flipped().GetSide({0, 0, 0}));
}

TEST(MathBounds, EncapsulateContainsIntersects) {
  // The arguments are the centre and the full size, so the box runs from 0 to 2 on each axis.
  Bounds b({1, 1, 1}, {2, 2, 2});
  ExpectNear(b.min(), {0, 0, 0});
  ExpectNear(b.max(), {2, 2, 2});
  EXPECT_TRUE(b.Contains({2, 2, 2}));  // faces are inside
  EXPECT_FALSE(b.Contains({2.01f, 1, 1}));
  // Only the sides that the point lies beyond move: the lower x side to -1 and the upper y side to
  // 5.
  b.Encapsulate(Vector3(-1, 5, 1));
  ExpectNear(b.min(), {-1, 0, 0});
  ExpectNear(b.max(), {2, 5, 2});
  ExpectNear(b.size(), {3, 5, 2});
  // The added box spans x from 9 to 11, which moves the upper x side out to 11.
  b.Encapsulate(Bounds({10, 1, 1}, {2, 2, 2}));
  EXPECT_FLOAT_EQ(b.max().x, 11.0f);

  const Bounds unit(Vector3::zero, Vector3::one);
  EXPECT_TRUE(unit.Intersects(Bounds({1, 0, 0}, Vector3::one)));  // touching
  EXPECT_FALSE(unit.Intersects(Bounds({1.1f, 0, 0}, Vector3::one)));
  float d = -1.0f;
  EXPECT_TRUE(unit.IntersectRay(Ray({0, 0, -5}, Vector3::forward), d));
  // The ray meets the near face at z = -0.5, which is 4.5 from its origin at z = -5.
  EXPECT_NEAR(d, 4.5f, 1e-5f);
  EXPECT_FALSE(unit.IntersectRay(Ray({0, 2, -5}, Vector3::forward), d));
  // The box lies behind this ray, and a hit backwards along the line does not count.
  EXPECT_FALSE(unit.IntersectRay(Ray({0, 0, 5}, Vector3::forward), d));
}

// Edges are half open, so a point on the border of two adjoining rectangles belongs to just one of
// them.
TEST(MathRect, EdgesContainsAndOverlaps) {
  Rect r(10, 20, 30, 40);
  EXPECT_FLOAT_EQ(r.xMax(), 40.0f);
  EXPECT_FLOAT_EQ(r.yMax(), 60.0f);
  EXPECT_TRUE(r.center().ExactlyEquals({25, 40}));
  EXPECT_TRUE(r.Contains({10, 20}));   // minimum edges inside
  EXPECT_FALSE(r.Contains({40, 30}));  // maximum edges outside
  EXPECT_TRUE(r.Overlaps(Rect(39, 59, 5, 5)));
  EXPECT_FALSE(r.Overlaps(Rect(40, 20, 5, 5)));  // shares an edge only
  // Moving the left edge keeps the right edge in place, so the width grows from 30 to 40.
  r.SetXMin(0);
  EXPECT_FLOAT_EQ(r.width, 40.0f);
  EXPECT_FLOAT_EQ(r.xMax(), 40.0f);
  EXPECT_EQ(Rect::MinMaxRect(1, 2, 4, 6), Rect(1, 2, 3, 4));
  EXPECT_TRUE(RectInt(0, 0, 2, 2).Contains({1, 1}));
  // With integer cells, a width of 2 covers x = 0 and x = 1 but not x = 2.
  EXPECT_FALSE(RectInt(0, 0, 2, 2).Contains({2, 1}));
}

TEST(MathText, EngineFormsAndRounding) {
  struct Case {
    std::string actual;
    std::string expected;
  };
  // The FormatFixed cases cover a carry into a new digit (999.96 to 1000.0), digits past the
  // seventh turning into zeros, and values that are not finite.
  const std::vector<Case> cases = {
      {Vector3(1, 2, 3).ToString(), "(1.0, 2.0, 3.0)"},
      {Vector3(1, 2, 3).ToString(3), "(1.000, 2.000, 3.000)"},
      {Vector2(-1.5f, 0.25f).ToString(), "(-1.5, 0.3)"},  // halves away from zero
      {Vector3(0.45f, 1.25f, -1.25f).ToString(), "(0.5, 1.3, -1.3)"},
      {Vector3(-0.04f, 9.96f, 1e6f).ToString(), "(0.0, 10.0, 1000000.0)"},  // no "-0.0"
      {Vector4(1, 2, 3, 4).ToString(), "(1.0, 2.0, 3.0, 4.0)"},
      {Quaternion::identity.ToString(), "(0.0, 0.0, 0.0, 1.0)"},
      {Vector3Int(1, -2, 3).ToString(), "(1, -2, 3)"},
      {Color::red.ToString(), "RGBA(1.000, 0.000, 0.000, 1.000)"},
      {Color32(255, 0, 10, 255).ToString(), "RGBA(255, 0, 10, 255)"},
      {Rect(0, 0, 1, 2).ToString(), "(x:0.00, y:0.00, width:1.00, height:2.00)"},
      {Bounds(Vector3::zero, Vector3::one).ToString(),
       "Center: (0.0, 0.0, 0.0), Extents: (0.5, 0.5, 0.5)"},
      {Plane(Vector3::up, 2.0f).ToString(), "(normal:(0.0, 1.0, 0.0), distance:2.0)"},
      {FormatFixed(0.06f, 1), "0.1"},
      {FormatFixed(999.96f, 1), "1000.0"},
      {FormatFixed(2.5f, 0), "3"},
      {FormatFixed(123456789.0f, 1), "123456800.0"},
      {FormatFixed(0.000123f, 5), "0.00012"},
      {FormatFixed(std::numeric_limits<float>::quiet_NaN(), 1), "NaN"},
      {FormatFixed(-Mathf::Infinity, 1), "-Infinity"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(MathText, IgnoresProcessLocale) {
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // The text is copied because a later setlocale call may overwrite the string that the pointer
  // refers to.
  const std::string saved = previous ? previous : "C";
  // The second locale is tried only if the first fails. When both fail, nothing has been changed,
  // so skipping needs no restore.
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
    GTEST_SKIP() << "no locale with a decimal comma installed";
  }
  // EXPECT is used and not ASSERT, so the test goes on to restore the locale even if the text is
  // wrong.
  EXPECT_EQ(Vector3(1.5f, 2, 3).ToString(), "(1.5, 2.0, 3.0)");
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(MathVector, NormalizeAngleAndInterpolation) {
  EXPECT_TRUE(Vector3::zero.normalized().ExactlyEquals(Vector3::zero));
  // Below a small length the direction is mostly noise, so such a vector normalizes to zero like
  // the zero vector itself.
  EXPECT_TRUE(Vector3(1e-7f, 0, 0).normalized().ExactlyEquals(Vector3::zero));
  ExpectNear(Vector3(3, 0, 4).normalized(), {0.6f, 0, 0.8f});
  EXPECT_FLOAT_EQ(Vector3(3, 0, 4).magnitude(), 5.0f);

  EXPECT_NEAR(Vector3::Angle(Vector3::forward, Vector3::right), 90.0f, 1e-4f);
  EXPECT_NEAR(Vector3::Angle(Vector3::forward, {0, 0, -2}), 180.0f, 1e-4f);
  EXPECT_EQ(Vector3::Angle(Vector3::zero, Vector3::up), 0.0f);
  // Turning from forward to right is positive about up, the same sense as a yaw of 90 degrees.
  EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward, Vector3::right, Vector3::up), 90.0f, 1e-4f);
  EXPECT_NEAR(Vector2::SignedAngle(Vector2::right, Vector2::up), 90.0f, 1e-4f);

  ExpectNear(Vector3::Lerp({0, 0, 0}, {10, 0, 0}, 1.5f), {10, 0, 0});
  ExpectNear(Vector3::LerpUnclamped({0, 0, 0}, {10, 0, 0}, 1.5f), {15, 0, 0});
  ExpectNear(Vector3::MoveTowards({0, 0, 0}, {10, 0, 0}, 3), {3, 0, 0});
  // The step of 3 is longer than the distance of 1, so the move ends on the target.
  ExpectNear(Vector3::MoveTowards({0, 0, 0}, {1, 0, 0}, 3), {1, 0, 0});
  // Direction and length are blended separately: halfway between lengths 1 and 2 is 1.5, at 45
  // degrees.
  ExpectNear(Vector3::Slerp(Vector3::forward, Vector3::right * 2.0f, 0.5f),
             Vector3(1, 0, 1).normalized() * 1.5f);
  ExpectNear(Vector3::Min({1, 5, 3}, {4, 2, 6}), {1, 2, 3});
  ExpectNear(Vector3::Scale({1, 2, 3}, {2, 2, -1}), {2, 4, -3});
  // The normal has length 5, so the projection must allow for its length and not assume a unit
  // vector.
  ExpectNear(Vector3::ProjectOnPlane({1, 2, 3}, {0, 5, 0}), {1, 0, 3});

  // Tolerant equality versus the exact helper.
  EXPECT_EQ(Vector3(1, 2, 3), Vector3(1, 2, 3.000001f));
  EXPECT_FALSE(Vector3(1, 2, 3).ExactlyEquals({1, 2, 3.000001f}));
  EXPECT_NE(Vector3(1, 2, 3), Vector3(1, 2, 3.001f));
}

TEST(Mathf, ScalarHelpers) {
  EXPECT_FLOAT_EQ(Mathf::Clamp01(1.5f), 1.0f);
  EXPECT_FLOAT_EQ(Mathf::InverseLerp(10, 20, 15), 0.5f);
  // Equal ends would divide by zero; the result is defined as 0.
  EXPECT_FLOAT_EQ(Mathf::InverseLerp(10, 10, 15), 0.0f);
  // Near 1 the tolerance is about 1e-6, so a difference of 1e-7 passes and one of 1e-5 does not.
  EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
  EXPECT_FALSE(Mathf::Approximately(1.0f, 1.00001f));
  EXPECT_TRUE(Mathf::Approximately(0.0f, Mathf::Epsilon));
  EXPECT_FLOAT_EQ(Mathf::Repeat(-1.0f, 360.0f), 359.0f);
  EXPECT_FLOAT_EQ(Mathf::PingPong(3.0f, 2.0f), 1.0f);
  EXPECT_FLOAT_EQ(Mathf::DeltaAngle(350.0f, 10.0f), 20.0f);
  EXPECT_FLOAT_EQ(Mathf::DeltaAngle(10.0f, 190.0f), 180.0f);  // (-180, 180]
  // A half turn is ambiguous, and both directions report +180, never -180.
  EXPECT_FLOAT_EQ(Mathf::DeltaAngle(190.0f, 10.0f), 180.0f);
  EXPECT_FLOAT_EQ(Mathf::Sign(0.0f), 1.0f);
  EXPECT_FLOAT_EQ(Mathf::MoveTowards(0, 10, 4), 4.0f);

  struct RoundCase {
    float in;
    int round, floor, ceil;
  };
  // The halves show rounding to even: 2.5 goes down to 2, 3.5 up to 4 and -2.5 to -2.
  const std::vector<RoundCase> rounds = {
      {2.5f, 2, 2, 3}, {3.5f, 4, 3, 4}, {-2.5f, -2, -3, -2}, {-0.2f, 0, -1, 0}, {1.7f, 2, 1, 2}};
  for (const RoundCase& c : rounds) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Mathf::RoundToInt(c.in), c.round);
    EXPECT_EQ(Mathf::FloorToInt(c.in), c.floor);
    EXPECT_EQ(Mathf::CeilToInt(c.in), c.ceil);
  }
  EXPECT_EQ(Mathf::RoundToInt(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(Mathf::FloorToInt(1e20f), std::numeric_limits<int>::max());
}

TEST(Mathf, SmoothDampApproachesWithoutOvershoot) {
  // One step from rest follows target + (current - target)(1 + x)e.
  float velocity = 0.0f;
  const float dt = 0.02f, smooth = 0.3f;
  // These lines repeat the damping formula: x is about 0.133 and e about 0.875, so the first step
  // moves from 0 to about 0.08.
  const float x = 2.0f / smooth * dt;
  const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  EXPECT_NEAR(Mathf::SmoothDamp(0.0f, 10.0f, velocity, smooth, dt),
              10.0f + (0.0f - 10.0f) * (1.0f + x) * e, 1e-5f);

  float value = 0.0f;
  velocity = 0.0f;
  // The same velocity variable goes into each step, as it carries the motion over. 500 steps of
  // 0.02 cover 10 seconds, long enough to settle.
  for (int i = 0; i < 500; ++i) {
    value = Mathf::SmoothDamp(value, 10.0f, velocity, smooth, dt);
    // ASSERT ends the test at the first overshoot instead of reporting it again on later steps.
    ASSERT_LE(value, 10.0f);
  }
  EXPECT_NEAR(value, 10.0f, 1e-3f);

  // The angle form goes the short way round.
  velocity = 0.0f;
  // From 350 the short way to 10 leads up through 360, so the first step must increase the angle.
  EXPECT_GT(Mathf::SmoothDampAngle(350.0f, 10.0f, velocity, smooth, dt), 350.0f);
}

TEST(MathColor, ConversionsAndLerp) {
  // Channels are clamped before scaling, so -1 becomes 0 and 2 becomes 255; 0.5 * 255 = 127.5
  // rounds up to 128.
  const Color32 c32(Color(1.0f, 0.5f, -1.0f, 2.0f));
  EXPECT_EQ(c32, Color32(255, 128, 0, 255));
  const Color back = Color32(255, 0, 51, 255);
  EXPECT_EQ(back, Color(1.0f, 0.0f, 0.2f, 1.0f));
  EXPECT_EQ(Color::Lerp(Color::black, Color::white, 0.5f), Color(0.5f, 0.5f, 0.5f, 1.0f));
  EXPECT_EQ(Color::Lerp(Color::black, Color::white, 3.0f), Color::white);
  // The alpha midpoint of 127.5 is cut to 127 here, unlike the rounding in the conversion from
  // Color.
  EXPECT_EQ(Color32::Lerp(Color32(0, 0, 0, 0), Color32(200, 100, 50, 255), 0.5f),
            Color32(100, 50, 25, 127));
  EXPECT_EQ(Color::gray, Color::grey);
}

}  // namespace
}  // namespace engine

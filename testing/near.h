/*
 * Compares values one component at a time with EXPECT_NEAR, whose failures don't stop the test, so
 * one call can report several components. Each message shows both whole values, because the
 * reported source position is in these helpers and not in the calling test.
 */
#pragma once
// Near-equality of the engine's vectors and rectangles, component by
// component, with the values in the failure message.

#include <gtest/gtest.h>

#include "engine/math/math.h"

namespace Korvane::testing {

// The tolerance is absolute: with the default, 1.0005 matches 1 but 1.002 does not. NaN never
// matches.
inline void ExpectNear(engine::Vector2 actual, engine::Vector2 expected, float tol = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tol) << actual.ToString(5) << " vs " << expected.ToString(5);
  EXPECT_NEAR(actual.y, expected.y, tol) << actual.ToString(5) << " vs " << expected.ToString(5);
}

inline void ExpectNear(engine::Vector3 actual, engine::Vector3 expected, float tol = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tol) << actual.ToString(5) << " vs " << expected.ToString(5);
  EXPECT_NEAR(actual.y, expected.y, tol) << actual.ToString(5) << " vs " << expected.ToString(5);
  EXPECT_NEAR(actual.z, expected.z, tol) << actual.ToString(5) << " vs " << expected.ToString(5);
}

// Compares the size, not the far corner: x and width may each be off by tol, so the right edge can
// differ by up to twice that.
inline void ExpectNear(const engine::Rect& actual, const engine::Rect& expected,
                       float tol = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tol) << actual.ToString(3) << " vs " << expected.ToString(3);
  EXPECT_NEAR(actual.y, expected.y, tol) << actual.ToString(3) << " vs " << expected.ToString(3);
  EXPECT_NEAR(actual.width, expected.width, tol)
      << actual.ToString(3) << " vs " << expected.ToString(3);
  EXPECT_NEAR(actual.height, expected.height, tol)
      << actual.ToString(3) << " vs " << expected.ToString(3);
}

}  // namespace Korvane::testing

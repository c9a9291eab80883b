/*
 * Checks curve evaluation inside, at and outside the keys, and then how a curve sorts, refuses and
 * removes keys and holds a step.
 */
#include "engine/animation/animation_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace engine {
namespace {

TEST(AnimationCurveTest, EvaluatesBetweenKeysAndHoldsTheEndsOutside) {
  const auto linear = AnimationCurve::Linear(0, 0, 2, 4);
  const auto ease = AnimationCurve::EaseInOut(0, 0, 1, 10);
  struct Case {
    const AnimationCurve& curve;
    float time, value;
  };
  // The eased value at 0.25 is 10 * (3 * 0.0625 - 2 * 0.015625) = 1.5625.
  for (const Case& c :
       {Case{linear, 1, 2}, Case{linear, 0.5f, 1}, Case{linear, -3, 0}, Case{linear, 9, 4},
        Case{ease, 0.5f, 5}, Case{ease, 0.25f, 1.5625f}, Case{ease, 1, 10}}) {
    EXPECT_NEAR(c.curve.Evaluate(c.time), c.value, 1e-4f) << c.time;
  }
  EXPECT_EQ(AnimationCurve().Evaluate(1), 0.0f);
  EXPECT_EQ(AnimationCurve::Constant(0, 1, 7).Evaluate(0.3f), 7.0f);
}

TEST(AnimationCurveTest, KeysStaySortedAndUniqueAndAStepHoldsItsValue) {
  // The key with value 99 is dropped as a second one at time 2, so the key added at 1 lands
  // between the other two, at index 1.
  AnimationCurve curve({Keyframe(2, 20), Keyframe(0, 0), Keyframe(2, 99)});
  EXPECT_EQ(curve.length(), 2);
  EXPECT_EQ(curve.AddKey(1, 5), 1);
  EXPECT_EQ(curve.AddKey(1, 6), -1);
  EXPECT_EQ(curve.AddKey(std::nanf(""), 6), -1);
  EXPECT_EQ(curve.keys()[1].value, 5.0f);
  curve.RemoveKey(7);
  curve.RemoveKey(0);
  EXPECT_EQ(curve.length(), 2);

  const float inf = std::numeric_limits<float>::infinity();
  AnimationCurve step({Keyframe(0, 1, 0, inf), Keyframe(1, 3)});
  EXPECT_EQ(step.Evaluate(0.9f), 1.0f);
  // A time equal to the last key's takes that key's value, which ends the step.
  EXPECT_EQ(step.Evaluate(1.0f), 3.0f);
}

}  // namespace
}  // namespace engine

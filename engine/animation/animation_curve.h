#pragma once
// A curve of keys (time, value, in and out tangents) evaluated by cubic
// Hermite interpolation between neighbouring keys, clamped to the first and
// last key's values outside them; an empty curve answers 0.
//
//   engine::AnimationCurve falling({{0, 1}, {1, 0}});
//   falling.Evaluate(0.25f);

#include <vector>

namespace engine {

struct Keyframe {
  float time = 0.0f;
  float value = 0.0f;
  float inTangent = 0.0f;
  float outTangent = 0.0f;
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  // Keys are sorted by time.
  explicit AnimationCurve(std::vector<Keyframe> keys);

  float Evaluate(float time) const;
  const std::vector<Keyframe>& keys() const { return keys_; }
  void set_keys(std::vector<Keyframe> keys);
  // A straight line from (t0, v0) to (t1, v1).
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);

 private:
  std::vector<Keyframe> keys_;
};

}  // namespace engine

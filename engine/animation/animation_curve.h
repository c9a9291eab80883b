#pragma once
// Curves of a value over time, as designers shape them: keys with in and out
// tangents, evaluated by cubic Hermite interpolation between neighbouring
// keys and held at the first and last key's value outside them.
//
//   engine::AnimationCurve curve = engine::AnimationCurve::EaseInOut(0, 0, 1, 10);
//   float v = curve.Evaluate(0.5f);   // 5
//
// An infinite tangent holds the value of the key on its left up to the next
// key (a step). Plain value type.

#include <vector>

namespace engine {

struct Keyframe {
  float time = 0.0f;
  float value = 0.0f;
  float inTangent = 0.0f;
  float outTangent = 0.0f;

  Keyframe() = default;
  Keyframe(float t, float v) : time(t), value(v) {}
  Keyframe(float t, float v, float in, float out)
      : time(t), value(v), inTangent(in), outTangent(out) {}
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  // Keys in any order; they are kept sorted by time. Non-finite times are
  // dropped; of two keys at one time the later one is dropped.
  explicit AnimationCurve(std::vector<Keyframe> keys);

  static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
  static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);
  static AnimationCurve Constant(float timeStart, float timeEnd, float value);

  // 0 without keys.
  float Evaluate(float time) const;
  const std::vector<Keyframe>& keys() const { return keys_; }
  void set_keys(std::vector<Keyframe> keys);
  int length() const { return static_cast<int>(keys_.size()); }
  // The index of the new key; -1 when a key already has that time (or the
  // time is not finite).
  int AddKey(float time, float value);
  int AddKey(const Keyframe& key);
  // An index outside the keys is ignored.
  void RemoveKey(int index);

 private:
  std::vector<Keyframe> keys_;
};

}  // namespace engine

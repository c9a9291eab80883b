#pragma once
// The engine's colour gradient: colour keys and alpha keys, each with a time
// in [0, 1], kept in the order they were set.

#include <utility>
#include <vector>

#include "engine/math/color.h"

namespace engine {

struct GradientColorKey {
  Color color;
  float time = 0.0f;

  GradientColorKey() = default;
  GradientColorKey(Color c, float t) : color(c), time(t) {}
};

struct GradientAlphaKey {
  float alpha = 0.0f;
  float time = 0.0f;

  GradientAlphaKey() = default;
  GradientAlphaKey(float a, float t) : alpha(a), time(t) {}
};

class Gradient {
 public:
  const std::vector<GradientColorKey>& colorKeys() const { return colorKeys_; }
  const std::vector<GradientAlphaKey>& alphaKeys() const { return alphaKeys_; }
  void SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys) {
    colorKeys_ = std::move(colorKeys);
    alphaKeys_ = std::move(alphaKeys);
  }

 private:
  std::vector<GradientColorKey> colorKeys_;
  std::vector<GradientAlphaKey> alphaKeys_;
};

}  // namespace engine

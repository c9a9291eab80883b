/*
 * Draws all values from one Mersenne Twister, so seeding it fixes the draws that follow, whichever
 * methods make them.
 */
#include "engine/runtime/random.h"

#include <random>

namespace engine {
namespace {

std::mt19937& Generator() {
  static std::mt19937 generator{std::random_device{}()};
  return generator;
}

}  // namespace

void Random::InitState(unsigned int seed) { Generator().seed(seed); }

float Random::value() {
  // 24 bits fill a float's mantissa exactly; dividing by 2^24 - 1 reaches 1.
  constexpr unsigned int kSteps = (1u << 24) - 1u;
  // Keeps the upper 24 of 32 bits, 0 to 16777215; the largest gives 16777215 / 16777215 = 1.
  const unsigned int bits = static_cast<unsigned int>(Generator()() >> 8);
  return static_cast<float>(bits) / static_cast<float>(kSteps);
}

float Random::Range(float min, float max) { return min + (max - min) * value(); }

int Random::Range(int min, int max) {
  if (max <= min) return min;
  // Both bounds are included here, hence max - 1: Range(0, 3) gives 0, 1 or 2.
  std::uniform_int_distribution<int> pick(min, max - 1);
  return pick(Generator());
}

Vector3 Random::insideUnitSphere() {
  for (;;) {
    const Vector3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
    // Points in the cube's corners are drawn again, which keeps the rest uniform but makes the
    // number of draws vary.
    if (p.sqrMagnitude() <= 1.0f) return p;
  }
}

}  // namespace engine

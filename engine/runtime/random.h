#pragma once
// The engine's random source: one seedable generator for the main thread, so
// that a test or a replay that seeds it gets the same draws every run.
//
//   engine::Random::InitState(42);
//   float f = engine::Random::value();          // [0, 1], both ends included
//   Vector3 p = engine::Random::insideUnitSphere();
//
// Seeded from the device at start-up. Main thread only.

#include "engine/math/vector3.h"

namespace engine {

class Random {
 public:
  static void InitState(unsigned int seed);
  // Uniform in [0, 1], both ends included.
  static float value();
  // Uniform in [min, max] (the two may come in either order).
  static float Range(float min, float max);
  // Uniform in [min, max); min when max <= min.
  static int Range(int min, int max);
  // A uniformly distributed point inside the sphere of radius 1.
  static Vector3 insideUnitSphere();
};

}  // namespace engine

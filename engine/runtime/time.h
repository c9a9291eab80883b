#pragma once
// Frame time, advanced by EngineLoop::RunFrame. Game time (time, deltaTime)
// follows the time scale; unscaled time does not; both are the sum of the
// frame times the loop was given, so a test that steps the loop by hand gets
// exact values. realtimeSinceStartup is the wall clock since the loop started.

#include <functional>

namespace engine {

class Time {
 public:
  static float deltaTime();
  static float unscaledDeltaTime();
  static float timeScale();
  // Negative values are refused (logged as an error).
  static void set_timeScale(float scale);
  static float time();
  static double timeAsDouble();
  static float unscaledTime();
  static double unscaledTimeAsDouble();
  static float realtimeSinceStartup();
  static double realtimeSinceStartupAsDouble();
  // A clock answering seconds since start-up in place of the wall clock (a
  // test's or a replay's); null goes back to the wall clock.
  static void SetRealtimeSource(std::function<double()> source);
  // The number of the current frame: 0 before the first frame, 1 during it.
  static int frameCount();
  // The fixed step (0.02 s by default); values <= 0 are refused.
  static float fixedDeltaTime();
  static void set_fixedDeltaTime(float step);
  // The most game time one frame's fixed steps catch up (1/3 s by default);
  // a longer frame drops the rest of its backlog rather than running an
  // unbounded number of steps.
  static float maximumDeltaTime();
  static void set_maximumDeltaTime(float seconds);
  // Game time of the last fixed step.
  static float fixedTime();
  // True while FixedUpdate callbacks run.
  static bool inFixedTimeStep();
};

}  // namespace engine

/*
 * Answers clock queries from the one time state kept in the engine's world; the frame loop moves
 * those values on, and the code here reads them or changes settings. While a fixed step runs,
 * delta and game time switch to the fixed step's values, so callbacks read the step they are in.
 * The numeric setters check first: a bad value is logged and the old one stays.
 */
#include "engine/runtime/time.h"

#include <chrono>
#include <cmath>
#include <string>
#include <utility>

#include "engine/detail/world.h"
#include "engine/runtime/log.h"

namespace engine {
namespace {
detail::TimeState& T() { return detail::World::Get().time; }
}  // namespace

float Time::deltaTime() { return T().in_fixed ? T().fixed_delta : T().delta; }
float Time::unscaledDeltaTime() { return T().in_fixed ? T().fixed_delta : T().unscaled_delta; }
float Time::timeScale() { return T().scale; }
void Time::set_timeScale(float scale) {
  // Written as a negation so that NaN, which fails the comparison, is refused too; 0 passes.
  if (!(scale >= 0.0f) || !std::isfinite(scale)) {
    Debug::LogError("Time scale must be a finite value of 0 or more, not " + std::to_string(scale));
    return;
  }
  T().scale = scale;
}
float Time::time() { return static_cast<float>(T().in_fixed ? T().fixed_time : T().time); }
double Time::timeAsDouble() { return T().in_fixed ? T().fixed_time : T().time; }
// Not switched during a fixed step, unlike unscaledDeltaTime().
float Time::unscaledTime() { return static_cast<float>(T().unscaled_time); }
double Time::unscaledTimeAsDouble() { return T().unscaled_time; }
float Time::realtimeSinceStartup() { return static_cast<float>(realtimeSinceStartupAsDouble()); }
double Time::realtimeSinceStartupAsDouble() {
  // A set source's answer is returned as it is; the start time is not subtracted.
  if (T().realtime_source) return T().realtime_source();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - T().start).count();
}
void Time::SetRealtimeSource(std::function<double()> source) {
  T().realtime_source = std::move(source);
}
int Time::frameCount() { return T().frame; }
float Time::fixedDeltaTime() { return T().fixed_delta; }
void Time::set_fixedDeltaTime(float step) {
  // Unlike the time scale, 0 is refused here.
  if (!(step > 0.0f) || !std::isfinite(step)) {
    Debug::LogError("The fixed time step must be above 0, not " + std::to_string(step));
    return;
  }
  T().fixed_delta = step;
}
float Time::maximumDeltaTime() { return T().maximum_delta; }
void Time::set_maximumDeltaTime(float seconds) {
  if (!(seconds > 0.0f) || !std::isfinite(seconds)) {
    Debug::LogError("The maximum delta time must be above 0, not " + std::to_string(seconds));
    return;
  }
  T().maximum_delta = seconds;
}
float Time::fixedTime() { return static_cast<float>(T().fixed_time); }
bool Time::inFixedTimeStep() { return T().in_fixed; }

}  // namespace engine

/*
 * Polls a condition against a steady-clock deadline, so a change of the wall clock neither
 * shortens nor stretches a wait.
 */
#include "testing/wait.h"

#include <thread>

namespace Korvane::testing {

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
               const std::function<void()>& step) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (step) step();
    // Looked at before the clock, so a zero limit still gives one step and one look.
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void KeepRunning(const std::function<void()>& step, std::chrono::milliseconds span) {
  WaitUntil([] { return false; }, span, step);
}

int MillisecondsLeft(std::chrono::steady_clock::time_point end) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
          .count();
  // poll() takes a negative timeout as endless, so a passed deadline must become 0.
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace Korvane::testing

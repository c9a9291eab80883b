#pragma once
// Waiting for a condition with a deadline, optionally doing a step (a frame,
// a drain of the main-thread queue) before each look.

#include <chrono>
#include <functional>

namespace Korvane::testing {

// Runs `step` (when given) and looks at `done`, about every millisecond,
// until `done` holds or the time is up. Answers `done`'s last answer.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
               const std::function<void()>& step = {});

// Runs `step` for the whole span (to show that nothing more happens).
void KeepRunning(const std::function<void()>& step, std::chrono::milliseconds span);

// The whole milliseconds left until `end` (0 once it has passed), for the
// timeout of a poll().
int MillisecondsLeft(std::chrono::steady_clock::time_point end);

}  // namespace Korvane::testing

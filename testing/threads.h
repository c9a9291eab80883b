#pragma once
// The threads of this process, for tests that show that workers end.

namespace Korvane::testing {

// How many threads this process has now.
int ThreadCount();

}  // namespace Korvane::testing

/*
 * Counts the entries of Linux's /proc/self/task, one per thread, the caller included.
 */
#include "testing/threads.h"

#include <filesystem>

namespace Korvane::testing {

int ThreadCount() {
  int n = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    (void)task;
    ++n;
  }
  return n;
}

}  // namespace Korvane::testing

#pragma once
// Counts the program's allocations: replaces the global operator new and
// delete, so include it in exactly one file of a benchmark program.
//
//   const long before = bench::Allocations();
//   ...;
//   state.counters["allocs"] = bench::Allocations() - before;

#include <atomic>
#include <cstdlib>
#include <new>

namespace bench {

inline std::atomic<long> gAllocations{0};

inline long Allocations() { return gAllocations.load(std::memory_order_relaxed); }

}  // namespace bench

// GCC cannot tell that these replace the global pair and warns that malloc's
// memory is freed by a delete.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  bench::gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

#pragma once
// Singleton<T>: one lazily created T per concrete type, reached through
// T::Instance() from any thread. Creation runs under a lock of that type only,
// so two different managers never contend; once created, Instance() is a
// single atomic read. A constructor that throws leaves no instance behind, so
// the next call tries again.

#include <atomic>
#include <memory>
#include <mutex>

namespace Korvane::Core::Runtime {

template <typename T>
class Singleton {
 public:
  Singleton(const Singleton&) = delete;
  Singleton& operator=(const Singleton&) = delete;

  static T& Instance() {
    if (T* existing = mPointer.load(std::memory_order_acquire)) return *existing;
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (!mInstance) {
      mInstance = std::make_unique<T>();
      mPointer.store(mInstance.get(), std::memory_order_release);
    }
    return *mInstance;
  }

 protected:
  Singleton() = default;
  ~Singleton() = default;

 private:
  static inline std::recursive_mutex mLock;
  static inline std::unique_ptr<T> mInstance;
  static inline std::atomic<T*> mPointer{nullptr};
};

}  // namespace Korvane::Core::Runtime

#pragma once
// CachePool: where the framework's bookkeeping objects are taken and given
// back. GetCache always builds a new object and SetCache resets the given one
// and keeps nothing: a given-back object is dead (its Reset leaves it unusable)
// and is never handed out again. Main thread only.

#include <concepts>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "core/logman.h"
#include "core/singleton.h"

namespace Korvane::Core::Runtime {

// Objects the pool can take back. Reset drops what the object refers to.
class ICache {
 public:
  virtual ~ICache() = default;
  virtual void Reset() = 0;
};

class CachePool final : public Singleton<CachePool> {
 public:
  CachePool() { mPool.reserve(50); }

  template <typename T>
    requires std::derived_from<T, ICache> && std::default_initializable<T>
  std::shared_ptr<T> GetCache() {
    return std::make_shared<T>();
  }

  // Resets the object; the caller must not use it again. Logs "Cache is null!"
  // for a missing object.
  template <typename T>
    requires std::derived_from<T, ICache>
  void SetCache(const std::shared_ptr<T>& cache) {
    if (!cache) {
      Logman::LogError("Cache is null!");
      return;
    }
    cache->Reset();
  }
  template <typename T>
    requires std::derived_from<T, ICache>
  void SetCache(std::unique_ptr<T> cache) {
    if (!cache) {
      Logman::LogError("Cache is null!");
      return;
    }
    cache->Reset();
  }

  void Clear() { mPool.clear(); }

 private:
  std::unordered_map<std::type_index, std::vector<std::shared_ptr<ICache>>> mPool;
};

}  // namespace Korvane::Core::Runtime

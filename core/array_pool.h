#pragma once
// ArrayPool: arrays of one element type and one exact length, handed out and
// taken back so that repeated callers of one length allocate nothing in steady
// state. Given-back arrays are cleared, so every array handed out holds zero
// values only. Main thread only.

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "core/logman.h"
#include "core/singleton.h"

namespace Korvane::Core::Runtime {

class ArrayPool final : public Singleton<ArrayPool> {
 public:
  ArrayPool() { mCache.reserve(40); }

  // The most recently given-back array of that length, or a new one; all
  // elements are zero values.
  template <typename T>
  std::vector<T> GetArray(int capacity) {
    if (capacity < 0) {
      throw std::invalid_argument("ArrayPool::GetArray: negative capacity " +
                                  std::to_string(capacity));
    }
    if (auto it = mCache.find(std::type_index(typeid(T))); it != mCache.end()) {
      auto& byLength = static_cast<Stacks<T>&>(*it->second).byLength;
      if (auto stack = byLength.find(static_cast<size_t>(capacity));
          stack != byLength.end() && !stack->second.empty()) {
        std::vector<T> array = std::move(stack->second.back());
        stack->second.pop_back();
        return array;
      }
    }
    return std::vector<T>(static_cast<size_t>(capacity));
  }

  // Clears the array and keeps it for the next GetArray of its length. Logs
  // "Array is null!" for a missing array.
  template <typename T>
  void SetArrayCache(std::optional<std::vector<T>> array) {
    if (!array) {
      Logman::LogError("Array is null!");
      return;
    }
    std::fill(array->begin(), array->end(), T{});
    auto& slot = mCache[std::type_index(typeid(T))];
    if (!slot) slot = std::make_unique<Stacks<T>>();
    auto& byLength = static_cast<Stacks<T>&>(*slot).byLength;
    auto [stack, added] = byLength.try_emplace(array->size());
    if (added) stack->second.reserve(20);
    stack->second.push_back(std::move(*array));
  }

  // Number of arrays kept for that element type and length.
  template <typename T>
  size_t CachedCount(int length) const {
    auto it = mCache.find(std::type_index(typeid(T)));
    if (it == mCache.end() || length < 0) return 0;
    const auto& byLength = static_cast<const Stacks<T>&>(*it->second).byLength;
    auto stack = byLength.find(static_cast<size_t>(length));
    return stack == byLength.end() ? 0 : stack->second.size();
  }

  void Clear() { mCache.clear(); }

 private:
  struct StacksBase {
    virtual ~StacksBase() = default;
  };
  template <typename T>
  struct Stacks final : StacksBase {
    Stacks() { byLength.reserve(11); }
    std::unordered_map<size_t, std::vector<std::vector<T>>> byLength;
  };

  std::unordered_map<std::type_index, std::unique_ptr<StacksBase>> mCache;
};

}  // namespace Korvane::Core::Runtime

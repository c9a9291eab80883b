/*
 * Tests lazy creation under contention and after a constructor that throws. Each test has its own
 * manager type, because an instance lasts for the rest of the process, and global counters record
 * how often the constructors ran. Neither is reset, so each test expects to run once per process.
 */
#include "core/singleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace Korvane::Core::Runtime {
namespace {

// Atomic because constructors running in parallel, the very failure being tested for, would
// otherwise race on it.
std::atomic<int> g_slowConstructions{0};

class SlowManager : public Singleton<SlowManager> {
 public:
  SlowManager() {
    ++g_slowConstructions;
    // Widens the window in which a second thread could build another one.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  int value = 7;
};

TEST(SingletonTest, ThreadsAskingAtOnceShareOneInstanceBuiltOnce) {
  std::atomic<bool> go{false};
  std::vector<SlowManager*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) {
    // The index is captured by value because the loop goes on changing it. Each thread writes its
    // own element, so the vector needs no lock.
    threads.emplace_back([&, i] {
      while (!go) std::this_thread::yield();
      seen[i] = &SlowManager::Instance();
    });
  }
  go = true;
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(g_slowConstructions.load(), 1);
  for (SlowManager* p : seen) EXPECT_EQ(p, seen.front());
  EXPECT_EQ(&SlowManager::Instance(), seen.front());
  EXPECT_EQ(SlowManager::Instance().value, 7);
}

int g_failuresLeft = 1;
int g_flakyConstructions = 0;

class FlakyManager : public Singleton<FlakyManager> {
 public:
  FlakyManager() {
    ++g_flakyConstructions;
    // The first run sees 1, lowers it to 0 and throws; the second sees 0 and succeeds. Both were
    // counted beforehand, hence the expected 2.
    if (g_failuresLeft-- > 0) throw std::runtime_error("not yet");
  }
};

TEST(SingletonTest, AFailedConstructionIsRetriedOnTheNextCall) {
  EXPECT_THROW(FlakyManager::Instance(), std::runtime_error);
  FlakyManager& first = FlakyManager::Instance();
  EXPECT_EQ(&FlakyManager::Instance(), &first);
  EXPECT_EQ(g_flakyConstructions, 2);
}

}  // namespace
}  // namespace Korvane::Core::Runtime

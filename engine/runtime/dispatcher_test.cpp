/*
 * Checks, with real worker threads, that posted work runs only when the main thread drains, and
 * that a blocked PostAndWait ends with true after a drain and false after a shutdown.
 */
#include "engine/runtime/dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace engine {
namespace {

TEST(MainThreadDispatcher, PostFromWorkerRunsOnMainThreadAtDrain) {
  MainThreadDispatcher::SetMainThread(std::this_thread::get_id());
  std::atomic<bool> ran{false};
  std::thread::id ran_on;
  std::thread worker([&] {
    MainThreadDispatcher::Post([&] {
      ran_on = std::this_thread::get_id();
      ran = true;
    });
  });
  worker.join();
  EXPECT_FALSE(ran);
  EXPECT_EQ(MainThreadDispatcher::Drain(), 1);
  EXPECT_TRUE(ran);
  EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST(MainThreadDispatcher, PostAndWaitBlocksUntilDrainAndShutdownReleases) {
  MainThreadDispatcher::SetMainThread(std::this_thread::get_id());
  std::atomic<int> result{0};
  std::thread worker([&] { result = MainThreadDispatcher::PostAndWait([] {}) ? 1 : 2; });
  // The worker may not have queued its item yet, so empty drains repeat until one runs something.
  while (true) {
    if (MainThreadDispatcher::Drain() > 0) break;
    std::this_thread::yield();
  }
  worker.join();
  EXPECT_EQ(result, 1);

  std::thread waiter([&] { result = MainThreadDispatcher::PostAndWait([] {}) ? 1 : 2; });
  // Shutting down must release a queued waiter without running its work.
  while (MainThreadDispatcher::Pending() == 0) std::this_thread::yield();
  // Waiting for a pending item first matters: a shutdown before the post would release nobody and
  // leave the worker blocked.
  MainThreadDispatcher::Shutdown();
  waiter.join();
  EXPECT_EQ(result, 2);
}

}  // namespace
}  // namespace engine

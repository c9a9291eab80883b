/*
 * Checks the order in which UIEvent calls its listeners, and what happens when a listener adds,
 * removes or throws in the middle of an Invoke. The add calls return tokens, which are later used
 * for removal. Each test has an event of its own, so no state is shared.
 */
#include "engine/ui/event.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace engine {
namespace {

using ::testing::ElementsAre;

TEST(UIEventTest, ListenersRunInOrderWithTheArguments) {
  UIEvent<int, const std::string&> event;
  std::vector<std::string> calls;
  event.AddListener(
      [&](int n, const std::string& s) { calls.push_back("a" + std::to_string(n) + s); });
  event.AddListener(
      [&](int n, const std::string& s) { calls.push_back("b" + std::to_string(n) + s); });
  event.Invoke(1, "x");
  EXPECT_THAT(calls, ElementsAre("a1x", "b1x"));
  EXPECT_EQ(event.GetListenerCount(), 2);
}

TEST(UIEventTest, RemovingDuringInvokeSkipsTheRemovedListener) {
  UIEvent<> event;
  std::vector<std::string> calls;
  int second = 0;
  int self = 0;
  // The tokens are captured by reference: second gets its value after this listener is added, but
  // before Invoke reads it.
  event.AddListener([&] {
    calls.push_back("first");
    event.RemoveListener(second);  // not yet run: skipped in this very Invoke
  });
  second = event.AddListener([&] { calls.push_back("second"); });
  self = event.AddListener([&] {
    calls.push_back("self");
    event.RemoveListener(self);  // removing itself while running is safe
    calls.push_back("self after removal");
  });
  event.Invoke();
  EXPECT_THAT(calls, ElementsAre("first", "self", "self after removal"));

  calls.clear();
  event.Invoke();
  EXPECT_THAT(calls, ElementsAre("first"));
  // The removal inside Invoke used up this token, so a second try reports false.
  EXPECT_FALSE(event.RemoveListener(second));
}

TEST(UIEventTest, ListenersAddedDuringInvokeRunFromTheNextInvoke) {
  UIEvent<> event;
  int added_runs = 0;
  bool added = false;
  // The flag keeps the second Invoke from adding yet another listener.
  event.AddListener([&] {
    if (!added) {
      added = true;
      event.AddListener([&] { ++added_runs; });
    }
  });
  event.Invoke();
  EXPECT_EQ(added_runs, 0);
  event.Invoke();
  EXPECT_EQ(added_runs, 1);
}

TEST(UIEventTest, PersistentListenersRunFirstAndSurviveRemoveAll) {
  UIEvent<> event;
  std::vector<std::string> calls;
  event.AddListener([&] { calls.push_back("runtime"); });
  // Added last but run first. RemoveAllListeners and GetListenerCount pass over it, yet its token
  // still removes it.
  const int persistent = event.AddPersistentListener([&] { calls.push_back("template"); });
  event.Invoke();
  EXPECT_THAT(calls, ElementsAre("template", "runtime"));

  calls.clear();
  event.RemoveAllListeners();
  event.Invoke();
  EXPECT_THAT(calls, ElementsAre("template"));
  EXPECT_EQ(event.GetListenerCount(), 0);
  EXPECT_EQ(event.GetPersistentEventCount(), 1);
  EXPECT_TRUE(event.RemoveListener(persistent));
}

TEST(UIEventTest, TokensAreDistinctAndAnEmptyListenerIsNotAdded) {
  UIEvent<float> event;
  const int a = event.AddListener([](float) {});
  const int b = event.AddListener([](float) {});
  // 0 is what a refused listener gets, so a real token must differ from it.
  EXPECT_NE(a, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(event.AddListener(nullptr), 0);
  EXPECT_EQ(event.GetListenerCount(), 2);
}

TEST(UIEventTest, AnExceptionStopsTheInvokeAndReachesTheCaller) {
  UIEvent<> event;
  int later = 0;
  // The throw keeps the second listener from being reached; handling it is left to whoever called
  // Invoke.
  event.AddListener([] { throw std::runtime_error("listener failed"); });
  event.AddListener([&] { ++later; });
  EXPECT_THROW(event.Invoke(), std::runtime_error);
  EXPECT_EQ(later, 0);
}

}  // namespace
}  // namespace engine

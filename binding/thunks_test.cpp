// Bound functions reached through thunks: a later overload is seen by the
// references scripts already hold, a closed state gives its slots back, and
// with every slot taken functions still work through their upvalue.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "binding/binding.h"
#include "binding/state.h"
#include "binding/thunks.h"

namespace Korvane::Lua {
namespace {

double Twice(double v) { return 2 * v; }
std::string Named(const std::string& s) { return "name " + s; }

struct Counter {
  int total = 0;
  int Add(int v) { return total += v; }
};

void BindTestFunctions(Registry& r) {
  r.Function("Test.Twice", &Twice);
  r.Class<Counter>("Test.Counter").Constructor<>().Method("Add", &Counter::Add);
}

TEST(ThunkTest, AnOverloadAddedLaterReachesTheReferencesScriptsHold) {
  State state;
  BindTestFunctions(state.registry());
  state.DoString("held = Test.Twice", "=test");
  state.registry().Function("Test.Twice", &Named);
  EXPECT_EQ(state.Load("return held(4)", "=test").Call<double>(), 8);
  // Alone, the number overload would read "5" as a number; beside a text
  // overload, the text fits better.
  EXPECT_EQ(state.Load("return held('5')", "=test").Call<std::string>(), "name 5");
  EXPECT_EQ(state.Load("return Test.Twice('y')", "=test").Call<std::string>(), "name y");
}

TEST(ThunkTest, AClosedStateGivesItsSlotsBack) {
  const std::size_t before = detail::FreeThunks();
  {
    State state;
    BindTestFunctions(state.registry());
    EXPECT_LT(detail::FreeThunks(), before);
    EXPECT_EQ(state.Load("local c = Test.Counter.New() c:Add(2) return c:Add(3)", "=test").Call<int>(), 5);
  }
  EXPECT_EQ(detail::FreeThunks(), before);
}

TEST(ThunkTest, FunctionsWorkAndCheckTheirArgumentsOnceEverySlotIsTaken) {
  // Holds every free slot for the length of the test.
  const Method holder;
  std::vector<int> taken;
  while (true) {
    const detail::Thunk t = detail::ClaimThunk(holder, nullptr);
    if (t.function == nullptr) break;
    taken.push_back(t.slot);
  }
  ASSERT_FALSE(taken.empty());
  std::optional<std::string> error;
  {
    State state;
    BindTestFunctions(state.registry());
    EXPECT_EQ(state.Load("return Test.Twice(21)", "=test").Call<double>(), 42);
    EXPECT_EQ(state.Load("local c = Test.Counter.New() c:Add(2) return c:Add(3)", "=test").Call<int>(), 5);
    try {
      state.DoString("Test.Counter.New():Add(1.5)", "=test");
    } catch (const ScriptError& e) {
      error = e.message();
    }
  }
  for (int slot : taken) detail::ReleaseThunk(slot);
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find("Test.Counter.Add: bad argument #1 (integer expected, got 1.5)"), std::string::npos) << *error;
}

}  // namespace
}  // namespace Korvane::Lua

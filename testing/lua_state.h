#pragma once
// A real script state for tests, with helpers to run chunks and read what
// they raise.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "binding/binding.h"
#include "binding/state.h"

namespace Korvane::Lua::testing {

class LuaTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (state.IsOpen()) {
      EXPECT_EQ(state.StackTop(), 0) << "a call left values on the stack";
    }
  }

  void Run(std::string_view code) { state.DoString(code, "=test"); }

  // The message the chunk raises, or "" when it runs through.
  std::string ErrorOf(std::string_view code) {
    try {
      state.DoString(code, "=test");
    } catch (const ScriptError& e) {
      return e.message();
    }
    return "";
  }

  // The value of a Lua expression.
  template <class T>
  T Eval(std::string_view expression) {
    return state.Load("return " + std::string(expression), "=test").Call<T>();
  }

  State state;
};

}  // namespace Korvane::Lua::testing

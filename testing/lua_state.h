#pragma once
// A real script state for tests, with helpers to run chunks and read what
// they raise.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "binding/binding.h"
#include "binding/state.h"
#include "engine/object/game_object.h"

namespace Korvane::testing {

// The engine's base classes (engine.Object, engine.GameObject,
// engine.Component, engine.Behaviour), without members, for the tests of
// the folders below the script host whose components are bound below
// engine.Behaviour. The client binds the whole engine surface once, first.
inline void BindEngineBases(Lua::Registry& r) {
  r.Class<engine::Object>();
  r.Class<engine::GameObject, engine::Object>();
  r.Class<engine::Component, engine::Object>();
  r.Class<engine::Behaviour, engine::Component>();
}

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
    } catch (const Lua::ScriptError& e) {
      return e.message();
    }
    return "";
  }

  // The value of a Lua expression.
  template <class T>
  T Eval(std::string_view expression) {
    return state.Load("return " + std::string(expression), "=test").Call<T>();
  }

  Lua::State state;
};

}  // namespace Korvane::testing

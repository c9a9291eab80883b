#pragma once
// For the tests of the callback holders, the hub, the routine runner and the
// script side of the loaders and queues: a real script state with the
// bindings the fixture names, stepped by a real engine frame loop, and a few
// test-only script functions to make scene objects and record calls.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "binding/binding.h"
#include "engine/object/game_object.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "engine/runtime/time.h"
#include "testing/lua_state.h"

namespace Korvane::testing {

// The loop is made before the state is bound and goes before the state does,
// so that engine objects give their script references back to a live state.
class HolderTest : public LuaTest {
 protected:
  void SetUp() override {
    if (own_loop) loop = std::make_unique<engine::EngineLoop>();
    const std::vector<Lua::BindFunction> binders = Binders();
    state.Bind(binders);
    Lua::Registry& r = state.registry();
    r.Function("Test.NewObject",
               [](std::string name) { return engine::GameObject::Create(std::move(name)); });
    r.Function("Test.Destroy",
               [](engine::Handle<engine::Object> o) { engine::Object::DestroyImmediate(o); });
    r.Function("Test.ObjectOf", [](engine::Handle<engine::Component> c) {
      return c ? c->gameObject() : engine::Handle<engine::GameObject>();
    });
    r.Function("Test.Frame", [] { return engine::Time::frameCount(); });
    // Calls: `log` keeps one text per call, the arguments joined by "|".
    Run(R"lua(
      log = {}
      function record(...)
        local n = select('#', ...)
        local parts = {}
        for i = 1, n do
          local v = select(i, ...)
          if type(v) == 'table' then v = v.name or 'table' end
          parts[i] = tostring(v)
        end
        log[#log + 1] = table.concat(parts, '|')
      end
      -- Weak keys: a table or function stays listed only while something holds it.
      watch = setmetatable({}, {__mode = 'k'})
      function watched(v) watch[v] = true return v end
    )lua");
    base = state.LiveReferences();
  }

  // The registration functions the state is bound with, in order.
  virtual std::vector<Lua::BindFunction> Binders() const = 0;

  void TearDown() override {
    loop.reset();
    LuaTest::TearDown();
  }

  // The recorded calls, joined by ";".
  std::string Log() { return state.Load("return table.concat(log, ';')").Call<std::string>(); }
  void ClearLog() { Run("log = {}"); }
  // How many watched values are still alive after a full collection.
  int Watched() {
    Run("collectgarbage() collectgarbage()");
    return state.Load("local n = 0 for _ in pairs(watch) do n = n + 1 end return n").Call<int>();
  }
  // References held by C++ beyond those held when the test began (with those
  // that other threads let go of taken back first).
  long Held() {
    state.ProcessPending();
    return state.LiveReferences() - base;
  }

  void Frame(float dt = 0.1f) { loop->RunFrame(dt); }
  void Frames(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) Frame(dt);
  }

  // False for fixtures whose engine world brings its own loop (made before
  // SetUp, gone before TearDown).
  bool own_loop = true;
  std::unique_ptr<engine::EngineLoop> loop;
  engine::LogCapture capture;
  long base = 0;
};

}  // namespace Korvane::testing

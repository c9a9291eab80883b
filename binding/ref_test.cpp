// References to script values held by C++: released exactly once, inert
// after the state closes, and calls into scripts with errors and tracebacks.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "testing/lua_state.h"

namespace Korvane::Lua {
namespace {

using testing::LuaTest;

// A plain object that keeps a script callback, as framework components do.
struct Listener {
  static inline int destroyed = 0;
  LuaFunction callback;
  explicit Listener(LuaFunction f) : callback(std::move(f)) {}
  ~Listener() {
    ++destroyed;
    callback.Call(std::string("closing"));  // inert once the state is closed
  }
};

class RefTest : public LuaTest {
 protected:
  void SetUp() override {
    Listener::destroyed = 0;
    state.registry().Class<Listener>("Test.Listener").Constructor<LuaFunction>();
    state.registry().Function("Test.Hold", [this](LuaTable t) { held.push_back(std::move(t)); });
    state.registry().Function("Test.CallBack",
                              [](const LuaFunction& f, int x) { return f.Call<int>(x); });
    // Weak keys: a table stays listed only while something holds it.
    Run("watch = setmetatable({}, {__mode = 'k'})");
  }

  // Makes a fresh table, listed in `watch`, and answers a hold on it.
  LuaTable Fresh() { return state.Load("local t = {} watch[t] = true return t").Call<LuaTable>(); }
  int Watched() {
    Run("collectgarbage() collectgarbage()");
    return state.Load("local n = 0 for _ in pairs(watch) do n = n + 1 end return n").Call<int>();
  }

  std::vector<LuaTable> held;
};

TEST_F(RefTest, AHoldIsReleasedExactlyOnce) {
  const long base = state.LiveReferences();
  {
    LuaTable a = Fresh();
    LuaTable b = Fresh();
    EXPECT_EQ(state.LiveReferences(), base + 2);
    EXPECT_EQ(Watched(), 2);

    a.Dispose();
    a.Dispose();  // a second release does nothing
    EXPECT_FALSE(a.IsLive());
    EXPECT_EQ(state.LiveReferences(), base + 1);
    EXPECT_EQ(Watched(), 1);

    LuaTable moved = std::move(b);
    EXPECT_FALSE(b.IsLive());
    EXPECT_TRUE(moved.IsLive());
    LuaTable clone = moved.Clone();
    EXPECT_TRUE(clone == moved);
    EXPECT_EQ(state.LiveReferences(), base + 2);
    moved.Dispose();
    EXPECT_EQ(Watched(), 1) << "the clone still holds the table";
  }
  EXPECT_EQ(state.LiveReferences(), base);
  EXPECT_EQ(Watched(), 0);

  // A reference a bound call takes and does not keep is released when the call returns.
  Run("Test.CallBack(function(x) return x end, 1)");
  EXPECT_EQ(state.LiveReferences(), base);
  Run("local t = {} watch[t] = true Test.Hold(t)");
  EXPECT_EQ(state.LiveReferences(), base + 1);
  EXPECT_EQ(Watched(), 1);
  held.clear();
  EXPECT_EQ(Watched(), 0);
}

TEST_F(RefTest, CallConvertsArgumentsAndAnswersTheFirstResult) {
  Run(R"lua(
    function add(a, b) return a + b, "ignored" end
    function join(list, sep) return table.concat(list, sep) end
    function nothing() end
    function truthy(v) return v end
  )lua");
  EXPECT_EQ(state.GetFunction("add").Call<int>(2, 3), 5);
  EXPECT_EQ(state.GetFunction("join").Call<std::string>(std::vector<std::string>{"a", "b"}, ","),
            "a,b");
  EXPECT_EQ(state.GetFunction("nothing").Call<std::optional<int>>(), std::nullopt);
  EXPECT_TRUE(state.GetFunction("truthy").Call<bool>(0));
  EXPECT_FALSE(state.GetFunction("truthy").Call<bool>(nullptr));
  EXPECT_THROW(state.GetFunction("join").Call<int>(std::vector<std::string>{"x"}, ""),
               std::runtime_error);
  EXPECT_FALSE(state.GetFunction("missing").IsLive());
  EXPECT_EQ(state.GetFunction("missing").Call<int>(1), 0) << "an absent function calls nothing";
}

TEST_F(RefTest, AScriptErrorDeepInACallbackArrivesWithMessageAndTraceback) {
  Run(R"lua(
    function descend(n)
      if n == 0 then error("deep failure") end
      local r = descend(n - 1)
      return r
    end
  )lua");
  LuaFunction descend = state.GetFunction("descend");
  try {
    descend.Call(30);
    FAIL() << "no error";
  } catch (const ScriptError& e) {
    EXPECT_NE(e.message().find("test:3: deep failure"), std::string::npos) << e.message();
    EXPECT_NE(e.traceback().find("stack traceback:"), std::string::npos) << e.traceback();
    EXPECT_NE(e.traceback().find("in function 'descend'"), std::string::npos) << e.traceback();
    EXPECT_STREQ(e.what(), e.message().c_str());
  }
  EXPECT_EQ(state.StackTop(), 0);

  // The same error raised through a bound call comes back to the script as
  // an error of that call, and the state goes on.
  Run(R"lua(
    local ok, err = pcall(function() local r = Test.CallBack(descend, 3); return r end)
    assert(not ok and err:find("Test.CallBack: test:3: deep failure"), err)
  )lua");
  EXPECT_EQ(state.Load("return 1 + 1").Call<int>(), 2);
}

TEST_F(RefTest, ReferencesAreInertOnceTheStateIsClosed) {
  LuaFunction f = state.Load("return function(x) return x * 2 end").Call<LuaFunction>();
  LuaTable t = Fresh();
  Run("keeper = Test.Listener.New(function(msg) end)");
  EXPECT_EQ(f.Call<int>(4), 8);

  state.Close();
  EXPECT_FALSE(state.IsOpen());
  EXPECT_EQ(Listener::destroyed, 1) << "closing collects script-owned objects";
  EXPECT_FALSE(f.IsLive());
  EXPECT_FALSE(t.IsLive());
  EXPECT_EQ(f.Call<int>(4), 0);
  EXPECT_EQ(t.Get<int>("x"), 0);
  t.Set("x", 1);
  LuaFunction copy = f.Clone();
  EXPECT_FALSE(copy.IsLive());
  f.Dispose();
  state.Close();  // closing twice is harmless
}

TEST_F(RefTest, AReferenceReleasedOnAnotherThreadIsReleasedOnTheScriptThread) {
  const long base = state.LiveReferences();
  auto table = std::make_unique<LuaTable>(Fresh());
  std::thread worker([t = std::move(table)]() mutable { t.reset(); });
  worker.join();
  EXPECT_EQ(state.LiveReferences(), base + 1) << "not touched off the script's thread";
  state.ProcessPending();
  EXPECT_EQ(state.LiveReferences(), base);
  EXPECT_EQ(Watched(), 0);

  LuaFunction f = state.Load("return 1");
  std::thread caller([&f] { EXPECT_THROW(f.Call(), std::logic_error); });
  caller.join();
}

TEST_F(RefTest, TablesReadAndWriteRaw) {
  LuaTable t =
      state.Load("return setmetatable({a = 1, 'first'}, {__index = function() error('no') end})")
          .Call<LuaTable>();
  EXPECT_EQ(t.Get<int>("a"), 1);
  EXPECT_EQ(t.Get<std::string>(1), "first");
  EXPECT_EQ(t.Get<std::optional<int>>("missing"), std::nullopt) << "no metamethod runs";
  t.Set("b", std::string("two"));
  t.Set(2, 2.5);
  EXPECT_EQ(t.Get<std::string>("b"), "two");
  EXPECT_EQ(t.Length(), 2u);
  EXPECT_THROW(t.Get<int>("b"), std::runtime_error);
}

}  // namespace
}  // namespace Korvane::Lua

// The holders that framework code keeps script callbacks in: LuaDelegate,
// LuaObjectTool and the pooled LuaCallbacker, driven with real script
// functions. Every reference they take is released exactly once.

#include "binding/lua_delegate.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/cache_pool.h"
#include "core/delegate_handler.h"
#include "core/lua_delegate_sink.h"
#include "engine/object/game_object.h"
#include "script_host/lua_callbacker.h"
#include "script_host/bind.h"
#include "testing/script_holders.h"
#include "binding/lua_object_tool.h"

namespace Korvane {
namespace {

using Lua::LuaFunction;
using Lua::LuaRef;
using Lua::LuaTable;
using Lua::ScriptError;

// Checks each holder by three measures: what the script function recorded, how many references C++
// still holds, and how many watched script values are alive. Fn and Table make fresh watched
// values, which are handed straight to a holder, so the counts follow that holder's own behaviour.
// A holder with a table and a function counts as two, one without a table as one. The tests go
// from the plain delegate through the keyed tool and the pooled callbacker to delegates listening
// in a handler list.
class LuaHoldersTest : public testing::HolderTest {
 protected:
  std::vector<Lua::BindFunction> Binders() const override { return {&BindEngine, &BindScriptHost}; }
  // The body is pasted into a vararg function, so it sees the arguments of the call as "..." and
  // can count them with select('#', ...).
  LuaFunction Fn(const std::string& body) {
    return state.Load("return watched(function(...) " + body + " end)").Call<LuaFunction>();
  }
  // The name is pasted between single quotes, so it must not contain one itself; record prints the
  // table by this name.
  LuaTable Table(const std::string& name) {
    return state.Load("return watched({name = '" + name + "'})").Call<LuaTable>();
  }
};

TEST_F(LuaHoldersTest, ADelegatePassesExactlyItsArgumentsAndAnswersTheFirstResult) {
  {
    LuaDelegate alone(Fn("record(select('#', ...), ...) return (...) * 2, 'more'"));
    EXPECT_FALSE(alone.HasSelf());
    const LuaRef first = alone.Call(21);
    EXPECT_EQ(Log(), "1|21") << "the delegate adds nothing to the call";
    // The script returns two values, 4 * 2 and 'more'; the typed call takes the first and drops
    // the second.
    EXPECT_EQ(alone.Call<int>(4), 8);

    LuaDelegate bound(Fn("record(...)"), Table("panel"));
    // The typed call above recorded "1|4" as well, so the log is emptied before the next
    // comparison.
    ClearLog();
    bound.Call(bound.self, "button", 3);
    EXPECT_EQ(Log(), "panel|button|3") << "the caller passes the table itself";
    EXPECT_FALSE(bound.Call(bound.self)) << "no result answers an empty reference";
    // Four holds: the function of alone, the result kept in first, and the function and table of
    // bound.
    EXPECT_EQ(Held(), 4);

    bound.Dispose();
    // Repeated on purpose: a second Dispose must not release anything twice, which the count of 2
    // below confirms.
    bound.Dispose();
    EXPECT_FALSE(bound.HasFunction());
    EXPECT_FALSE(bound.Call(1)) << "a disposed delegate calls nothing";
    EXPECT_EQ(Held(), 2);
  }
  EXPECT_EQ(Held(), 0);
  EXPECT_EQ(Watched(), 0);
}

TEST_F(LuaHoldersTest, AScriptErrorReachesTheCallerAndLeavesTheDelegateUsable) {
  LuaDelegate d(Fn("if ... == 'bad' then error('boom') end record(...)"));
  try {
    d.Call(std::string("bad"));
    // Reached just when the call returns normally, so a swallowed script error fails the test.
    FAIL() << "no error";
  } catch (const ScriptError& e) {
    EXPECT_NE(e.message().find("boom"), std::string::npos);
  }
  d.Call(std::string("good"));
  EXPECT_EQ(Log(), "good");
}

TEST_F(LuaHoldersTest, ObjectToolKeepsOneEntryPerKeyAndPassesItsTableFirst) {
  LuaObjectTool tool;
  tool.AddCall("login", Table("t1"), Fn("record('f1', ...)"));
  tool.AddCall("login", Table("t2"), Fn("record('f2', ...)"));
  EXPECT_EQ(Watched(), 2) << "the replaced function and table are released";
  EXPECT_EQ(Held(), 2);

  tool.Call("login", "x");
  tool.Call("login", "y");
  tool.AddCall("share", LuaTable(), Fn("record('share', ...)"));
  // LuaCall uses its entry up, so the second call finds no "share" and does nothing, whereas Call
  // above could reach "login" twice.
  tool.LuaCall("share", "once");
  tool.LuaCall("share", "twice");
  tool.Call("absent", "z");
  tool.LuaCall("absent", "z");
  // With no table registered, nil still fills the first place, so the argument "once" stays
  // second.
  EXPECT_EQ(Log(), "f2|t2|x;f2|t2|y;share|nil|once");
  EXPECT_FALSE(tool.Contains("share"));
  // Calls with an absent key are silent, not reported as errors.
  EXPECT_EQ(capture.Count(engine::LogType::Error), 0);

  tool.Remove("login");
  tool.Remove("login");
  EXPECT_EQ(tool.Count(), 0u);
  EXPECT_EQ(Held(), 0);
}

TEST_F(LuaHoldersTest, ObjectToolOneShotCallsSurviveErrorsAndKeepARegistrationMadeDuringTheCall) {
  LuaObjectTool tool;
  tool.AddCall("pay", Table("t"), Fn("error('declined')"));
  EXPECT_THROW(tool.LuaCall("pay", "1"), ScriptError);
  EXPECT_TRUE(tool.Contains("pay")) << "a failed one-shot call keeps its entry";
  EXPECT_EQ(Held(), 2);

  // The callback arms itself again for the next answer.
  state.registry().Function("Test.Rearm", [&tool](LuaTable t, LuaFunction f) {
    tool.AddCall("pay", std::move(t), std::move(f));
  });
  // This replaces the entry that failed. The first answer records "t|first" and registers a new
  // pair under the same key while LuaCall is still running; that pair must survive the removal of
  // the old one, takes "second", and is then gone before "third".
  tool.AddCall("pay", Table("t"), Fn("record(...) Test.Rearm({name = 'next'}, function(...) record('again', ...) end)"));
  tool.LuaCall("pay", "first");
  tool.LuaCall("pay", "second");
  tool.LuaCall("pay", "third");
  EXPECT_EQ(Log(), "t|first;again|next|second");
  EXPECT_FALSE(tool.Contains("pay"));
  EXPECT_EQ(Held(), 0);

  tool.AddCall("a", Table("a"), Fn(""));
  tool.AddCall("b", LuaTable(), Fn(""));
  tool.Destroy();
  EXPECT_EQ(tool.Count(), 0u);
  // Destroy gives up three holds here: the table and function of "a" and the lone function of "b".
  EXPECT_EQ(Held(), 0);
}

TEST_F(LuaHoldersTest, CallbackerCalledWithReleaseGoesBackToThePoolWithNothingHeld) {
  auto& pool = Core::Runtime::CachePool::Instance();
  auto once = pool.GetCache<LuaCallbacker>();
  once->Init(Table("scene"), Fn("record(select('#', ...), ...)"));
  auto kept = pool.GetCache<LuaCallbacker>();
  kept->Init(Table("kept"), Fn("record(...)"));
  auto failed = pool.GetCache<LuaCallbacker>();
  failed->Init(LuaTable(), Fn("record('never')"));
  // Two pairs and one function without a table make five.
  EXPECT_EQ(Held(), 5);

  once->Call(true);
  kept->Call(false);
  failed->Release();
  EXPECT_EQ(Log(), "1|scene;kept");
  EXPECT_EQ(Held(), 2) << "only the callbacker called without release still holds";
  EXPECT_FALSE(once->mLuaFunc);
  EXPECT_FALSE(once->mLuaTable);
  // The local pointer still reaches the object after its return to the pool; Reset emptied
  // mLuaFunc, so Call skips the script.
  once->Call(true);
  EXPECT_EQ(Log(), "1|scene;kept") << "a given-back callbacker calls nothing";

  kept->Call(true);
  EXPECT_EQ(Held(), 0);
  EXPECT_EQ(Watched(), 0);
}

TEST_F(LuaHoldersTest, CallbackerWithoutTablePassesNil) {
  auto cb = Core::Runtime::CachePool::Instance().GetCache<LuaCallbacker>();
  cb->Init(LuaTable(), Fn("record(select('#', ...), ...)"));
  cb->Call(true);
  // The count is 1, not 0: a missing table is passed as an explicit nil.
  EXPECT_EQ(Log(), "1|nil");
}

TEST_F(LuaHoldersTest, DelegatesInAHandlerListPassTheirTableFirstAndAreRemovedByTheSameDelegate) {
  using Listener = DelegateHandler<engine::Handle<engine::GameObject>, int>;
  using Sender = engine::Handle<engine::GameObject>;
  Run("button = Test.NewObject('button')");
  auto button = engine::GameObject::Find("button");
  // In the middle of an argument list "..." yields its first value alone, so this records the
  // count, the table, and whether the second argument is the button.
  auto withTable = std::make_shared<LuaDelegate>(Fn("record(select('#', ...), ..., select(2, ...) == button)"),
                                                 Table("panel"));
  auto alone = std::make_shared<LuaDelegate>(Fn("record('alone', select('#', ...), (...), select(3, ...))"));
  Listener onClick;
  onClick.AddHandle(LuaDelegateSink<Sender, int>(withTable));
  onClick.AddHandle(LuaDelegateSink<Sender, int>(alone));
  onClick.Execute(button, 1);
  EXPECT_EQ(Log(), "3|panel|true;alone|3|nil|1") << "a delegate without a table passes nil in its place";

  ClearLog();
  // A newly built sink removes the earlier one because both wrap the same delegate; the sink
  // object itself need not be kept.
  onClick.RemoveHandle(LuaDelegateSink<Sender, int>(withTable));
  onClick.Execute(button, 2);
  EXPECT_EQ(Log(), "alone|3|nil|2");
  // This drops the last owner: the sink in the list does not keep its delegate alive.
  alone.reset();
  onClick.Execute(button, 3);
  EXPECT_EQ(Log(), "alone|3|nil|2") << "a handler whose delegate is gone calls nothing";
  // The delegate taken off the list is still owned by withTable, so its function and table remain
  // held; those of alone are gone.
  EXPECT_EQ(Held(), 2);
}

}  // namespace
}  // namespace Korvane

// The message hub from scripts and from framework code: one handler per
// table and message, registration order, and changes made from inside a
// dispatch.

#include "script_host/notification_center.h"

#include <gtest/gtest.h>

#include <string>

#include "script_host/bind.h"
#include "testing/script_holders.h"

namespace Korvane {
namespace {

// Runs scripts against the one process-wide hub. Because that hub is a static that outlives each
// test, it is emptied before the base fixture is set up and again before it is torn down;
// otherwise one test's handlers and references would show up in the next one's log and counts. The
// script globals a, b and c are the tables used as handler owners, and handler(tag) makes a
// function that records its tag, its argument count and its arguments.
class NotificationCenterTest : public testing::HolderTest {
 protected:
  std::vector<Lua::BindFunction> Binders() const override { return {&BindEngine, &BindScriptHost}; }
  void SetUp() override {
    NotificationCenter::Instance().ClearObservers();
    HolderTest::SetUp();
    Run(R"lua(
      hub = Korvane.NotificationCenter.Instance
      a = watched({name = 'a'})
      b = watched({name = 'b'})
      c = watched({name = 'c'})
      function handler(tag) return watched(function(...) record(tag, select('#', ...), ...) end) end
    )lua");
  }
  void TearDown() override {
    NotificationCenter::Instance().ClearObservers();
    HolderTest::TearDown();
  }
  // The same object that scripts reach as Korvane.NotificationCenter.Instance, so registrations
  // made on either side are seen by both.
  NotificationCenter& hub = NotificationCenter::Instance();
};

TEST_F(NotificationCenterTest, EachTableReceivesEachDispatchOnceInRegistrationOrder) {
  Run(R"lua(
    hub:RegisterObserver('msg', handler('ha'), a)
    hub:RegisterObserver('msg', handler('hb'), b)
    hub:Dispatcher('msg')
    hub:Dispatcher('msg', 1, nil, 'x', true)
    hub:Dispatcher('msg', nil)
  )lua");
  // The recorded count includes the handler's table: no arguments gives 1, and the four arguments
  // 1, nil, 'x', true give 5. An explicit nil is counted too, so the last dispatch gives 2 rather
  // than 1.
  EXPECT_EQ(Log(),
            "ha|1|a;hb|1|b;"
            "ha|5|a|1|nil|x|true;hb|5|b|1|nil|x|true;"
            "ha|2|a|nil;hb|2|b|nil");
  EXPECT_NE(ErrorOf("hub:Dispatcher('msg', 1, 2, 3, 4, 5)").find("Dispatcher"), std::string::npos)
      << "at most four arguments";
}

TEST_F(NotificationCenterTest, FrameworkComponentsDispatchNumbersAndObjects) {
  Run(R"lua(
    guide = Test.NewObject('guide')
    hub:RegisterObserver('addGuideGameObject', function(self, id, obj) record(self, id, obj == guide) end, a)
  )lua");
  auto guide = engine::GameObject::Find("guide");
  hub.Dispatcher("addGuideGameObject", 7, guide);
  // Snapshot answers an empty list for an id without an entry, so the loop has no handler to call
  // and no error is logged.
  hub.Dispatcher("PlayClickAudio", 3);  // nobody listens: nothing happens
  EXPECT_EQ(Log(), "a|7|true");
  EXPECT_EQ(capture.Count(engine::LogType::Error), 0);
}

TEST_F(NotificationCenterTest, ASecondHandlerOfOneTableIsRefusedAndReleased) {
  Run(R"lua(
    hub:RegisterObserver('msg', handler('first'), a)
    hub:RegisterObserver('msg', handler('second'), a)
    hub:RegisterObserver('other', handler('other'), a)
    hub:Dispatcher('msg', 'p')
    hub:Dispatcher('other')
  )lua");
  EXPECT_EQ(capture.Count(engine::LogType::Error, "同一个LuaTable不支持多个处理方法"), 1);
  EXPECT_EQ(Log(), "first|2|a|p;other|1|a");
  EXPECT_EQ(Held(), 4) << "a's two registrations hold a table and a function each: the refused pair is released";
  // The five left are the tables a, b and c and the functions tagged 'first' and 'other'.
  EXPECT_EQ(Watched(), 5) << "the refused function is gone";
}

TEST_F(NotificationCenterTest, UnregisteringOneTableOrAllOfAMessage) {
  Run(R"lua(
    hub:RegisterObserver('msg', handler('ha'), a)
    hub:RegisterObserver('msg', handler('hb'), b)
    hub:RegisterObserver('keep', handler('keep'), c)
    hub:UnregisterObserver('msg', b)
    hub:UnregisterObserver('msg', c)         -- no handler of c: nothing
    hub:UnregisterObserver('none', a)        -- no entry: nothing
    hub:Dispatcher('msg')
    hub:UnregisterObserver('msg', nil)
    hub:Dispatcher('msg')
    hub:Dispatcher('none')
  )lua");
  EXPECT_EQ(Log(), "ha|1|a");
  // Removing b left a's handler in the list, so the entry stood until the call with nil removed
  // the whole id.
  EXPECT_FALSE(hub.HasEntry("msg"));
  EXPECT_TRUE(hub.HasEntry("keep"));
  // What remains is the table and the function registered for 'keep'.
  EXPECT_EQ(Held(), 2);
  hub.ClearObservers();
  EXPECT_EQ(hub.EntryCount(), 0u);
  EXPECT_EQ(Held(), 0);
  Run("handler = nil a = nil b = nil c = nil");
  // Once the hub holds nothing, the script globals are the last owners. Clearing them lets the
  // watched objects go, which shows that the hub kept no hidden reference.
  EXPECT_EQ(Watched(), 0);
  EXPECT_EQ(capture.Count(engine::LogType::Error), 0);
}

TEST_F(NotificationCenterTest, ChangesMadeDuringADispatchApplyAsTheyShould) {
  Run(R"lua(
    -- a removes itself and then b; c registers a newcomer.
    hub:RegisterObserver('msg', function(self)
      hub:UnregisterObserver('msg', a)
      record('a ran to its end')
      hub:UnregisterObserver('msg', b)
    end, a)
    hub:RegisterObserver('msg', handler('hb'), b)
    hub:RegisterObserver('msg', function(self)
      record('c')
      hub:RegisterObserver('msg', handler('new'), watched({name = 'new'}))
    end, c)
    hub:Dispatcher('msg')
    log[#log + 1] = '--'
    hub:Dispatcher('msg')
  )lua");
  // The first dispatch walks a copy holding a, b and c. b is skipped because a unregistered it
  // before its turn, and the newcomer is not in that copy. The second dispatch walks c and the
  // first newcomer, while the one c adds this time would wait for a third.
  EXPECT_EQ(Log(), "a ran to its end;c;--;c;new|1|new");
  EXPECT_EQ(capture.Count(engine::LogType::Error), 0) << "each newcomer is a table of its own";
}

TEST_F(NotificationCenterTest, ADispatchInsideADispatchAndClearingFromAHandler) {
  Run(R"lua(
    hub:RegisterObserver('outer', function(self) record('outer') hub:Dispatcher('inner', 1) end, a)
    hub:RegisterObserver('inner', function(self, n) record('inner', n) hub:ClearObservers() end, b)
    hub:RegisterObserver('inner', handler('late'), c)
    hub:Dispatcher('outer')
    hub:Dispatcher('outer')
  )lua");
  // b clears the hub while both dispatches are still under way. c is in the inner copy but no
  // longer registered, so 'late' is not recorded, and the second 'outer' finds no entry at all.
  EXPECT_EQ(Log(), "outer;inner|1");
  EXPECT_EQ(hub.EntryCount(), 0u);
  EXPECT_EQ(Held(), 0);
}

TEST_F(NotificationCenterTest, ErrorsReachTheCallerAndChangeNothing) {
  EXPECT_NE(ErrorOf("hub:RegisterObserver('msg', watched(function() end), nil)").find("needs its table"),
            std::string::npos);
  EXPECT_NE(ErrorOf("hub:RegisterObserver('msg', nil, a)").find("function expected"), std::string::npos);
  // The missing table is refused before an entry is made for the id, so a failed registration
  // leaves no empty list behind.
  EXPECT_FALSE(hub.HasEntry("msg"));
  EXPECT_EQ(Held(), 0) << "the function of a refused registration is released";

  Run(R"lua(
    hub:RegisterObserver('msg', function() error('handler failed') end, a)
    hub:RegisterObserver('msg', handler('hb'), b)
    ok, err = pcall(hub.Dispatcher, hub, 'msg')
  )lua");
  EXPECT_FALSE(Eval<bool>("ok"));
  EXPECT_NE(Eval<std::string>("err").find("handler failed"), std::string::npos);
  EXPECT_EQ(Log(), "") << "the dispatch ended at the error";
  // Both handlers are still registered, the failing one included, so the dispatch from C++ below
  // meets the same error again.
  EXPECT_EQ(hub.Snapshot("msg").size(), 2u);

  try {
    hub.Dispatcher("msg", 1);
    FAIL() << "no error";
  } catch (const Lua::ScriptError& e) {
    EXPECT_NE(e.message().find("handler failed"), std::string::npos);
  }
}

}  // namespace
}  // namespace Korvane

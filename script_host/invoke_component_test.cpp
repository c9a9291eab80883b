// Delayed script calls on scene objects, and native callbacks made from
// script functions, as scripts use them.

#include "script_host/invoke_component.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/runtime/time.h"
#include "script_host/bind.h"
#include "testing/script_holders.h"
#include "script_host/vexo_delegate_util.h"

namespace Korvane {
namespace {

// Runs short scripts against a real scene object and compares what they recorded with the expected
// text. SetUp leaves the object, a watched table and a recording function in script globals, so
// later Run calls of a test share them. Tests then step frames by hand and read Log() for the
// calls made, Held() for script references still kept by C++, and Watched() for script values
// still alive.
class InvokeComponentTest : public testing::HolderTest {
 protected:
  std::vector<Lua::BindFunction> Binders() const override { return {&BindEngine, &BindScriptHost}; }
  void SetUp() override {
    HolderTest::SetUp();
    // A nil or destroyed object gives an empty handle instead of a call through a null one.
    state.registry().Function("Test.AddInvoke", [](engine::Handle<engine::GameObject> go) {
      return go ? go->AddComponent<InvokeComponent>() : engine::Handle<InvokeComponent>();
    });
    Run(R"lua(
      go = Test.NewObject('box')
      owner = watched({name = 'owner'})
      function delayed(self, obj) record(self, obj == go, Test.Frame()) end
    )lua");
  }
};

TEST_F(InvokeComponentTest, CallsOnceWithItsTableAndObjectAfterTheGameTime) {
  Run("c = Test.AddInvoke(go) c:luaInvoke(owner, delayed, 0.5)");
  EXPECT_EQ(Held(), 2);
  Frame(0.25f);
  EXPECT_EQ(Log(), "");
  Frames(3, 0.25f);
  // Two steps of 0.25 s reach 0.5 s, hence frame 2; the two frames after that add no entry.
  EXPECT_EQ(Log(), "owner|true|2") << "called once, in the frame that reached 0.5 s";

  // One luaInvoke in a component's life, also after the call ran.
  Run("c:luaInvoke(watched({name = 'late'}), watched(function() record('late') end), 0.1)");
  EXPECT_EQ(capture.Count(engine::LogType::Error, "InvokeComponent already assignment"), 1);
  Frames(3);
  EXPECT_EQ(Log(), "owner|true|2");
  EXPECT_EQ(Held(), 2) << "the refused references are released at once";

  Run("c:Release()");
  EXPECT_EQ(Held(), 2) << "the component goes at the end of the frame";
  Frame();
  EXPECT_EQ(Held(), 0);
  Run("owner = nil delayed = nil");
  EXPECT_EQ(Watched(), 0);
}

TEST_F(InvokeComponentTest, CancelPreventsTheCallAndAZeroTimeScaleHoldsIt) {
  Run(R"lua(
    cancelled = Test.AddInvoke(go)
    cancelled:luaInvoke(owner, delayed, 0.2)
    held = Test.AddInvoke(go)
    held:luaInvoke(nil, function(self, obj) record('held', self, obj == go) end, 0.2)
  )lua");
  Run("cancelled:luaCancelInvoke()");
  // Both calls are already scheduled here, so this stops a running delay of 0.2 s and not just the
  // start of one.
  engine::Time::set_timeScale(0.0f);
  Frames(5);
  EXPECT_EQ(Log(), "");
  engine::Time::set_timeScale(1.0f);
  Frames(3);
  EXPECT_EQ(Log(), "held|nil|true");
  // Two come from the cancelled call, its table and its function, and one from the held call,
  // which was given nil for its table and keeps its function after running.
  EXPECT_EQ(Held(), 3) << "a cancelled call keeps its references until the component goes";
}

TEST_F(InvokeComponentTest, DestroyingTheObjectReleasesWhatIsStoredAndAnUnusedComponentReportsNothing) {
  Run(R"lua(
    Test.AddInvoke(go):luaInvoke(owner, delayed, 1)
    local other = Test.NewObject('other')
    Test.AddInvoke(other)
    Test.Destroy(other)
  )lua");
  // Both belong to the pending call on go; the component on the other object never stored
  // anything.
  EXPECT_EQ(Held(), 2);
  Run("Test.Destroy(go)");
  // Checked before any further frame, so the references must go with the object and not wait for
  // the delay.
  EXPECT_EQ(Held(), 0);
  Frames(12);
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(capture.Count(engine::LogType::Error), 0);
  EXPECT_EQ(capture.Count(engine::LogType::Exception), 0);
}

TEST_F(InvokeComponentTest, AFailingCallIsLoggedAndTheFrameGoesOn) {
  Run(R"lua(
    Test.AddInvoke(go):luaInvoke(owner, function() error('delayed failure') end, 0.05)
    Test.AddInvoke(go):luaInvoke(owner, delayed, 0.05)
  )lua");
  Frames(2);
  EXPECT_EQ(capture.Count(engine::LogType::Exception, "delayed failure"), 1);
  // The last field is the frame number: the second call still ran in frame 1, the same frame in
  // which its equally delayed neighbour failed.
  EXPECT_EQ(Log(), "owner|true|1");
}

TEST_F(InvokeComponentTest, MadeCallbacksCallTheirFunctionAndReleaseWithTheLastCopy) {
  VexoDelegateUtil::StringDelegate link;
  VexoDelegateUtil::VoidDelegate tap;
  state.registry().Function("Test.SetLink", [&](const VexoDelegateUtil::StringDelegate& d) { link = d; });
  state.registry().Function("Test.SetTap", [&](const VexoDelegateUtil::VoidDelegate& d) { tap = d; });
  Run(R"lua(
    local U = Korvane.VexoDelegateUtil
    local t = watched({name = 'label'})
    Test.SetLink(U.OnLuaCallback2(watched(function(...) record('link', ...) end), t))
    Test.SetTap(U.OnLuaVoidCallback(watched(function(...) record('tap', ...) end), t))
    local plain = U.OnLuaCallback(function(...) record('plain', ...) end)
    plain('p')
    plain:Invoke('q')
    assert(U.New() ~= nil)
  )lua");
  link("abc");
  tap();
  // The plain callback receives just the string, OnLuaCallback2 puts the table before it, and the
  // void form passes the table alone.
  EXPECT_EQ(Log(), "plain|p;plain|q;link|label|abc;tap|label");
  // The fixture's owner is watched too and would add one to the count; what remains is the label
  // table, shared by both callbacks, and their two functions.
  Run("owner = nil");
  EXPECT_EQ(Watched(), 3) << "the framework's copies keep the function and table";

  link = nullptr;
  tap = nullptr;
  EXPECT_EQ(Watched(), 0);
  EXPECT_EQ(Held(), 0);
}

}  // namespace
}  // namespace Korvane

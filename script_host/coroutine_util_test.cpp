// Work run later through the routine runner, from scripts and from C++:
// frames, scaled seconds, end of frame after a layout rebuild, and stopping.

#include "script_host/coroutine_util.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/object/scene.h"
#include "engine/runtime/time.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "testing/ui_elements.h"
#include "script_host/bind.h"
#include "testing/script_holders.h"

namespace Korvane {
namespace {

// Fixture with the engine's and the script host's classes bound. The Lua helper at(tag) makes a
// function that records its tag, the current frame and how many arguments it got, so "one|1|0"
// means called in frame 1 with none.
class CoroutineUtilTest : public testing::HolderTest {
 protected:
  std::vector<Lua::BindFunction> Binders() const override { return {&BindEngine, &BindScriptHost}; }
  void SetUp() override {
    HolderTest::SetUp();
    Run(R"lua(
      CU = Korvane.CoroutineUtil
      function at(tag) return function(...) record(tag, Test.Frame(), select('#', ...)) end end
    )lua");
  }

};

TEST_F(CoroutineUtilTest, OneHiddenKeptRunnerMadeOnFirstUse) {
  Run("r1 = CU.instance r2 = CU.instance assert(r1 == r2 and r1 ~= nil)");
  auto runner = CoroutineUtil::instance();
  ASSERT_TRUE(runner);
  auto go = runner->gameObject();
  EXPECT_EQ(go->name(), "COROUTINES");
  EXPECT_EQ(go->hideFlags(), 61);
  EXPECT_EQ(go->scene().name(), engine::kDontDestroyOnLoadSceneName);

  // One frame passes for the scene load, so the routine starts in frame 1 and its call is logged
  // in frame 2.
  engine::SceneManager::RegisterScene("Assets/Scenes/Next.scene");
  ASSERT_TRUE(engine::SceneManager::LoadScene("Next"));
  Frame();
  EXPECT_TRUE(CoroutineUtil::instance() == runner) << "the runner survives a scene load";
  Run("CU.RunAfterOneFrame(at('after load'))");
  Frame();
  EXPECT_EQ(Log(), "after load|2|0");

  // Destroyed at once rather than at the end of the frame, so the stored handle already tests
  // false when instance() is asked again.
  engine::Object::DestroyImmediate(go);
  auto again = CoroutineUtil::instance();
  EXPECT_TRUE(again);
  EXPECT_FALSE(again == runner) << "a destroyed runner is made anew";
}

TEST_F(CoroutineUtilTest, FramesAreCountedFromTheStartCall) {
  // The two calls with 0 and -3 are logged ahead of 'returned', which shows that they ran inside
  // the start call and not merely in the same frame.
  Run(R"lua(
    CU.RunAfterFrames(0, at('zero'))
    CU.RunAfterFrames(-3, at('negative'))
    record('returned')
    CU.RunAfterOneFrame(at('one'))
    CU.RunAfterFrames(2, at('two'))
  )lua");
  EXPECT_EQ(Log(), "zero|0|0;negative|0|0;returned") << "0 or less calls before the start returns";
  Frame();
  EXPECT_EQ(Log(), "zero|0|0;negative|0|0;returned;one|1|0");
  Frame();
  EXPECT_EQ(Log(), "zero|0|0;negative|0|0;returned;one|1|0;two|2|0");
  Frames(3);
  EXPECT_EQ(Held(), 0) << "a routine releases its function when it ends";
}

TEST_F(CoroutineUtilTest, SecondsWaitInScaledGameTime) {
  Run("CU.RunAfterSeconds(1, at('script'))");
  // The same wait through the native overload, to show that script and C++ callers follow one
  // clock.
  int native = 0;
  CoroutineUtil::RunAfterSeconds(1.0f, [&native] { ++native; });
  engine::Time::set_timeScale(0.0f);
  // These 20 frames raise the frame count but add no game time. Afterwards three frames of 0.25
  // give 0.75, short of 1, and the fourth reaches 1.0, hence frame 20 + 3 + 1 = 24.
  Frames(20);
  EXPECT_EQ(Log(), "") << "a time scale of 0 holds the calls back";
  EXPECT_EQ(native, 0);
  engine::Time::set_timeScale(1.0f);
  Frames(3, 0.25f);
  EXPECT_EQ(Log(), "");
  Frame(0.25f);
  EXPECT_EQ(Log(), "script|24|0");
  EXPECT_EQ(native, 1);
}

TEST_F(CoroutineUtilTest, StopAllCancelsEveryCallersRoutines) {
  Run(R"lua(
    CU.RunAfterSeconds(0.5, at('script'))
    CU.RunAfterFrames(3, at('frames'))
    CU.RunAfterSeconds(0.5, Korvane.VexoDelegateUtil.OnLuaVoidCallback(at('callable'), {name = 't'}))
  )lua");
  int native = 0;
  auto handle = CoroutineUtil::Run(CoreCoroutines::afterSeconds(0.5f, std::function<void()>([&native] { ++native; })));
  EXPECT_TRUE(handle.IsRunning());
  // The two plain functions account for two references; the callable, made from a function and a
  // table, accounts for the other two. The native lambda holds nothing of the script's.
  EXPECT_EQ(Held(), 4);
  Frame();
  CoroutineUtil::StopAll();
  EXPECT_FALSE(handle.IsRunning());
  Frames(10);
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(native, 0);
  Run("collectgarbage() collectgarbage()");  // the script's own copy of the callable
  EXPECT_EQ(Held(), 0) << "stopped routines release their functions";
}

TEST_F(CoroutineUtilTest, StopEndsOneRoutineStartedThroughRun) {
  // Both routines wait equally long, so the stop alone can explain why a stays 0 while b is
  // called.
  int a = 0;
  int b = 0;
  auto ha = CoroutineUtil::RunAfterSeconds(0.1f, [&a] { ++a; });
  CoroutineUtil::RunAfterSeconds(0.1f, [&b] { ++b; });
  CoroutineUtil::Stop(ha);
  Frames(3);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
}

TEST_F(CoroutineUtilTest, UpdateLayoutRebuildsAtOnceAndCallsAtTheEndOfTheFrame) {
  auto panel = testing::MakeRect({}, "panel", {0, 0}, {0, 0}, {300, 400}, {0, 0}, {0, 0});
  auto group = panel->AddComponent<engine::VerticalLayoutGroup>();
  // Without forced expansion the child does not take up the spare height of the 400 high panel, so
  // the rebuild gives it its preferred 60 instead of the 50 it starts with.
  group->childForceExpandHeight = false;
  auto child = testing::MakeRect(panel, "child", {0.5f, 0.5f}, {0.5f, 0.5f}, {50, 50});
  child->AddComponent<engine::LayoutElement>()->set_preferredHeight(60);
  auto childRect = child->GetComponent<engine::RectTransform>();
  ASSERT_FLOAT_EQ(childRect->rect().height, 50);

  state.registry().Function("Test.ChildHeight", [childRect] { return childRect->rect().height; });
  // RunUpdateLayout answers an empty handle for a destroyed or missing object, and the binding
  // turns that into nil.
  Run(R"lua(
    local panel = Test.NewObject('gone')
    Test.Destroy(panel)
    assert(CU.RunUpdateLayout(panel, at('destroyed')) == nil)
    assert(CU.RunUpdateLayout(nil, at('missing')) == nil)
  )lua");
  state.registry().Function("Test.Panel", [panel] { return panel; });
  // The height is read right after the call, before a frame has run, so 60 proves the immediate
  // rebuild. The last call passes no function, which this routine accepts: the exception count at
  // the end stays 0.
  Run(R"lua(
    local h = CU.RunUpdateLayout(Test.Panel(), function() record('laid out', Test.Frame(), Test.ChildHeight()) end)
    assert(h ~= nil and h.IsRunning)
    record('rebuilt now', Test.ChildHeight())
    CU.RunUpdateLayout(Test.Panel(), nil)
  )lua");
  EXPECT_EQ(Log(), "rebuilt now|60");
  Frame();
  EXPECT_EQ(Log(), "rebuilt now|60;laid out|1|60");
  Frames(2);
  EXPECT_EQ(Log(), "rebuilt now|60;laid out|1|60");
  EXPECT_EQ(capture.Count(engine::LogType::Exception), 0);
}

TEST_F(CoroutineUtilTest, AFailingCallbackEndsOnlyItsRoutine) {
  Run(R"lua(
    CU.RunAfterOneFrame(function() error('routine failure') end)
    CU.RunAfterFrames(2, at('other'))
  )lua");
  Frames(2);
  EXPECT_EQ(capture.Count(engine::LogType::Exception, "routine failure"), 1);
  EXPECT_EQ(Log(), "other|2|0");
}

TEST_F(CoroutineUtilTest, AMissingFunctionFailsWhenTheCallIsDueNotAtTheCall) {
  // The missing functions fall due at different times: after one frame, after three frames and
  // after one second. The counts below step through them in that order, and the call due in frame
  // 4 shows that the failures before it did not disturb the runner.
  Run(R"lua(
    assert(CU.RunAfterFrames(3, nil) ~= nil)
    assert(CU.RunAfterOneFrame(nil) ~= nil)
    assert(CU.RunAfterSeconds(1, nil) ~= nil)
    CU.RunAfterFrames(4, at('after'))
    record('started')
  )lua");
  EXPECT_EQ(Log(), "started");
  EXPECT_EQ(capture.Count(engine::LogType::Exception), 0);
  Frame();
  EXPECT_EQ(capture.Count(engine::LogType::Exception, "RunAfterOneFrame: there is no function to call"), 1);
  Frames(2);
  EXPECT_EQ(capture.Count(engine::LogType::Exception, "RunAfterFrames: there is no function to call"), 1);
  EXPECT_EQ(capture.Count(engine::LogType::Exception, "RunAfterSeconds"), 0);
  Frames(7);
  EXPECT_EQ(capture.Count(engine::LogType::Exception, "RunAfterSeconds: there is no function to call"), 1);
  EXPECT_EQ(Log(), "started;after|4|0") << "the other routines go on";
}

TEST_F(CoroutineUtilTest, RunStartsAScriptRoutineThatStopEnds) {
  // A bare yield waits one frame, 'frames' with 2 waits two, and a number waits that many seconds.
  // So a runs in frame 0, b in 1, c in 1 + 2 = 3, and d in frame 8, once half a second has passed.
  Run(R"lua(
    function steps()
      record('a', Test.Frame())
      coroutine.yield()
      record('b', Test.Frame())
      coroutine.yield('frames', 2)
      record('c', Test.Frame())
      coroutine.yield(0.5)
      record('d', Test.Frame())
    end
    co = CU.Run(steps)
    assert(type(co) == 'thread')
    function forever() while true do coroutine.yield() record('tick') end end
    CU.Run(forever)
    other = CU.Run(function() while true do coroutine.yield() end end)
  )lua");
  EXPECT_EQ(Log(), "a|0") << "the first step runs inside Run";
  Frame();
  EXPECT_EQ(Log(), "a|0;b|1;tick");
  // Stop takes either the function or the coroutine object; a value that names no routine is
  // ignored.
  Run("CU.Stop(forever) CU.Stop(other) CU.Stop('not a routine')");
  Frames(10);
  EXPECT_EQ(Log(), "a|0;b|1;tick;c|3;d|8") << "a stopped routine goes no further; steps runs to its end";
  EXPECT_EQ(Eval<std::string>("coroutine.status(co)"), "dead");

  // selfStopped is assigned when Run returns. The routine yields first, so the name is set by the
  // time it stops itself; it then runs on to its next yield and is not resumed, and 'after stop'
  // is never logged. The nil passed to Run is refused at the call, unlike a missing function given
  // to the RunAfter calls.
  Run(R"lua(
    CU.Run(function() coroutine.yield() error('routine broke') end)
    CU.Run(function() coroutine.yield({}) end)
    selfStopped = CU.Run(function() coroutine.yield() CU.Stop(selfStopped) coroutine.yield() record('after stop') end)
    assert(select(2, pcall(CU.Run, nil)):find('Run'))
  )lua");
  Frames(2);
  EXPECT_EQ(capture.Count(engine::LogType::Exception, "routine broke"), 1);
  EXPECT_EQ(capture.Count(engine::LogType::Exception, "yielded a table"), 1);
  EXPECT_EQ(Log(), "a|0;b|1;tick;c|3;d|8");
}

}  // namespace
}  // namespace Korvane

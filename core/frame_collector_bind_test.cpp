// FrameCollector from scripts: a real script state, a real frame loop.

#include <gtest/gtest.h>

#include "core/frame_collector.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "testing/lua_state.h"

#include "core/bind.h"

namespace Korvane {

namespace {

class LuaFrameCollectorTest : public testing::LuaTest {
 protected:
  void SetUp() override {
    // The engine bases are bound ahead of FrameCollector, whose binding names engine::Behaviour as
    // its base.
    state.Bind({&testing::BindEngineBases, &BindFrameCollector});
    // Globals rather than locals, so that the chunks of later Run calls still see both names.
    Run(R"lua(
      S = Korvane.Core.Runtime.EFrameState
      FC = Korvane.Core.Runtime.FrameCollector
    )lua");
  }

  // Three samples, 20, 22 and 24 frames per second, in a window of 3 s
  // sampled every second: each pair of frames brings the sampling timer
  // just past the second with a last frame of 1 / (fps + 0.5) s.
  void RunSamples202224() {
    for (float frame : {0.97f, 1.0f / 20.5f, 0.95f, 1.0f / 22.5f, 0.95f, 1.0f / 24.5f})
      loop.RunFrame(frame);
  }

  long LiveRefs() { return state.registry().Core()->live_refs.load(); }

  engine::EngineLoop loop;
};

TEST_F(LuaFrameCollectorTest, ScriptsSwitchItOnAndReceiveTheAverage) {
  Run(R"lua(
    assert(S.None == 0 and S.ChangeScene == 1 and S.Idle == 2 and S.Off == 4 and S.Pause == 8 and S.Web == 16)
    assert(FC.getInstance() == nil)
    fc = FC.Instance
    assert(fc ~= nil and FC.Instance == fc and FC.getInstance() == fc)
    assert(fc.CurrentState == S.Off)
    warned = {}
    fc:Init(function(fps) warned[#warned + 1] = fps end, 1, 3, 25)
    fc:Unmark(S.Off)
    assert(fc.CurrentState == S.None)
  )lua");
  // The sixth frame takes the third sample and brings the analysis timer to about 3.004 s, so one
  // window closes with (20 + 22 + 24) / 3 = 22, under the line of 25.
  RunSamples202224();
  EXPECT_EQ(Eval<int>("#warned"), 1);
  EXPECT_EQ(Eval<int>("warned[1]"), 22);
}

// From Off (4), marking Idle and Pause (2 | 8) gives 14, and unmarking Idle leaves 12. IsMarked
// then fails for the pair because it wants both bits.
TEST_F(LuaFrameCollectorTest, StatesAreMarkedAsBitFlags) {
  Run(R"lua(
    local fc = FC.Instance
    fc:Mark(bit.bor(S.Idle, S.Pause))
    assert(fc:IsMarked(S.Idle) and fc:IsMarked(bit.bor(S.Idle, S.Pause)))
    fc:Unmark(S.Idle)
    assert(not fc:IsMarked(bit.bor(S.Idle, S.Pause)) and fc:IsMarked(S.Pause))
    assert(fc.CurrentState == bit.bor(S.Off, S.Pause))
    assert(fc:IsMarked(S.None) == false)
  )lua");
}

TEST_F(LuaFrameCollectorTest, InitReleasesTheFunctionItReplaces) {
  Run("fc = FC.Instance");
  // Taken once fc is stored, so that only the function the monitor holds changes the count.
  const long before = LiveRefs();
  Run("fc:Init(function() end, 1, 10, 25)");
  EXPECT_EQ(LiveRefs(), before + 1);
  Run("fc:Init(function() end, 1, 10, 25)");
  EXPECT_EQ(LiveRefs(), before + 1) << "the first function was released";
  // nil becomes an empty warning function, so no reference takes the place of the released one.
  Run("fc:Init(nil, 1, 10, 25)");
  EXPECT_EQ(LiveRefs(), before);
}

TEST_F(LuaFrameCollectorTest, AScriptErrorInTheWarningIsLoggedByTheFrame) {
  Run(R"lua(
    fc = FC.Instance
    fc:Init(function(fps) error("too slow: " .. fps) end, 1, 1, 1000)
    fc:Unmark(S.Off)
  )lua");
  engine::LogCapture capture;
  loop.RunFrame(0.5f);
  loop.RunFrame(0.5f);
  EXPECT_EQ(capture.Count(engine::LogType::Exception, "too slow: 2"), 1);
  // The analysis timer went back to 0 before the function failed, so 0.25 s does not fill another
  // window.
  loop.RunFrame(0.25f);
  EXPECT_EQ(capture.Count(engine::LogType::Exception), 1) << "the failed window is over";
}

// The callback only sets the flag behind IsDestroy. That flag is static and not reset, so the test
// does not expect false beforehand.
TEST_F(LuaFrameCollectorTest, TheDestroyCallbackKeepsTheInstance) {
  Run(R"lua(
    local fc = FC.Instance
    fc:OnDestroy()
    assert(FC.IsDestroy() == true)
    assert(FC.getInstance() == fc)
  )lua");
}

}  // namespace
}  // namespace Korvane

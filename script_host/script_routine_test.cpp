// The script host's routine support: coroutine.start with arguments,
// coroutine.wait in scaled seconds, coroutine.step in frames, coroutine.stop,
// and routines that go with the component they run on.

#include "script_host/script_routine.h"

#include <gtest/gtest.h>

#include "engine/runtime/time.h"
#include "script_host/bind.h"
#include "script_host/core_coroutines.h"
#include "testing/script_holders.h"

namespace Korvane {
namespace {

// Registers the routine support on a component of the object "host", so the routines started by
// these tests live and end with that object.
class ScriptRoutinesTest : public testing::HolderTest {
 protected:
  std::vector<Lua::BindFunction> Binders() const override { return {&BindEngine}; }
  void SetUp() override {
    HolderTest::SetUp();
    host = engine::GameObject::Create("host");
    ScriptRoutines::Register(
        state, engine::Handle<engine::Behaviour>(host->AddComponent<CoreCoroutines>()));
  }
  engine::Handle<engine::GameObject> host;
};

TEST_F(ScriptRoutinesTest, StartWaitStepAndStopOnTheHostsComponent) {
  Run(R"lua(
    co = coroutine.start(function(a, b)
      record('start', a, b, Test.Frame())
      coroutine.step()
      record('step', Test.Frame())
      coroutine.step(3)
      record('steps', Test.Frame())
      coroutine.wait(0.45)
      record('waited', Test.Frame())
    end, 'x', 2)
    looping = coroutine.start(function() while true do coroutine.wait(0.1) record('tick') end end)
  )lua");
  // Logged before any frame has passed, because coroutine.start runs the first step before it
  // returns.
  EXPECT_EQ(Log(), "start|x|2|0");
  Frame();
  EXPECT_EQ(Log(), "start|x|2|0;step|1;tick");
  Run("coroutine.stop(looping)");
  engine::Time::set_timeScale(0.0f);
  Frames(10);
  // step(3) was yielded in frame 1 and so ends in frame 4, whatever the time scale. The 0.45 s
  // wait begins there and gains nothing in frames 5 to 11.
  EXPECT_EQ(Log(), "start|x|2|0;step|1;tick;steps|4") << "frames pass while the time scale is 0";
  engine::Time::set_timeScale(1.0f);
  Frames(5);
  // Only the five frames 12 to 16, at scale 1, count toward the 0.45 s. No second tick appears, as
  // looping was stopped while waiting.
  EXPECT_EQ(Log(), "start|x|2|0;step|1;tick;steps|4;waited|16");
  EXPECT_EQ(Eval<std::string>("coroutine.status(co)"), "dead");
  EXPECT_EQ(capture.Count(engine::LogType::Exception), 0);
}

TEST_F(ScriptRoutinesTest, RoutinesEndWithTheirComponentAndAFailureEndsOnlyItsOwn) {
  Run(R"lua(
    coroutine.start(function() coroutine.step() error('step failed') end)
    coroutine.start(function() while true do coroutine.step() record('alive') end end)
  )lua");
  Frame();
  EXPECT_EQ(capture.Count(engine::LogType::Exception, "step failed"), 1);
  // Both routines resume in the same frame, and the error in one does not keep the other from
  // recording.
  EXPECT_EQ(Log(), "alive");
  engine::Object::DestroyImmediate(host);
  Frames(3);
  EXPECT_EQ(Log(), "alive") << "the routine went with its component";
  EXPECT_NE(ErrorOf("coroutine.start(42)").find("function"), std::string::npos);
}

}  // namespace
}  // namespace Korvane

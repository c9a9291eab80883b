/*
 * Runs routines on a real engine loop and checks the exact frame and order in which they resume.
 * Runner's bodies, Update and LateUpdate append marks to one trace, so a test can see where a
 * routine pass falls between the two callbacks. Tests advance time by calling RunFrame with a
 * chosen step, and many clear the trace or run a frame first to have a known starting point.
 * SelfStopper and EndOfFrameStarter cover cases that need a call from inside a body or an Update.
 */
#include "engine/runtime/routine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/object/game_object.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "engine/runtime/time.h"

namespace engine {
namespace {

using ::testing::ElementsAre;

// Records "<tag>@<frame>" as the routines run.
class Runner : public Behaviour {
  ENGINE_TYPE(Runner, "Test.Runner")
 public:
  std::vector<std::string> trace;

  void Mark(const std::string& tag) {
    trace.push_back(tag + "@" + std::to_string(Time::frameCount()));
  }

  Routine Frames() {
    Mark("begin");
    co_await NextFrame{};
    Mark("next");
    co_await WaitFrames{2};
    Mark("plus2");
    // Does not suspend, so "plus2" and "no wait" carry the same frame number.
    co_await WaitFrames{0};
    Mark("no wait");
  }

  Routine Seconds(float s) {
    Mark("wait");
    co_await WaitForSeconds{s};
    Mark("done");
  }

  Routine Unscaled(float s) {
    co_await WaitForSecondsRealtime{s};
    Mark("unscaled");
  }

  Routine EndOfFrameTwice() {
    co_await WaitForEndOfFrame{};
    Mark("eof1");
    co_await WaitForEndOfFrame{};
    Mark("eof2");
  }

  Routine Child(int n) {
    Mark("child start");
    co_await WaitFrames{n};
    Mark("child end");
  }

  Routine Parent() {
    Mark("parent start");
    // Child(2) suspends and leaves the parent waiting, while Child(0) further down ends within its
    // first step, so both paths of awaiting a nested routine are taken.
    co_await Child(2);
    Mark("parent after child");
    co_await Child(0);
    Mark("parent after quick child");
  }

  Routine Throws() {
    Mark("before");
    co_await NextFrame{};
    // Thrown after a wait, so the exception surfaces in a routine pass and not inside
    // StartCoroutine.
    throw std::runtime_error("routine failed");
  }

  Routine Forever() {
    for (;;) {
      Mark("tick");
      co_await NextFrame{};
    }
  }

 protected:
  void Update() override { Mark("Update"); }
  void LateUpdate() override { Mark("LateUpdate"); }
};

class RoutineTest : public ::testing::Test {
 protected:
  // Declared first so that the loop exists before the objects are created and outlives their
  // handles.
  EngineLoop loop;
  Handle<GameObject> go = GameObject::Create("runner");
  Handle<Runner> r = go->AddComponent<Runner>();
};

TEST_F(RoutineTest, FirstStepRunsAtOnceAndWaitsResumeInLaterFrames) {
  loop.RunFrame(0.01f);  // frame 1
  // Drops the marks of frame 1, leaving only what follows the start.
  r->trace.clear();
  auto h = r->StartCoroutine(r->Frames());
  EXPECT_THAT(r->trace, ElementsAre("begin@1"));
  EXPECT_TRUE(h.IsRunning());
  // NextFrame from frame 1 resumes in frame 2, and WaitFrames{2} from there in frame 4, so three
  // frames finish the routine.
  for (int i = 0; i < 3; ++i) loop.RunFrame(0.01f);
  EXPECT_THAT(r->trace,
              ElementsAre("begin@1", "Update@2", "next@2", "LateUpdate@2", "Update@3",
                          "LateUpdate@3", "Update@4", "plus2@4", "no wait@4", "LateUpdate@4"));
  EXPECT_FALSE(h.IsRunning());
}

TEST_F(RoutineTest, AOneSecondWaitHoldsWhileTheTimeScaleIsZero) {
  r->StartCoroutine(r->Seconds(1.0f));
  Time::set_timeScale(0.0f);
  // Three unscaled seconds go by, but scaled time stands still, so none of the wait is used up.
  for (int i = 0; i < 30; ++i) loop.RunFrame(0.1f);
  EXPECT_THAT(r->trace, ::testing::Not(::testing::Contains(::testing::HasSubstr("done"))));
  Time::set_timeScale(1.0f);
  // Nine steps make 0.9 scaled seconds, just short of the target. The tenth reaches 1.0 in frame
  // 30 + 10 = 40.
  for (int i = 0; i < 9; ++i) loop.RunFrame(0.1f);
  EXPECT_THAT(r->trace, ::testing::Not(::testing::Contains(::testing::HasSubstr("done"))));
  loop.RunFrame(0.1f);
  EXPECT_THAT(r->trace, ::testing::Contains("done@40"));
}

TEST_F(RoutineTest, UnscaledWaitIgnoresTheTimeScale) {
  Time::set_timeScale(0.0f);
  r->StartCoroutine(r->Unscaled(0.25f));
  loop.RunFrame(0.1f);
  // Unscaled time is 0.2 after two frames, below 0.25; the third frame brings it to 0.3.
  loop.RunFrame(0.1f);
  EXPECT_THAT(r->trace, ::testing::Not(::testing::Contains("unscaled@2")));
  loop.RunFrame(0.1f);
  EXPECT_THAT(r->trace, ::testing::Contains("unscaled@3"));
}

TEST_F(RoutineTest, ZeroSecondWaitStillWaitsAFrame) {
  loop.RunFrame(0.01f);
  r->trace.clear();
  r->StartCoroutine(r->Seconds(0.0f));
  loop.RunFrame(0.01f);
  EXPECT_THAT(r->trace, ElementsAre("wait@1", "Update@2", "done@2", "LateUpdate@2"));
}

class EndOfFrameStarter : public Behaviour {
  ENGINE_TYPE(EndOfFrameStarter, "Test.EndOfFrameStarter")
 public:
  Handle<Runner> runner;

 protected:
  void Update() override {
    // Started from Update, the first wait begins before the end-of-frame pass of frame 1 and so
    // ends in that same frame.
    if (Time::frameCount() == 1) runner->StartCoroutine(runner->EndOfFrameTwice());
  }
};

TEST_F(RoutineTest, EndOfFrameResumesAfterLateUpdateOfTheSameFrame) {
  auto starter = GameObject::Create("starter")->AddComponent<EndOfFrameStarter>();
  starter->runner = r;
  loop.RunFrame(0.01f);
  loop.RunFrame(0.01f);
  // The second wait is made while the end-of-frame pass of frame 1 is running, so it is held over
  // to frame 2.
  EXPECT_THAT(r->trace, ElementsAre("Update@1", "LateUpdate@1", "eof1@1", "Update@2",
                                    "LateUpdate@2", "eof2@2"));
}

TEST_F(RoutineTest, NestedRoutinesRunToTheirEndBeforeTheParentGoesOn) {
  loop.RunFrame(0.01f);
  r->trace.clear();
  r->StartCoroutine(r->Parent());
  EXPECT_THAT(r->trace, ElementsAre("parent start@1", "child start@1"));
  loop.RunFrame(0.01f);
  loop.RunFrame(0.01f);
  // The child waits from frame 1 to frame 3. Its end resumes the parent directly, within the same
  // pass, and the quick child then starts and ends there too, so five marks share frame 3 before
  // LateUpdate.
  EXPECT_THAT(r->trace,
              ElementsAre("parent start@1", "child start@1", "Update@2", "LateUpdate@2", "Update@3",
                          "child end@3", "parent after child@3", "child start@3", "child end@3",
                          "parent after quick child@3", "LateUpdate@3"));
}

TEST_F(RoutineTest, WaitingForAnotherRoutineAndForAPredicate) {
  bool flag = false;
  auto first = r->StartCoroutine(r->Seconds(0.2f));
  // The lambda itself is passed, not the routine it returns, so its captures stay alive across the
  // waits. `first` is captured by value; `flag` is by reference so that the test can change it
  // later.
  r->StartCoroutine([&, first]() -> Routine {
    co_await first;
    r->Mark("after first");
    co_await WaitUntil{[&] { return flag; }};
    r->Mark("flag seen");
  });
  for (int i = 0; i < 3; ++i) loop.RunFrame(0.1f);
  // The 0.2 second wait ends in frame 2, and the waiting routine continues in that frame, not a
  // frame later.
  EXPECT_THAT(r->trace, ::testing::Contains("after first@2"));
  EXPECT_THAT(r->trace, ::testing::Not(::testing::Contains(::testing::HasSubstr("flag seen"))));
  flag = true;
  loop.RunFrame(0.1f);
  EXPECT_THAT(r->trace, ::testing::Contains("flag seen@4"));
}

TEST_F(RoutineTest, AnExceptionEndsOnlyThatRoutine) {
  LogCapture log;
  auto bad = r->StartCoroutine(r->Throws());
  auto good = r->StartCoroutine(r->Forever());
  loop.RunFrame(0.01f);
  // The failure happens in frame 1; the second frame shows that the other routine still ticks and
  // that the error is logged only once.
  loop.RunFrame(0.01f);
  EXPECT_FALSE(bad.IsRunning());
  EXPECT_TRUE(good.IsRunning());
  EXPECT_EQ(log.Count(LogType::Exception, "routine failed"), 1);
  EXPECT_THAT(r->trace, ::testing::Contains("tick@2"));
}

TEST_F(RoutineTest, StopCoroutineAndStopAll) {
  auto a = r->StartCoroutine(r->Forever());
  auto b = r->StartCoroutine(r->Forever());
  r->StopCoroutine(a);
  EXPECT_FALSE(a.IsRunning());
  EXPECT_TRUE(b.IsRunning());
  r->StopAllCoroutines();
  EXPECT_FALSE(b.IsRunning());
  // Removes the ticks made at the start, so any further tick would come from a routine that was
  // not stopped.
  r->trace.clear();
  loop.RunFrame(0.01f);
  EXPECT_THAT(r->trace, ElementsAre("Update@1", "LateUpdate@1"));
}

TEST_F(RoutineTest, DeactivationOrDestructionStopsTheRoutinesButDisablingDoesNot) {
  auto h = r->StartCoroutine(r->Forever());
  r->set_enabled(false);
  loop.RunFrame(0.01f);
  EXPECT_TRUE(h.IsRunning()) << "a disabled behaviour keeps its routines";
  go->SetActive(false);
  // No frame is run in between: deactivation stops the routine immediately.
  EXPECT_FALSE(h.IsRunning());

  LogCapture log;
  EXPECT_FALSE(r->StartCoroutine(r->Forever())) << "an inactive object cannot start one";
  EXPECT_EQ(log.Count(LogType::Error, "inactive"), 1);

  go->SetActive(true);
  auto again = r->StartCoroutine(r->Forever());
  Object::Destroy(go);
  // The result of Destroy is checked only after a frame has run.
  loop.RunFrame(0.01f);
  EXPECT_FALSE(again.IsRunning());
}

class SelfStopper : public Behaviour {
  ENGINE_TYPE(SelfStopper, "Test.SelfStopper")
 public:
  RoutineHandle handle;
  bool after_stop = false;
  std::shared_ptr<int> resource = std::make_shared<int>(1);

  // `held` is stored in the coroutine frame, so its release shows that the frame was destroyed.
  Routine Body(std::shared_ptr<int> held) {
    // The first step runs inside StartCoroutine, before `handle` has been assigned. Waiting a
    // frame makes sure the handle is set when it is used.
    co_await NextFrame{};
    // Only records the request, because the frame is executing. The body runs on to its next
    // co_await and is ended there.
    StopCoroutine(handle);  // stops itself while running
    co_await NextFrame{};
    after_stop = true;
    (void)held;
  }
};

TEST_F(RoutineTest, ARoutineThatStopsItselfEndsAtItsNextWaitAndReleasesItsFrame) {
  auto s = GameObject::Create("self")->AddComponent<SelfStopper>();
  std::weak_ptr<int> watch = s->resource;
  // Moving the pointer leaves the routine's frame as the sole owner, so `watch` expires exactly
  // when that frame goes.
  s->handle = s->StartCoroutine(s->Body(std::move(s->resource)));
  loop.RunFrame(0.01f);
  // Without the stop, this second frame would resume the body and set `after_stop`.
  loop.RunFrame(0.01f);
  EXPECT_FALSE(s->handle.IsRunning());
  EXPECT_FALSE(s->after_stop);
  EXPECT_TRUE(watch.expired()) << "the routine's frame, with its arguments, is gone";
}

}  // namespace
}  // namespace engine

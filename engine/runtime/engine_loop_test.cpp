/*
 * Runs a real EngineLoop with small test behaviours and checks callback order, time, quitting,
 * events, threading and delayed calls. Recorder writes the callbacks it overrides as
 * "name:Callback" through the global g_calls into the fixture's list, and a test calls Take to
 * compare what has arrived since the last look. Frame lengths are chosen against the 0.02 fixed
 * step, which decides how many FixedUpdate entries to expect. The test of a loop's own
 * construction and destruction stands outside the fixture.
 */
#include "engine/runtime/engine_loop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/object/game_object.h"
#include "engine/runtime/application.h"
#include "engine/runtime/dispatcher.h"
#include "engine/runtime/log.h"
#include "engine/runtime/time.h"

namespace engine {
namespace {

using ::testing::ElementsAre;

// AddComponent makes the behaviours without arguments, so they find the list through this pointer.
// It is null outside a LoopTest, when Record does nothing.
std::vector<std::string>* g_calls = nullptr;

void Record(const std::string& s) {
  if (g_calls != nullptr) g_calls->push_back(s);
}

class Recorder : public Behaviour {
  ENGINE_TYPE(Recorder, "Test.Recorder")

 protected:
  void Awake() override { Record(name() + ":Awake"); }
  void OnEnable() override { Record(name() + ":OnEnable"); }
  void Start() override { Record(name() + ":Start"); }
  void Update() override { Record(name() + ":Update"); }
  void LateUpdate() override { Record(name() + ":LateUpdate"); }
  void FixedUpdate() override { Record(name() + ":FixedUpdate"); }
  void OnApplicationPause(bool p) override { Record(name() + ":Pause:" + (p ? "true" : "false")); }
  void OnApplicationFocus(bool f) override { Record(name() + ":Focus:" + (f ? "true" : "false")); }
  void OnApplicationQuit() override { Record(name() + ":Quit"); }
  void OnDisable() override { Record(name() + ":OnDisable"); }
  void OnDestroy() override { Record(name() + ":OnDestroy"); }
};

class LoopTest : public ::testing::Test {
 protected:
  LoopTest() { g_calls = &calls; }
  ~LoopTest() override { g_calls = nullptr; }

  std::vector<std::string> Take() { return std::exchange(calls, {}); }

  // Declared before the loop, so it is constructed first and still exists while the loop is torn
  // down.
  std::vector<std::string> calls;
  EngineLoop loop;
};

TEST_F(LoopTest, CallbacksRunInTheEngineOrderOncePerFrame) {
  auto go = GameObject::Create("a");
  go->AddComponent<Recorder>();
  EXPECT_THAT(Take(), ElementsAre("a:Awake", "a:OnEnable"));

  // A dt of 0.02 equals one fixed step, so each of these frames has exactly one FixedUpdate.
  loop.RunFrame(0.02f);
  EXPECT_THAT(Take(), ElementsAre("a:Start", "a:FixedUpdate", "a:Update", "a:LateUpdate"));
  loop.RunFrame(0.02f);
  EXPECT_THAT(Take(), ElementsAre("a:FixedUpdate", "a:Update", "a:LateUpdate"));

  go->SetActive(false);
  EXPECT_THAT(Take(), ElementsAre("a:OnDisable"));
  loop.RunFrame(0.02f);
  EXPECT_TRUE(Take().empty());
  // Start is not in the later lists: it runs once in a behaviour's life, while OnEnable comes
  // again with each activation.
  go->SetActive(true);
  EXPECT_THAT(Take(), ElementsAre("a:OnEnable"));

  Object::Destroy(go);
  EXPECT_TRUE(Take().empty()) << "destruction waits for the end of the frame";
  // With dt 0 no fixed step elapses, but the object still gets its Update and LateUpdate before
  // the deferred destruction.
  loop.RunFrame(0.0f);
  EXPECT_THAT(Take(), ElementsAre("a:Update", "a:LateUpdate", "a:OnDisable", "a:OnDestroy"));
}

TEST_F(LoopTest, AwakeWaitsForActivationAndStartForEnabling) {
  auto go = GameObject::Create("b");
  go->SetActive(false);
  auto r = go->AddComponent<Recorder>();
  loop.RunFrame(0.1f);
  EXPECT_TRUE(Take().empty());

  // Disabled before activation, so activating the object brings Awake alone; OnEnable and Start
  // wait for the component's own switch.
  r->set_enabled(false);
  go->SetActive(true);
  EXPECT_THAT(Take(), ElementsAre("b:Awake"));
  loop.RunFrame(0.1f);
  EXPECT_TRUE(Take().empty()) << "a disabled behaviour does not start";

  r->set_enabled(true);
  // 0.1 / 0.02 gives five fixed updates. The steps of the two earlier frames were not saved up for
  // this behaviour.
  loop.RunFrame(0.1f);
  EXPECT_THAT(Take(), ElementsAre("b:OnEnable", "b:Start", "b:FixedUpdate", "b:FixedUpdate",
                                  "b:FixedUpdate", "b:FixedUpdate", "b:FixedUpdate", "b:Update",
                                  "b:LateUpdate"));
}

TEST_F(LoopTest, DeactivatingAParentDisablesTheChildren) {
  auto parent = GameObject::Create("p");
  auto child = GameObject::Create("c");
  child->transform().SetParent(&parent->transform());
  child->AddComponent<Recorder>();
  Take();
  // Only the parent's own flag changes: the child stays activeSelf but is no longer active in the
  // hierarchy, and its behaviour gets the same callbacks as if the child were switched directly.
  parent->SetActive(false);
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
  EXPECT_THAT(Take(), ElementsAre("c:OnDisable"));
  parent->SetActive(true);
  EXPECT_THAT(Take(), ElementsAre("c:OnEnable"));
}

class FixedCounter : public Behaviour {
  ENGINE_TYPE(FixedCounter, "Test.FixedCounter")
 public:
  int fixed = 0;
  float fixed_dt = 0;

 protected:
  void FixedUpdate() override {
    ++fixed;
    fixed_dt = Time::deltaTime();
  }
};

TEST_F(LoopTest, FixedUpdateRunsOncePerElapsedFixedStepOfGameTime) {
  auto counter = GameObject::Create("f")->AddComponent<FixedCounter>();
  ASSERT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f);
  struct Step {
    float dt;
    int expected_total;
  };
  // 0.03 -> 1 step (0.02); 0.06 -> 3 (0.04, 0.06); 0.07 -> 3; 0.08 -> 4.
  for (Step s : {Step{0.03f, 1}, Step{0.03f, 3}, Step{0.01f, 3}, Step{0.01f, 4}}) {
    loop.RunFrame(s.dt);
    EXPECT_EQ(counter->fixed, s.expected_total) << "at frame " << Time::frameCount();
  }
  EXPECT_FLOAT_EQ(counter->fixed_dt, 0.02f) << "deltaTime reads the fixed step inside FixedUpdate";

  // The delta is 1.0 * 0 = 0, so a full second of real time adds no step and the total stays 4.
  Time::set_timeScale(0.0f);
  loop.RunFrame(1.0f);
  EXPECT_EQ(counter->fixed, 4) << "no game time passes at time scale 0";
}

TEST_F(LoopTest, TimeFollowsTheFramesAndTheTimeScale) {
  loop.RunFrame(0.5f);
  Time::set_timeScale(2.0f);
  // Game time is 0.5 * 1 + 0.25 * 2 = 1.0; unscaled time is 0.5 + 0.25 = 0.75.
  loop.RunFrame(0.25f);
  EXPECT_EQ(Time::frameCount(), 2);
  EXPECT_FLOAT_EQ(Time::time(), 1.0f);
  EXPECT_FLOAT_EQ(Time::unscaledTime(), 0.75f);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.5f);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.25f);

  LogCapture log;
  // Both values are refused: each call logs an error and leaves the earlier setting in place.
  Time::set_timeScale(-1.0f);
  Time::set_fixedDeltaTime(0.0f);
  EXPECT_FLOAT_EQ(Time::timeScale(), 2.0f);
  EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f);
  EXPECT_EQ(log.Count(LogType::Error), 2);
}

class Thrower : public Behaviour {
  ENGINE_TYPE(Thrower, "Test.Thrower")
 public:
  int updates = 0;

 protected:
  void Update() override {
    // Counted before the throw, so the number in the message tells which call failed.
    ++updates;
    throw std::runtime_error("update failed " + std::to_string(updates));
  }
};

TEST_F(LoopTest, AnExceptionLeavingACallbackIsLoggedAndTheFrameGoesOn) {
  LogCapture log;
  auto thrower = GameObject::Create("t")->AddComponent<Thrower>();
  GameObject::Create("after")->AddComponent<Recorder>();
  Take();
  // At 0.01 the frame is shorter than the fixed step, hence no FixedUpdate in the list. The
  // thrower's failure does not keep the other object from its callbacks.
  loop.RunFrame(0.01f);
  EXPECT_EQ(log.Count(LogType::Exception, "update failed 1"), 1);
  EXPECT_THAT(Take(), ElementsAre("after:Start", "after:Update", "after:LateUpdate"));
  loop.RunFrame(0.01f);
  EXPECT_EQ(thrower->updates, 2);
  EXPECT_EQ(log.Count(LogType::Exception, "update failed 2"), 1);
}

TEST_F(LoopTest, AScriptErrorKeepsItsTracebackOnTheLog) {
  class ScriptFailure : public Behaviour {
    ENGINE_TYPE(ScriptFailure, "Test.ScriptFailure")
   protected:
    void Start() override {
      // The trace travels apart from the message and must arrive in the entry's stack_trace field,
      // not joined to the text.
      throw ErrorWithStackTrace("attempt to call a nil value", "stack traceback:\n\tmain.lua:3");
    }
  };
  LogCapture log;
  GameObject::Create("s")->AddComponent<ScriptFailure>();
  loop.RunFrame(0.01f);
  auto entries = log.Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].type, LogType::Exception);
  EXPECT_EQ(entries[0].message, "attempt to call a nil value");
  EXPECT_EQ(entries[0].stack_trace, "stack traceback:\n\tmain.lua:3");
}

TEST_F(LoopTest, PauseFocusAndQuitReachActiveBehaviours) {
  auto a = GameObject::Create("a");
  // A disabled behaviour on an active object still gets pause, focus and quit; one on an inactive
  // object does not.
  a->AddComponent<Recorder>()->set_enabled(false);
  auto off = GameObject::Create("off");
  off->AddComponent<Recorder>();
  off->SetActive(false);
  loop.RunFrame(0.01f);
  Take();

  loop.Pause(true);
  loop.Pause(false);
  loop.Focus(false);
  EXPECT_THAT(Take(), ElementsAre("a:Pause:true", "a:Pause:false", "a:Focus:false"));

  // Both objects are destroyed, so "off" gets OnDestroy without having had Quit. Neither behaviour
  // is in an enabled state by now, so no OnDisable appears.
  loop.Quit();
  EXPECT_TRUE(loop.IsQuitting());
  EXPECT_THAT(Take(), ElementsAre("a:Quit", "a:OnDestroy", "off:OnDestroy"));
  EXPECT_FALSE(a);
  loop.RunFrame(0.01f);
  EXPECT_EQ(Time::frameCount(), 1) << "frames after quit do nothing";
}

TEST_F(LoopTest, ApplicationQuitEndsTheLoopAtTheEndOfTheFrame) {
  class Quitter : public Behaviour {
    ENGINE_TYPE(Quitter, "Test.Quitter")
   protected:
    // The request does not cut the frame short: "r" still gets its LateUpdate before the quit
    // callbacks and destruction.
    void Update() override { Application::Quit(); }
  };
  GameObject::Create("q")->AddComponent<Quitter>();
  GameObject::Create("r")->AddComponent<Recorder>();
  Take();
  loop.RunFrame(0.01f);
  EXPECT_TRUE(loop.QuitRequested());
  EXPECT_TRUE(loop.IsQuitting());
  EXPECT_THAT(Take(), ElementsAre("r:Start", "r:Update", "r:LateUpdate", "r:Quit", "r:OnDisable",
                                  "r:OnDestroy"));
}

TEST_F(LoopTest, LowMemoryReachesSubscribersUntilTheyUnsubscribe) {
  int calls_a = 0;
  int calls_b = 0;
  // Throws on its first call and is removed before the second raise, so it counts 1 while the
  // other listener counts 2.
  const int a = Application::lowMemory().Add([&] {
    ++calls_a;
    throw std::runtime_error("listener failed");
  });
  Application::lowMemory().Add([&] { ++calls_b; });
  LogCapture log;
  loop.RaiseLowMemory();
  Application::lowMemory().Remove(a);
  loop.RaiseLowMemory();
  EXPECT_EQ(calls_a, 1);
  EXPECT_EQ(calls_b, 2) << "a failing listener does not stop the others";
  EXPECT_EQ(log.Count(LogType::Exception, "listener failed"), 1);
}

TEST_F(LoopTest, APostFromAnotherThreadRunsOnTheMainThreadInTheNextFrame) {
  const auto main_id = std::this_thread::get_id();
  std::atomic<bool> ran{false};
  std::thread::id ran_on;
  int ran_in_frame = -1;
  std::thread worker([&] {
    MainThreadDispatcher::Post([&] {
      // ran_on and ran_in_frame can be plain variables, since the item writes them on the main
      // thread during RunFrame. The frame count is raised before the drain, so the first frame
      // reads 1.
      ran_on = std::this_thread::get_id();
      ran_in_frame = Time::frameCount();
      ran = true;
    });
  });
  worker.join();
  EXPECT_FALSE(ran);
  loop.RunFrame(0.01f);
  EXPECT_TRUE(ran);
  EXPECT_EQ(ran_on, main_id);
  EXPECT_EQ(ran_in_frame, 1);
}

TEST_F(LoopTest, PostAndWaitFromAWorkerReturnsOnceTheFrameRanIt) {
  std::atomic<bool> done{false};
  bool ran = false;
  std::thread worker([&] {
    EXPECT_TRUE(MainThreadDispatcher::PostAndWait([&] { ran = true; }));
    done = true;
  });
  while (MainThreadDispatcher::Pending() == 0) std::this_thread::yield();
  // The item is known to be queued by now, so this one frame is enough to release the worker.
  loop.RunFrame(0.01f);
  worker.join();
  EXPECT_TRUE(ran);
  EXPECT_TRUE(done);
}

TEST_F(LoopTest, LogMessagesReachTheEventOnTheMainThread) {
  struct Seen {
    std::string message;
    LogType type;
    std::thread::id thread;
  };
  std::vector<Seen> seen;
  Application::logMessageReceived().Add(
      [&](const std::string& message, const std::string&, LogType type) {
        seen.push_back({message, type, std::this_thread::get_id()});
        Debug::Log("logged by the listener");  // must not come back to it
      });
  Debug::LogWarning("on main");
  // Joined at once, yet the entry is only queued: seen keeps one element until the next frame
  // drains the dispatcher.
  std::thread([] { Debug::LogError("on worker"); }).join();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, "on main");
  EXPECT_EQ(seen[0].type, LogType::Warning);
  loop.RunFrame(0.01f);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].message, "on worker");
  EXPECT_EQ(seen[1].type, LogType::Error);
  EXPECT_EQ(seen[1].thread, std::this_thread::get_id());
}

class Invoker : public Behaviour {
  ENGINE_TYPE(Invoker, "Test.Invoker")
 public:
  std::vector<int> fired_frames;
  void Hit() { fired_frames.push_back(Time::frameCount()); }

 protected:
  void Awake() override {
    // Invoke finds the method by this name; asking for a name that was not registered logs an
    // error and schedules nothing.
    RegisterInvoke("Hit", [this] { Hit(); });
  }
};

TEST_F(LoopTest, DelayedCallsByNameFollowScaledTime) {
  auto inv = GameObject::Create("i")->AddComponent<Invoker>();
  inv->Invoke("Hit", 0.25f);
  EXPECT_TRUE(inv->IsInvoking("Hit"));
  // Due at 0.25, the call fires in the first frame whose time has reached it: 0.3, frame 3.
  for (int i = 0; i < 4; ++i) loop.RunFrame(0.1f);  // time 0.1 .. 0.4
  EXPECT_THAT(inv->fired_frames, ElementsAre(3));
  EXPECT_FALSE(inv->IsInvoking());

  // Asked at time 0.4: due at 0.4 (served in the next frame, 0.5), then on
  // its own schedule at 0.6 and 0.8, not 0.2 after each late call.
  inv->InvokeRepeating("Hit", 0.0f, 0.2f);
  for (int i = 0; i < 5; ++i) loop.RunFrame(0.1f);  // frames 5..9, time 0.5 .. 0.9
  EXPECT_THAT(inv->fired_frames, ElementsAre(3, 5, 6, 8));
  inv->CancelInvoke("Hit");
  loop.RunFrame(0.5f);
  EXPECT_EQ(inv->fired_frames.size(), 4u);

  LogCapture log;
  inv->Invoke("Missing", 0.0f);
  EXPECT_EQ(log.Count(LogType::Error, "Missing"), 1);
  EXPECT_FALSE(inv->IsInvoking());

  inv->Invoke("Hit", 0.1f);
  // The pending call would be due in the next frame and must go with its component, or it would
  // run on a destroyed object.
  Object::DestroyImmediate(inv);
  loop.RunFrame(1.0f);
  EXPECT_EQ(inv, nullptr);
}

// Does not use the fixture, which would already hold a loop.
TEST(EngineLoopLifetime, OnlyOneLoopAtATimeAndDestructionResetsTheWorld) {
  {
    EngineLoop loop;
    EXPECT_THROW(EngineLoop second, std::logic_error);
    GameObject::Create("left over");
    Application::SetPersistentDataPath("/nowhere");
    Time::set_timeScale(3.0f);
    loop.RunFrame(0.5f);
    EXPECT_TRUE(Application::isPlaying());
  }
  EXPECT_FALSE(Application::isPlaying());
  // Only possible because the first loop's destructor freed the slot; the fresh world starts
  // without the old object and with default settings.
  EngineLoop fresh;
  EXPECT_FALSE(GameObject::Find("left over"));
  EXPECT_EQ(Application::persistentDataPath(), "");
  EXPECT_EQ(Time::frameCount(), 0);
  EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
  EXPECT_EQ(EngineLoop::Current(), &fresh);
}

}  // namespace
}  // namespace engine

/*
 * Checks the dispatcher from the script side: registration by name, partly set pairs, changes made
 * during a call, events fired by an animator, and the release of references. Each script callback
 * appends a short text to a script table, and the tests compare the joined result, so order and
 * number of calls are checked together.
 */
#include <gtest/gtest.h>

#include "engine/animation/animation.h"
#include "render/animation/animation_test_support.h"
#include "render/animation/animator_event_dispatcher.h"

namespace Korvane {
namespace {

// Adds a "Unit" object with a dispatcher to the model fixture; no model is built unless a test
// calls MakeModel.
class AnimatorEventDispatcherTest : public Animation::Runtime::AnimationModelTest {
 protected:
  void SetUp() override {
    AnimationModelTest::SetUp();
    go = engine::GameObject::Create("Unit");
    dispatcher = go->AddComponent<AnimatorEventDispatcher>();
    // Must precede the scripts, which reach the component through the global d.
    state.Set("d", dispatcher);
    // note("x") makes a callback that logs "x:" and the name of the table it is called with, or
    // "x:nil" without one. This script table named log is separate from the fixture's C++ log.
    Run(R"(
      log = {}
      function note(text) return function(t) log[#log + 1] = text .. ":" .. tostring(t and t.name) end end
      a, b = {name = "a"}, {name = "b"}
    )");
  }
  std::string Log() { return Eval<std::string>("table.concat(log, ' ')"); }

  engine::Handle<engine::GameObject> go;
  engine::Handle<AnimatorEventDispatcher> dispatcher;
};

TEST_F(AnimatorEventDispatcherTest, ListenersByEventName) {
  Run(R"(
    d:RegisterEventListener("hit", note("first"), a)
    d:RegisterEventListener("hit", note("second"), b)
    d:OnEvent("hit")
    d:OnEvent("miss")
    d:RegisterEventListener("bare", note("bare"))
    d:OnEvent("bare")
  )");
  // The second "hit" registration is refused and logged once; the first listener stays in place.
  EXPECT_EQ(log.Count(engine::LogType::Error, "AnimatorEventDispatcher can't add listener"), 1);
  // "miss" has no listener and adds nothing; "bare" was registered without a table.
  EXPECT_EQ(Log(), "first:a bare:nil");
  Run(R"(
    log = {}
    d:UnRegisterEventListener("hit")
    d:OnEvent("hit")
    d:UnRegisterEventListener("never")
    d:RegisterEventListener("hit", note("again"), b)
    d:OnEvent("hit")
  )");
  // Unregistering frees the name for a new listener, and removing the unknown "never" has no
  // effect.
  EXPECT_EQ(Log(), "again:b");
}

TEST_F(AnimatorEventDispatcherTest, ThePairsAreReplacedPartByPartAndCalledOnlyWhenComplete) {
  Run(R"(
    d:SetEventCallBackFunc(note("one"), nil)
    d:OnCallBack()
    d:SetEventCallBackFunc(nil, a)
    d:OnCallBack()
    d:SetEventCallBackFunc(note("two"), nil)
    d:OnCallBack()
    d:SetAnimOpenCallBackFunc(note("open"), b)
    d:OnAnimOpenCallBack()
    d:SetAnimOpenCallBackFunc(nil, a)
    d:OnAnimOpenCallBack()
  )");
  // The first OnCallBack finds no table and is skipped. Adding a gives "one:a", and replacing only
  // the function gives "two:a" because the table is kept. The opening pair does the same with its
  // table.
  EXPECT_EQ(Log(), "one:a two:a open:b open:a");
}

// Each callback changes its own registration and then still reads its table. The garbage
// collection inside "once" would expose a function or table released too early.
TEST_F(AnimatorEventDispatcherTest, AListenerThatRemovesOrReplacesItselfFinishesItsCall) {
  Run(R"(
    d:RegisterEventListener("once", function(t)
      d:UnRegisterEventListener("once")
      collectgarbage()
      log[#log + 1] = "once:" .. t.name
    end, a)
    d:OnEvent("once")
    d:OnEvent("once")
    d:RegisterEventListener("swap", function(t)
      d:UnRegisterEventListener("swap")
      d:RegisterEventListener("swap", note("new"), b)
      log[#log + 1] = "old:" .. t.name
    end, a)
    d:OnEvent("swap")
    d:OnEvent("swap")
    d:SetEventCallBackFunc(function(t)
      d:SetEventCallBackFunc(note("next"), b)
      log[#log + 1] = "self:" .. t.name
    end, a)
    d:OnCallBack()
    d:OnCallBack()
  )");
  // Each event is sent twice: "once" answers only the first time, while "swap" and the general
  // callback answer first with the old function and then with the new one.
  EXPECT_EQ(Log(), "once:a old:a new:b self:a next:b");
  EXPECT_FALSE(dispatcher->HasListener("once"));
}

TEST_F(AnimatorEventDispatcherTest, AnAnimatorEventCallsOnEventByName) {
  auto clip = engine::Object::Create<engine::AnimationClip>("Attack", 1.0f);
  // Adds an event to the clip; the text is empty unless given, as only OnEvent uses it.
  const auto event = [&](float time, const char* function, const char* text = "") {
    engine::AnimationEvent e;
    e.time = time;
    e.functionName = function;
    e.stringParameter = text;
    clip->AddEvent(e);
  };
  event(0.1f, "OnEvent", "hit");
  event(0.2f, "OnCallBack");
  event(0.3f, "OnAnimOpenCallBack");
  // Placed last, so its failing listener follows the three successful calls.
  event(0.4f, "OnEvent", "boom");
  auto controller = engine::Object::Create<engine::RuntimeAnimatorController>("Unit");
  controller->AddState("Attack", clip);
  auto animator = go->AddComponent<engine::Animator>();
  animator->set_runtimeAnimatorController(controller);
  Run(R"(
    d:RegisterEventListener("hit", note("hit"), a)
    d:RegisterEventListener("boom", function() error("boom failed") end, a)
    d:SetEventCallBackFunc(note("general"), b)
    d:SetAnimOpenCallBackFunc(note("opened"), a)
  )");
  // Two steps of 0.25 s reach 0.5 s, past the last event at 0.4 s and before the clip's end at 1
  // s.
  Step(2);
  EXPECT_EQ(Log(), "hit:a general:b opened:a");
  EXPECT_EQ(log.Count(engine::LogType::Exception, "boom failed"), 1)
      << "a script error in an event is logged";
}

// The weak table does not keep its values alive, so an entry that survives a collection is held by
// something else.
TEST_F(AnimatorEventDispatcherTest, DestroyingTheDispatcherReleasesEveryReference) {
  Run(R"(
    setmetatable(a, {__mode = "k"})
    weak = setmetatable({}, {__mode = "v"})
    do
      local t1, t2, f = {}, {}, function() end
      weak[1], weak[2], weak[3] = t1, t2, f
      d:RegisterEventListener("x", f, t1)
      d:SetEventCallBackFunc(function() end, t2)
      local t3 = {}
      weak[4] = t3
      d:SetAnimOpenCallBackFunc(function() end, t3)
    end
    collectgarbage()
  )");
  // With the locals out of scope, the three tables live on through the dispatcher: one from the
  // listener and one from each pair.
  EXPECT_EQ(Eval<int>("(weak[1] and 1 or 0) + (weak[2] and 1 or 0) + (weak[4] and 1 or 0)"), 3);
  engine::Object::DestroyImmediate(dispatcher);
  Run("collectgarbage(); collectgarbage()");
  EXPECT_EQ(Eval<int>("(weak[1] and 1 or 0) + (weak[2] and 1 or 0) + (weak[3] and 1 or 0) + "
                      "(weak[4] and 1 or 0)"),
            0);
  // The script value for the destroyed component can still be compared without an error.
  EXPECT_TRUE(Eval<bool>("d == d"));
}

}  // namespace
}  // namespace Korvane

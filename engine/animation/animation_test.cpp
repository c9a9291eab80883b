/*
 * Exercises the Animator with its controllers, and the older Animation component, through clocks,
 * transitions, blends, events and wrap modes. The tests build clips and controllers in code,
 * attach the component to a new GameObject and compare its reported state after known amounts of
 * time. Time comes either from a direct Update or Step on the component or from whole frames of
 * the fixture's EngineLoop.
 */
#include "engine/animation/animation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"

namespace engine {
namespace {

// Records the string of each OnEvent message, so a test can see what an animator sends to a
// component on its own object. The handler is registered in Awake, before the test advances the
// animator.
class Listener : public Behaviour {
  ENGINE_TYPE(Listener, "Korvane.Test.AnimationListener")
 public:
  std::vector<std::string> received;

 protected:
  void Awake() override {
    RegisterMessage("OnEvent", [this](const std::string& s) { received.push_back(s); });
  }
};

class AnimationTest : public ::testing::Test {
 protected:
  Handle<AnimationClip> Clip(const std::string& name, float length, bool loop = false) {
    auto c = Object::Create<AnimationClip>(name, length);
    c->loop = loop;
    return c;
  }

  // A fixture is made anew for each test, so each one starts with its own loop.
  EngineLoop loop;
};

TEST_F(AnimationTest, StateTimeAndNormalizedTime) {
  auto ctrl = Object::Create<RuntimeAnimatorController>("Unit");
  ctrl->AddState("Idle", Clip("idle", 1.0f, true));
  ctrl->AddState("Run", Clip("run", 2.0f, true));
  auto animator = GameObject::Create("unit")->AddComponent<Animator>();
  animator->set_runtimeAnimatorController(ctrl);

  AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(0);
  EXPECT_TRUE(info.IsName("Idle")) << "the first state is the default";
  // A state answers to its short name and to its path with the layer's name in front.
  EXPECT_TRUE(info.IsName("Base Layer.Idle"));
  EXPECT_EQ(info.shortNameHash, Animator::StringToHash("Idle"));

  animator->Play("Run", 0, 0.0f);
  animator->Update(0.5f);
  info = animator->GetCurrentAnimatorStateInfo(0);
  EXPECT_TRUE(info.IsName("Run"));
  EXPECT_FLOAT_EQ(info.length, 2.0f);
  // Half a second into a clip of 2 seconds is a quarter of a pass.
  EXPECT_FLOAT_EQ(info.normalizedTime, 0.25f);
  EXPECT_TRUE(info.loop);

  // Speed scales the clock; the frame loop advances enabled animators.
  animator->speed = 2.0f;
  // Two frames of 0.5 s at speed 2 add 2 s, one full pass of Run, so 0.25 becomes 1.25. The whole
  // part counts finished passes and is not wrapped away.
  loop.RunFrame(0.5f);
  loop.RunFrame(0.5f);
  EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.25f)
      << "it keeps counting passes";

  // Play of the state that plays goes on; with a time it restarts there.
  animator->Play("Run");
  EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.25f);
  animator->Play("Run", 0, 0.5f);
  EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f);

  animator->set_enabled(false);
  // A whole second passes while the animator is disabled, which shows that the time stays at 0 and
  // does not merely start there.
  loop.RunFrame(1.0f);
  EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f)
      << "disabling returns to the default state";
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Idle"));

  // Clip info names the clip; the controller lists the clips.
  ASSERT_EQ(animator->GetCurrentAnimatorClipInfo(0).size(), 1u);
  EXPECT_EQ(animator->GetCurrentAnimatorClipInfo(0)[0].clip->name(), "idle");
  // The clips come in the order their states were added, so index 1 is the clip of Run.
  const auto clips = ctrl->animationClips();
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_FLOAT_EQ(clips[1]->length, 2.0f);
}

// Bad requests leave a warning and a neutral answer: a hash of 0 stands for no state, whether the
// controller is missing or the layer index is out of range. An unknown state name leaves the
// current state playing.
TEST_F(AnimationTest, UnknownStatesAndLayers) {
  auto animator = GameObject::Create("unit")->AddComponent<Animator>();
  // Created before the first Play so that its warning is counted too.
  LogCapture log;
  animator->Play("Run");
  EXPECT_EQ(log.Count(LogType::Warning, "no controller"), 1);
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).fullPathHash, 0);
  EXPECT_TRUE(animator->GetCurrentAnimatorClipInfo(0).empty());

  auto ctrl = Object::Create<RuntimeAnimatorController>("c");
  ctrl->AddState("Idle", Clip("idle", 1));
  animator->set_runtimeAnimatorController(ctrl);
  animator->Play("Nope");
  EXPECT_EQ(log.Count(LogType::Warning, "\"Nope\" could not be found"), 1);
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(3).fullPathHash, 0);
  EXPECT_FALSE(animator->GetBool("missing"));
  EXPECT_EQ(log.Count(LogType::Warning, "does not exist"), 1);
}

// Idle goes to Attack by trigger with a blend, Attack returns at its exit time without one, and
// Walk can be entered from any state once Speed exceeds 0.5.
TEST_F(AnimationTest, TransitionsByTriggerAndExitTime) {
  auto ctrl = Object::Create<RuntimeAnimatorController>("c");
  ctrl->AddParameter("Attack", AnimatorControllerParameterType::Trigger);
  ctrl->AddParameter("Speed", AnimatorControllerParameterType::Float);
  ctrl->AddState("Idle", Clip("idle", 1, true));
  ctrl->AddState("Attack", Clip("attack", 1));
  ctrl->AddState("Walk", Clip("walk", 1, true));
  // Taken after the last AddState, so the references do not depend on the container keeping its
  // elements in place while it grows.
  auto& idle = ctrl->layers[0].states[0];
  auto& attack = ctrl->layers[0].states[1];
  AnimatorStateTransition to_attack;
  to_attack.destination = "Attack";
  to_attack.duration = 0.2f;
  to_attack.conditions.push_back({AnimatorConditionMode::If, "Attack", 0});
  idle.transitions.push_back(to_attack);
  AnimatorStateTransition back;
  back.destination = "Idle";
  back.hasExitTime = true;
  back.exitTime = 1.0f;
  // With no blend time the switch is complete within a single Update, so the test never has to
  // step through a transition back.
  back.duration = 0.0f;
  attack.transitions.push_back(back);
  AnimatorStateTransition walk;
  walk.destination = "Walk";
  walk.duration = 0.0f;
  walk.conditions.push_back({AnimatorConditionMode::Greater, "Speed", 0.5f});
  ctrl->layers[0].anyStateTransitions.push_back(walk);

  auto animator = GameObject::Create("unit")->AddComponent<Animator>();
  animator->set_runtimeAnimatorController(ctrl);
  animator->SetTrigger("Attack");
  animator->Update(0.1f);
  EXPECT_TRUE(animator->IsInTransition(0));
  EXPECT_TRUE(animator->GetNextAnimatorStateInfo(0).IsName("Attack"));
  EXPECT_EQ(animator->GetCurrentAnimatorClipInfo(0).size(), 1u);
  // The Update that began the transition added nothing to Attack's clock. These two add 0.1 + 0.15
  // = 0.25, which is past the blend of 0.2 and is also the expected normalized time of a clip of 1
  // second.
  animator->Update(0.1f);
  animator->Update(0.15f);
  EXPECT_FALSE(animator->IsInTransition(0));
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Attack"));
  EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f, 1e-5f);
  // Takes Attack to 1.05, just past its exit time of 1.
  animator->Update(0.8f);
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Idle")) << "leaves at its exit time";
  // Another Update with the trigger still set would start Attack again.
  animator->Update(0.1f);
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Idle")) << "the trigger was used up";

  animator->SetFloat("Speed", 1.0f);
  animator->Update(0.1f);
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Walk"));
}

TEST_F(AnimationTest, CrossFadeBlendsBothClips) {
  auto ctrl = Object::Create<RuntimeAnimatorController>("c");
  ctrl->AddState("A", Clip("a", 2, true));
  ctrl->AddState("B", Clip("b", 1, true));
  auto animator = GameObject::Create("unit")->AddComponent<Animator>();
  animator->set_runtimeAnimatorController(ctrl);
  animator->CrossFade("B", 0.5f);  // half of A's two seconds
  // The blend lasts 0.5 * 2 s = 1 s, so half a second gives both clips a weight of 0.5. Unlike a
  // transition found during Update, a cross fade requested beforehand counts this whole step.
  animator->Update(0.5f);
  ASSERT_TRUE(animator->IsInTransition(0));
  EXPECT_NEAR(animator->GetCurrentAnimatorClipInfo(0)[0].weight, 0.5f, 1e-5f);
  EXPECT_NEAR(animator->GetNextAnimatorClipInfo(0)[0].weight, 0.5f, 1e-5f);
  animator->Update(0.5f);
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("B"));
  // B has run since the fade began, so its clip of 1 second has made one full pass when the fade
  // ends.
  EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.0f, 1e-5f);
}

// An event reaches the object's components as a message and the animationEvent listeners as a
// call, and both counts must agree.
TEST_F(AnimationTest, EventsFireAsTheClockPasses) {
  auto clip = Clip("run", 1.0f, true);
  clip->AddEvent({0.5f, "OnEvent", "step", 0, 0, nullptr});
  auto ctrl = Object::Create<RuntimeAnimatorController>("c");
  ctrl->AddState("Run", clip);
  auto go = GameObject::Create("unit");
  auto listener = go->AddComponent<Listener>();
  auto animator = go->AddComponent<Animator>();
  animator->set_runtimeAnimatorController(ctrl);
  int raised = 0;
  animator->animationEvent().Add([&](const AnimationEvent& e) {
    EXPECT_EQ(e.stringParameter, "step");
    ++raised;
  });
  animator->Update(0.4f);
  EXPECT_TRUE(listener->received.empty());
  // The clock goes from 0.4 to 0.6 and crosses the event at 0.5. The next step of 2 s reaches 2.6,
  // and an event is raised for each pass it crosses, not once per Update.
  animator->Update(0.2f);
  EXPECT_EQ(listener->received, std::vector<std::string>{"step"});
  animator->Update(2.0f);  // passes 1.5 and 2.5
  EXPECT_EQ(listener->received.size(), 3u);
  EXPECT_EQ(raised, 3);
  animator->fireEvents = false;
  // Moves from 2.6 to 3.6, over the event at 3.5, which must stay silent now.
  animator->Update(1.0f);
  EXPECT_EQ(raised, 3);
}

TEST_F(AnimationTest, LegacyAnimationWrapModes) {
  auto anim = GameObject::Create("door")->AddComponent<Animation>();
  auto open = Clip("open", 1.0f);
  auto idle = Clip("idle", 2.0f);
  anim->clip = open;
  anim->AddClip(idle, "idle");
  anim->AddClip(open, "open");
  // Ends the test on a missing state, since the lines below dereference it.
  ASSERT_NE((*anim)["idle"], nullptr);
  (*anim)["idle"]->wrapMode = WrapMode::Loop;
  EXPECT_EQ((*anim)["idle"]->length(), 2.0f);
  EXPECT_EQ(anim->GetClipCount(), 2);

  // A frame of length 0 lets the component start without moving its clock, so the later times are
  // exact.
  loop.RunFrame(0.0f);  // start: plays the default clip
  EXPECT_TRUE(anim->IsPlaying("open"));
  loop.RunFrame(0.6f);
  EXPECT_FLOAT_EQ((*anim)["open"]->normalizedTime(), 0.6f);
  // Reaches 1.2 s in a clip of 1 s, so it ends and its time goes back to 0.
  loop.RunFrame(0.6f);
  EXPECT_FALSE(anim->IsPlaying("open")) << "a clip played once stops at its end";
  EXPECT_EQ((*anim)["open"]->time, 0.0f);

  ASSERT_TRUE(anim->Play("idle"));
  // 5 s in a looping clip of 2 s are 2.5 passes.
  anim->Step(5.0f);
  EXPECT_TRUE(anim->IsPlaying("idle"));
  EXPECT_FLOAT_EQ((*anim)["idle"]->normalizedTime(), 2.5f);

  (*anim)["idle"]->wrapMode = WrapMode::ClampForever;
  anim->Step(1.0f);
  EXPECT_TRUE(anim->IsPlaying("idle"));
  // ClampForever holds the time at the clip's length of 2 but still counts as playing, unlike the
  // clip played once above.
  EXPECT_FLOAT_EQ((*anim)["idle"]->time, 2.0f);

  LogCapture log;
  EXPECT_FALSE(anim->Play("missing"));
  EXPECT_EQ(log.Count(LogType::Warning, "could not be found"), 1);
  anim->Stop();
  EXPECT_FALSE(anim->isPlaying());
}

}  // namespace
}  // namespace engine

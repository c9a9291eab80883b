/*
 * Checks how an AnimationController picks an animation component and passes action names on to it,
 * and how a button click reaches the scene's door over the event bus. The fixture adds the UI and
 * test-scene registrations to the model tests, because the later tests build object trees from
 * JSON templates that name those components. The bus is a singleton that outlives a test body, so
 * the fixture releases it after each test. The bus tests rely on listener ids being slot indexes
 * that start at 0 on a new bus.
 */
#include "editor/test_scene/animation_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "editor/test_scene/event_manager.h"
#include "editor/test_scene/test_scene.h"
#include "engine/animation/animation_json.h"
#include "engine/graphics/camera.h"
#include "engine/object/template.h"
#include "engine/ui/toolkit.h"
#include "render/animation/animation_test_support.h"
#include "testing/near.h"

namespace Korvane::Animation::Runtime {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;

// The states carry the same names as the actions played in the test, because the facade hands the
// action name to the animator as the state name.
engine::Handle<engine::RuntimeAnimatorController> DoorController() {
  return engine::AnimatorControllerFromJson(
      {{"name", "Door"},
       {"states", {{{"name", "stand"}, {"loop", true}}, {{"name", "open"}, {"length", 1.5}}}}});
}

class AnimationFacadeTest : public AnimationModelTest {
 protected:
  void SetUp() override {
    AnimationModelTest::SetUp();
    engine::RegisterUiComponents();
    com::korvane::tools::RegisterTestSceneComponents();
  }
  void TearDown() override {
    AnimationModelTest::TearDown();
    // Released after the base teardown, so that a bus still used there is dropped as well and the
    // next test starts without old listeners.
    EventManager::Release();
  }
};

TEST_F(AnimationFacadeTest, TheFirstComponentFoundDecidesTheTypeAndIsEnabled) {
  struct Case {
    const char* what;
    bool player, animator, legacy;
    AnimationType expected;
  };
  const Case cases[] = {
      {"player before animator", true, true, false, AnimationType::GPUAnimation},
      {"animator before legacy", false, true, true, AnimationType::Animator},
      {"legacy alone", false, false, true, AnimationType::Animation},
      {"nothing", false, false, false, AnimationType::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto go = engine::GameObject::Create("model");
    // The component expected to win. It is filled once, in the order player, animator, legacy: in
    // "animator before legacy" the animator is stored first and the legacy component leaves it
    // alone.
    engine::Behaviour* chosen = nullptr;
    if (c.player) chosen = go->AddComponent<AnimationPlayer>().Get();
    if (c.animator) {
      auto a = go->AddComponent<engine::Animator>();
      if (!chosen) chosen = a.Get();
    }
    if (c.legacy) {
      auto a = go->AddComponent<engine::Animation>();
      if (!chosen) chosen = a.Get();
    }
    // Switched off beforehand, so that finding it enabled afterwards can only come from adding the
    // controller.
    if (chosen) chosen->set_enabled(false);
    // Cleared this late so that the warning counted below is the one from adding the controller.
    log.Clear();
    auto ac = go->AddComponent<AnimationController>();
    EXPECT_EQ(ac->type, c.expected);
    if (chosen) {
      EXPECT_TRUE(chosen->enabled());
    } else {
      EXPECT_EQ(log.Count(engine::LogType::Warning, "no animation component"), 1);
      ac->Play("run");  // nothing to play: only the name is kept
      EXPECT_EQ(ac->m_curActionName, "run");
    }
  }
}

TEST_F(AnimationFacadeTest, PlayerStartsEachNewActionOnceWithLoopAndReverse) {
  auto player = MakeModel();
  auto ac = player->gameObject()->AddComponent<AnimationController>();
  ASSERT_EQ(ac->type, AnimationType::GPUAnimation);
  Renderer(player).started.clear();  // the model's own first clip

  // The arguments after the name are loop and reverse. The repeat passes false for both, so the
  // flags still being true below shows that a repeated action does not even update them.
  ac->Play("run", true, true);
  ac->Play("run", false, false);  // the current action: nothing happens
  EXPECT_THAT(Renderer(player).started, ElementsAre("Hero_Run"));
  EXPECT_TRUE(player->mLoop);
  EXPECT_TRUE(player->mReverse);

  ac->Play("idle", false, false);
  // With "idle" in between, "run" counts as a new action again and starts a third clip, this time
  // with reverse off.
  ac->Play("run", true, false);
  EXPECT_THAT(Renderer(player).started, ElementsAre("Hero_Run", "Hero_Idle", "Hero_Run"));
  EXPECT_FALSE(player->mReverse);
  EXPECT_EQ(ac->m_curActionName, "run");
}

TEST_F(AnimationFacadeTest, AnimatorPlaysStatesAndLegacyPlaysClipsByName) {
  auto door = engine::GameObject::Create("door");
  auto animator = door->AddComponent<engine::Animator>();
  animator->set_runtimeAnimatorController(DoorController());
  auto ac = door->AddComponent<AnimationController>();
  ac->Play("open");
  // No frame runs between Play and this query, so the state has to change at once.
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("open"));
  // Asked again after the animator moved on by itself, the facade leaves it.
  animator->Play("stand");
  // The facade compares the name with the action it was last given, not with the state the
  // animator is in. It was last given "open", so this call is a repeat.
  ac->Play("open");
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("stand"));

  auto hero = engine::GameObject::Create("hero");
  auto legacy = hero->AddComponent<engine::Animation>();
  for (const char* n : {"stand", "run"})
    legacy->AddClip(engine::AnimationClipFromJson({{"name", n}, {"length", 2}, {"wrapMode", 2}}),
                    n);
  auto hac = hero->AddComponent<AnimationController>();
  ASSERT_EQ(hac->type, AnimationType::Animation);
  hac->Play("run", false, true);
  EXPECT_TRUE(legacy->IsPlaying("run"));
  // Moves the clip of length 2 to time 0.5. A restart by the repeated Play would put the time back
  // to 0, which is what the check below would notice.
  legacy->Step(0.5f);
  hac->Play("run");
  EXPECT_FLOAT_EQ((*legacy)["run"]->time, 0.5f) << "not started again";
  hac->Play("stand");
  EXPECT_TRUE(legacy->IsPlaying("stand"));
  EXPECT_FALSE(legacy->IsPlaying("run"));
}

// The door and its button as the scene's template gives them.
json DoorScene() {
  // The UI component's "BtnPlay" path is resolved below the UI object that carries the component,
  // not from the stage's root.
  json button = {{"name", "BtnPlay"}, {"components", {{{"type", "Button"}}}}};
  return {
      {"name", "Stage"},
      {"children",
       {{{"name", "Door"},
         {"position", {0, 0, 4}},
         {"components", {{{"type", "TestAnimator"}}}},
         {"children",
          {{{"name", "Body"},
            {"components",
             {{{"type", "Animator"},
               {"fields",
                {{"controller", {{"states", {{{"name", "stand"}}, {{"name", "open"}}}}}}}}}}}}}}},
        {{"name", "UI"},
         {"components", {{{"type", "TestAnimatorUI"}, {"fields", {{"btnPlay", "BtnPlay"}}}}}},
         {"children", {button}}}}}};
}

TEST_F(AnimationFacadeTest, PlayButtonTogglesTheDoorBetweenOpenAndStand) {
  // Position and tag are set before the stage is built, because the door's expected camera
  // placement, checked right after the build, starts from this spot.
  camera->transform().set_position({0, 3, -10});
  camera->gameObject()->set_tag("MainCamera");
  auto stage = engine::BuildTemplateObject(DoorScene(), "Assets/Scenes/AnimationTest.scene.json");
  ASSERT_TRUE(stage);
  auto door = stage->transform().Find("Door")->GetComponent<TestAnimator>();
  // The Animator sits on the child "Body", so this also checks that the door found it below
  // itself.
  ASSERT_TRUE(door && door->animator);
  EXPECT_EQ(door->curState, "stand");

  // The camera looks at the door from 2 units along its old line of sight.
  const engine::Vector3 toward =
      (engine::Vector3(0, 0, 4) - engine::Vector3(0, 3, -10)).normalized();
  // The old line of sight is (0, -3, 14), about 14.32 long, so 2 units back from the door is
  // roughly (0, 0.42, 2.04).
  Korvane::testing::ExpectNear(camera->transform().position(),
                               engine::Vector3(0, 0, 4) - toward * 2);
  Korvane::testing::ExpectNear(camera->transform().forward(), toward);

  Step();  // the button is wired before the first frame
  auto button = stage->transform().Find("UI/BtnPlay")->GetComponent<engine::Button>();
  std::vector<std::string> states;
  // Three clicks cover both directions of the toggle and its return to the first one.
  for (int i = 0; i < 3; ++i) {
    button->onClick.Invoke();
    states.push_back(door->curState);
    EXPECT_TRUE(door->animator->GetCurrentAnimatorStateInfo(0).IsName(door->curState));
  }
  EXPECT_THAT(states, ElementsAre("open", "stand", "open"));

  // Another state stays as it is, and is played again.
  door->curState = "closing";
  EventManager::I().Call(TestAnimator::kPlayEvent);
  EXPECT_EQ(door->curState, "closing");

  // A door that is gone no longer listens.
  engine::Object::DestroyImmediate(door->gameObject());
  // The button outlives the door and still sends its event. A listener left in the bus would now
  // run against a destroyed component.
  button->onClick.Invoke();
  EXPECT_EQ(log.Count(engine::LogType::Exception), 0);
}

TEST_F(AnimationFacadeTest, DoorGoneAfterItsBusWasDisposedLeavesTheNewBusAlone) {
  auto first = engine::BuildTemplateObject(DoorScene(), "Assets/Scenes/AnimationTest.scene.json");
  ASSERT_TRUE(first);
  auto oldDoor = first->transform().Find("Door")->GetComponent<TestAnimator>();
  ASSERT_TRUE(oldDoor);
  // Clears the lists and releases the singleton, so the next I() makes an empty bus whose ids
  // start at 0 again.
  EventManager::I().Dispose();

  // The new bus gives the new door the same id the old door had.
  auto second = engine::BuildTemplateObject(DoorScene(), "Assets/Scenes/AnimationTest.scene.json");
  ASSERT_TRUE(second);
  auto door = second->transform().Find("Door")->GetComponent<TestAnimator>();
  ASSERT_TRUE(door);
  // Both doors hold id 0, each from its own bus. If the old door removed id 0 from the current
  // bus, it would empty the new door's slot, and the call below would leave that door at "stand".
  engine::Object::DestroyImmediate(oldDoor->gameObject());

  EventManager::I().Call(TestAnimator::kPlayEvent);
  EXPECT_EQ(door->curState, "open");
}

TEST_F(AnimationFacadeTest, ButtonPathThatFindsNothingIsLogged) {
  json ui = {{"name", "UI"},
             {"components", {{{"type", "TestAnimatorUI"}, {"fields", {{"btnPlay", "Missing"}}}}}}};
  auto go = engine::BuildTemplateObject(ui, "test");
  // Runs a frame with the button missing. The count of 1 below also shows that the failed lookup
  // is not repeated.
  Step();
  EXPECT_FALSE(go->GetComponent<TestAnimatorUI>()->btnPlay);
  EXPECT_EQ(log.Count(engine::LogType::Error, "no engine.UI.Button at \"Missing\""), 1);
}

}  // namespace
}  // namespace Korvane::Animation::Runtime

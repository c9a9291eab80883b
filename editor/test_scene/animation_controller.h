#pragma once
// The animation test scene's models: a door that toggles between two animator
// states on the scene's play event and the button that raises it, and a
// facade that plays an action by name on whichever animation component a
// model carries.
//
// Main thread only.

#include <any>
#include <memory>
#include <string>

#include "editor/test_scene/template_refs.h"
#include "engine/animation/animation.h"
#include "engine/object/game_object.h"
#include "engine/ui/widgets.h"
#include "render/animation/animation_player.h"

class EventManager;

// Which animation component an AnimationController drives.
enum class AnimationType : int { Animation = 0, Animator = 1, GPUAnimation = 2, None = 3 };

// Plays the action on the model's animation player, animator or legacy
// animation component, found on its own object when it wakes (in that order
// of preference). Asking again for the action already current does nothing.
class AnimationController final : public engine::Behaviour {
  ENGINE_TYPE(AnimationController, "AnimationController")

  AnimationController();
  ~AnimationController() override;

  engine::Handle<Korvane::Animation::Runtime::AnimationPlayer> m_animationPlayer;
  engine::Handle<engine::Animator> m_animator;
  engine::Handle<engine::Animation> m_animation;
  AnimationType type = AnimationType::None;
  std::string m_curActionName;

  // Loop and reverse reach only the animation player; the animator plays the
  // state and the legacy component the clip of that name.
  void Play(const std::string& actionName, bool isLoop = true, bool isReverse = false);

 protected:
  void Awake() override;
};

// On the scene's play event the model's animator goes from "stand" to
// "open" and back. When it wakes it turns the main camera to look at it from
// 2 units away.
class TestAnimator final : public engine::Behaviour {
  ENGINE_TYPE(TestAnimator, "TestAnimator")

  static constexpr const char* kPlayEvent = "Test_Play_Animator";

  TestAnimator();
  ~TestAnimator() override;

  engine::Handle<engine::Animator> animator;
  std::string curState;

  void DegListenPlayAnimator(const std::any& arg);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  // The bus the listener was added to: a bus disposed since then is not
  // touched, and a newer one's slot of the same id is not emptied.
  std::weak_ptr<EventManager> bus_;
  int listener_ = -1;
};

// The scene's play button: a click raises the play event.
class TestAnimatorUI final : public engine::Behaviour {
  ENGINE_TYPE(TestAnimatorUI, "TestAnimatorUI")

  TestAnimatorUI();
  ~TestAnimatorUI() override;

  engine::Handle<engine::Button> btnPlay;
  DeferredRefs templateRefs;

  void OnClickPlay();

 protected:
  void Start() override;
};

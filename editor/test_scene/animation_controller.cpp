/*
 * Plays named animations on test models and connects a button to a door through an event bus. A
 * click calls the play event, the TestAnimator listening on the bus flips its state name, and its
 * animator plays that state. Callbacks hold handles instead of raw pointers, so they do nothing
 * once their component is gone. AnimationController works apart from this: Awake picks one
 * component, and Play sends names to it.
 */
#include "editor/test_scene/animation_controller.h"

#include "core/log.h"
#include "editor/test_scene/event_manager.h"
#include "engine/graphics/camera.h"
#include "engine/object/transform.h"

using Korvane::Animation::Runtime::AnimationPlayer;

AnimationController::AnimationController() = default;
AnimationController::~AnimationController() = default;

void AnimationController::Awake() {
  m_animationPlayer = GetComponent<AnimationPlayer>();
  m_animator = GetComponent<engine::Animator>();
  m_animation = GetComponent<engine::Animation>();
  if (m_animationPlayer) {
    type = AnimationType::GPUAnimation;
    m_animationPlayer->set_enabled(true);
  } else if (m_animator) {
    type = AnimationType::Animator;
    m_animator->set_enabled(true);
  } else if (m_animation) {
    type = AnimationType::Animation;
    m_animation->set_enabled(true);
  } else {
    // The model cannot animate; Play then only keeps the action's name.
    type = AnimationType::None;
    Korvane::Log::w("AnimationController on " + name() + ": the model has no animation component");
  }
}

// Compares only the name, so Play("run", true) followed by Play("run", false) leaves the loop
// running, and an action that has finished can't be restarted by its own name. Another name has to
// come in between.
void AnimationController::Play(const std::string& actionName, bool isLoop, bool isReverse) {
  if (actionName == m_curActionName) return;
  m_curActionName = actionName;
  switch (type) {
    case AnimationType::GPUAnimation:
      if (m_animationPlayer) m_animationPlayer->Play(actionName, isLoop, isReverse);
      break;
    case AnimationType::Animator:
      if (m_animator) m_animator->Play(actionName);
      break;
    case AnimationType::Animation:
      if (m_animation) m_animation->Play(actionName);
      break;
    case AnimationType::None:
      break;
  }
}

TestAnimator::TestAnimator() = default;
TestAnimator::~TestAnimator() = default;

void TestAnimator::Awake() {
  if (auto cam = engine::Camera::main()) {
    engine::Transform& camera = cam->transform();
    const engine::Vector3 target = transform().position();
    camera.LookAt(target);
    const engine::Vector3 toward = (target - camera.position()).normalized();
    // Moves the camera along its line of sight, so the rotation from LookAt stays right. With the
    // model at the origin and the camera at (0, 3, 4), it ends at (0, 1.2, 1.6).
    camera.set_position(target - toward * 2.0f);
  }
  // Only recorded, not played: the first event therefore plays "open".
  curState = "stand";
  animator = GetComponentInChildren<engine::Animator>();
  // A handle, not this: a call after the model is gone finds nothing.
  engine::Handle<TestAnimator> self(this);
  auto bus = EventManager::Shared();
  listener_ = bus->Add(kPlayEvent, [self](const std::any& arg) {
    if (self) self->DegListenPlayAnimator(arg);
  });
  bus_ = bus;
}

// Resetting both fields makes a second call harmless, and the id test skips a component whose
// Awake never added a listener.
void TestAnimator::OnDestroy() {
  if (auto bus = bus_.lock(); bus && listener_ >= 0) bus->Del(kPlayEvent, listener_);
  bus_.reset();
  listener_ = -1;
}

// The state flips even without an animator, and the event's argument is ignored, which is why
// OnClickPlay can send an empty one.
void TestAnimator::DegListenPlayAnimator(const std::any&) {
  if (curState == "stand")
    curState = "open";
  else if (curState == "open")
    curState = "stand";
  if (animator) animator->Play(curState);
}

TestAnimatorUI::TestAnimatorUI() = default;
TestAnimatorUI::~TestAnimatorUI() = default;

void TestAnimatorUI::Start() {
  templateRefs.Resolve();
  if (!btnPlay) return;
  engine::Handle<TestAnimatorUI> self(this);
  btnPlay->onClick.AddListener([self] {
    if (self) self->OnClickPlay();
  });
}

void TestAnimatorUI::OnClickPlay() { EventManager::I().Call(TestAnimator::kPlayEvent, {}); }

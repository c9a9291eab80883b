#pragma once
// Components that move a camera's view or an object's pose for an effect, on
// the main thread from the engine's callbacks:
//
//   TavixShakeControl  after a delay, shakes a tagged camera's viewport for a
//                      while, then puts it back to the full screen
//   Billboard          turns its object to the main camera's rotation before
//                      the object is drawn
//   HaloAutoRotation   spins its object about its own up axis
//   HitPlay            ends an interface hit-mark animation: restores scale
//                      and opacity and hides the object
//
// Settings are public fields set by effect content.

#include "engine/animation/animation.h"
#include "engine/graphics/camera.h"
#include "engine/math/math.h"
#include "engine/object/game_object.h"
#include "engine/ui/graphic.h"

namespace Korvane {

// Which camera a shake moves; the value's name is the scene tag looked up.
enum class CamerTag : int { MainCamera = 0, ShowModel = 1 };
const char* CamerTagName(CamerTag tag);

class TavixShakeControl : public engine::Behaviour {
  ENGINE_TYPE(TavixShakeControl, "TavixShakeControl")

  TavixShakeControl();
  ~TavixShakeControl() override;

  // Seconds from enabling to the start of the shake.
  float StartTime = 1;
  float shakeTime = 1;
  // Largest viewport offset per axis, in thousandths of the screen.
  float shakeRange = 5;
  CamerTag camerTag = CamerTag::MainCamera;

  float time = 0;
  float _time = 0;
  bool end = false;
  engine::Handle<engine::Camera> cam;

 protected:
  void OnEnable() override;
  void Update() override;
};

class Billboard : public engine::Behaviour {
  ENGINE_TYPE(Billboard, "Billboard")

  Billboard();
  ~Billboard() override;

  // Before a camera draws the object: its world rotation becomes the main
  // camera's; without a main camera nothing changes.
  void OnWillRenderObject();

 protected:
  void Awake() override;

 private:
  engine::Handle<engine::Renderer> renderer_;
  int will_render_id_ = 0;
};

class HaloAutoRotation : public engine::Behaviour {
  ENGINE_TYPE(HaloAutoRotation, "HaloAutoRotation")

  HaloAutoRotation();
  ~HaloAutoRotation() override;

  // Degrees per second.
  float speed = 30;

 protected:
  void Update() override;
};

class HitPlay : public engine::Behaviour {
  ENGINE_TYPE(HitPlay, "HitPlay")

  HitPlay();
  ~HitPlay() override;

  // The end event of the hit-mark animation.
  void PlayEnd();

  engine::Vector3 m_Scale;
  engine::Handle<engine::Image> m_Image;
  engine::Handle<engine::Animator> m_Animator;

 protected:
  void Start() override;
};

}  // namespace Korvane

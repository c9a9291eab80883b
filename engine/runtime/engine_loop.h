#pragma once
// The headless frame loop. One engine world per process at a time: making a
// loop while another exists throws std::logic_error. Destroying the loop resets
// every engine state (scenes, objects, time, routines, delayed calls, player
// preferences cache, Application/Screen/SystemInfo settings, event listeners),
// so each test can start from a fresh world. The destructor runs no callbacks;
// call Quit() for the orderly shutdown.
//
// RunFrame(dt), in this order:
//   1. time advances by dt (game time by dt * timeScale), frameCount + 1;
//   2. the main-thread dispatcher is drained;
//   3. asynchronous scene operations started earlier complete;
//   4. Start for every behaviour that has not started yet;
//   5. FixedUpdate once per fixed step of game time elapsed, then trigger
//      contacts are compared with the last frame (TriggerContacts::Update);
//   6. Update; then due delayed calls (Invoke);
//   7. routines waiting for a frame, seconds, frames or a condition;
//   8. LateUpdate, then every enabled camera renders (RenderAllCameras);
//   9. routines waiting for the end of the frame;
//  10. deferred destruction (Destroy), then a requested quit (Application::Quit).
//
//   engine::EngineLoop loop;            // a test
//   auto go = engine::GameObject::Create("x");
//   loop.RunFrame(0.1f);

#include <thread>

namespace engine {

class EngineLoop {
 public:
  EngineLoop();
  ~EngineLoop();
  EngineLoop(const EngineLoop&) = delete;
  EngineLoop& operator=(const EngineLoop&) = delete;

  // The live loop, or null.
  static EngineLoop* Current();

  // One frame of dt seconds (negative counts as 0). Does nothing after Quit.
  void RunFrame(float dt);

  // OnApplicationPause(paused) / OnApplicationFocus(focused) to the behaviours
  // of active objects; calls with the current state again are passed on too.
  void Pause(bool paused);
  void Focus(bool focused);
  bool IsPaused() const { return paused_; }
  bool IsFocused() const { return focused_; }

  // Raises Application's low-memory event.
  void RaiseLowMemory();

  // OnApplicationQuit to the behaviours of active objects, the player
  // preferences saved, every object destroyed (with OnDisable/OnDestroy).
  // Runs once; later frames do nothing.
  void Quit();
  // True once Quit has started.
  bool IsQuitting() const { return quitting_; }
  // Application::Quit was called (the loop quits at the end of that frame).
  bool QuitRequested() const;

 private:
  void RunFrameBody(float dt);
  bool paused_ = false;
  bool focused_ = true;
  bool quitting_ = false;
  int log_listener_ = 0;
};

}  // namespace engine

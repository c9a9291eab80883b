/*
 * Drives the engine world frame by frame and tears it down. The constructor claims the single
 * global slot, names the calling thread the main thread and hooks the log. RunFrame guards against
 * re-entry and quit requests around RunFrameBody, which runs the passes in a fixed order. Quit is
 * the shutdown that sends callbacks, while the destructor resets the shared state. The global
 * World carries the time, the objects and the in_frame flag these methods share.
 */
#include "engine/runtime/engine_loop.h"

#include <stdexcept>

#include "engine/detail/world.h"
#include "engine/graphics/camera.h"
#include "engine/physics/trigger_contacts.h"
#include "engine/runtime/application.h"
#include "engine/runtime/dispatcher.h"
#include "engine/runtime/log.h"
#include "engine/runtime/time.h"
#include "engine/ui/canvas_update.h"
#include "engine/ui/font.h"

namespace engine {
namespace {

EngineLoop* g_current = nullptr;

// Set while the log-message event is being delivered on this thread, so that a
// listener that logs does not feed its own entries back to itself.
thread_local bool t_delivering_log = false;

// An entry queued under another world generation is dropped, so a late log does not reach
// listeners of a newer world. Each listener runs guarded, so one that throws neither stops the
// rest nor leaves the flag set.
void DeliverLog(const LogEntry& entry, int generation) {
  if (t_delivering_log || detail::World::Get().generation != generation) return;
  t_delivering_log = true;
  Application::logMessageReceived().InvokeEach([&](const auto& fn) {
    detail::Guarded([&] { fn(entry.message, entry.stack_trace, entry.type); });
  });
  t_delivering_log = false;
}

}  // namespace

EngineLoop::EngineLoop() {
  // Tested before anything is changed, so a refused second loop leaves the live one untouched.
  if (g_current != nullptr)
    throw std::logic_error("an EngineLoop already exists; there is one engine world per process");
  g_current = this;
  MainThreadDispatcher::SetMainThread(std::this_thread::get_id());
  auto& world = detail::World::Get();
  world.EnsureInitialScene();
  world.time.start = std::chrono::steady_clock::now();
  detail::SetPlaying(true);
  const int generation = world.generation;
  // The listener runs on whichever thread logs, so the generation is captured by value here rather
  // than read from the world there.
  log_listener_ = Debug::AddListener([generation](const LogEntry& entry) {
    if (t_delivering_log) return;
    if (MainThreadDispatcher::IsMainThread()) {
      DeliverLog(entry, generation);
    } else {
      MainThreadDispatcher::Post([entry, generation] { DeliverLog(entry, generation); });
    }
  });
}

EngineLoop::~EngineLoop() {
  // Unhooked first, so logs made during the teardown no longer reach the event.
  Debug::RemoveListener(log_listener_);
  MainThreadDispatcher::Shutdown();
  detail::World::Get().Reset();
  detail::ResetPlayerPrefsState();
  detail::ResetResourcesState();
  detail::ResetApplicationState();
  SceneManager::sceneLoaded().Clear();
  SceneManager::sceneUnloaded().Clear();
  SceneManager::activeSceneChanged().Clear();
  Font::textureRebuilt().Clear();
  detail::SetPlaying(false);
  g_current = nullptr;
}

EngineLoop* EngineLoop::Current() { return g_current; }

bool EngineLoop::QuitRequested() const { return Application::QuitRequested(); }

void EngineLoop::RunFrame(float dt) {
  if (quitting_) return;
  auto& world = detail::World::Get();
  if (world.in_frame) {
    Debug::LogError("EngineLoop::RunFrame called from inside a frame; ignored");
    return;
  }
  // A request made between frames quits at once, without running another frame or advancing time.
  if (Application::QuitRequested()) {
    Quit();
    return;
  }
  world.in_frame = true;
  RunFrameBody(dt);
  world.in_frame = false;
  if (Application::QuitRequested()) Quit();
}

void EngineLoop::RunFrameBody(float dt) {
  auto& world = detail::World::Get();
  auto& t = world.time;
  if (!(dt > 0.0f)) dt = 0.0f;  // also catches NaN
  t.unscaled_delta = dt;
  t.delta = dt * t.scale;
  t.unscaled_time += dt;
  t.time += static_cast<double>(t.delta);
  ++t.frame;

  MainThreadDispatcher::Drain();
  world.RunSceneOperations();
  world.RunStartPass();
  world.RunFixedUpdates();
  TriggerContacts::Update();
  world.RunUpdatePass();
  world.RunInvokes();
  detail::RunRoutinePass();
  world.RunLateUpdatePass();
  // Graphics changed this frame rebuild once, before anything is drawn.
  CanvasUpdateRegistry::PerformUpdate();
  // Cameras render between the late update and the end of the frame, so a pass
  // attached to a camera has run by the time end-of-frame routines resume.
  RenderAllCameras();
  detail::MarkEndOfFrameStarted(t.frame);
  detail::RunEndOfFramePass();
  world.RunDeferredDestruction();
  world.CompactBehaviours();
  world.ReleaseGraveyard();
}

void EngineLoop::Pause(bool paused) {
  paused_ = paused;
  if (!quitting_) detail::World::Get().SendPause(paused);
}

void EngineLoop::Focus(bool focused) {
  focused_ = focused;
  if (!quitting_) detail::World::Get().SendFocus(focused);
}

void EngineLoop::RaiseLowMemory() {
  if (quitting_) return;
  Application::lowMemory().InvokeEach([](const auto& fn) { detail::Guarded([&] { fn(); }); });
}

void EngineLoop::Quit() {
  if (quitting_) return;
  // Set before any callback, so a Quit call from OnApplicationQuit returns at once.
  quitting_ = true;
  auto& world = detail::World::Get();
  world.SendQuit();
  // Saved after the quit callbacks, so preferences they change are included.
  detail::SavePlayerPrefsIfChanged();
  // Destroying every object also stops every routine and delayed call.
  world.DestroyEverything();
  world.invokes.clear();
  // Inside a frame the running passes may still be using the objects; RunFrameBody releases them
  // at its end.
  if (!world.in_frame) world.ReleaseGraveyard();
}

}  // namespace engine

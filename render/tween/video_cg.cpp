/*
 * Drives a video player found on the component's own object, copies its picture to a raw image on
 * every update while it plays, and passes the prepared and end events on to script callbacks.
 * Awake finds the parts and subscribes; without a player the playback methods do nothing. Register
 * stores the script functions and their shared table, and the event handlers call them through
 * CallWith. OnDestroy and the destructor both undo the subscriptions and release the script
 * references.
 */
#include "render/tween/video_cg.h"

#include <exception>
#include <utility>

#include "binding/stack.h"
#include "core/logman.h"
#include "engine/audio/audio_clip.h"
#include "engine/runtime/resources.h"

namespace Korvane {

namespace {

// The stored function and table are held anew for the call: the callback may
// dispose of them while it runs.
void CallWith(const Lua::LuaFunction& stored, const Lua::LuaTable& self) {
  if (!stored.IsLive()) return;
  const Lua::LuaFunction func = stored.Clone();
  const Lua::LuaTable table = self.Clone();
  // An error raised by the script ends here as a log entry, so it does not travel up into the
  // player's event that led to this call.
  try {
    func.Call(table);
  } catch (const std::exception& e) {
    Logman::LogException(e);
  }
}

}  // namespace

VideoCG::VideoCG() = default;

// Repeats the work of OnDestroy, so that the release does not depend on it having run. After a
// first pass the subscription handle is null and Unsubscribe does nothing more.
VideoCG::~VideoCG() {
  Unsubscribe();
  DisposeAll();
}

void VideoCG::Awake() {
  // Set before the early return below, so a woken component without a player is not reported as
  // asleep.
  m_IsAwake = true;
  auto go = gameObject();
  rawImg = go->GetComponent<engine::RawImage>();
  video = go->GetComponent<engine::VideoPlayer>();
  engine::VideoPlayer* player = video.Get();
  if (player == nullptr) return;
  player->playOnAwake = false;
  // The handlers find this component through a handle: the player may
  // outlive it.
  engine::Handle<VideoCG> self(this);
  prepareId_ = player->prepareCompleted().Add([self](engine::VideoPlayer&) {
    if (self) self->OnPrepareCompleted();
  });
  endId_ = player->loopPointReached().Add([self](engine::VideoPlayer&) {
    if (self) self->OnEndReached();
  });
  errorId_ = player->errorReceived().Add([](engine::VideoPlayer&, const std::string& message) {
    Logman::LogErrorFormat("Error: VideoPlayer is error {0}", {message});
  });
  droppedId_ = player->frameDropped().Add(
      [](engine::VideoPlayer&, long long) { Logman::LogError("video frame is dropped"); });
  // Kept apart from the public `video`, which other code can reassign: the ids are valid only on
  // the player that issued them.
  subscribed_ = video;
  player->audioOutputMode = engine::VideoAudioOutputMode::AudioSource;
  player->SetTargetAudioSource(0, go->GetComponent<engine::AudioSource>());
}

void VideoCG::Unsubscribe() {
  if (engine::VideoPlayer* player = subscribed_.Get()) {
    player->prepareCompleted().Remove(prepareId_);
    player->loopPointReached().Remove(endId_);
    player->errorReceived().Remove(errorId_);
    player->frameDropped().Remove(droppedId_);
  }
  subscribed_ = nullptr;
}

void VideoCG::OnDestroy() {
  Unsubscribe();
  DisposeAll();
}

void VideoCG::Update() {
  engine::RawImage* image = rawImg.Get();
  engine::VideoPlayer* player = video.Get();
  // Nothing is written while paused or stopped, so the image keeps the last texture it was given.
  if (image == nullptr || player == nullptr || !player->clip() || !player->isPlaying()) return;
  image->set_texture(player->texture());
}

void VideoCG::StartPlay(const std::string& name) {
  Logman::Log("==============play-name:" + name);
  if (engine::VideoPlayer* player = video.Get())
    player->set_clip(engine::Resources::Load<engine::VideoClip>(name));
  Play();
}

void VideoCG::Play() {
  engine::VideoPlayer* player = video.Get();
  if (player != nullptr && player->clip() && !player->isPlaying()) player->Play();
}

void VideoCG::Pause() {
  engine::VideoPlayer* player = video.Get();
  if (player != nullptr && player->isPlaying()) player->Pause();
}

void VideoCG::Stop() {
  engine::VideoPlayer* player = video.Get();
  if (player != nullptr && player->isPlaying()) player->Stop();
}

bool VideoCG::isPlaying() const {
  const engine::VideoPlayer* player = video.Get();
  return player != nullptr && player->isPlaying();
}

void VideoCG::set_clip(const engine::Handle<engine::VideoClip>& clip) {
  engine::VideoPlayer* player = video.Get();
  if (player == nullptr) return;
  // Stored only after the player check, so clip() never reports a clip that was refused for want
  // of a player.
  m_clip = clip;
  player->set_clip(clip);
}

void VideoCG::WarnIfAsleep() {
  if (!m_IsAwake) Logman::LogError("This GameObject(" + name() + ") is not activated");
}

// The warning does not stop the registration. As one table serves both events, registering prepare
// with table A and then end with table B makes both callbacks receive B.
void VideoCG::Register(Lua::LuaFunction& stored, Lua::LuaFunction func, Lua::LuaTable self) {
  WarnIfAsleep();
  if (self.IsLive()) {
    m_LuaSelf.Dispose();
    m_LuaSelf = std::move(self);
  }
  if (func.IsLive()) {
    stored.Dispose();
    stored = std::move(func);
  }
}

void VideoCG::AddVideoPrepareCompleted(Lua::LuaFunction func, Lua::LuaTable self) {
  Register(m_VideoPrepareCallBack, std::move(func), std::move(self));
}

void VideoCG::AddVideoEndReached(Lua::LuaFunction func, Lua::LuaTable self) {
  Register(m_VideoEndReachedCallBack, std::move(func), std::move(self));
}

void VideoCG::DisposeAll() {
  m_VideoPrepareCallBack.Dispose();
  m_VideoEndReachedCallBack.Dispose();
  m_LuaSelf.Dispose();
}

void VideoCG::OnPrepareCompleted() {
  engine::VideoPlayer* player = video.Get();
  if (player == nullptr) return;
  // The player may already be playing when the event arrives, so it is started only if needed, and
  // before the script runs, which lets the callback pause or stop it.
  if (!player->isPlaying()) player->Play();
  CallWith(m_VideoPrepareCallBack, m_LuaSelf);
}

void VideoCG::OnEndReached() {
  if (!video) return;
  CallWith(m_VideoEndReachedCallBack, m_LuaSelf);
}

ENGINE_REGISTER_COMPONENT(VideoCG);

}  // namespace Korvane

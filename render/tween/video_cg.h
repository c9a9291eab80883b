#pragma once
// VideoCG: plays a video cut-scene onto the UI raw image of its object, with
// the sound through the audio source beside it, and calls scripts back when
// the video is prepared and when it reaches its end.
//
//   cg->AddVideoPrepareCompleted(std::move(onReady), self);
//   cg->AddVideoEndReached(std::move(onEnd), {});   // keeps the table given before
//   cg->StartPlay("Video/Intro");                    // a clip of the built-in resources
//
// Preparation completes a frame after Play; the player then plays and the
// prepare callback runs. The callbacks stay registered after they run: each
// preparation and each end calls them again, each with the one table. A
// callback that raises is logged; one that disposes the callbacks finishes on
// its own holds. Main thread only.

#include <string>

#include "binding/ref.h"
#include "engine/animation/video.h"
#include "engine/object/game_object.h"
#include "engine/ui/graphic.h"

namespace Korvane {

class VideoCG : public engine::Behaviour {
  ENGINE_TYPE(VideoCG, "Korvane.VideoCG")

  VideoCG();
  ~VideoCG() override;

  // Logs the name, gives the player the built-in video clip of that name (none
  // when there is no such clip) and plays. The clip property is left as it was.
  void StartPlay(const std::string& name);
  // Each only when the player exists: Play when it has a clip and is not
  // playing; Pause and Stop when it is playing.
  void Play();
  void Pause();
  void Stop();

  // A given table replaces the stored one (which serves both callbacks); a
  // given function replaces that event's function. Absent ones stay.
  void AddVideoPrepareCompleted(Lua::LuaFunction func, Lua::LuaTable self);
  void AddVideoEndReached(Lua::LuaFunction func, Lua::LuaTable self);
  // Releases both functions and the table.
  void DisposeAll();

  engine::Handle<engine::VideoClip> clip() const { return m_clip; }
  // Ignored while there is no player.
  void set_clip(const engine::Handle<engine::VideoClip>& clip);
  bool isPlaying() const;

  engine::Handle<engine::RawImage> rawImg;
  engine::Handle<engine::VideoPlayer> video;

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void WarnIfAsleep();
  void Register(Lua::LuaFunction& stored, Lua::LuaFunction func, Lua::LuaTable self);
  void OnPrepareCompleted();
  void OnEndReached();
  void Unsubscribe();

  engine::Handle<engine::VideoClip> m_clip;
  Lua::LuaTable m_LuaSelf;
  Lua::LuaFunction m_VideoPrepareCallBack;
  Lua::LuaFunction m_VideoEndReachedCallBack;
  bool m_IsAwake = false;
  // The player the events were subscribed on, and the subscriptions.
  engine::Handle<engine::VideoPlayer> subscribed_;
  int prepareId_ = 0;
  int endId_ = 0;
  int errorId_ = 0;
  int droppedId_ = 0;
};

}  // namespace Korvane

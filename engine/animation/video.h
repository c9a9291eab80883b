#pragma once
// Video playback as data: clips with a length, and a player whose clock runs
// with the engine's frame time. Nothing is decoded headless; the player's
// texture is a render target of the clip's size, cleared to black.
//
//   auto player = go->AddComponent<engine::VideoPlayer>();
//   player->set_clip(engine::Object::Create<engine::VideoClip>("Intro", 12.0));
//   player->loopPointReached().Add([](engine::VideoPlayer&) { ... });
//   player->Play();   // prepares first (prepareCompleted), then plays
//
// Preparing completes at the player's next frame update, as an asynchronous
// preparation would; a player without a clip, or with a URL (no decoding
// headless), reports an error on errorReceived instead.

#include <string>
#include <string_view>

#include "engine/graphics/render_texture.h"
#include "engine/object/game_object.h"
#include "engine/runtime/event.h"

namespace engine {

class VideoClip final : public Object {
  ENGINE_TYPE(VideoClip, "engine.VideoClip")

  explicit VideoClip(std::string name = "", double length = 0.0, double frameRate = 30.0,
                     int width = 1280, int height = 720);

  double length = 0.0;  // seconds
  double frameRate = 30.0;
  int width = 1280;
  int height = 720;
  std::string originalPath;
  unsigned audioTrackCount = 1;

  long long frameCount() const;

  // The built-in resource "<name>.video.json" (Resources), a description of
  // the clip as the package ships it: {"length": 12.5, "frameRate": 30,
  // "width": 1280, "height": 720, "audioTracks": 1}, each optional. Null,
  // with an error logged, when it is not such a description; null without a
  // message when there is none. Loads of one name give the same clip while it
  // lives.
  static Handle<VideoClip> LoadResource(std::string_view name);
};

enum class VideoSource : int { VideoClip = 0, Url = 1 };
enum class VideoRenderMode : int {
  CameraFarPlane = 0,
  CameraNearPlane = 1,
  RenderTexture = 2,
  MaterialOverride = 3,
  APIOnly = 4
};
enum class VideoAudioOutputMode : int { None = 0, AudioSource = 1, Direct = 2, APIOnly = 3 };

class VideoPlayer : public Behaviour {
  ENGINE_TYPE(VideoPlayer, "engine.VideoPlayer")

  VideoPlayer();
  ~VideoPlayer() override;

  VideoSource source = VideoSource::VideoClip;
  Handle<VideoClip> clip() const { return clip_; }
  // A new clip stops the player and drops its preparation.
  void set_clip(const Handle<VideoClip>& clip);
  const std::string& url() const { return url_; }
  void set_url(std::string url);

  bool playOnAwake = true;
  bool isLooping = false;
  bool waitForFirstFrame = true;
  bool skipOnDrop = true;
  float playbackSpeed = 1.0f;
  VideoRenderMode renderMode = VideoRenderMode::RenderTexture;
  Handle<RenderTexture> targetTexture;
  VideoAudioOutputMode audioOutputMode = VideoAudioOutputMode::AudioSource;
  // The component that plays the audio of a track (an audio source).
  void SetTargetAudioSource(unsigned short track, const Handle<Component>& source);
  Handle<Component> GetTargetAudioSource(unsigned short track) const;

  bool isPrepared() const { return prepared_; }
  bool isPlaying() const { return playing_; }
  bool isPaused() const { return paused_; }
  double time() const { return time_; }
  void set_time(double t);
  long long frame() const;
  double length() const;
  // The picture: a render texture of the clip's size; null before preparing.
  Handle<RenderTexture> texture() const { return texture_; }

  // Asks for preparation; completes at the next frame update.
  void Prepare();
  void Play();
  void Pause();
  // Stops and returns to the start; the preparation is dropped.
  void Stop();

  Event<VideoPlayer&>& prepareCompleted() { return prepare_completed_; }
  Event<VideoPlayer&>& started() { return started_; }
  // The end of the clip (also each loop).
  Event<VideoPlayer&>& loopPointReached() { return loop_point_reached_; }
  Event<VideoPlayer&, const std::string&>& errorReceived() { return error_received_; }
  // Frames that a step passed over without showing them (skipOnDrop), with
  // how many.
  Event<VideoPlayer&, long long>& frameDropped() { return frame_dropped_; }

  // One step of dt seconds (Update does this each frame).
  void Step(float dt);

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  void CompletePreparation();
  void Raise(Event<VideoPlayer&>& e);

  Handle<VideoClip> clip_;
  std::string url_;
  Handle<RenderTexture> texture_;
  std::vector<std::pair<unsigned short, Handle<Component>>> audio_targets_;
  bool prepare_requested_ = false;
  bool prepared_ = false;
  bool play_requested_ = false;
  bool playing_ = false;
  bool paused_ = false;
  bool awoken_play_ = false;
  double time_ = 0.0;
  Event<VideoPlayer&> prepare_completed_;
  Event<VideoPlayer&> started_;
  Event<VideoPlayer&> loop_point_reached_;
  Event<VideoPlayer&, const std::string&> error_received_;
  Event<VideoPlayer&, long long> frame_dropped_;
};

}  // namespace engine

/*
 * Loads clip descriptions from JSON resources and runs a player as a small state machine over a
 * clock, without decoding pictures. Play on an unprepared player only records requests; the next
 * Step completes the preparation, makes the black texture and then starts playback. Later steps
 * advance the time, report skipped frames and handle the end of the clip. Stop resets all of this
 * state, and changing the clip or URL goes through it.
 */
#include "engine/animation/video.h"

#include <cmath>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/detail/world.h"
#include "engine/runtime/json_text.h"
#include "engine/runtime/log.h"
#include "engine/runtime/resources.h"
#include "engine/runtime/time.h"

namespace engine {

VideoClip::VideoClip(std::string name, double len, double rate, int w, int h)
    : Object(std::move(name)), length(len), frameRate(rate), width(w), height(h) {}

// Negated comparisons also turn NaN into 0 frames. A partial last frame is not counted: 0.99 s at
// 10 per second gives 9.
long long VideoClip::frameCount() const {
  if (!(length > 0.0) || !(frameRate > 0.0)) return 0;
  return static_cast<long long>(std::floor(length * frameRate));
}

// The cache is keyed by the full resource name and its entries are checked for life, so a
// destroyed clip is dropped and loaded afresh. Failed loads are not cached and are tried again on
// the next call.
Handle<VideoClip> VideoClip::LoadResource(std::string_view name) {
  static std::map<std::string, Handle<VideoClip>, std::less<>> loaded;
  if (auto it = loaded.find(name); it != loaded.end()) {
    if (it->second) return it->second;
    loaded.erase(it);
  }
  auto text = Resources::LoadText(std::string(name) + ".video");
  if (!text) return nullptr;
  const nlohmann::json desc = engine::ParseJson(*text);
  // NaN marks a value of the wrong type or outside its range, while an absent key takes the
  // fallback. A width of 0, for example, becomes NaN and rejects the whole description.
  auto number = [&](const char* key, double fallback, double low, double high) -> double {
    if (!desc.contains(key)) return fallback;
    const auto& v = desc[key];
    if (!v.is_number()) return std::nan("");
    const double d = v.get<double>();
    return d >= low && d <= high ? d : std::nan("");
  };
  double values[5] = {};
  bool ok = desc.is_object();
  if (ok) {
    values[0] = number("length", 0.0, 0.0, 1e7);
    values[1] = number("frameRate", 30.0, 1e-3, 1e4);
    values[2] = number("width", 1280, 1, 16384);
    values[3] = number("height", 720, 1, 16384);
    values[4] = number("audioTracks", 1, 0, 64);
    for (double v : values) ok = ok && !std::isnan(v);
  }
  if (!ok) {
    Debug::LogError("VideoClip: the resource \"" + std::string(name) +
                    "\" is not a video clip description");
    return nullptr;
  }
  // The clip is named by the last path part alone: "cg/intro" gives "intro", while originalPath
  // keeps the full name.
  const auto slash = name.find_last_of('/');
  const std::string_view leaf = slash == std::string_view::npos ? name : name.substr(slash + 1);
  auto clip = Object::Create<VideoClip>(std::string(leaf), values[0], values[1],
                                        static_cast<int>(values[2]), static_cast<int>(values[3]));
  clip->audioTrackCount = static_cast<unsigned>(values[4]);
  clip->originalPath = "Resources/" + std::string(name);
  loaded.emplace(std::string(name), clip);
  return clip;
}

VideoPlayer::VideoPlayer() = default;
VideoPlayer::~VideoPlayer() = default;

// Each handler gets its own guard, rather than one around the whole list.
void VideoPlayer::Raise(Event<VideoPlayer&>& e) {
  e.InvokeEach([this](const auto& fn) { detail::Guarded([&] { fn(*this); }); });
}

// Stops even when the same clip is set again, so the player has to be prepared anew.
void VideoPlayer::set_clip(const Handle<VideoClip>& clip) {
  Stop();
  clip_ = clip;
  source = VideoSource::VideoClip;
}

void VideoPlayer::set_url(std::string url) {
  Stop();
  url_ = std::move(url);
  source = VideoSource::Url;
}

// Keeps at most one entry per track: a second call for a track replaces its target.
void VideoPlayer::SetTargetAudioSource(unsigned short track, const Handle<Component>& target) {
  for (auto& [t, s] : audio_targets_)
    if (t == track) {
      s = target;
      return;
    }
  audio_targets_.emplace_back(track, target);
}

Handle<Component> VideoPlayer::GetTargetAudioSource(unsigned short track) const {
  for (const auto& [t, s] : audio_targets_)
    if (t == track && s) return s;
  return nullptr;
}

// Ignores NaN and infinities and clamps the rest, so 1.5 on a 1.0 s clip becomes 1.0. With a
// length of 0 there is no upper bound.
void VideoPlayer::set_time(double t) {
  if (!std::isfinite(t)) return;
  const double len = length();
  time_ = std::max(0.0, len > 0.0 ? std::min(t, len) : t);
}

// Gives -1 without a clip or a positive rate.
long long VideoPlayer::frame() const {
  const VideoClip* c = clip_.Get();
  if (c == nullptr || !(c->frameRate > 0.0)) return -1;
  return static_cast<long long>(std::floor(time_ * c->frameRate));
}

double VideoPlayer::length() const {
  const VideoClip* c = clip_.Get();
  return source == VideoSource::VideoClip && c != nullptr ? std::max(0.0, c->length) : 0.0;
}

void VideoPlayer::Prepare() {
  if (!prepared_) prepare_requested_ = true;
}

// A prepared player starts at once, and started is raised only when it wasn't paused. An
// unprepared one remembers the wish to play until CompletePreparation picks it up.
void VideoPlayer::Play() {
  if (playing_) return;
  if (prepared_) {
    const bool was_paused = paused_;
    paused_ = false;
    playing_ = true;
    if (!was_paused) Raise(started_);
    return;
  }
  play_requested_ = true;
  Prepare();
}

void VideoPlayer::Pause() {
  if (playing_) {
    playing_ = false;
    paused_ = true;
  }
}

// Clearing both requests also cancels a Play or Prepare that no update has served yet.
void VideoPlayer::Stop() {
  playing_ = false;
  paused_ = false;
  prepared_ = false;
  prepare_requested_ = false;
  play_requested_ = false;
  time_ = 0.0;
  if (texture_) Object::Destroy(texture_);
  texture_ = nullptr;
}

void VideoPlayer::CompletePreparation() {
  prepare_requested_ = false;
  // Both requests are taken and cleared up front, so a failed preparation is not retried every
  // frame and a handler can file a new one.
  const bool play = play_requested_;
  play_requested_ = false;
  std::string problem;
  if (source == VideoSource::Url)
    problem = url_.empty() ? "no URL to play" : "video decoding is not available headless: " + url_;
  else if (!clip_)
    problem = "no video clip to play";
  if (!problem.empty()) {
    Debug::LogError("VideoPlayer on \"" + name() + "\": " + problem);
    error_received_.InvokeEach(
        [&](const auto& fn) { detail::Guarded([&] { fn(*this, problem); }); });
    return;
  }
  prepared_ = true;
  time_ = 0.0;
  texture_ = RenderTexture::New(clip_->width, clip_->height, 0, RenderTextureFormat::ARGB32);
  texture_->set_name(clip_->name());
  texture_->Create();
  texture_->surface().Fill({0, 0, 0, 255});
  Raise(prepare_completed_);
  // Checked again because a prepareCompleted handler may have called Stop, or Play, which would
  // already have raised started.
  if (play && prepared_ && !playing_) {
    playing_ = true;
    paused_ = false;
    Raise(started_);
  }
}

void VideoPlayer::Step(float dt) {
  if (prepare_requested_ && !prepared_) {
    CompletePreparation();
    return;  // the first frame shows at the start
  }
  // Rejects NaN as well as zero and negative steps.
  if (!playing_ || !(dt > 0.0f)) return;
  const long long before = frame();
  time_ += static_cast<double>(dt) * playbackSpeed;
  // Counts the frames strictly between the old and the new one: going from frame 0 to 15 passes
  // over 14, and moving to the next frame passes over none.
  const long long passed = frame() - before - 1;
  if (skipOnDrop && passed > 0)
    frame_dropped_.InvokeEach([&](const auto& fn) { detail::Guarded([&] { fn(*this, passed); }); });
  const double len = length();
  if (time_ < len) return;
  Raise(loop_point_reached_);
  if (isLooping && len > 0.0) {
    // The remainder carries into the next round, even when one step spans several: 2.25 over a
    // length of 1.0 leaves 0.25.
    time_ = std::fmod(time_, len);
  } else {
    time_ = len;
    playing_ = false;
  }
}

// The flag is set even when there is nothing to play, so only the first enabling with playOnAwake
// on can start playback.
void VideoPlayer::OnEnable() {
  if (playOnAwake && !awoken_play_) {
    awoken_play_ = true;
    if (clip_ || !url_.empty()) Play();
  }
}

void VideoPlayer::Update() { Step(Time::deltaTime()); }

ENGINE_REGISTER_COMPONENT(VideoPlayer);

}  // namespace engine

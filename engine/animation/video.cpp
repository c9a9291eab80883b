#include "engine/animation/video.h"

#include <cmath>

#include "engine/detail/world.h"
#include "engine/runtime/log.h"
#include "engine/runtime/time.h"

namespace engine {

VideoClip::VideoClip(std::string name, double len, double rate, int w, int h)
    : Object(std::move(name)), length(len), frameRate(rate), width(w), height(h) {}

long long VideoClip::frameCount() const {
  if (!(length > 0.0) || !(frameRate > 0.0)) return 0;
  return static_cast<long long>(std::floor(length * frameRate));
}

VideoPlayer::VideoPlayer() = default;
VideoPlayer::~VideoPlayer() = default;

void VideoPlayer::Raise(Event<VideoPlayer&>& e) {
  e.InvokeEach([this](const auto& fn) { detail::Guarded([&] { fn(*this); }); });
}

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

void VideoPlayer::set_time(double t) {
  if (!std::isfinite(t)) return;
  const double len = length();
  time_ = std::max(0.0, len > 0.0 ? std::min(t, len) : t);
}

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
  if (!playing_ || !(dt > 0.0f)) return;
  time_ += static_cast<double>(dt) * playbackSpeed;
  const double len = length();
  if (time_ < len) return;
  Raise(loop_point_reached_);
  if (isLooping && len > 0.0) {
    time_ = std::fmod(time_, len);
  } else {
    time_ = len;
    playing_ = false;
  }
}

void VideoPlayer::OnEnable() {
  if (playOnAwake && !awoken_play_) {
    awoken_play_ = true;
    if (clip_ || !url_.empty()) Play();
  }
}

void VideoPlayer::Update() { Step(Time::deltaTime()); }

ENGINE_REGISTER_COMPONENT(VideoPlayer);

}  // namespace engine

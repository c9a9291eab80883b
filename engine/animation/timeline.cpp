/*
 * Plays timelines: a PlayableDirector turns the clips of unmuted tracks into a graph of runs and
 * drives them with its own clock. Play builds the graph, Update feeds frame time to Step, Step
 * advances and wraps the clock, and EvaluateAt tells the behaviours when their clip starts, pauses
 * or has a frame to prepare. Stop tears the graph down and rewinds. graph_valid_ says whether a
 * graph exists and state_ whether the clock runs, so a paused director keeps its runs. The last
 * part reads timelines from JSON and registers that reader for data assets.
 */
#include "engine/animation/timeline.h"

#include <cmath>
#include <map>

#include "engine/detail/world.h"
#include "engine/graphics/data_assets.h"
#include "engine/runtime/log.h"
#include "engine/runtime/time.h"

namespace engine {

// ---- assets ------------------------------------------------------------------------------

TrackAsset::TrackAsset(std::string name, std::string outputType)
    : Object(std::move(name)), outputTargetType(std::move(outputType)) {}

double TrackAsset::end() const {
  double e = 0.0;
  for (const auto& c : clips) e = std::max(e, c.end());
  return e;
}

PlayableAsset::PlayableAsset(std::string name) : Object(std::move(name)) {}
PlayableAsset::~PlayableAsset() = default;

TimelineAsset::TimelineAsset(std::string name) : PlayableAsset(std::move(name)) {}

Handle<TrackAsset> TimelineAsset::CreateTrack(std::string name, std::string outputType) {
  auto t = Object::Create<TrackAsset>(std::move(name), std::move(outputType));
  tracks.push_back(t);
  return t;
}

// A fixedDuration above 0 overrides the clips. Otherwise the latest track end counts, muted tracks
// included: ends of 2 and a muted 5 give 5.
double TimelineAsset::duration() const {
  if (fixedDuration > 0.0) return fixedDuration;
  double e = 0.0;
  for (const auto& t : tracks)
    if (const TrackAsset* track = t.Get()) e = std::max(e, track->end());
  return e;
}

std::vector<PlayableBinding> TimelineAsset::outputs() const {
  std::vector<PlayableBinding> out;
  for (const auto& t : tracks)
    if (const TrackAsset* track = t.Get())
      out.push_back({track->name(), t, track->outputTargetType});
  return out;
}

// ---- PlayableDirector -------------------------------------------------------------------------

PlayableDirector::PlayableDirector() = default;
PlayableDirector::~PlayableDirector() = default;

void PlayableDirector::Raise(Event<PlayableDirector&>& e) {
  e.InvokeEach([this](const auto& fn) { detail::Guarded([&] { fn(*this); }); });
}

// Another asset stops the director first, so the old graph is torn down while asset_ still names
// its source. Setting the same asset again lets a running timeline play on.
void PlayableDirector::set_playableAsset(const Handle<PlayableAsset>& asset) {
  if (asset == asset_ && asset.InstanceId() == asset_.InstanceId()) return;
  Stop();
  asset_ = asset;
}

double PlayableDirector::duration() const {
  const PlayableAsset* a = asset_.Get();
  return a != nullptr ? std::max(0.0, a->duration()) : 0.0;
}

// Moves just the clock; clips notice at the next evaluation. NaN and infinite times are ignored.
void PlayableDirector::set_time(double t) {
  if (std::isfinite(t)) time_ = t;
}

// Ends the old graph before making a new one. An asset that is no TimelineAsset still gets a valid
// graph: it has no runs, but the clock advances over the asset's duration.
void PlayableDirector::BuildGraph() {
  DestroyGraph();
  graph_valid_ = true;
  const auto* timeline = dynamic_cast<const TimelineAsset*>(asset_.Get());
  if (timeline == nullptr) return;
  for (const auto& t : timeline->tracks) {
    const TrackAsset* track = t.Get();
    if (track == nullptr || track->muted) continue;
    for (const auto& clip : track->clips) {
      ClipRun run;
      run.start = clip.start;
      run.end = clip.end();
      // A clip without an asset keeps a run with an empty behaviour, hence the checks before each
      // call on one.
      if (clip.asset) detail::Guarded([&] { run.behaviour = clip.asset->CreatePlayable(*this); });
      runs_.push_back(std::move(run));
    }
  }
  // A second pass, so that the behaviours of all runs have been created before the first
  // OnGraphStart.
  for (auto& r : runs_)
    if (r.behaviour) detail::Guarded([&] { r.behaviour->OnGraphStart(*this); });
}

// Clearing the flag lets a later evaluation inside the clip raise OnBehaviourPlay again, which
// Resume and a new loop pass need.
void PlayableDirector::PauseClips() {
  for (auto& r : runs_)
    if (r.playing) {
      r.playing = false;
      if (r.behaviour) detail::Guarded([&] { r.behaviour->OnBehaviourPause(*this); });
    }
}

void PlayableDirector::DestroyGraph() {
  if (!graph_valid_) return;
  PauseClips();
  // The runs are moved out and the flag is dropped before the OnGraphStop calls, so a callback
  // that stops the director again finds no graph to destroy.
  auto runs = std::move(runs_);
  runs_.clear();
  graph_valid_ = false;
  for (auto& r : runs)
    if (r.behaviour) detail::Guarded([&] { r.behaviour->OnGraphStop(*this); });
}

// Picks up changes to the asset while keeping the clock and play state. Clips are not evaluated
// here but at the next Step or Evaluate.
void PlayableDirector::RebuildGraph() {
  if (graph_valid_) BuildGraph();
}

void PlayableDirector::EvaluateAt(double t) {
  // Callbacks may stop the director (and so clear the runs): index each time.
  for (std::size_t i = 0; i < runs_.size(); ++i) {
    // The end is exclusive: of clips from 0 to 1 and from 1 to 2, just the second is active at 1.
    const bool inside = t >= runs_[i].start && t < runs_[i].end;
    if (inside && !runs_[i].playing) {
      runs_[i].playing = true;
      if (auto b = runs_[i].behaviour) detail::Guarded([&] { b->OnBehaviourPlay(*this); });
    } else if (!inside && runs_[i].playing) {
      runs_[i].playing = false;
      if (auto b = runs_[i].behaviour) detail::Guarded([&] { b->OnBehaviourPause(*this); });
    }
    // Checked again because the callback above may have emptied runs_.
    if (i < runs_.size() && inside)
      if (auto b = runs_[i].behaviour) {
        const double local = t - runs_[i].start;
        detail::Guarded([&] { b->PrepareFrame(*this, local); });
      }
  }
}

// Starts at initialTime only when there is no graph; one left by Pause or Evaluate resumes at the
// current time. The clips are evaluated before played_ is raised, so its listeners run after the
// clips' own callbacks.
void PlayableDirector::Play() {
  if (graph_valid_ && state_ == PlayState::Playing) return;
  if (graph_valid_) {
    Resume();
    return;
  }
  if (!asset_) {
    Debug::LogWarning("PlayableDirector.Play on \"" + name() + "\": there is no playable asset");
    return;
  }
  BuildGraph();
  time_ = initialTime;
  state_ = PlayState::Playing;
  EvaluateAt(time_);
  Raise(played_);
}

void PlayableDirector::Play(const Handle<PlayableAsset>& asset) {
  set_playableAsset(asset);
  Play();
}

void PlayableDirector::Play(const Handle<PlayableAsset>& asset, DirectorWrapMode mode) {
  extrapolationMode = mode;
  Play(asset);
}

// Keeps the graph and time_ for Resume. The clips are paused here because Step returns early while
// the director is paused and would not do it.
void PlayableDirector::Pause() {
  if (!graph_valid_ || state_ != PlayState::Playing) return;
  state_ = PlayState::Paused;
  PauseClips();
  Raise(paused_);
}

// Play and Resume hand over to each other on opposite values of graph_valid_, so they cannot go
// round in a circle.
void PlayableDirector::Resume() {
  if (!graph_valid_) {
    Play();
    return;
  }
  if (state_ == PlayState::Playing) return;
  state_ = PlayState::Playing;
  EvaluateAt(time_);
  Raise(played_);
}

// state_ changes first and time_ last, so callbacks from DestroyGraph see a paused director that
// still holds the time it stopped at. Without a graph no event is raised, so OnDisable followed by
// OnDestroy raises stopped_ once.
void PlayableDirector::Stop() {
  if (!graph_valid_) {
    state_ = PlayState::Paused;
    return;
  }
  state_ = PlayState::Paused;
  DestroyGraph();
  time_ = initialTime;
  Raise(stopped_);
}

// Shows the current time without changing state_, so set_time followed by Evaluate scrubs a
// timeline that is not playing.
void PlayableDirector::Evaluate() {
  if (!graph_valid_) BuildGraph();
  EvaluateAt(time_);
}

void PlayableDirector::Step(double dt) {
  if (!graph_valid_ || state_ != PlayState::Playing || !std::isfinite(dt) || dt < 0.0) return;
  time_ += dt;
  const double d = duration();
  if (time_ >= d) {
    switch (extrapolationMode) {
      case DirectorWrapMode::Hold:
        // The state remains Playing, and later steps are brought back to d again.
        time_ = d;
        break;
      case DirectorWrapMode::Loop:
        if (d > 0.0) {
          // Keeps the overshoot: with a duration of 2, 1.9 plus 0.3 gives 0.2.
          time_ = std::fmod(time_, d);
          // The clips of the last pass end before the next one begins.
          PauseClips();
        } else {
          time_ = 0.0;
        }
        break;
      case DirectorWrapMode::None:
        // When fixedDuration cuts a clip short, this prepares its frame at the cut before Stop
        // rewinds.
        EvaluateAt(d);
        Stop();
        return;
    }
  }
  EvaluateAt(time_);
}

void PlayableDirector::Update() {
  switch (timeUpdateMode) {
    case DirectorUpdateMode::Manual:
      return;
    case DirectorUpdateMode::UnscaledGameTime:
    case DirectorUpdateMode::DSPClock:
      Step(Time::unscaledDeltaTime());
      return;
    case DirectorUpdateMode::GameTime:
      Step(Time::deltaTime());
      return;
  }
}

void PlayableDirector::OnEnable() {
  // The flag is set at the first automatic play, so enabling again does not restart. Without an
  // asset it stays unset, and a later enable can still play.
  if (playOnAwake && !awoken_play_ && asset_) {
    awoken_play_ = true;
    Play();
  }
}

void PlayableDirector::OnDisable() { Stop(); }

void PlayableDirector::OnDestroy() { Stop(); }

void PlayableDirector::SetGenericBinding(const Handle<Object>& key, const Handle<Object>& value) {
  if (!key) return;
  bindings_[key.InstanceId()] = {key, value};
}

Handle<Object> PlayableDirector::GetGenericBinding(const Handle<Object>& key) const {
  auto it = bindings_.find(key.InstanceId());
  if (it == bindings_.end() || !it->second.second) return nullptr;
  return it->second.second;
}

void PlayableDirector::ClearGenericBinding(const Handle<Object>& key) {
  bindings_.erase(key.InstanceId());
}

void PlayableDirector::SetReferenceValue(std::string id, const Handle<Object>& value) {
  references_[std::move(id)] = value;
}

// idValid tells the two null results apart: true for a known id with an empty value, false for an
// unknown id.
Handle<Object> PlayableDirector::GetReferenceValue(std::string_view id, bool* idValid) const {
  auto it = references_.find(id);
  if (idValid != nullptr) *idValid = it != references_.end();
  if (it == references_.end() || !it->second) return nullptr;
  return it->second;
}

void PlayableDirector::ClearReferenceValue(std::string_view id) {
  auto it = references_.find(id);
  if (it != references_.end()) references_.erase(it);
}

ENGINE_REGISTER_COMPONENT(PlayableDirector);

// ---- timelines as data assets ----

namespace {

// A static inside a function is built at first use, so registrations made during static
// initialisation in other source files find the map ready. std::less<> allows lookup by
// string_view without building a string.
std::map<std::string, TimelineClipTypes::Maker, std::less<>>& ClipMakers() {
  static std::map<std::string, TimelineClipTypes::Maker, std::less<>> makers;
  return makers;
}

bool FiniteNumber(const nlohmann::json& v) { return v.is_number() && std::isfinite(v.get<double>()); }

// Reads an optional finite, non-negative number.
bool Seconds(const nlohmann::json& node, const char* key, double& out, const std::string& where,
             std::string* error) {
  auto it = node.find(key);
  // An absent key succeeds and leaves out at its default.
  if (it == node.end()) return true;
  if (!FiniteNumber(*it) || it->get<double>() < 0.0) {
    if (error) *error = where + ": \"" + key + "\" is not a number of seconds of 0 or more";
    return false;
  }
  out = it->get<double>();
  return true;
}

}  // namespace

void TimelineClipTypes::Register(std::string full_type_name, Maker maker) {
  ClipMakers()[std::move(full_type_name)] = std::move(maker);
}

bool TimelineClipTypes::Has(std::string_view full_type_name) {
  return ClipMakers().find(full_type_name) != ClipMakers().end();
}

// Wrong structure or times give an empty handle and a reason in error, while a name, output type
// or muted flag of the wrong type falls back to a default. A clip with an unknown type or a failed
// maker is logged and stays on the track without an asset, so it still counts towards the
// duration.
Handle<TimelineAsset> TimelineFromJson(std::string name, const nlohmann::json& data,
                                       std::string* error) {
  if (!data.is_object()) {
    if (error) *error = "a timeline is not a JSON object";
    return {};
  }
  auto timeline = Object::Create<TimelineAsset>(name);
  if (!Seconds(data, "fixedDuration", timeline->fixedDuration, "the timeline", error)) return {};
  auto tracks = data.find("tracks");
  if (tracks == data.end()) return timeline;
  if (!tracks->is_array()) {
    if (error) *error = "\"tracks\" is not a list";
    return {};
  }
  for (std::size_t t = 0; t < tracks->size(); ++t) {
    const auto& node = (*tracks)[t];
    const std::string where = "track " + std::to_string(t);
    if (!node.is_object()) {
      if (error) *error = where + " is not an object";
      return {};
    }
    // The type is tested first because value() with a string default throws when the key holds
    // something else.
    const auto track_name = node.value("name", nlohmann::json(std::string())).is_string()
                                ? node.value("name", std::string())
                                : std::string();
    const auto output = node.contains("outputType") && node["outputType"].is_string()
                            ? node["outputType"].get<std::string>()
                            : std::string("GameObject");
    auto track = timeline->CreateTrack(track_name, output);
    if (auto m = node.find("muted"); m != node.end() && m->is_boolean()) track->muted = m->get<bool>();
    auto clips = node.find("clips");
    if (clips == node.end()) continue;
    if (!clips->is_array()) {
      if (error) *error = where + ": \"clips\" is not a list";
      return {};
    }
    for (std::size_t c = 0; c < clips->size(); ++c) {
      const auto& cn = (*clips)[c];
      // Positions count from 0, so "track 0, clip 2" is the third clip of the first track.
      const std::string at = where + ", clip " + std::to_string(c);
      if (!cn.is_object()) {
        if (error) *error = at + " is not an object";
        return {};
      }
      TimelineClip clip;
      if (auto d = cn.find("displayName"); d != cn.end() && d->is_string())
        clip.displayName = d->get<std::string>();
      if (!Seconds(cn, "start", clip.start, at, error)) return {};
      if (!Seconds(cn, "duration", clip.duration, at, error)) return {};
      if (auto a = cn.find("asset"); a != cn.end() && a->is_object()) {
        const std::string type = a->value("type", nlohmann::json()).is_string()
                                     ? a->value("type", std::string())
                                     : std::string();
        auto maker = ClipMakers().find(type);
        if (maker == ClipMakers().end()) {
          Debug::LogWarning("Timeline " + name + ", " + at + ": no clip type \"" + type +
                            "\"; the clip plays nothing");
        } else {
          std::string why;
          const nlohmann::json fields = a->value("fields", nlohmann::json::object());
          clip.asset = maker->second(fields, &why);
          if (!clip.asset)
            Debug::LogWarning("Timeline " + name + ", " + at + ": " + why +
                              "; the clip plays nothing");
        }
      }
      track->clips.push_back(std::move(clip));
    }
  }
  return timeline;
}

namespace {

// Timelines travel in bundles as data assets.
[[maybe_unused]] const bool kTimelineAssetsRegistered = (DataAssetTypes::Register(
    std::string(TimelineAsset::StaticTypeName()),
    [](std::string name, const nlohmann::json& data, std::string* error) -> Handle<Object> {
      return TimelineFromJson(std::move(name), data, error);
    }), true);

}  // namespace

}  // namespace engine

#pragma once
// Timelines: sequence assets of tracks and clips, and the director that plays
// one, advancing with the engine's frame time.
//
//   auto timeline = engine::Object::Create<engine::TimelineAsset>("Intro");
//   auto track = timeline->CreateTrack("Hero", "GameObject");
//   track->clips.push_back({"Show", 1.0, 2.0, std::make_shared<MyClip>()});
//   auto director = go->AddComponent<engine::PlayableDirector>();
//   director->set_playableAsset(timeline);
//   director->stopped().Add([](engine::PlayableDirector&) { ... });
//   director->Play();
//
// A clip asset makes a PlayableBehaviour for each play of the graph; while
// the director's time is inside the clip, the behaviour is "playing". The
// graph is built by Play (or Evaluate) and torn down by Stop.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/object/game_object.h"
#include "engine/runtime/event.h"

namespace engine {

class PlayableDirector;

// What a clip does while a director plays through it. Every callback is
// optional.
class PlayableBehaviour {
 public:
  virtual ~PlayableBehaviour() = default;
  virtual void OnGraphStart(PlayableDirector& /*director*/) {}
  virtual void OnGraphStop(PlayableDirector& /*director*/) {}
  // The director's time entered the clip (or the paused graph resumed inside it).
  virtual void OnBehaviourPlay(PlayableDirector& /*director*/) {}
  // The clip stopped playing: the time left it, or the graph paused or stopped.
  virtual void OnBehaviourPause(PlayableDirector& /*director*/) {}
  // Each evaluation inside the clip, with the time since the clip's start.
  virtual void PrepareFrame(PlayableDirector& /*director*/, double /*localTime*/) {}
};

// A custom clip type: makes the behaviour of one play of the graph, resolving
// its exposed references through the director (GetReferenceValue).
class PlayableClipAsset {
 public:
  virtual ~PlayableClipAsset() = default;
  virtual std::shared_ptr<PlayableBehaviour> CreatePlayable(PlayableDirector& owner) = 0;
};

struct TimelineClip {
  std::string displayName;
  double start = 0.0;
  double duration = 1.0;
  std::shared_ptr<PlayableClipAsset> asset;

  double end() const { return start + duration; }
};

// One track of a timeline; its object is the key of the director's binding
// table.
class TrackAsset final : public Object {
  ENGINE_TYPE(TrackAsset, "engine.TrackAsset")

  explicit TrackAsset(std::string name = "", std::string outputType = "GameObject");

  // The type name of what the track drives ("GameObject", "Animator", ...).
  std::string outputTargetType;
  std::vector<TimelineClip> clips;
  bool muted = false;

  double end() const;
};

// One output of a sequence asset.
struct PlayableBinding {
  std::string streamName;
  Handle<Object> sourceObject;
  std::string outputTargetType;
};

class PlayableAsset : public Object {
  ENGINE_TYPE(PlayableAsset, "engine.PlayableAsset")

  explicit PlayableAsset(std::string name = "");
  ~PlayableAsset() override;

  // Seconds; the base answers fixedDuration.
  virtual double duration() const { return fixedDuration; }
  virtual std::vector<PlayableBinding> outputs() const { return {}; }
  double fixedDuration = 0.0;
};

class TimelineAsset final : public PlayableAsset {
  ENGINE_TYPE(TimelineAsset, "engine.TimelineAsset")

  explicit TimelineAsset(std::string name = "");

  std::vector<Handle<TrackAsset>> tracks;
  Handle<TrackAsset> CreateTrack(std::string name, std::string outputType = "GameObject");

  // fixedDuration when above 0, else the end of the last clip.
  double duration() const override;
  // One binding per track, in track order (tracks may share a name).
  std::vector<PlayableBinding> outputs() const override;
};

// Timelines as data assets: a bundle's data asset
//
//   {"type":"engine.TimelineAsset", "fixedDuration":0,
//    "tracks":[{"name":"Hero", "outputType":"GameObject", "muted":false,
//               "clips":[{"displayName":"Hide", "start":1, "duration":2,
//                         "asset":{"type":"Korvane.MyActivationPlayableAsset",
//                                  "fields":{"postPlayback":"Active"}}}]}]}
//
// loads as a TimelineAsset. A clip's asset is made by the clip type
// registered under its "type"; a clip of an unknown type, or whose fields
// its type refuses, is kept without an asset (it plays nothing) and logged.
class TimelineClipTypes {
 public:
  // The clip asset of the fields, or null with the reason in *error.
  using Maker = std::function<std::shared_ptr<PlayableClipAsset>(const nlohmann::json& fields,
                                                                  std::string* error)>;
  // Replaces any maker of that type name.
  static void Register(std::string full_type_name, Maker maker);
  static bool Has(std::string_view full_type_name);
};

// The timeline of a data asset's JSON (see above); null with the reason in
// *error when its shape is wrong.
Handle<TimelineAsset> TimelineFromJson(std::string name, const nlohmann::json& data,
                                       std::string* error);

// Numbered as the original engine numbers them.
enum class PlayState : int { Paused = 0, Playing = 1, Delayed = 2 };
enum class DirectorWrapMode : int { Hold = 0, Loop = 1, None = 2 };
enum class DirectorUpdateMode : int {
  DSPClock = 0,
  GameTime = 1,
  UnscaledGameTime = 2,
  Manual = 3
};

class PlayableDirector : public Behaviour {
  ENGINE_TYPE(PlayableDirector, "engine.PlayableDirector")

  PlayableDirector();
  ~PlayableDirector() override;

  Handle<PlayableAsset> playableAsset() const { return asset_; }
  // Another asset stops the graph of the old one first.
  void set_playableAsset(const Handle<PlayableAsset>& asset);
  // The asset's duration; 0 without an asset.
  double duration() const;
  double time() const { return time_; }
  // Takes effect at the next evaluation (Evaluate, or the next frame while playing).
  void set_time(double t);
  // Where Play starts.
  double initialTime = 0.0;
  PlayState state() const { return state_; }
  // What happens at the end: Hold keeps the last time (still playing), Loop
  // starts over, None stops (raising stopped) and returns to initialTime.
  DirectorWrapMode extrapolationMode = DirectorWrapMode::Hold;
  DirectorUpdateMode timeUpdateMode = DirectorUpdateMode::GameTime;
  // Plays when the component is first enabled.
  bool playOnAwake = true;

  // From stopped: builds the graph and plays from initialTime. While paused:
  // resumes. While playing: nothing.
  void Play();
  void Play(const Handle<PlayableAsset>& asset);
  void Play(const Handle<PlayableAsset>& asset, DirectorWrapMode mode);
  void Pause();
  void Resume();
  // Tears the graph down (the clips stop, stopped is raised) and returns to
  // initialTime. Nothing without a graph.
  void Stop();
  // Evaluates the graph at the current time now (building it when needed).
  void Evaluate();
  void RebuildGraph();
  bool playableGraphValid() const { return graph_valid_; }

  Event<PlayableDirector&>& played() { return played_; }
  Event<PlayableDirector&>& paused() { return paused_; }
  Event<PlayableDirector&>& stopped() { return stopped_; }

  // What a track (or any key object) is bound to.
  void SetGenericBinding(const Handle<Object>& key, const Handle<Object>& value);
  // Null when unbound or the bound object is gone.
  Handle<Object> GetGenericBinding(const Handle<Object>& key) const;
  void ClearGenericBinding(const Handle<Object>& key);
  // Exposed references that clip assets resolve by id.
  void SetReferenceValue(std::string id, const Handle<Object>& value);
  Handle<Object> GetReferenceValue(std::string_view id, bool* idValid = nullptr) const;
  void ClearReferenceValue(std::string_view id);

  // Advances the time by dt seconds while playing (Update does this each
  // frame with the frame time of timeUpdateMode).
  void Step(double dt);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

 private:
  struct ClipRun {
    double start = 0.0;
    double end = 0.0;
    std::shared_ptr<PlayableBehaviour> behaviour;
    bool playing = false;
  };
  void BuildGraph();
  void DestroyGraph();
  void EvaluateAt(double t);
  void PauseClips();
  void Raise(Event<PlayableDirector&>& e);

  Handle<PlayableAsset> asset_;
  double time_ = 0.0;
  PlayState state_ = PlayState::Paused;
  bool graph_valid_ = false;
  bool awoken_play_ = false;
  std::vector<ClipRun> runs_;
  std::map<int, std::pair<Handle<Object>, Handle<Object>>> bindings_;
  std::map<std::string, Handle<Object>, std::less<>> references_;
  Event<PlayableDirector&> played_;
  Event<PlayableDirector&> paused_;
  Event<PlayableDirector&> stopped_;
};

// A clip asset's reference to an object of the scene, resolved by its id
// through the director that plays the clip (an id the director has no value
// for gives the default value).
template <class T>
struct ExposedReference {
  std::string exposedName;
  Handle<T> defaultValue;

  Handle<T> Resolve(const PlayableDirector& resolver) const {
    if (!exposedName.empty()) {
      bool valid = false;
      Handle<Object> value = resolver.GetReferenceValue(exposedName, &valid);
      if (valid) return value.template As<T>();
    }
    return defaultValue;
  }
};

}  // namespace engine

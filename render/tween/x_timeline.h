#pragma once
// XTimeline: plays the timeline of the director on its object (or below it)
// and lets scripts bind their own objects to its tracks by track name.
//
//   auto timeline = go->AddComponent<XTimeline>();   // finds the director, maps its tracks
//   timeline->SetBinding("Hero", hero);
//   timeline->Play();
//
// The track map is made once, when the component wakes, from the director's
// asset at that time; of tracks that share a name the first is mapped (the
// others are logged). Assigning another Asset later does not change it.
//
// MyActivationPlayableAsset is a clip type for timelines: while such a clip
// plays its object is hidden; when the clip stops playing (it ended, or the
// timeline paused or stopped) the object is left active exactly when the
// clip's isActive is set. Main thread only.

#include <map>
#include <memory>
#include <string>

#include "engine/animation/timeline.h"
#include "engine/object/game_object.h"

namespace Korvane {

class XTimeline : public engine::Behaviour {
  ENGINE_TYPE(XTimeline, "XTimeline")

  XTimeline();
  ~XTimeline() override;

  void Play();
  void Stop();
  void Pause();
  void Resume();

  // The scene object bound to the track of that name; null when the name is
  // not a track of the asset, the track is unbound, or what it is bound to is
  // not a scene object (a component, for example).
  engine::Handle<engine::GameObject> GetBinding(const std::string& trackName) const;
  // Binds the object to the track of that name; a name that is not a track of
  // the asset does nothing.
  void SetBinding(const std::string& trackName, const engine::Handle<engine::Object>& value);

  engine::Handle<engine::PlayableDirector> Director;
  engine::Handle<engine::PlayableAsset> Asset;

  const std::map<std::string, engine::PlayableBinding, std::less<>>& trackNamesMap() const {
    return trackNamesMap_;
  }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  std::map<std::string, engine::PlayableBinding, std::less<>> trackNamesMap_;
};

// One play of an activation clip.
class MyActivationPlayableBehaviour : public engine::PlayableBehaviour {
 public:
  engine::Handle<engine::GameObject> sourceGameObject;
  bool isActive = false;

  void OnBehaviourPlay(engine::PlayableDirector& director) override;
  void OnBehaviourPause(engine::PlayableDirector& director) override;
};

// The activation clip as the timeline stores it.
class MyActivationPlayableAsset : public engine::PlayableClipAsset {
 public:
  engine::ExposedReference<engine::GameObject> sourceGameObject;
  bool isActive = false;

  // A behaviour with the object resolved through the playing director and
  // isActive copied.
  std::shared_ptr<engine::PlayableBehaviour> CreatePlayable(
      engine::PlayableDirector& owner) override;
};

}  // namespace Korvane

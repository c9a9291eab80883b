/*
 * Tests track binding by name, play control and activation clips, partly through scripts and
 * partly on the engine objects directly. The fixture builds a director on a child object with a
 * three-track timeline and then adds XTimeline to the parent, which maps the tracks at once. Tests
 * of activation clips build their own timelines and step frames to points before, inside and after
 * a clip, reading the target's active state at each.
 */
#include "render/tween/x_timeline.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/animation/animation.h"
#include "engine/runtime/log.h"
#include "render/bind.h"
#include "script_host/bind.h"
#include "testing/script_holders.h"

namespace Korvane {
namespace {

using engine::GameObject;
using engine::Handle;
using engine::PlayableDirector;
using engine::TimelineAsset;
using engine::TrackAsset;

// A cut-scene object whose director (on a child) plays a timeline with two
// tracks named "Hero" and one named "Fx"; `timeline` for scripts.
class XTimelineTest : public testing::HolderTest {
 protected:
  // The engine's classes are bound ahead of the render ones, which build on them: XTimeline is
  // bound with engine::Behaviour as its base.
  std::vector<Lua::BindFunction> Binders() const override { return {&BindEngine, &BindRender}; }

  void SetUp() override {
    HolderTest::SetUp();
    root = GameObject::Create("Cut");
    auto child = GameObject::Create("Director");
    child->transform().SetParent(&root->transform(), false);
    director = child->AddComponent<PlayableDirector>();
    // Keeps the director still until a test calls Play.
    director->playOnAwake = false;
    asset = engine::Object::Create<TimelineAsset>("Intro");
    hero1 = asset->CreateTrack("Hero");
    hero2 = asset->CreateTrack("Hero");
    fx = asset->CreateTrack("Fx", "Animator");
    director->set_playableAsset(asset);
    // Must follow set_playableAsset: the component wakes inside AddComponent and reads the asset
    // there, so a later asset would leave the map empty.
    timeline = root->AddComponent<XTimeline>();
    hero = GameObject::Create("HeroModel");
    state.Set("timeline", timeline);
    state.Set("hero", hero);
  }

  Handle<GameObject> root, hero;
  Handle<PlayableDirector> director;
  Handle<TimelineAsset> asset;
  Handle<TrackAsset> hero1, hero2, fx;
  Handle<XTimeline> timeline;
};

TEST_F(XTimelineTest, TracksOfOneNameMapTheFirstAndLogTheRestOnce) {
  EXPECT_EQ(timeline->Director, director) << "found below the component's object";
  EXPECT_EQ(timeline->Asset, asset);
  // Three tracks but two names, "Hero" and "Fx".
  EXPECT_EQ(timeline->trackNamesMap().size(), 2u);
  EXPECT_EQ(capture.Count(engine::LogType::Log,
                          "XTimeline.Awake add trackName to trackNamesMap is repeat!Hero"),
            1);
  Run("timeline:SetBinding('Hero', hero)");
  EXPECT_EQ(director->GetGenericBinding(hero1), hero);
  EXPECT_FALSE(director->GetGenericBinding(hero2)) << "only the first of the two";
  EXPECT_TRUE(Eval<bool>("timeline:GetBinding('Hero') == hero"));
  // A name outside the map is ignored on writing and reads as nil, without a warning or an error.
  Run("timeline:SetBinding('Nobody', hero)");
  EXPECT_TRUE(Eval<bool>("timeline:GetBinding('Nobody') == nil"));
  EXPECT_EQ(capture.Count(engine::LogType::Warning) + capture.Count(engine::LogType::Error), 0);
}

TEST_F(XTimelineTest, BadCallsRaiseErrorsNamingTheOperation) {
  EXPECT_NE(ErrorOf("timeline:GetBinding({})").find("GetBinding"), std::string::npos);
  EXPECT_NE(ErrorOf("timeline:SetBinding('Hero', 5)").find("SetBinding"), std::string::npos);
  // The refused call must not have left a binding behind.
  EXPECT_FALSE(director->GetGenericBinding(hero1));
}

// The director accepts any engine object as a binding, but GetBinding hands out only scene
// objects; reading nil does not undo the binding.
TEST_F(XTimelineTest, ATrackBoundToAComponentReadsAsNull) {
  auto animator = hero->AddComponent<engine::Animator>();
  director->SetGenericBinding(fx, animator);
  EXPECT_TRUE(Eval<bool>("timeline:GetBinding('Fx') == nil"));
  EXPECT_EQ(director->GetGenericBinding(fx), Handle<engine::Object>(animator)) << "still bound";
}

TEST_F(XTimelineTest, ANewAssetKeepsTheFirstAssetsTrackNames) {
  auto other = engine::Object::Create<TimelineAsset>("Outro");
  auto villain = other->CreateTrack("Villain");
  state.Set("other", other);
  // Assigning Asset changes the field alone. "Villain" is a track of the new asset only, so it is
  // not in the map and stays unbound, while "Hero" still leads to the first asset's track.
  Run(R"lua(
    timeline.Asset = other
    assert(timeline.Asset == other)
    timeline:SetBinding('Villain', hero)
    timeline:SetBinding('Hero', hero)
  )lua");
  EXPECT_FALSE(director->GetGenericBinding(villain));
  EXPECT_EQ(director->GetGenericBinding(hero1), hero);
}

TEST_F(XTimelineTest, PlayPauseResumeAndStopDriveTheDirector) {
  // Longer than the two seconds played below, so that the timeline does not end by itself.
  asset->fixedDuration = 5;
  Run("timeline:Play()");
  EXPECT_EQ(director->state(), engine::PlayState::Playing);
  Frame(1.0f);
  Run("timeline:Pause()");
  EXPECT_EQ(director->state(), engine::PlayState::Paused);
  // A second passes while paused and the time stays at 1.0; after Resume one more second gives
  // 2.0.
  Frame(1.0f);
  EXPECT_NEAR(director->time(), 1.0, 1e-6);
  // Scripts see the play state as a number, here 0 for Paused.
  Run(R"lua(
    local d = timeline.Director
    assert(d.state == 0 and math.abs(d.time - 1) < 1e-6 and d.duration == 5)
    assert(d.playableAsset == timeline.Asset)
  )lua");
  Run("timeline:Resume()");
  Frame(1.0f);
  EXPECT_NEAR(director->time(), 2.0, 1e-6);
  Run("timeline:Stop(); assert(timeline.Director == timeline.Director)");
  // Stop takes the playable graph down, whereas Pause kept the time to go on from.
  EXPECT_FALSE(director->playableGraphValid());
}

// The clip covers 1.0 to 2.0 of a three-second timeline, and the frames stop at 0.5, 1.5, 2.5 and
// 3.5 s: before it, inside it, after it and past the timeline's end.
TEST_F(XTimelineTest, AnActivationClipHidesItsObjectWhilePlayingAndLeavesItAsIsActiveSays) {
  for (bool isActive : {true, false}) {
    SCOPED_TRACE(isActive);
    auto target = GameObject::Create("Target");
    auto cut = engine::Object::Create<TimelineAsset>("Cut");
    cut->fixedDuration = 3;
    auto clip = std::make_shared<MyActivationPlayableAsset>();
    clip->sourceGameObject.exposedName = "target";
    clip->isActive = isActive;
    cut->CreateTrack("Show")->clips.push_back({"Show", 1.0, 1.0, clip});
    auto go = GameObject::Create("Player");
    auto d = go->AddComponent<PlayableDirector>();
    d->playOnAwake = false;
    d->extrapolationMode = engine::DirectorWrapMode::None;
    // The director holds the object under the name the clip exposes; the clip itself stores no
    // scene object.
    d->SetReferenceValue("target", target);
    d->set_playableAsset(cut);
    go->AddComponent<XTimeline>()->Play();
    Frame(0.5f);
    EXPECT_TRUE(target->activeSelf()) << "before the clip";
    Frame(1.0f);
    EXPECT_FALSE(target->activeSelf()) << "inside the clip";
    Frame(1.0f);
    EXPECT_EQ(target->activeSelf(), isActive) << "after the clip";
    Frame(1.0f);
    EXPECT_EQ(target->activeSelf(), isActive) << "after the timeline's end";
  }
}

TEST_F(XTimelineTest,
       AnActivationClipWithoutItsObjectDoesNothingAndPausingLeavesTheObjectAsIsActiveSays) {
  auto cut = engine::Object::Create<TimelineAsset>("Cut");
  auto unbound = std::make_shared<MyActivationPlayableAsset>();
  // The director is never given this name, so the clip has no object to switch.
  unbound->sourceGameObject.exposedName = "missing";
  auto fallback = GameObject::Create("Fallback");
  auto byDefault = std::make_shared<MyActivationPlayableAsset>();
  // No exposed name is set here, so the default value is what the clip acts on.
  byDefault->sourceGameObject.defaultValue = fallback;
  byDefault->isActive = true;
  auto track = cut->CreateTrack("Show");
  track->clips.push_back({"Unbound", 0.0, 2.0, unbound});
  track->clips.push_back({"Default", 0.0, 2.0, byDefault});
  // Replaces the asset after the timeline woke. The track map does not follow, but Play goes
  // straight to the director and plays the new asset.
  director->set_playableAsset(cut);
  Run("timeline:Play()");
  Frame(0.5f);
  EXPECT_FALSE(fallback->activeSelf()) << "an id without a value resolves to the default";
  // Pausing at 0.5 s, inside the two-second clip, counts as the clip stopping, so isActive takes
  // effect at once.
  Run("timeline:Pause()");
  EXPECT_TRUE(fallback->activeSelf());
  EXPECT_EQ(capture.Count(engine::LogType::Exception), 0);
}

TEST_F(XTimelineTest, ActivationClipsOfATimelineDataAssetPlayAndBadFieldsAreLogged) {
  struct Case {
    const char* fields;
    bool plays;       // the clip has an asset that hides its object
    bool leftActive;  // the object after the clip
    const char* logged;
  };
  // The second case leaves out isActive, which is then false, so its object stays hidden after the
  // clip. The last two are refused and never touch the object.
  const Case cases[] = {
      {R"({"sourceGameObject": "target", "isActive": true})", true, true, nullptr},
      {R"({"sourceGameObject": {"exposedName": "target"}})", true, false, nullptr},
      {R"({"sourceGameObject": 3})", false, true, "sourceGameObject is not an exposed name"},
      {R"({"sourceGameObject": "target", "isActive": "yes"})", false, true,
       "isActive is not true or false"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    // A new capture for each case, so that a message from an earlier case cannot satisfy this one.
    engine::LogCapture log;
    // The case's fields are spliced in as text; the closing string ends the asset, the clip, the
    // clip list, the track, the track list and the timeline.
    const auto data = nlohmann::json::parse(
        std::string(R"({"type": "engine.TimelineAsset", "fixedDuration": 3, "tracks": [
          {"name": "Show", "clips": [{"displayName": "Hide", "start": 1, "duration": 1,
            "asset": {"type": "MyActivationPlayableAsset", "fields": )") +
        c.fields + "}}]}]}");
    std::string error;
    auto cut = engine::TimelineFromJson("Cut", data, &error);
    ASSERT_TRUE(cut) << error;
    ASSERT_EQ(cut->tracks.size(), 1u);
    ASSERT_EQ(cut->tracks[0]->clips.size(), 1u);
    // Bad fields do not fail the whole timeline: the clip stays in its track, only without an
    // asset.
    EXPECT_EQ(static_cast<bool>(cut->tracks[0]->clips[0].asset), c.plays);
    if (c.logged != nullptr) {
      EXPECT_TRUE(log.Contains(c.logged));
    }

    auto target = GameObject::Create("Target");
    auto go = GameObject::Create("Player");
    auto d = go->AddComponent<PlayableDirector>();
    d->playOnAwake = false;
    d->SetReferenceValue("target", target);
    d->set_playableAsset(cut);
    go->AddComponent<XTimeline>()->Play();
    // 1.5 s lies inside the clip, which runs from 1 to 2 s; one more second gives 2.5 s, after the
    // clip but before the timeline's end at 3 s.
    Frame(1.5f);
    EXPECT_EQ(target->activeSelf(), !c.plays) << "inside the clip";
    Frame(1.0f);
    EXPECT_EQ(target->activeSelf(), c.leftActive) << "after the clip";
  }
}

}  // namespace
}  // namespace Korvane

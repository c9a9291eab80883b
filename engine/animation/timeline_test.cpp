/*
 * Drives a timeline director and a video player through an EngineLoop with hand-picked frame times
 * and checks time, state and event order between frames. The fixture builds a director over an
 * empty timeline, to which a test adds its own settings and clips. The activation clip resolves
 * its target through the director and makes a behaviour that writes each callback into a log owned
 * by the test, so callback order can be compared as a list. Frame times either stop short of an
 * end or cross it in one known step.
 */
#include "engine/animation/timeline.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/animation/video.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"

namespace engine {
namespace {

// An activation clip: hides its bound object while it plays, then leaves it
// in the chosen state.
class ActivationBehaviour : public PlayableBehaviour {
 public:
  // The log is borrowed, so it has to outlive the last callback, which is the graph stop.
  ActivationBehaviour(Handle<GameObject> target, bool active_after, std::vector<std::string>* log)
      : target_(std::move(target)), active_after_(active_after), log_(log) {}
  void OnGraphStart(PlayableDirector&) override { log_->push_back("graph start"); }
  void OnGraphStop(PlayableDirector&) override { log_->push_back("graph stop"); }
  void OnBehaviourPlay(PlayableDirector&) override {
    log_->push_back("play");
    if (target_) target_->SetActive(false);
  }
  // Runs when the graph pauses as well as when the clip ends, so the target takes its after state
  // in both cases.
  void OnBehaviourPause(PlayableDirector&) override {
    log_->push_back("pause");
    if (target_) target_->SetActive(active_after_);
  }

 private:
  Handle<GameObject> target_;
  bool active_after_;
  std::vector<std::string>* log_;
};

class ActivationClip : public PlayableClipAsset {
 public:
  ActivationClip(std::string reference, bool active_after, std::vector<std::string>* log)
      : reference_(std::move(reference)), active_after_(active_after), log_(log) {}
  // The reference is looked up once, when this play's behaviour is made. The id therefore needs
  // its value before Play, and a behaviour already made keeps the target it was given.
  std::shared_ptr<PlayableBehaviour> CreatePlayable(PlayableDirector& owner) override {
    auto target = owner.GetReferenceValue(reference_).As<GameObject>();
    return std::make_shared<ActivationBehaviour>(target, active_after_, log_);
  }

 private:
  std::string reference_;
  bool active_after_;
  std::vector<std::string>* log_;
};

class TimelineTest : public ::testing::Test {
 protected:
  // Clears playOnAwake before the asset is set, so a test decides when playing starts. A duration
  // of 0 leaves the length to the clips, since fixedDuration counts only above 0.
  Handle<PlayableDirector> Director(double duration) {
    timeline = Object::Create<TimelineAsset>("Intro");
    timeline->fixedDuration = duration;
    auto director = GameObject::Create("director")->AddComponent<PlayableDirector>();
    director->playOnAwake = false;
    director->set_playableAsset(timeline);
    return director;
  }

  // Declared before the timeline handle, so it is built first and destroyed after it.
  EngineLoop loop;
  Handle<TimelineAsset> timeline;
};

TEST_F(TimelineTest, TimeAdvancesAndTheEndStopsTheDirector) {
  auto director = Director(1.0);
  director->extrapolationMode = DirectorWrapMode::None;
  int played = 0, stopped = 0;
  director->played().Add([&](PlayableDirector&) { ++played; });
  director->stopped().Add([&](PlayableDirector& d) {
    ++stopped;
    // The state has already changed when stopped is raised, so a handler can rely on reading
    // Paused.
    EXPECT_EQ(d.state(), PlayState::Paused);
  });
  EXPECT_DOUBLE_EQ(director->duration(), 1.0);

  director->Play();
  EXPECT_EQ(played, 1);
  EXPECT_EQ(director->state(), PlayState::Playing);
  loop.RunFrame(0.25f);
  loop.RunFrame(0.25f);
  EXPECT_DOUBLE_EQ(director->time(), 0.5);
  director->Pause();
  loop.RunFrame(0.25f);
  EXPECT_DOUBLE_EQ(director->time(), 0.5) << "paused: no time passes";
  director->Play();  // resumes
  // Resuming raises played again, as a first start does.
  EXPECT_EQ(played, 2);
  // 0.5 + 0.25 = 0.75 is still short of the end; the 0.3 after it makes 1.05 and crosses 1.0.
  loop.RunFrame(0.25f);
  EXPECT_EQ(stopped, 0);
  loop.RunFrame(0.3f);
  EXPECT_EQ(stopped, 1);
  EXPECT_EQ(director->state(), PlayState::Paused);
  EXPECT_FALSE(director->playableGraphValid());
  EXPECT_DOUBLE_EQ(director->time(), director->initialTime);
  // With the graph gone there is nothing to advance, so a further frame must not raise stopped
  // again.
  loop.RunFrame(0.3f);
  EXPECT_EQ(stopped, 1);
}

TEST_F(TimelineTest, WrapModesAtTheEnd) {
  auto director = Director(1.0);
  director->extrapolationMode = DirectorWrapMode::Hold;
  director->Play();
  loop.RunFrame(1.5f);
  EXPECT_DOUBLE_EQ(director->time(), 1.0);
  EXPECT_EQ(director->state(), PlayState::Playing) << "holding the last time";

  // Hold leaves the director Playing, and Play does nothing in that state, so Stop has to come
  // first for a fresh start.
  director->Stop();
  director->extrapolationMode = DirectorWrapMode::Loop;
  director->Play();
  // One step over the end keeps the remainder: 1.25 - 1.0 = 0.25.
  loop.RunFrame(1.25f);
  EXPECT_NEAR(director->time(), 0.25, 1e-6);
  EXPECT_EQ(director->state(), PlayState::Playing);
}

TEST_F(TimelineTest, PlayRestartsFromTheInitialTimeAfterStop) {
  auto director = Director(4.0);
  director->initialTime = 1.0;
  director->Play();
  EXPECT_DOUBLE_EQ(director->time(), 1.0);
  loop.RunFrame(1.0f);
  EXPECT_DOUBLE_EQ(director->time(), 2.0);
  director->Play();
  EXPECT_DOUBLE_EQ(director->time(), 2.0) << "Play while playing changes nothing";
  // Stop discards the 2.0 reached so far, so the next Play begins at initialTime, 1.0, again.
  director->Stop();
  director->Play();
  EXPECT_DOUBLE_EQ(director->time(), 1.0);
  // In Manual mode frames no longer move the time; only the explicit set_time and Evaluate below
  // do.
  director->timeUpdateMode = DirectorUpdateMode::Manual;
  loop.RunFrame(1.0f);
  EXPECT_DOUBLE_EQ(director->time(), 1.0);
  director->set_time(3.5);
  director->Evaluate();
  EXPECT_DOUBLE_EQ(director->time(), 3.5);
}

TEST_F(TimelineTest, ClipsPlayWhileTheTimeIsInsideThem) {
  std::vector<std::string> log;
  auto director = Director(0.0);  // the clips decide
  auto target = GameObject::Create("hero");
  // Has to precede Play, which builds the graph and lets the clip resolve "hero".
  director->SetReferenceValue("hero", target);
  auto track = timeline->CreateTrack("Hero Track");
  track->clips.push_back({"hide", 1.0, 1.0, std::make_shared<ActivationClip>("hero", true, &log)});
  // The clip starts at 1.0 and lasts 1.0, so the timeline ends at 2.0.
  EXPECT_DOUBLE_EQ(director->duration(), 2.0);

  director->extrapolationMode = DirectorWrapMode::None;
  director->Play();
  EXPECT_EQ(log, std::vector<std::string>{"graph start"});
  loop.RunFrame(0.5f);
  EXPECT_TRUE(target->activeSelf());
  // The time goes from 0.5 to 1.25, inside the clip's 1.0 to 2.0; the next frame reaches 1.75 and
  // must not log a second play.
  loop.RunFrame(0.75f);
  EXPECT_FALSE(target->activeSelf()) << "hidden while the clip plays";
  loop.RunFrame(0.5f);
  EXPECT_FALSE(target->activeSelf());
  EXPECT_EQ(log, (std::vector<std::string>{"graph start", "play"}));
  // 2.25 leaves the clip and ends the timeline in the same frame; the clip's pause still has to
  // come before the graph stop.
  loop.RunFrame(0.5f);  // past the clip, and the end of the timeline
  EXPECT_TRUE(target->activeSelf()) << "the clip ended: active as it says";
  EXPECT_EQ(log, (std::vector<std::string>{"graph start", "play", "pause", "graph stop"}));

  // Outputs name the tracks; bindings go by the track object.
  const auto outputs = timeline->outputs();
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_EQ(outputs[0].streamName, "Hero Track");
  director->SetGenericBinding(outputs[0].sourceObject, target);
  EXPECT_EQ(director->GetGenericBinding(track), Handle<Object>(target));
  // A binding doesn't keep its object alive: once the target is destroyed, the lookup gives null
  // although nobody cleared the entry.
  Object::DestroyImmediate(target);
  EXPECT_FALSE(director->GetGenericBinding(track));
}

TEST_F(TimelineTest, VideoPlayerPreparesPlaysAndReachesItsEnd) {
  auto player = GameObject::Create("video")->AddComponent<VideoPlayer>();
  player->playOnAwake = false;
  std::vector<std::string> events;
  player->prepareCompleted().Add([&](VideoPlayer& p) {
    events.push_back("prepared");
    // Completion is announced before playback begins, even though Play was what asked for the
    // preparation.
    EXPECT_FALSE(p.isPlaying());
  });
  player->started().Add([&](VideoPlayer&) { events.push_back("started"); });
  player->loopPointReached().Add([&](VideoPlayer&) { events.push_back("end"); });
  player->errorReceived().Add(
      [&](VideoPlayer&, const std::string& m) { events.push_back("error: " + m); });

  LogCapture log;
  player->Play();
  // Play only files a request; the missing clip is noticed at the next update, so the error needs
  // this frame.
  loop.RunFrame(0.1f);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_NE(events[0].find("no video clip"), std::string::npos);
  EXPECT_FALSE(player->isPlaying());

  events.clear();
  player->set_clip(Object::Create<VideoClip>("cg", 1.0, 30.0, 320, 180));
  player->Play();
  EXPECT_FALSE(player->isPrepared());
  // This frame is used up by the preparation and leaves the time at 0, which is why the following
  // 0.5 gives exactly 0.5 and frame 0.5 * 30 = 15.
  loop.RunFrame(0.1f);
  EXPECT_EQ(events, (std::vector<std::string>{"prepared", "started"}));
  ASSERT_TRUE(player->texture());
  EXPECT_EQ(player->texture()->width(), 320);
  loop.RunFrame(0.5f);
  EXPECT_NEAR(player->time(), 0.5, 1e-6);
  EXPECT_EQ(player->frame(), 15);
  // 0.5 + 0.6 = 1.1 passes the length of 1.0, which ends playback without looping.
  loop.RunFrame(0.6f);
  EXPECT_EQ(events.back(), "end");
  EXPECT_FALSE(player->isPlaying());

  player->isLooping = true;
  player->set_time(0.0);
  // Reaching the end keeps the preparation, so this Play starts at once and the whole 1.25 counts,
  // wrapping to 0.25.
  player->Play();
  loop.RunFrame(1.25f);
  EXPECT_TRUE(player->isPlaying());
  EXPECT_NEAR(player->time(), 0.25, 1e-6);
  player->Stop();
  EXPECT_FALSE(player->isPrepared());
}

}  // namespace
}  // namespace engine

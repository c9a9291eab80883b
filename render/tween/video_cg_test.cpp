/*
 * Runs a VideoCG component from Lua scripts and stepped frames, then checks what its player,
 * image, audio source and the log show. The fixture writes a small clip description into a
 * temporary package, builds one object with all the components and hands it to scripts as `cg`.
 * Callbacks write to a text log that the tests compare as one string, and Held() gives the script
 * references that registrations still hold. Playback needs frames to pass: StartPlay only begins
 * the preparation, and a later frame starts the clip.
 */
#include "render/tween/video_cg.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/runtime/log.h"
#include "render/bind.h"
#include "script_host/bind.h"
#include "testing/engine_folders.h"
#include "testing/script_holders.h"
#include "testing/temp_dir.h"

namespace Korvane {
namespace {

using engine::GameObject;
using engine::Handle;
using engine::VideoPlayer;

// A cut-scene object with its raw image, player and audio source, `cg` for
// scripts; the package holds the one-second clip "Video/Intro" at 10 frames
// a second.
class VideoCGTest : public testing::HolderTest {
 protected:
  std::vector<Lua::BindFunction> Binders() const override { return {&BindEngine, &BindRender}; }

  void SetUp() override {
    testing::UseEngineFolders(dir.path());
    // The name "Video/Intro" is looked up below package/Resources with the ending .video.json, so
    // the file must lie at exactly this path.
    dir.Write("package/Resources/Video/Intro.video.json",
              R"({"length": 1, "frameRate": 10, "width": 64, "height": 32})");
    HolderTest::SetUp();
    go = GameObject::Create("CG");
    // Image, player and audio source come before VideoCG, because it looks for them when it is
    // created; on an object without a player it stays without one.
    image = go->AddComponent<engine::RawImage>();
    player = go->AddComponent<VideoPlayer>();
    audio = go->AddComponent<engine::AudioSource>();
    cg = go->AddComponent<VideoCG>();
    state.Set("cg", cg);
    // Counts real starts, so that a test can tell a Play that began playback from one that did
    // nothing.
    player->started().Add([this](VideoPlayer&) { ++starts; });
    // Taken last, so that the reference behind `cg` itself does not count as one held by a
    // callback.
    base = state.LiveReferences();
  }

  testing::TempDir dir;
  Handle<GameObject> go;
  Handle<engine::RawImage> image;
  Handle<VideoPlayer> player;
  Handle<engine::AudioSource> audio;
  Handle<VideoCG> cg;
  int starts = 0;
};

TEST_F(VideoCGTest, CreationWiresThePlayerAndItsSound) {
  EXPECT_EQ(cg->video, player);
  EXPECT_EQ(cg->rawImg, image);
  EXPECT_FALSE(player->playOnAwake);
  EXPECT_EQ(player->audioOutputMode, engine::VideoAudioOutputMode::AudioSource);
  EXPECT_EQ(player->GetTargetAudioSource(0), Handle<engine::Component>(audio));
}

TEST_F(VideoCGTest, PreparationStartsPlayingThenCallsBackAndTheEndCallsBackEachTime) {
  Run(R"lua(
    cg:AddVideoPrepareCompleted(function(self) record('prepared', self.name, cg.isPlaying) end, {name = 'scene'})
    cg:AddVideoEndReached(function(self) record('end', self.name) end, nil)
    cg:StartPlay('Video/Intro')
    assert(cg.clip == nil, 'StartPlay leaves the clip property alone')
  )lua");
  EXPECT_EQ(capture.Count(engine::LogType::Log, "==============play-name:Video/Intro"), 1);
  ASSERT_TRUE(player->clip());
  EXPECT_EQ(player->clip()->width, 64);
  EXPECT_FALSE(player->isPlaying()) << "preparing";
  EXPECT_EQ(Log(), "");
  Frame(0.05f);
  // The recorded true shows that playback has already begun when the prepare callback runs.
  EXPECT_EQ(Log(), "prepared|scene|true");
  EXPECT_EQ(starts, 1);
  Frame(0.05f);
  EXPECT_EQ(image->texture(), Handle<engine::Object>(player->texture()))
      << "frames reach the image";
  Frames(10, 0.1f);
  // The end callback was registered with a nil table and still logs "scene": the table given with
  // the prepare callback serves both.
  EXPECT_EQ(Log(), "prepared|scene|true;end|scene");
  ClearLog();
  Run("cg:StartPlay('Video/Intro')");
  Frames(12, 0.1f);
  EXPECT_EQ(Log(), "prepared|scene|true;end|scene") << "still registered";
  Run("cg:OnDestroy()");
  EXPECT_EQ(Held(), 0);
}

// Play, Pause and Stop each look at whether the player is playing now; preparing and paused both
// count as not playing.
TEST_F(VideoCGTest, PlayWhilePlayingAndPauseOrStopWhileNotDoNothing) {
  Run("cg:StartPlay('Video/Intro'); cg:Stop(); cg:Pause()");
  Frame(0.05f);
  EXPECT_TRUE(player->isPlaying()) << "the preparation went on";
  Run("cg:Play()");
  // Still one start: Play on a running clip does not begin it again.
  EXPECT_EQ(starts, 1);
  Frame(0.2f);
  Run("cg:Pause()");
  EXPECT_TRUE(player->isPaused());
  Run("cg:Pause(); cg:Stop()");
  EXPECT_TRUE(player->isPaused()) << "not playing: neither does anything";
  Run("cg:Play()");
  EXPECT_TRUE(player->isPlaying());
  Run("cg:Stop()");
  EXPECT_FALSE(player->isPlaying());
  // Stop also drops the preparation, unlike Pause.
  EXPECT_FALSE(player->isPrepared());
}

TEST_F(VideoCGTest, ASecondRegistrationWithAFunctionOnlyKeepsTheTable) {
  Run(R"lua(
    cg:AddVideoPrepareCompleted(function(self) record('first', self.name) end, {name = 'kept'})
    cg:AddVideoPrepareCompleted(function(self) record('second', self.name) end)
    cg:AddVideoEndReached(nil, nil)
    cg:StartPlay('Video/Intro')
  )lua");
  // The first function was let go when the second replaced it, and registering nil for the end
  // adds nothing.
  EXPECT_EQ(Held(), 2) << "the second function and the table";
  Frame(0.05f);
  EXPECT_EQ(Log(), "second|kept");
  Run("cg:DisposeAll()");
  EXPECT_EQ(Held(), 0);
}

// The clip property and the player's own clip are separate values: StartPlay gives the player
// "Intro" while the property still returns the assigned clip.
TEST_F(VideoCGTest, TheClipPropertyKeepsWhatWasAssignedAndNeedsAPlayer) {
  auto assigned = engine::Object::Create<engine::VideoClip>("Assigned", 2.0);
  state.Set("assigned", assigned);
  auto bare = GameObject::Create("Bare")->AddComponent<VideoCG>();
  state.Set("bare", bare);
  Run(R"lua(
    cg.clip = assigned
    assert(cg.clip == assigned)
    cg:StartPlay('Video/Intro')
    assert(cg.clip == assigned, 'after StartPlay')
    bare.clip = assigned
    assert(bare.clip == nil, 'ignored without a player')
    bare:StartPlay('Video/Intro')
    bare:Play()
    assert(not bare.isPlaying)
  )lua");
  EXPECT_EQ(player->clip()->name(), "Intro");
}

// A name without a description leaves the player without a clip, so the prepare callback does not
// run in the frames that follow.
TEST_F(VideoCGTest, AnUnknownClipPlaysNothing) {
  Run(R"lua(
    cg:AddVideoPrepareCompleted(function() record('prepared') end, nil)
    cg:StartPlay('Video/Missing')
  )lua");
  Frames(3);
  EXPECT_FALSE(player->clip());
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(capture.Count(engine::LogType::Error), 0) << "nothing beyond the play-name line";
}

TEST_F(VideoCGTest, ACallbackMayDisposeWhileItRunsAndARaisingOneIsLogged) {
  // The callback drops its own function and table, forces a collection and then still reads
  // self.name, so both must stay alive until the call returns.
  Run(R"lua(
    cg:AddVideoPrepareCompleted(function(self) cg:DisposeAll(); collectgarbage(); record(self.name) end, {name = 'live'})
    cg:StartPlay('Video/Intro')
  )lua");
  Frame(0.05f);
  EXPECT_EQ(Log(), "live");
  EXPECT_EQ(Held(), 0);
  // Registering works again after DisposeAll, while the clip is still playing; 1.1 s of frames
  // then reach its end.
  Run("cg:AddVideoEndReached(function() error('end failed') end, nil)");
  Frames(11, 0.1f);
  EXPECT_EQ(capture.Count(engine::LogType::Exception, "end failed"), 1);
}

TEST_F(VideoCGTest, PlayerErrorsAndDroppedFramesAreLogged) {
  player->set_url("http://cdn.example/intro.mp4");
  player->Play();
  Frame(0.05f);
  EXPECT_EQ(capture.Count(engine::LogType::Error,
                          "Error: VideoPlayer is error video decoding is not available headless"),
            1);
  Run("cg:StartPlay('Video/Intro')");
  // Ends the preparation, so that the whole next step is playback.
  Frame(0.05f);
  Frame(0.35f);  // three frames of the clip in one step
  // At 10 frames a second 0.35 s passes several frames, yet the step logs one line, not one for
  // each skipped frame.
  EXPECT_EQ(capture.Count(engine::LogType::Error, "video frame is dropped"), 1);
}

TEST_F(VideoCGTest, BadCallsRaiseErrorsNamingTheOperationAndAnAsleepComponentWarns) {
  EXPECT_NE(ErrorOf("cg:AddVideoEndReached(5)").find("AddVideoEndReached"), std::string::npos);
  EXPECT_NE(ErrorOf("cg:StartPlay()").find("StartPlay"), std::string::npos);
  EXPECT_NE(ErrorOf("cg.clip = 3").find("clip"), std::string::npos);
  auto sleeping = GameObject::Create("Sleeping");
  // Made inactive before the component is added, so that the component has not woken when the
  // callback is registered.
  sleeping->SetActive(false);
  auto asleep = sleeping->AddComponent<VideoCG>();
  asleep->AddVideoEndReached({}, {});
  EXPECT_EQ(capture.Count(engine::LogType::Error, "This GameObject(Sleeping) is not activated"), 1);
}

TEST_F(VideoCGTest, AClipDescriptionThatIsNoneIsRefused) {
  // The length is text where a number is needed, so loading gives null and logs an error.
  dir.Write("package/Resources/Video/Broken.video.json", R"({"length": "long"})");
  EXPECT_FALSE(engine::Resources::Load<engine::VideoClip>("Video/Broken"));
  EXPECT_EQ(capture.Count(engine::LogType::Error, "is not a video clip description"), 1);
  EXPECT_EQ(engine::Resources::Load<engine::VideoClip>("Video/Intro"),
            engine::Resources::Load<engine::VideoClip>("Video/Intro"))
      << "one clip per name while it lives";
}

}  // namespace
}  // namespace Korvane

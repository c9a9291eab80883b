/*
 * Drives the player mostly through Lua, as a game script would, and checks which frames reach the
 * renderer, which errors are logged and which script references stay alive. Run executes script
 * text, Step advances the engine, and Eval reads a result back. The renderer's frame list and the
 * log keep growing within a test, so an expected list or count also takes in what earlier lines of
 * that test caused, unless the list was cleared. One fixture supplies a ready model that has been
 * seen; the other leaves each test to build its own.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/animation/animation_test_support.h"
#include "testing/near.h"

namespace Korvane::Animation::Runtime {
namespace {

using ::testing::ElementsAre;

// Holds one model, known to C++ and to scripts as player. The script globals calls and box are
// there for callbacks to record into.
class AnimationPlayerTest : public AnimationModelTest {
 protected:
  void SetUp() override {
    // The base comes first, since the model, the script state and the log all rest on it.
    AnimationModelTest::SetUp();
    player = MakeModel();
    state.Set("player", player);
    Run("calls = 0; box = {}");
    Step();  // the model is seen from now on
    // Waking has already started the first alias and shown a frame. Clearing here makes each
    // test's list begin with its own first play.
    Renderer(player).frames.clear();
  }
  // Returns a reference to the renderer's own list, so a clear through it empties the record
  // itself.
  std::vector<int>& Frames() { return Renderer(player).frames; }

  engine::Handle<AnimationPlayer> player;
};

// The clip idle has five frames. Play shows the start frame at once, so four steps reach the end
// and the steps after that add neither a frame nor a call.
TEST_F(AnimationPlayerTest, ReverseAfterForwardRunsDownAndCallsBackOnceAtFrameZero) {
  Run(R"(player:Play("idle", false, false, function(t) t.n = (t.n or 0) + 1; t.at = player.CurrentFrame end, box))");
  Step(6);
  EXPECT_THAT(Frames(), ElementsAre(0, 1, 2, 3, 4));
  EXPECT_EQ(Eval<int>("box.n"), 1);
  Frames().clear();
  // A reverse play starts on the last frame, 5 - 1 = 4. The counter is reset in the same script,
  // so the 1 expected below belongs to this play alone.
  Run(R"(box.n = 0; player:Play("idle", false, true, function(t) t.n = t.n + 1; t.at = player.CurrentFrame end, box))");
  Step(8);
  EXPECT_THAT(Frames(), ElementsAre(4, 3, 2, 1, 0));
  EXPECT_EQ(Eval<int>("box.n"), 1);
  // CurrentFrame must already hold the end frame when the callback runs, because the script reads
  // it there.
  EXPECT_EQ(Eval<int>("box.at"), 0);
}

// The clip long has eight frames. From frame 6 a step of two would reach 8, so the play is held at
// 7, the end frame, and the callback still fires once.
TEST_F(AnimationPlayerTest, SpeedTwoStopsExactlyOnTheEndFrame) {
  Run(R"(player:SetPlaySpeed(2); player:Play("long", false, false, function() calls = calls + 1 end))");
  Step(6);
  EXPECT_THAT(Frames(), ElementsAre(0, 2, 4, 6, 7));
  EXPECT_EQ(Eval<int>("calls"), 1);
  EXPECT_EQ(player->CurrentFrame, 7);
}

// A true answer drops the callback after the first loop, giving one call; with any other answer
// here it is called at each of the three loop ends. The number and the string are true in Lua but
// are not booleans.
TEST_F(AnimationPlayerTest, ALoopingCallbackRunsUntilItAnswersTrue) {
  const struct {
    const char* answer;
    int calls;
  } cases[] = {{"false", 3}, {"true", 1}, {"nil", 3}, {"", 3}, {"1", 3}, {"'yes'", 3}};
  for (const auto& c : cases) {
    Run(std::string(
            "calls = 0; player:Play('run', true, false, function() calls = calls + 1; return ") +
        c.answer + " end)");
    Step(12);  // three loops of four frames
    EXPECT_EQ(Eval<int>("calls"), c.calls) << "answer " << c.answer;
  }
}

// At speed 0 each step adds nothing to the timer. At speed -1 the first step takes the timer below
// zero, and from then on Tick returns before it reads the speed, so restoring the speed alone does
// not help.
TEST_F(AnimationPlayerTest, SpeedZeroNeverMovesANegativeSpeedFreezesUntilTheNextPlay) {
  Run("player:SetPlaySpeed(0); player:Play('idle')");
  Step(5);
  EXPECT_THAT(Frames(), ElementsAre(0));
  Run("player:SetPlaySpeed(-1)");
  Step(5);
  EXPECT_THAT(Frames(), ElementsAre(0));
  EXPECT_LT(player->mTimer, 0.0f);
  Run("player:SetPlaySpeed(1)");
  Step(3);
  EXPECT_THAT(Frames(), ElementsAre(0)) << "the timer stays negative";
  // Play sets the timer anew. The second 0 in the list is its start frame, followed by one frame
  // for each of the two steps.
  Run("player:Play('idle')");
  Step(2);
  EXPECT_THAT(Frames(), ElementsAre(0, 0, 1, 2));
}

// A single shown frame is not a paused play: Pause and Continue do not set it running, only a new
// Play does.
TEST_F(AnimationPlayerTest, PlayFrameFreezesThroughContinueUntilAPlay) {
  Run("player:PlayFrame('idle', 3); player:Pause(); player:Continue()");
  Step(4);
  EXPECT_THAT(Frames(), ElementsAre(3));
  // The frame is not limited to the clip from above: 99 is shown and stored though idle has five
  // frames. Below zero it is raised, so -2 gives 0.
  Run("player:PlayFrame('idle', 99); at99 = player.CurrentFrame; player:PlayFrame('idle', -2)");
  EXPECT_THAT(Frames(), ElementsAre(3, 99, 0)) << "the renderer is given the frame asked for";
  EXPECT_EQ(Eval<int>("at99"), 99);
  EXPECT_EQ(player->CurrentFrame, 0) << "a negative frame shows frame 0";
  Run("player:Play('run')");
  Step(2);
  EXPECT_THAT(Frames(), ElementsAre(3, 99, 0, 0, 1, 2));
}

// An invisible step returns before any time is gathered. The clock therefore goes on with frame 3
// after the pause and does not catch up on the three steps it missed.
TEST_F(AnimationPlayerTest, SetVisibleFalseHoldsTheClockWhileTheModelStillDraws) {
  Run("player:Play('idle')");
  Step(2);
  Run("player:SetVisible(false)");
  Step(3);
  EXPECT_THAT(Frames(), ElementsAre(0, 1, 2));
  auto body =
      player->transform().Find("Model/Body")->gameObject()->GetComponent<engine::MeshRenderer>();
  // SetVisible only changes the answer the clock asks for; the mesh renderer itself stays enabled
  // and on screen.
  EXPECT_TRUE(body->isVisible());
  EXPECT_TRUE(body->enabled());
  Run("player:SetVisible(true)");
  Step(1);
  EXPECT_THAT(Frames(), ElementsAre(0, 1, 2, 3));
  // Off screen (behind the camera) holds it too, from the next visibility
  // pass on.
  player->transform().set_position({0, 0, -10});
  // The first step still runs on the earlier visibility answer and shows frame 4. Without the
  // hold, the other two would wrap the looping clip to 0 and 1.
  Step(3);
  EXPECT_THAT(Frames(), ElementsAre(0, 1, 2, 3, 4));
}

// The two failures differ. An alias missing from the map leaves the running play alone, while a
// known alias whose clip the renderer lacks clears the current record, and Tick then returns at
// its first check.
TEST_F(AnimationPlayerTest, AnUnknownAliasKeepsTheClipAnUnknownClipStopsTheClock) {
  Run("player:Play('idle')");
  Step(1);
  Run("player:Play('nope')");
  EXPECT_EQ(log.Count(engine::LogType::Error, "hero alias nope 未找到！"), 1);
  Step(1);
  EXPECT_THAT(Frames(), ElementsAre(0, 1, 2));
  EXPECT_EQ(player->CurrentName, "idle");
  Run("player:Play('ghost')");
  EXPECT_EQ(log.Count(engine::LogType::Error, "hero 动画 Hero_Ghost 未找到!"), 1);
  Step(3);
  EXPECT_THAT(Frames(), ElementsAre(0, 1, 2)) << "the last frame stays";
  EXPECT_EQ(player->mCurrentAnimationMetadata, nullptr);
}

TEST_F(AnimationPlayerTest, BadClipsAreRefusedAtTheStartAndTheClockStops) {
  for (const char* alias : {"bad", "zero"}) {
    Run(std::string("player:Play('idle'); player:Play('") + alias + "')");
    Step(2);
    EXPECT_EQ(player->mCurrentAnimationMetadata, nullptr) << alias;
  }
  EXPECT_EQ(log.Count(engine::LogType::Error, "hero 动画 Hero_Bad 帧数据无效!"), 1);
  EXPECT_EQ(log.Count(engine::LogType::Error, "hero 动画 Hero_Zero 帧数据无效!"), 1);
  // One 0 from each start of idle; the refused clips show no frame, and neither do the steps after
  // them.
  EXPECT_THAT(Frames(), ElementsAre(0, 0));
}

// The clip run has four frames. A step forward from 10 gives 11, which wraps to 3; from -7 it
// gives -6, which wraps to 2; a reverse step from -1 gives -2, also 2. Tick's range check on
// CurrentFrame keeps such values off its short path.
TEST_F(AnimationPlayerTest, AFrameWrittenOutsideALoopingClipComesBackIntoIt) {
  Run("player:Play('run'); player.CurrentFrame = 10");
  Step(1);
  Run("player.CurrentFrame = -7");
  Step(1);
  Run("player:Play('run', true, true); player.CurrentFrame = -1");
  Step(1);
  EXPECT_THAT(Frames(), ElementsAre(0, 3, 2, 3, 2));
}

// Many frames in one step: a loop wraps by true modulo, a play that does not
// loop stops on its end frame however far it goes, and an endless or
// undefined speed moves nothing.
TEST_F(AnimationPlayerTest, ManyFramesInOneStepStayInTheClip) {
  // At speed 9 each step moves nine frames, and 9 modulo 4 is 1, so run seems to advance by one.
  // 2^32 modulo 5 is also 1. Both 2^32 and 4e9 exceed a 32-bit int, so the frame count must not be
  // narrowed before it is wrapped or limited.
  const struct {
    const char* speed;
    const char* play;
    std::vector<int> frames;
  } cases[] = {
      {"9", "player:Play('run')", {0, 1, 2, 3}},
      {"9", "player:Play('run', true, true)", {3, 2, 1, 0}},
      {"2^32", "player:Play('idle')", {0, 1, 2, 3}},
      {"4e9", "player:Play('long', false)", {0, 7}},
      {"4e9", "player:Play('long', false, true)", {7, 0}},
      {"math.huge", "player:Play('idle')", {0}},
      {"0/0", "player:Play('idle')", {0}},
  };
  for (const auto& c : cases) {  // three steps each
    Frames().clear();
    Run(std::string("player:SetPlaySpeed(") + c.speed + "); " + c.play);
    Step(3);
    EXPECT_THAT(Frames(), ::testing::ElementsAreArray(c.frames)) << c.speed << " " << c.play;
  }
}

// At a frame step of 0.1 s and speed 7 the second step gathers 1.8 s less a
// rounding error, whose quotient rounds up to 18 frames.
TEST_F(AnimationPlayerTest, ARemainderRoundedBelowZeroDoesNotFreezeTheClock) {
  auto fine =
      MakeModel("fine", DefaultAliases(), nlohmann::json::array({Clip("Hero_Idle", 30, 0.1f)}));
  state.Set("fine", fine);
  Step();
  Renderer(fine).frames.clear();
  Run("fine:SetPlaySpeed(7); fine:Play('idle')");
  Step(3);
  // The first step gathers 1.75 s, 17 frames with 0.05 s left. The second moves 18 frames, and 17
  // + 18 = 35 wraps to 5 in a clip of 30. The third moves 17 again, to 22.
  EXPECT_THAT(Renderer(fine).frames, ElementsAre(0, 17, 5, 22));
  // A remainder left just below zero would make Tick return on every later step, so it has to be
  // raised to zero.
  EXPECT_GE(fine->mTimer, 0.0f);
}

// Clip records are shared and reachable by anyone who asks the renderer for
// them; the clock keeps the frame count and step it checked at the start.
TEST_F(AnimationPlayerTest, TheClockRunsOnTheClipAsCheckedAtItsStart) {
  Run("player:Play('run')");
  auto all = Renderer(player).GetAllAnimationMetadata();
  ASSERT_TRUE(all);
  std::shared_ptr<AnimationMetadataBase> run;
  for (const auto& clip : *all)
    if (clip->AnimationName == "Hero_Run") run = clip;
  ASSERT_TRUE(run);
  const AnimationMetadataBase before = *run;
  // Read live, a frame count of 0 would leave nothing to wrap by, and a step of 0 nothing to
  // divide by. The record is put back before the check, since others share it.
  run->TotalFrame = 0;
  run->FrameStep = 0.0f;
  Step(5);
  *run = before;
  EXPECT_THAT(Frames(), ElementsAre(0, 1, 2, 3, 0, 1));
}

TEST_F(AnimationPlayerTest, ScriptMembersAnswerAsStored) {
  EXPECT_EQ(Eval<int>("player:GetFrameCount('idle')"), 5);
  // An unknown alias and a known alias without a clip both answer -1.
  EXPECT_EQ(Eval<int>("player:GetFrameCount('nope')"), -1);
  EXPECT_EQ(Eval<int>("player:GetFrameCount('ghost')"), -1);
  // The list holds aliases, not clip names, in the template's order, and includes those whose clip
  // is bad or absent.
  EXPECT_EQ(Eval<std::string>("table.concat(player:GetAllAnimationName(), ',')"),
            "idle,run,one,bad,zero,ghost,long");
  EXPECT_EQ(Eval<int>("player:GetAnimationTypeInt()"), 1);
  EXPECT_TRUE(Eval<bool>(
      "player.AnimationType == Korvane.Animation.Runtime.EAnimationType.SkinnedAnimation"));
  EXPECT_EQ(Eval<std::string>("player.CurrentName"), "idle");
  EXPECT_TRUE(Eval<bool>(
      "player == "
      "player.gameObject:GetComponent(typeof(Korvane.Animation.Runtime.AnimationPlayer))"));
  EXPECT_TRUE(Eval<bool>("player.AnimationRenderer.gameObject.name == 'Model'"));
  EXPECT_EQ(
      Eval<std::string>("Korvane.Animation.Runtime.AnimationPlayer.AnimationAliasMap.hero.run"),
      "Hero_Run");
  EXPECT_TRUE(
      Eval<bool>("Korvane.Animation.Runtime.AnimationPlayer.ZeroBounds.size == Vector3.zero"));
}

// GetBounds without an alias uses the current clip, here the idle started on waking. Extents are
// half the size, so (1, 2, 3) means a box of 2 by 4 by 6.
TEST_F(AnimationPlayerTest, BoundsPerClip) {
  EXPECT_TRUE(Eval<bool>("player:GetBounds().center == Vector3(0, 1, 0)"))
      << "the first of equal names";
  EXPECT_TRUE(Eval<bool>("player:GetBounds().extents == Vector3(1, 2, 3)"));
  EXPECT_TRUE(Eval<bool>("player:GetBounds('run').size == Vector3(4, 4, 4)"));
  EXPECT_TRUE(Eval<bool>("player:GetBounds('long').size == Vector3.zero"));
  EXPECT_EQ(log.Count(engine::LogType::Error, "hero 动画 : Hero_Long 边界信息未找到!"), 1);
  EXPECT_TRUE(Eval<bool>("player:GetBounds('nope').size == Vector3.zero"));
  EXPECT_EQ(log.Count(engine::LogType::Error, "alias nope 未找到！"), 1);
}

// The track moves hand by one unit in x and turns it 10 degrees about y per frame. The object
// follows because Attach makes it a child of the node.
TEST_F(AnimationPlayerTest, AHungObjectFollowsItsTrackFrameByFrame) {
  Run(R"(
    sword = engine.GameObject.New("Sword")
    player:Attach("hand", sword)
    player:Play("idle", false)
  )");
  auto sword = engine::GameObject::Find("Sword");
  ASSERT_TRUE(sword);
  auto hand = player->transform().Find("Model/hand");
  ASSERT_NE(hand, nullptr);
  EXPECT_EQ(sword->transform().parent(), hand);
  for (int f = 1; f < 5; ++f) {
    Step(1);
    testing::ExpectNear(hand->localPosition(), engine::Vector3(static_cast<float>(f), 1, 0));
    Run("pos, rot = player:GetAttachPosition('hand', Vector3.zero, Quaternion.identity)");
    // The world position adds the model's own place at z = 10 to the local (f, 1, 0).
    testing::ExpectNear(Eval<engine::Vector3>("pos"),
                        engine::Vector3(static_cast<float>(f), 1, 10));
    EXPECT_TRUE(Eval<bool>("rot == Quaternion.Euler(0, " + std::to_string(10 * f) + ", 0)")) << f;
  }
  Run("player:Detach('hand', sword)");
  EXPECT_EQ(sword->transform().parent(), nullptr);
  Run("pos, rot = player:GetAttachPosition('foot', Vector3.one, Quaternion.Euler(1, 2, 3))");
  EXPECT_TRUE(Eval<bool>("pos == Vector3.zero and rot == Quaternion.identity"));
  EXPECT_EQ(log.Count(engine::LogType::Error, "hero 挂载点 foot 未找到!"), 1);
  Run("player:Attach('hand', nil); player:Detach('hand', nil); player:Attach('foot', sword)");
  EXPECT_EQ(log.Count(engine::LogType::Error, "挂在物体为空!"), 1);
  EXPECT_EQ(log.Count(engine::LogType::Error, "挂载物为空!"), 1);
  // The count of two takes in the error from GetAttachPosition above as well as the one from
  // Attach.
  EXPECT_EQ(log.Count(engine::LogType::Error, "挂载点 foot 未找到!"), 2);
}

// The node is moved away first, so that finding it at zero shows the player put it there. Three
// steps add one error each to the two from Play, which makes five.
TEST_F(AnimationPlayerTest, ANodeWithoutTrackStaysAtItsOriginAndLogsOnEachFrameChange) {
  auto hand = player->transform().Find("Model/hand");
  hand->set_localPosition({5, 5, 5});
  Run("player:Play('run')");
  EXPECT_EQ(log.Count(engine::LogType::Error, "hero 动画 Hero_Run 未找到"), 2)
      << "resolved, then placed";
  testing::ExpectNear(hand->localPosition(), engine::Vector3::zero);
  Step(3);
  EXPECT_EQ(log.Count(engine::LogType::Error, "hero 动画 Hero_Run 未找到"), 5);
  testing::ExpectNear(hand->localPosition(), engine::Vector3::zero);
}

TEST_F(AnimationPlayerTest, ATrackShorterThanItsClipHoldsItsLastEntry) {
  auto hand = player->transform().Find("Model/hand");
  Run("player:Play('long', false)");
  // Seven steps bring the eight-frame clip to frame 7, past the end of the track.
  Step(7);
  testing::ExpectNear(hand->localPosition(), engine::Vector3(4, 5, 6));
}

// A track that exists but has no usable data leaves the node alone, unlike a clip with no track,
// which sends it to its origin.
TEST_F(AnimationPlayerTest, ATrackWithNeitherListKeepsTheNodeWhereItIs) {
  auto hand = player->transform().Find("Model/hand");
  hand->set_localPosition({5, 5, 5});
  Run("player:Play('one')");
  testing::ExpectNear(hand->localPosition(), engine::Vector3(5, 5, 5));
  EXPECT_EQ(log.Count(engine::LogType::Error, "hand 位置数据不匹配!"), 1)
      << "logged when the asset was first read";
}

// The second model maps idle to Hero_Run, but its identity already has a map, so its own list is
// ignored. Its first alias, walk, is unknown there and the player wakes without a clip.
TEST_F(AnimationPlayerTest, TwoPlayersOfOneIdentityUseTheFirstOnesAliases) {
  auto other =
      MakeModel("hero", nlohmann::json::array({{{"AliasName", "walk"}, {"Name", "Hero_Run"}},
                                               {{"AliasName", "idle"}, {"Name", "Hero_Run"}}}));
  EXPECT_EQ(log.Count(engine::LogType::Error, "alias walk 未找到！"), 1)
      << "not in the first player's map";
  EXPECT_EQ(other->mCurrentAnimationMetadata, nullptr);
  other->Play("idle");
  EXPECT_EQ(other->mCurrentAnimationMetadata->AnimationName, "Hero_Idle");
  EXPECT_EQ(log.Count(engine::LogType::Error, "hand 位置数据不匹配!"), 1)
      << "the shared asset is read once";
}

// Counts script references to prove that none leaks: a callback with a table holds two, one
// without holds one.
TEST_F(AnimationPlayerTest, CallbacksAreReleasedOnceAndAPlayFromACallbackKeepsItsOwn) {
  const long base = state.LiveReferences();
  Run("player:Play('idle', true, false, function() calls = calls + 1 end, {})");
  EXPECT_EQ(state.LiveReferences(), base + 2);
  Run("player:PlayFrame('idle', 1)");
  EXPECT_EQ(state.LiveReferences(), base) << "replaced, so released";
  // The inner Play replaces the callback while it is still running. Its true answer must finish
  // only the old one; the new callback has to survive it and fire at the end of its own loop.
  Run(R"(
    player:Play('run', true, false, function(t)
      t.n = (t.n or 0) + 1
      player:Play('run', true, false, function() calls = calls + 1; return true end)
      return true
    end, box)
  )");
  Step(4);
  EXPECT_EQ(Eval<int>("box.n"), 1);
  EXPECT_EQ(state.LiveReferences(), base + 1) << "only the new callback's function";
  Step(4);
  EXPECT_EQ(Eval<int>("calls"), 1);
  EXPECT_EQ(state.LiveReferences(), base);
}

// The end frame is reached on the third step and the callback is dropped although it raised, so
// the fourth step does not call it again.
TEST_F(AnimationPlayerTest, ARaisingCallbackIsLoggedAndTheClockGoesOn) {
  Run("player:Play('run', false, false, function() error('boom') end)");
  Step(4);
  EXPECT_EQ(log.Count(engine::LogType::Exception, "boom"), 1);
  EXPECT_EQ(player->CurrentFrame, 3);
  EXPECT_EQ(player->mCallback, nullptr);
}

// With share false a value goes to the renderer's property block, for this instance only; with
// share true it goes to the shared material. That is why _Wind is found in the material and not in
// the block.
TEST_F(AnimationPlayerTest, MaterialValuesGoThroughTheRenderer) {
  auto body =
      player->transform().Find("Model/Body")->gameObject()->GetComponent<engine::MeshRenderer>();
  auto material = engine::Object::Create<engine::Material>("skin");
  body->set_sharedMaterial(material);
  Run(R"(
    local id = engine.Shader.PropertyToID("_Tint")
    player:SetColor(id, Color(1, 0, 0, 1), false)
    player:SetFloat("_Fade", 0.5, false)
    player:SetVector("_Wind", Vector4(1, 2, 3, 4), true)
    player:SetMatrix("_Bones", engine.Matrix4x4.TRS(Vector3(1, 2, 3), Quaternion.identity, Vector3.one), false)
    player:SetTexture("_MainTex", nil, false)
  )");
  engine::MaterialPropertyBlock block;
  body->GetPropertyBlock(block);
  EXPECT_EQ(block.GetColor("_Tint"), engine::Color(1, 0, 0, 1));
  EXPECT_FLOAT_EQ(block.GetFloat("_Fade"), 0.5f);
  EXPECT_EQ(block.GetMatrix(engine::PropertyToID("_Bones")).GetPosition(),
            engine::Vector3(1, 2, 3));
  EXPECT_EQ(material->GetVector("_Wind"), engine::Vector4(1, 2, 3, 4));
  EXPECT_FALSE(block.HasProperty("_Wind"));
  EXPECT_EQ(log.Count(engine::LogType::Error, "hero 动画纹理为空!!"), 1);
}

// Has no ready player, because these tests need unusual identities, alias lists or animation types
// in place before waking.
class AnimationPlayerSetupTest : public AnimationModelTest {};

TEST_F(AnimationPlayerSetupTest, GetBoundsBeforeAnyClipIsTheZeroBox) {
  auto player = MakeModel("empty", nlohmann::json::array());
  EXPECT_EQ(player->GetBounds(), AnimationPlayer::ZeroBounds);
  EXPECT_EQ(log.Count(engine::LogType::Error, "mCurrentAnimationMetadata 为空!"), 1);
}

TEST_F(AnimationPlayerSetupTest, WithoutARendererEveryMemberLogsAndNothingBreaks) {
  auto go = engine::GameObject::Create("lonely");
  // The object is kept inactive while the fields are set, so that the player wakes with them
  // filled in.
  go->SetActive(false);
  auto player = go->AddComponent<AnimationPlayer>();
  player->Identity = "lonely";
  player->AnimationAlias = {{"idle", "Hero_Idle"}};
  go->SetActive(true);
  EXPECT_EQ(log.Count(engine::LogType::Error, "lonely 渲染器为空!"), 1);
  state.Set("player", player);
  Run(R"(
    player:Play("idle"); player:PlayFrame("idle", 1); player:Pause(); player:Continue()
    player:SetPlaySpeed(3); player:SetVisible(false); player:SetFloat("_A", 1, true)
    assert(player:GetFrameCount("idle") == -1)
  )");
  // This message ends in a full-width mark and the one logged on waking in a plain one, so the two
  // counts stay apart.
  EXPECT_EQ(log.Count(engine::LogType::Error, "lonely 渲染器为空！"), 7);
  EXPECT_FLOAT_EQ(player->mSpeed, 3.0f) << "the speed is stored all the same";
  Step(2);
}

TEST_F(AnimationPlayerSetupTest, TheEngineAnimatorKindFindsBonesByNameAndKeepsTheClockIdle) {
  MakeModel("other");  // opens the bundle with the model's assets
  auto json = ModelTemplate("native", DefaultAliases(), DefaultClips());
  // The type is changed in the template, before the object is built, because waking already
  // depends on it.
  json["components"][0]["fields"]["AnimationType"] = 2;
  auto go = engine::BuildTemplateObject(json, "native.prefab.json");
  go->transform().set_position({0, 0, 10});
  auto player = go->GetComponent<AnimationPlayer>();
  ASSERT_TRUE(player->isNativeSkinned());
  auto bone = player->transform().Find("Model/Bip/Hand");
  EXPECT_EQ(player->transform().Find("Model/hand"), nullptr)
      << "the bone itself is the attach point";
  bone->set_localPosition({1, 2, 3});
  Step(4);
  // Only the start on waking shows a frame; Tick returns at once for this type, so the four steps
  // add none.
  EXPECT_THAT(Renderer(player).frames, ElementsAre(0));
  engine::Vector3 pos;
  engine::Quaternion rot;
  player->GetAttachPosition("hand", pos, rot);
  // The bone's local (1, 2, 3) plus the model's z of 10 gives (1, 2, 13).
  EXPECT_EQ(pos, engine::Vector3(1, 2, 13));
}

// The template does list aliases, but without an identity they are not taken up, so even idle is
// unknown.
TEST_F(AnimationPlayerSetupTest, AnEmptyIdentityHasNoAliases) {
  auto player = MakeModel("", DefaultAliases());
  EXPECT_EQ(log.Count(engine::LogType::Error, "标识符为空"), 1);
  EXPECT_EQ(player->mCurrentAnimationMetadata, nullptr);
  player->Play("idle");
  EXPECT_EQ(log.Count(engine::LogType::Error, "alias idle 未找到！"), 1);
}

}  // namespace
}  // namespace Korvane::Animation::Runtime

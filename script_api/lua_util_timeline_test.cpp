// LuaUtil's timelines, animation, effects and post-processing, called from scripts.

#include <gtest/gtest.h>

#include <string>

#include "engine/animation/animation.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/post_processing.h"
#include "engine/object/transform.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "render/effects/delay_fx.h"
#include "render/quality/depth_renderer.h"
#include "script_api/bind.h"
#include "script_api/lua_util_test_support.h"
#include "script_api/lua_util_timeline.h"
#include "script_host/bind.h"
#include "ui/bind.h"
#include "worldmap/bind.h"

namespace Korvane {
namespace {

using engine::GameObject;
using engine::Handle;

// The kept post-processing handles are static members and outlive a single test, so they are
// emptied before the script state is bound. Without that, a test expecting nothing to be kept
// would depend on which tests ran before it.
class LuaUtilTimelineTest : public testing::LuaUtilTest {
 protected:
  void SetUp() override {
    LuaUtilTimeline::tbsPostVignette = {};
    LuaUtilTimeline::tbsPostChromaticAberration = {};
    LuaUtilTest::SetUp();
  }
};

// The lengths 1.5, 0.75 and 2 have exact binary forms, so the scripts can compare them with ==
// after the change from float to a Lua number.
TEST_F(LuaUtilTimelineTest, ClipLengthsSkipEntryZeroAndReadLegacyClipsByName) {
  // The order of the AddState calls sets the clip indices: Idle becomes entry 0 and Run entry 1.
  auto controller = engine::Object::Create<engine::RuntimeAnimatorController>("ctrl");
  controller->AddState("Idle", engine::Object::Create<engine::AnimationClip>("Idle", 1.5f));
  controller->AddState("Run", engine::Object::Create<engine::AnimationClip>("Run", 0.75f));
  auto unit = Make("unit");
  auto animator = unit->AddComponent<engine::Animator>();
  animator->set_runtimeAnimatorController(controller);
  state.Set("animator", animator);
  auto legacy = Make("legacy")->AddComponent<engine::Animation>();
  legacy->AddClip(engine::Object::Create<engine::AnimationClip>("Attack", 2.0f), "Attack");
  state.Set("legacy", legacy);
  Run(R"lua(
    assert(U.GetAnimationClipLength(animator, 0) == 0, "entry 0 is never reported")
    assert(U.GetAnimationClipLength(animator, 1) == 0.75, "index 1 is the second clip")
    assert(U.GetAnimationClipLength(animator, 2) == 0, "past the end")
    assert(U.GetAnimationClipLength(legacy, "Attack") == 2)
    assert(U.GetAnimationClipLength(legacy, "Nope") == 0)
    assert(U.GetAnimName(nil) == "")
  )lua");
  // The frame lets the animator start its first state; GetAnimName raises an error while no clip
  // plays on layer 0.
  loop.RunFrame(0.02f);
  EXPECT_EQ(Eval<std::string>("U.GetAnimName(animator)"), "Idle");
}

// The steps build on each other: parameters before a lookup, a lookup that keeps the settings, the
// volume switched off, and last a kept setting that has been destroyed.
TEST_F(LuaUtilTimelineTest, PostProcessingSettingsAreKeptFromTheVolume) {
  auto cameraObject = Make("Main Camera");
  // The tag is what makes this the camera that Camera::main() returns.
  cameraObject->set_tag("MainCamera");
  cameraObject->AddComponent<engine::Camera>();
  auto layer = cameraObject->AddComponent<engine::PostProcessLayer>();
  auto volumeObject = Make("PostProcessingVolume");
  auto profile = engine::Object::Create<engine::PostProcessProfile>("profile");
  auto vignette = profile->AddSettings("Vignette");
  auto aberration = profile->AddSettings("ChromaticAberration");
  volumeObject->AddComponent<engine::PostProcessVolume>()->sharedProfile = profile;
  vignette->SetFloat("intensity", 0.0f);
  aberration->SetFloat("intensity", 0.0f);

  Run("U.SetTBSPostProcessingParam(0.5, 0.2)");
  EXPECT_EQ(vignette->GetFloat("intensity"), 0.0f) << "nothing is kept before the first lookup";

  // This first lookup stores both handles and switches the settings off in the same call, so the
  // parameters that follow have something to act on.
  Run("U.GetTBSPostProcessVolumeObj(false)");
  EXPECT_FALSE(vignette->active);
  EXPECT_FALSE(aberration->active);
  Run("U.SetTBSPostProcessingParam(0.5, 0.2)");
  // Different values show which parameter goes where: 0.5 to the aberration, 0.2 to the vignette.
  EXPECT_FLOAT_EQ(aberration->GetFloat("intensity"), 0.5f);
  EXPECT_FLOAT_EQ(vignette->GetFloat("intensity"), 0.2f);

  Run("U.SetTBSCameraPostProcessLayerEnable(false); U.SetTBSCameraPostProcessLayerEnable(true)");
  EXPECT_TRUE(layer->enabled());
  EXPECT_FALSE(volumeObject->activeSelf()) << "an inactive volume is not found again";
  // The volume is gone from the lookup: the kept settings are switched.
  Run("U.GetTBSPostProcessVolumeObj(true)");
  EXPECT_TRUE(vignette->active);
  // A kept setting whose asset went is skipped.
  engine::Object::DestroyImmediate(vignette);
  Run("U.SetTBSPostProcessingParam(0.1, 0.1); U.GetTBSPostProcessVolumeObj(false)");
  // The call before had switched the aberration on, so finding it off shows that the destroyed
  // vignette did not stop the rest of the call.
  EXPECT_FALSE(aberration->active);
}

// One effect is active and one is switched off before the reset, to show which of them the search
// reaches.
TEST_F(LuaUtilTimelineTest, DelayedEffectsRestartAndDepthMapsSwitch) {
  auto root = Make("fx");
  auto shown = Make("shown", root);
  auto hidden = Make("hidden", root);
  auto fx1 = shown->AddComponent<DelayFx>();
  fx1->delayTime = 0.5f;
  hidden->AddComponent<DelayFx>();
  hidden->SetActive(false);
  loop.RunFrame(0.02f);
  Run("U.ResetDelay(fx)");
  EXPECT_FALSE(shown->activeSelf());
  // Thirty frames of 0.02 s make 0.6 s, which is past the delay of 0.5 s; 25 frames would sit
  // right on the limit.
  for (int i = 0; i < 30; ++i) loop.RunFrame(0.02f);
  EXPECT_TRUE(shown->activeSelf()) << "back on after its delay";
  EXPECT_FALSE(hidden->activeSelf()) << "effects already off are skipped";

  auto cam = Make("cam");
  cam->AddComponent<engine::Camera>();
  auto depth = cam->AddComponent<DepthRenderer>();
  Run("U.SetDepthRendererEnable(cam, false); U.SetDepthRendererEnable(nil, true)");
  EXPECT_FALSE(depth->enabled());
  // Switching the component off must also leave it without a depth texture.
  EXPECT_FALSE(depth->depthTexture());

  // Nothing in this hierarchy has a director, so the duration is 0 and the other calls have to
  // return without an error.
  Run("assert(U.GetTimelineDuration(fx) == 0); U.PlayTimeline(fx); U.StopTimeline(fx); "
      "U.SetTimelineInitialTime(fx, 1)");
  // The method takes its object by reference, so nil is refused in the binding, with an error that
  // names the function.
  EXPECT_NE(ErrorOf("U.TrailRendererClear(nil)").find("TrailRendererClear"), std::string::npos);
}

}  // namespace
}  // namespace Korvane

#pragma once
// LuaUtil for scripts: timelines, animation clip names and lengths, delayed
// effects, trails, a camera's depth map and the post-processing of the main
// camera and of the volume "PostProcessingVolume". Bound as statics of
// `Korvane.LuaUtil`:
//
//   local seconds = Korvane.LuaUtil.GetTimelineDuration(cutscene)
//   Korvane.LuaUtil.GetTBSPostProcessVolumeObj(true)        -- keeps vignette and aberration
//   Korvane.LuaUtil.SetTBSPostProcessingParam(0.5, 0.2)
//
// Main thread only.

#include <string>

#include "engine/animation/animation.h"
#include "engine/graphics/post_processing.h"
#include "engine/object/game_object.h"

namespace Korvane {

struct LuaUtilTimeline {
  using GameObject = engine::GameObject;
  using GameObjectHandle = engine::Handle<GameObject>;

  static double GetTimelineDuration(GameObject& go);
  static void PlayTimeline(GameObject& go);
  static void StopTimeline(GameObject& go);
  static void SetTimelineInitialTime(GameObject& go, float time);

  static std::string GetAnimName(const engine::Handle<engine::Animator>& animator);
  static float GetAnimationClipLength(const engine::Handle<engine::Animator>& animator, int idx);
  static float GetAnimationClipLength(const engine::Handle<engine::Animation>& animation,
                                      const std::string& state);
  static void TrailRendererClear(GameObject& gameObject);
  static void ResetDelay(GameObject& go);
  static void SetDepthRendererEnable(const GameObjectHandle& camera, bool enable);

  static void SetTBSCameraPostProcessLayerEnable(bool bEnable);
  static void GetTBSPostProcessVolumeObj(bool bEnable);
  static void SetTBSPostProcessingParam(float param1, float param2);

  // The settings last taken from the volume's shared profile; a setting whose
  // profile has gone reads as absent.
  static inline engine::Handle<engine::PostProcessEffectSettings> tbsPostVignette;
  static inline engine::Handle<engine::PostProcessEffectSettings> tbsPostChromaticAberration;
};

}  // namespace Korvane

/*
 * Finds a component on or below an object handed in by a script and drives it: timelines,
 * animators, trails, delayed effects and depth maps. A missing component mostly means a neutral
 * result such as 0 or no action, while an animator that plays no clip raises an error. The
 * post-processing part keeps state between calls: GetTBSPostProcessVolumeObj stores two settings
 * handles in static members, and SetTBSPostProcessingParam writes through them, so it has no
 * effect until a lookup has found them.
 */
#include "script_api/lua_util_timeline.h"

#include <stdexcept>

#include "core/logman.h"
#include "engine/animation/timeline.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/renderer.h"
#include "render/effects/delay_fx.h"
#include "render/quality/depth_renderer.h"

namespace Korvane {

namespace {

// A director on the object itself wins over one further down. The handle is empty when neither
// exists, which the callers test for.
engine::Handle<engine::PlayableDirector> Director(const engine::GameObject& go) {
  if (auto own = go.GetComponent<engine::PlayableDirector>()) return own;
  return go.GetComponentInChildren<engine::PlayableDirector>();
}

}  // namespace

double LuaUtilTimeline::GetTimelineDuration(GameObject& go) {
  auto director = Director(go);
  return director ? director->duration() : 0.0;
}

void LuaUtilTimeline::PlayTimeline(GameObject& go) {
  auto director = Director(go);
  if (!director) return;
  if (Logman::LogEnable) Logman::Log(director->gameObject()->name() + " (engine.PlayableDirector)");
  // Stopping first makes Play start the timeline over when it is already running.
  director->Stop();
  director->Play();
}

void LuaUtilTimeline::StopTimeline(GameObject& go) {
  if (auto director = Director(go)) director->Stop();
}

void LuaUtilTimeline::SetTimelineInitialTime(GameObject& go, float time) {
  auto director = Director(go);
  if (!director) return;
  // The start time is changed while the director is stopped, so that the Play that follows begins
  // from it.
  director->Stop();
  director->initialTime = time;
  director->Play();
}

std::string LuaUtilTimeline::GetAnimName(const engine::Handle<engine::Animator>& animator) {
  if (!animator) return "";
  const auto infos = animator->GetCurrentAnimatorClipInfo(0);
  if (infos.empty() || !infos.front().clip) {
    throw std::runtime_error("animator of " + animator->gameObject()->name() +
                             " plays no clip on layer 0");
  }
  return infos.front().clip->name();
}

// The range check comes before the cast to size_t, so a negative index cannot wrap to a huge one.
// With the clips Idle and Run, index 1 gives Run's length, while 0 and 2 give 0.
float LuaUtilTimeline::GetAnimationClipLength(const engine::Handle<engine::Animator>& animator,
                                              int idx) {
  if (!animator) return 0.0f;
  auto controller = animator->runtimeAnimatorController();
  if (!controller) return 0.0f;
  const auto clips = controller->animationClips();
  // Entry 0 is never reported: scripts count clips from 1 here.
  if (idx < 1 || idx >= static_cast<int>(clips.size())) return 0.0f;
  const auto& clip = clips[static_cast<std::size_t>(idx)];
  return clip ? clip->length : 0.0f;
}

float LuaUtilTimeline::GetAnimationClipLength(const engine::Handle<engine::Animation>& animation,
                                              const std::string& state) {
  if (!animation) return 0.0f;
  auto clip = animation->GetClip(state);
  return clip ? clip->length : 0.0f;
}

void LuaUtilTimeline::TrailRendererClear(GameObject& gameObject) {
  for (const auto& trail : gameObject.GetComponentsInChildren<engine::TrailRenderer>())
    trail->Clear();
}

void LuaUtilTimeline::ResetDelay(GameObject& go) {
  // Collected first: each effect switches its object off, which would hide
  // the effects below it from a search that runs meanwhile.
  const auto effects = go.GetComponentsInChildren<DelayFx>();
  for (const auto& fx : effects) {
    // Tested again because starting an earlier effect may have destroyed this one since the list
    // was made.
    if (fx) fx->StartDelay();
  }
}

void LuaUtilTimeline::SetDepthRendererEnable(const GameObjectHandle& camera, bool enable) {
  if (!camera) return;
  if (auto depth = camera->GetComponent<DepthRenderer>()) depth->set_enabled(enable);
}

// Without a main camera or a layer on it the call ends early, and the volume is left as it is.
void LuaUtilTimeline::SetTBSCameraPostProcessLayerEnable(bool bEnable) {
  auto camera = engine::Camera::main();
  if (!camera) return;
  auto layer = camera->gameObject()->GetComponent<engine::PostProcessLayer>();
  if (!layer) return;
  layer->set_enabled(bEnable);
  if (auto volume = GameObject::Find("PostProcessingVolume")) volume->SetActive(bEnable);
}

void LuaUtilTimeline::GetTBSPostProcessVolumeObj(bool bEnable) {
  if (auto go = GameObject::Find("PostProcessingVolume")) {
    auto volume = go->GetComponent<engine::PostProcessVolume>();
    if (volume) {
      // Both handles are cleared before the lookup, so a profile that lacks one setting does not
      // leave the previous profile's setting in place.
      tbsPostVignette = {};
      tbsPostChromaticAberration = {};
      if (auto profile = volume->sharedProfile) {
        profile->TryGetSettings("Vignette", tbsPostVignette);
        profile->TryGetSettings("ChromaticAberration", tbsPostChromaticAberration);
      }
    }
  }
  // Outside the lookup on purpose of reach: when no volume is found, the settings kept from an
  // earlier call are still switched.
  if (auto v = tbsPostVignette.Get()) v->active = bEnable;
  if (auto c = tbsPostChromaticAberration.Get()) c->active = bEnable;
}

// The first parameter goes to the chromatic aberration and the second to the vignette. A setting
// that is absent is passed over without affecting the other.
void LuaUtilTimeline::SetTBSPostProcessingParam(float param1, float param2) {
  if (auto c = tbsPostChromaticAberration.Get()) c->SetFloat("intensity", param1);
  if (auto v = tbsPostVignette.Get()) v->SetFloat("intensity", param2);
}

}  // namespace Korvane

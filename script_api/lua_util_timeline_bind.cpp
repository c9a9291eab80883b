// Korvane.LuaUtil: timelines, animation, effects and post-processing.
//
//   local len = U.GetAnimationClipLength(animator, 1)        -- by controller index
//   local len = U.GetAnimationClipLength(animation, "Run")   -- by legacy clip name

#include "binding/binding.h"
#include "engine/animation/animation.h"
#include "script_api/bind.h"
#include "script_api/lua_util_timeline.h"

namespace Korvane {

// Adds the LuaUtilTimeline statics to the builder of Korvane.LuaUtil, so that a script call
// reaches the C++ method directly. GetAnimationClipLength is registered twice under one script
// name, and the argument types tell the two apart: an Animator with an index, or an Animation with
// a clip name.
void BindLuaUtilTimeline(Lua::ClassBuilder<LuaUtil>& c) {
  using U = LuaUtilTimeline;
  // The casts further down are needed because the address of an overloaded method does not say
  // which overload is meant; each cast names one signature.
  c.Static("GetTimelineDuration", &U::GetTimelineDuration)
      .Static("PlayTimeline", &U::PlayTimeline)
      .Static("StopTimeline", &U::StopTimeline)
      .Static("SetTimelineInitialTime", &U::SetTimelineInitialTime)
      .Static("GetAnimName", &U::GetAnimName)
      .Static("GetAnimationClipLength",
              static_cast<float (*)(const engine::Handle<engine::Animator>&, int)>(
                  &U::GetAnimationClipLength))
      .Static("GetAnimationClipLength",
              static_cast<float (*)(const engine::Handle<engine::Animation>&, const std::string&)>(
                  &U::GetAnimationClipLength))
      .Static("TrailRendererClear", &U::TrailRendererClear)
      .Static("ResetDelay", &U::ResetDelay)
      .Static("SetDepthRendererEnable", &U::SetDepthRendererEnable)
      .Static("SetTBSCameraPostProcessLayerEnable", &U::SetTBSCameraPostProcessLayerEnable)
      .Static("GetTBSPostProcessVolumeObj", &U::GetTBSPostProcessVolumeObj)
      .Static("SetTBSPostProcessingParam", &U::SetTBSPostProcessingParam);
}

}  // namespace Korvane

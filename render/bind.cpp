#include "render/bind.h"

#include "render/effects/camera_units.h"
#include "render/effects/effect_fields.h"

namespace Korvane {

void BindRender(Lua::Registry& r) {
  // Effects, with their settings as templates carry them.
  RegisterEffectFields();
  RegisterCameraUnits();
  BindDynamicBatch(r);
  BindEffectLifetime(r);
  BindFxSetVelocity(r);
  BindParticleScaler(r);
  BindBuildEffect(r);
  // Animation.
  BindAnimationData(r);
  BindAnimationPlayer(r);
  BindAnimationRenderers(r);
  BindAnimatorEventDispatcher(r);
  // Quality.
  BindQualityManager(r);
  // Tweens, timelines and video.
  BindTweenController(r);
  BindXTimeline(r);
  BindVideoCG(r);
}

}  // namespace Korvane

#pragma once
// Registration functions of the rendering folders' script-facing classes.
// Each takes the registry of one script state; the engine's classes are bound
// first.

#include "binding/registry.h"

namespace Korvane {

// Effects (render/effects/).
// Korvane.DynamicBatch, below engine.Behaviour.
void BindDynamicBatch(Lua::Registry& r);
// Korvane.ParticleAutoDestruction and Korvane.EffectStatusReset.
void BindEffectLifetime(Lua::Registry& r);
// Korvane.FxSetVelocity, below engine.Behaviour.
void BindFxSetVelocity(Lua::Registry& r);
// Korvane.ParticleScaler, below engine.Behaviour.
void BindParticleScaler(Lua::Registry& r);
// Korvane.BuildEffect, below engine.Behaviour.
void BindBuildEffect(Lua::Registry& r);

// Animation (render/animation/).
// Korvane.Animation.Runtime.EAnimationType, .Alias and .AnimationRendererBase
// (below engine.Behaviour, the base that the renderer kinds are bound under).
void BindAnimationData(Lua::Registry& r);
// Korvane.Animation.Runtime.AnimationPlayer, below engine.Behaviour.
void BindAnimationPlayer(Lua::Registry& r);
// The baked-mesh, GPU-skinned and engine-animator renderers, below
// AnimationRendererBase (registers them and their template fields too).
void BindAnimationRenderers(Lua::Registry& r);
// Korvane.AnimatorEventDispatcher, below engine.Behaviour.
void BindAnimatorEventDispatcher(Lua::Registry& r);

// Quality (render/quality/).
// Korvane.Quality.Runtime: EQualityFeature, EQualityPresetLevel,
// QualityConfig, QualityConfigs, QualityFeatureUnitBase and QualityManager.
void BindQualityManager(Lua::Registry& r);

// Tweens, timelines and video (render/tween/).
// Korvane.Tween.TweenType, .TweenController (below engine.Behaviour) and
// .TweenObjAttribute.
void BindTweenController(Lua::Registry& r);
// XTimeline, below engine.Behaviour.
void BindXTimeline(Lua::Registry& r);
// Korvane.VideoCG, below engine.Behaviour.
void BindVideoCG(Lua::Registry& r);

// Everything above, in order.
void BindRender(Lua::Registry& r);

}  // namespace Korvane

#pragma once
// The parts of BindEngine, one per area of the engine, each in its own
// engine_<area>_bind.cpp. BindEngine runs them in this order, so that every
// class finds its base bound.

#include "binding/registry.h"

namespace Korvane::EngineBind {

// engine.Object, engine.GameObject, engine.Component, engine.Behaviour and
// engine.Transform.
void BindObjects(Lua::Registry& r);
// engine.Time, engine.Application, engine.PlayerPrefs, engine.Screen and the
// routine and loading handles.
void BindRuntime(Lua::Registry& r);
// engine.Bounds and engine.Matrix4x4, values copied in and out.
void BindMath(Lua::Registry& r);
// engine.Camera, the graphics assets (materials, shaders, textures, sprites,
// meshes, render textures), navigation and animation components.
void BindGraphics(Lua::Registry& r);
// engine.ParticleSystem and engine.ParticleSystem.EmitParams.
void BindParticles(Lua::Registry& r);
// engine.RectTransform, canvases and the UI widgets with their events.
void BindUi(Lua::Registry& r);
// engine.AnimationCurve: curves of a value over time.
void BindCurves(Lua::Registry& r);

}  // namespace Korvane::EngineBind

// Particle systems for scripts: playing and stopping, emitting, the live
// count, and the per-emission overrides that batched map objects pass.
//
//   local p = engine.ParticleSystem.EmitParams.New()
//   p.startColor = Color(1, 0, 0, 1); p.startLifetime = 10
//   ps:Emit(p, 1)

#include "binding/binding.h"
#include "engine/graphics/particles.h"
#include "script_host/engine_bind.h"

namespace Korvane::EngineBind {

void BindParticles(Lua::Registry& r) {
  using PS = engine::ParticleSystem;
  using EP = engine::EmitParams;
  // Play, Stop and Clear are wrapped so that scripts call them without arguments. Emit has two
  // forms: a bare count, or a set of overrides followed by the count. startDelay reaches into the
  // system's main block, so it needs a getter and a setter of its own.
  r.Class<PS, engine::Behaviour>()
      .Property("isPlaying", &PS::isPlaying)
      .Property("isStopped", &PS::isStopped)
      .Property("isPaused", &PS::isPaused)
      .Property("particleCount", &PS::particleCount)
      .Property(
          "startDelay", [](const PS& ps) { return ps.main.startDelay; },
          [](PS& ps, float v) { ps.main.startDelay = v; })
      .Method("Play", [](PS& ps) { ps.Play(); })
      .Method("Stop", [](PS& ps) { ps.Stop(); })
      .Method("Clear", [](PS& ps) { ps.Clear(); })
      .Method("Emit", [](PS& ps, int count) { ps.Emit(count); })
      .Method("Emit", [](PS& ps, const EP& params, int count) { ps.Emit(params, count); });
  // Most members are optional: unset until a script writes them. Reading an unset one gives zero,
  // so a script cannot tell it from a stored zero. Writing always marks it as set: startLifetime =
  // 0 is an override of 0, and ResetStartLifetime takes the override away again.
  r.Class<EP>("engine.ParticleSystem.EmitParams")
      .Constructor<>()
      .Property(
          "position", [](const EP& p) { return p.position.value_or(engine::Vector3::zero); },
          [](EP& p, engine::Vector3 v) { p.position = v; })
      .Property(
          "velocity", [](const EP& p) { return p.velocity.value_or(engine::Vector3::zero); },
          [](EP& p, engine::Vector3 v) { p.velocity = v; })
      .Property(
          "startLifetime", [](const EP& p) { return p.startLifetime.value_or(0.0f); },
          [](EP& p, float v) { p.startLifetime = v; })
      .Property(
          "startSize", [](const EP& p) { return p.startSize.value_or(0.0f); },
          [](EP& p, float v) { p.startSize = v; })
      .Property(
          "rotation3D", [](const EP& p) { return p.rotation3D.value_or(engine::Vector3::zero); },
          [](EP& p, engine::Vector3 v) { p.rotation3D = v; })
      .Property(
          "startColor",
          [](const EP& p) {
            // An unset colour reads as black with zero alpha, and reading does not set it.
            const engine::Color32 c = p.startColor.value_or(engine::Color32{0, 0, 0, 0});
            // Turns byte channels into the 0 to 1 range scripts use: 255 gives 1 and 51 gives 0.2.
            // A written 0.5 does not come back exactly, since no byte divided by 255 equals 0.5.
            return engine::Color(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
          },
          [](EP& p, engine::Color c) { p.startColor = engine::Color32(c); })
      .Field("applyShapeToPosition", &EP::applyShapeToPosition)
      .Method("ResetPosition", [](EP& p) { p.position.reset(); })
      .Method("ResetVelocity", [](EP& p) { p.velocity.reset(); })
      .Method("ResetStartLifetime", [](EP& p) { p.startLifetime.reset(); })
      .Method("ResetStartColor", [](EP& p) { p.startColor.reset(); });
}

}  // namespace Korvane::EngineBind

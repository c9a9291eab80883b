/*
 * Rewrites particle velocities each late update, and copies a canvas's sorting order to a renderer
 * once at start. The particle system is looked up in Awake; LateUpdate then reads the live
 * particles into a buffer kept between frames, changes velocities there and writes the batch back.
 * The two components share no state.
 */
#include "render/effects/vortex.h"

#include "engine/graphics/renderer.h"
#include "engine/object/transform.h"
#include "engine/ui/canvas.h"

namespace Korvane {

Vortex::Vortex() = default;
Vortex::~Vortex() = default;

void Vortex::Awake() { system_ = GetComponent<engine::ParticleSystem>(); }

void Vortex::LateUpdate() {
  engine::ParticleSystem* ps = system_.Get();
  if (ps == nullptr || !ps->isPlaying() || strength == 0.0f) return;
  // The buffer only grows. Swapping in a new vector avoids copying old particles that GetParticles
  // is about to overwrite.
  if (particles_.size() < static_cast<std::size_t>(ps->particleCount()))
    std::vector<engine::Particle>(static_cast<std::size_t>(ps->particleCount())).swap(particles_);
  const int n = ps->GetParticles(particles_);
  const engine::Vector3 axis = direction.normalized();
  for (int i = 0; i < n; ++i) {
    engine::Particle& p = particles_[static_cast<std::size_t>(i)];
    const float r = p.position.magnitude();
    if (r == 0.0f) continue;
    const engine::Vector3 d = p.position / r;
    const engine::Vector3 axial = axis * engine::Vector3::Dot(p.velocity, axis);
    // With axis (0,0,1), strength 1 and a particle at (2,0,0), the cross product is (0,-1,0) and
    // the tangent (0,-2,0).
    engine::Vector3 tangent = engine::Vector3::Cross(d, axis).normalized() * (r * strength);
    if (useCurve) {
      // Runs from 0 at birth to 1 at death: 1 of 4 seconds left gives 0.75.
      const float age =
          p.startLifetime > 0.0f ? 1.0f - p.remainingLifetime / p.startLifetime : 0.0f;
      tangent = tangent * vortexOverLifetime.Evaluate(age);
    }
    p.velocity = tangent + axial;
  }
  ps->SetParticles(std::span<const engine::Particle>(particles_), n);
}

RendererAutoResetOrder::RendererAutoResetOrder() = default;
RendererAutoResetOrder::~RendererAutoResetOrder() = default;

void RendererAutoResetOrder::Start() {
  auto renderer = GetComponent<engine::Renderer>();
  if (!renderer) return;
  for (engine::Transform* t = transform().parent(); t != nullptr; t = t->parent()) {
    if (auto canvas = t->gameObject()->GetComponent<engine::Canvas>()) {
      renderer->set_sortingOrder(canvas->sortingOrder);
      return;
    }
  }
}

ENGINE_REGISTER_COMPONENT(Vortex);
ENGINE_REGISTER_COMPONENT(RendererAutoResetOrder);

}  // namespace Korvane

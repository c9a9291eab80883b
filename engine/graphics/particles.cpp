/*
 * Runs particle systems on the CPU and works out the bounds that their renderers report. Each
 * frame a step ages and moves the live particles, emits new ones from the rate and the bursts, and
 * then checks whether the effect has ended. Two flags hold the state: playing, paused, or neither
 * when stopped, and a stopped system still steps so that its last particles can die out. Play arms
 * a single stop action, which fires once the system has stopped or run out and no particle is
 * left.
 */
#include "engine/graphics/particles.h"

#include <algorithm>
#include <cmath>

#include "engine/detail/world.h"
#include "engine/physics/physics.h"
#include "engine/runtime/log.h"
#include "engine/runtime/time.h"

namespace engine {
namespace {

// A step that would cross more loop cycles than this (a tiny duration with a
// long frame) emits only for the last ones.
constexpr int kMaxCyclesPerStep = 1000;

}  // namespace

ParticleSystem::ParticleSystem() = default;
ParticleSystem::~ParticleSystem() = default;

// This system goes first and is then filtered out of the hierarchy's list, since handling it twice
// would repeat each operation on it.
std::vector<ParticleSystem*> ParticleSystem::Systems(bool withChildren) {
  std::vector<ParticleSystem*> out{this};
  if (!withChildren) return out;
  const Handle<GameObject> go = gameObject();
  if (!go) return out;
  for (const auto& h : go->GetComponentsInChildren<ParticleSystem>(true))
    if (h.Get() != this) out.push_back(h.Get());
  return out;
}

void ParticleSystem::Play(bool withChildren) {
  for (ParticleSystem* ps : Systems(withChildren)) {
    // A paused system resumes with its clock and emission state intact, and one that is already
    // playing is left alone. Only a stopped one starts again from time zero.
    if (ps->paused_) {
      ps->paused_ = false;
      ps->playing_ = true;
      continue;
    }
    if (ps->playing_) continue;
    ps->playing_ = true;
    ps->played_once_ = true;
    ps->time_ = 0.0f;
    ps->emission_debt_ = 0.0f;
    ps->emitted_ = 0;
    ps->burst_cycles_.assign(ps->emission.bursts.size(), 0);
  }
}

void ParticleSystem::Pause(bool withChildren) {
  // A stopped system is not marked paused, so a later Play starts it afresh instead of resuming
  // it.
  for (ParticleSystem* ps : Systems(withChildren))
    if (ps->playing_) {
      ps->playing_ = false;
      ps->paused_ = true;
    }
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
  for (ParticleSystem* ps : Systems(withChildren)) {
    const bool was_running = ps->playing_ || ps->paused_;
    ps->playing_ = false;
    ps->paused_ = false;
    if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) ps->particles_.clear();
    // If particles are still alive the stop action waits, and a later step fires it when the last
    // one dies.
    if (was_running) ps->FinishIfDone();
  }
}

void ParticleSystem::Clear(bool withChildren) {
  for (ParticleSystem* ps : Systems(withChildren)) {
    ps->particles_.clear();
    // Restarts the seed sequence, so the next particle gets randomSeed + 0 again.
    ps->emitted_ = 0;
  }
}

void ParticleSystem::Simulate(float t, bool withChildren, bool restart, bool fixedTimeStep) {
  for (ParticleSystem* ps : Systems(withChildren)) {
    // Stopped first, because Play would otherwise resume or ignore the system instead of resetting
    // it.
    if (restart) {
      ps->particles_.clear();
      ps->playing_ = false;
      ps->paused_ = false;
    }
    if (!ps->playing_) ps->Play(false);
    ps->paused_ = false;
    ps->playing_ = true;
    float left = Mathf::Max(0.0f, t);
    // The lower limit keeps the loop advancing when the fixed step is zero. With a step of 0.02, t
    // = 0.05 runs as 0.02, 0.02 and 0.01; without fixed steps it is one step of t.
    const float step = fixedTimeStep ? Mathf::Max(1e-3f, Time::fixedDeltaTime()) : left;
    while (left > 0.0f && ps->playing_) {
      const float dt = Mathf::Min(step, left);
      ps->Step(dt);
      left -= dt;
    }
    // Left paused, so the frame updates do not carry it on until Play is called. A system that
    // finished during the loop stays stopped.
    if (ps->playing_) {
      ps->playing_ = false;
      ps->paused_ = true;
    }
  }
}

void ParticleSystem::Emit(int count) {
  for (int i = 0; i < count; ++i) EmitOne(nullptr);
}

void ParticleSystem::Emit(const EmitParams& params, int count) {
  for (int i = 0; i < count; ++i) EmitOne(&params);
}

// Null params mean the main module's values throughout, and otherwise each unset member falls back
// to them. At the particle limit the call does nothing, and a negative limit counts as 0.
void ParticleSystem::EmitOne(const EmitParams* params) {
  if (static_cast<int>(particles_.size()) >= std::max(0, main.maxParticles)) return;
  const Handle<GameObject> go = gameObject();
  const bool world = main.simulationSpace == ParticleSystemSimulationSpace::World;
  Particle p;
  // In local space positions are relative to the object, so a particle starts at zero and along
  // +Z. In world space the object's position and forward direction are applied once, at birth.
  Vector3 origin = world && go ? go->transform().position() : Vector3::zero;
  if (params != nullptr && params->position)
    origin = params->applyShapeToPosition ? origin + *params->position : *params->position;
  p.position = origin;
  const Vector3 forward = world && go ? go->transform().forward() : Vector3::forward;
  p.velocity =
      params != nullptr && params->velocity ? *params->velocity : forward * main.startSpeed;
  p.startLifetime =
      params != nullptr && params->startLifetime ? *params->startLifetime : main.startLifetime;
  p.remainingLifetime = p.startLifetime;
  // The first match wins: the caller's size per axis, the caller's single size, then the module's
  // size per axis or its single one.
  if (params != nullptr && params->startSize3D)
    p.startSize3D = *params->startSize3D;
  else if (params != nullptr && params->startSize)
    p.set_startSize(*params->startSize);
  else if (main.startSize3D)
    p.startSize3D = main.startSizeXYZ;
  else
    p.set_startSize(main.startSize);
  p.rotation3D = params != nullptr && params->rotation3D ? *params->rotation3D
                                                         : Vector3(0, 0, main.startRotation);
  p.startColor =
      params != nullptr && params->startColor ? *params->startColor : Color32(main.startColor);
  // Seeds count up from the system's own, so with randomSeed 7 the third particle gets 9.
  p.randomSeed = params != nullptr && params->randomSeed
                     ? *params->randomSeed
                     : randomSeed + static_cast<std::uint32_t>(emitted_);
  particles_.push_back(p);
  ++emitted_;
}

bool ParticleSystem::isEmitting() const {
  if (!playing_ || !emission.enabled) return false;
  // Negative during the start delay, so a non-looping system that is still waiting counts as
  // emitting.
  const float t = time_ - main.startDelay;
  return main.loop || t < main.duration;
}

bool ParticleSystem::IsAlive(bool withChildren) const {
  if (playing_ || !particles_.empty()) return true;
  if (!withChildren) return false;
  const Handle<GameObject> go = gameObject();
  if (!go) return false;
  for (const auto& h : go->GetComponentsInChildren<ParticleSystem>(true))
    if (h.Get() != this && (h->playing_ || !h->particles_.empty())) return true;
  return false;
}

int ParticleSystem::GetParticles(std::span<Particle> out) const {
  const std::size_t n = std::min(out.size(), particles_.size());
  std::copy_n(particles_.begin(), n, out.begin());
  return static_cast<int>(n);
}

void ParticleSystem::SetParticles(std::span<const Particle> particles, int size) {
  // A negative size means the whole span. The particle limit then applies, and particles beyond it
  // are dropped from the end.
  std::size_t n =
      size < 0 ? particles.size() : std::min(particles.size(), static_cast<std::size_t>(size));
  n = std::min(n, static_cast<std::size_t>(std::max(0, main.maxParticles)));
  particles_.assign(particles.begin(), particles.begin() + static_cast<std::ptrdiff_t>(n));
  // Particles whose lifetime is over are gone.
  std::erase_if(particles_, [](const Particle& p) { return p.remainingLifetime <= 0.0f; });
}

void ParticleSystem::Step(float dt) {
  // Written as a negated comparison so that NaN is rejected along with zero and negative steps.
  if (paused_ || !(dt > 0.0f)) return;
  dt *= main.simulationSpeed;
  if (!(dt > 0.0f)) return;

  const Vector3 gravity = Physics::gravity() * main.gravityModifier;
  // Ages, moves and removes in one pass, with the velocity updated before the position. It runs
  // before emission, so new particles start with their full lifetime.
  std::erase_if(particles_, [&](Particle& p) {
    p.remainingLifetime -= dt;
    if (p.remainingLifetime <= 0.0f) return true;
    p.velocity += gravity * dt;
    p.position += p.velocity * dt;
    p.rotation3D += p.angularVelocity3D * dt;
    return false;
  });

  if (playing_) {
    // Times are measured from the end of the start delay. With a delay of 1, a step from 0.95 to
    // 1.05 gives -0.05 and 0.05, and emission covers just 0 to 0.05.
    const float prev = time_ - main.startDelay;
    time_ += dt;
    const float now = time_ - main.startDelay;
    const float duration = Mathf::Max(1e-4f, main.duration);
    if (emission.enabled && now > 0.0f) {
      const float lo = Mathf::Max(0.0f, prev);
      const float hi = main.loop ? now : Mathf::Min(now, duration);
      if (hi > lo) {
        // The fraction of a particle is carried to the next step. At rate 10 and steps of 0.016
        // the debt grows by 0.16, so the seventh step reaches 1.12, emits one and keeps 0.12.
        emission_debt_ += (hi - lo) * Mathf::Max(0.0f, emission.rateOverTime);
        const int n = static_cast<int>(std::floor(emission_debt_));
        emission_debt_ -= static_cast<float>(n);
        Emit(n);

        // Bursts, in each loop cycle that this step touches.
        burst_cycles_.resize(emission.bursts.size(), 0);
        const int first_cycle = static_cast<int>(std::floor(lo / duration));
        int last_cycle = main.loop ? static_cast<int>(std::floor(hi / duration)) : 0;
        const int start_cycle = std::max(first_cycle, last_cycle - kMaxCyclesPerStep);
        for (int c = start_cycle; c <= last_cycle; ++c) {
          const float cs = static_cast<float>(c) * duration;
          // The part of the step inside this cycle, relative to its start. With duration 2, a step
          // from 3.9 to 4.1 covers 1.9 to 2.0 of cycle 1 and 0 to 0.1 of cycle 2.
          const float a = Mathf::Max(lo, cs) - cs, b = Mathf::Min(hi, cs + duration) - cs;
          if (b <= a && !(a == 0.0f && b == 0.0f)) continue;
          for (const ParticleSystemBurst& burst : emission.bursts) {
            // A cycleCount of 0 or less repeats until the cycle ends, so the interval must stay
            // above zero for the loop to get there.
            const float interval = Mathf::Max(1e-4f, burst.repeatInterval);
            for (int k = 0; burst.cycleCount <= 0 || k < burst.cycleCount; ++k) {
              const float bt = burst.time + static_cast<float>(k) * interval;
              if (bt >= duration || bt >= b) break;
              // The range includes a but not b, so a burst on the border between two steps fires
              // in just one of them. Times before a belong to earlier steps.
              if (bt >= a) Emit(burst.count);
            }
          }
        }
      }
    }
  }
  FinishIfDone();
}

void ParticleSystem::FinishIfDone() {
  if (playing_) {
    const float t = time_ - main.startDelay;
    // A one-shot system outlives its duration until its particles are gone: with duration 5 and a
    // last particle dying at 6, it ends at 6.
    if (main.loop || t < main.duration || !particles_.empty()) return;
    playing_ = false;
  } else if (paused_ || !particles_.empty()) {
    return;
  }
  // Cleared before the action runs, so a callback that calls Play arms the next stop action
  // without having it wiped out here.
  if (!played_once_) return;
  played_once_ = false;  // one stop action per play
  const Handle<GameObject> go = gameObject();
  switch (main.stopAction) {
    case ParticleSystemStopAction::None:
      break;
    case ParticleSystemStopAction::Disable:
      if (go) go->SetActive(false);
      break;
    case ParticleSystemStopAction::Destroy:
      if (go) Object::Destroy(go);
      break;
    case ParticleSystemStopAction::Callback:
      stopped_.InvokeEach([this](const auto& fn) { detail::Guarded([&] { fn(*this); }); });
      break;
  }
}

void ParticleSystem::OnEnable() {
  if (!main.playOnAwake) return;
  // Switching an effect's object on plays it again from the start.
  particles_.clear();
  // Play resumes a paused system and ignores a playing one, so both flags have to be down for a
  // fresh start. Children are left to their own OnEnable.
  playing_ = false;
  paused_ = false;
  Play(false);
}

void ParticleSystem::Update() {
  Step(main.useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
}

// ---- ParticleSystemRenderer ---------------------------------------------------------------

ParticleSystemRenderer::ParticleSystemRenderer() = default;
ParticleSystemRenderer::~ParticleSystemRenderer() = default;

Bounds ParticleSystemRenderer::ComputeBounds() const {
  const Handle<GameObject> go = gameObject();
  if (!go) return {};
  const auto ps = go->GetComponent<ParticleSystem>();
  // Without live particles there is nothing to enclose, so the base class's bounds are used.
  if (!ps || ps->particleCount() == 0) return Renderer::ComputeBounds();
  std::vector<Particle> live(static_cast<std::size_t>(ps->particleCount()));
  ps->GetParticles(live);
  const bool world = ps->main.simulationSpace == ParticleSystemSimulationSpace::World;
  const Matrix4x4 m = world ? Matrix4x4::identity : go->transform().localToWorldMatrix();
  Bounds b;
  bool first = true;
  for (const Particle& p : live) {
    const Vector4 w = m * Vector4(p.position.x, p.position.y, p.position.z, 1.0f);
    // The largest of the three start sizes is used on all axes, so the box holds whichever way the
    // sizes are assigned.
    const float s = Mathf::Max(p.startSize3D.x, Mathf::Max(p.startSize3D.y, p.startSize3D.z));
    const Bounds one(Vector3(w.x, w.y, w.z), Vector3(s, s, s));
    // The first box is taken as it is. Growing a default Bounds instead would draw its own initial
    // extent into the result.
    if (first) {
      b = one;
      first = false;
    } else {
      b.Encapsulate(one);
    }
  }
  return b;
}

ENGINE_REGISTER_COMPONENT(ParticleSystem);
ENGINE_REGISTER_COMPONENT(ParticleSystemRenderer);

}  // namespace engine

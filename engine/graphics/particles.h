#pragma once
// Particle systems: the module values as plain data, a small deterministic
// simulation (emission over time and in bursts, ageing, straight-line motion
// with gravity) advanced with the engine's frame time, and direct access to
// the live particles.
//
//   auto ps = go->AddComponent<engine::ParticleSystem>();
//   ps->main.loop = false;
//   ps->main.startLifetime = 2;
//   ps->Play();
//   ps->Emit(5);
//   std::vector<engine::Particle> live(ps->particleCount());
//   ps->GetParticles(live);
//
// The particle renderer on the same object (ParticleSystemRenderer) carries
// the material and the sorting order; its bounds enclose the live particles.
// Particles are emitted at the system's position (world simulation space) or
// at its local origin (local space), moving along its forward axis at the
// start speed; no randomness is applied, so runs are reproducible.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/graphics/renderer.h"
#include "engine/math/math.h"
#include "engine/object/game_object.h"
#include "engine/runtime/event.h"

namespace engine {

enum class ParticleSystemStopBehavior : int { StopEmittingAndClear = 0, StopEmitting = 1 };
enum class ParticleSystemScalingMode : int { Hierarchy = 0, Local = 1, Shape = 2 };
enum class ParticleSystemSimulationSpace : int { Local = 0, World = 1, Custom = 2 };
enum class ParticleSystemStopAction : int { None = 0, Disable = 1, Destroy = 2, Callback = 3 };
enum class ParticleSystemRenderMode : int {
  Billboard = 0,
  Stretch = 1,
  HorizontalBillboard = 2,
  VerticalBillboard = 3,
  Mesh = 4,
  None = 5,
};

struct ParticleSystemMainModule {
  float duration = 5.0f;
  bool loop = true;
  bool prewarm = false;
  float startDelay = 0.0f;
  float startLifetime = 5.0f;
  float startSpeed = 5.0f;
  float startSize = 1.0f;
  bool startSize3D = false;
  Vector3 startSizeXYZ{1, 1, 1};
  // Degrees.
  float startRotation = 0.0f;
  Color startColor = Color::white;
  float gravityModifier = 0.0f;
  ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
  float simulationSpeed = 1.0f;
  ParticleSystemScalingMode scalingMode = ParticleSystemScalingMode::Local;
  bool playOnAwake = true;
  int maxParticles = 1000;
  bool useUnscaledTime = false;
  ParticleSystemStopAction stopAction = ParticleSystemStopAction::None;
};

struct ParticleSystemBurst {
  float time = 0.0f;
  int count = 30;
  // 0 repeats for ever.
  int cycleCount = 1;
  float repeatInterval = 0.01f;
};

struct ParticleSystemEmissionModule {
  bool enabled = true;
  // Particles per second of system time.
  float rateOverTime = 10.0f;
  std::vector<ParticleSystemBurst> bursts;
};

struct Particle {
  Vector3 position;
  Vector3 velocity;
  // Degrees about x, y and z.
  Vector3 rotation3D;
  Vector3 angularVelocity3D;
  Vector3 startSize3D{1, 1, 1};
  Color32 startColor{255, 255, 255, 255};
  float remainingLifetime = 1.0f;
  float startLifetime = 1.0f;
  std::uint32_t randomSeed = 0;

  float startSize() const { return startSize3D.x; }
  void set_startSize(float s) { startSize3D = {s, s, s}; }
  // Degrees about z.
  float rotation() const { return rotation3D.z; }
  void set_rotation(float deg) { rotation3D.z = deg; }
};

// Per-emission overrides of the system's start values; unset fields keep the
// system's.
struct EmitParams {
  std::optional<Vector3> position;
  std::optional<Vector3> velocity;
  std::optional<float> startLifetime;
  std::optional<float> startSize;
  std::optional<Vector3> startSize3D;
  std::optional<Color32> startColor;
  std::optional<Vector3> rotation3D;
  std::optional<std::uint32_t> randomSeed;
  // With a position set: offset the emitter's own start position by it.
  bool applyShapeToPosition = false;
};

class ParticleSystem : public Behaviour {
  ENGINE_TYPE(ParticleSystem, "engine.ParticleSystem")

  ParticleSystem();
  ~ParticleSystem() override;

  ParticleSystemMainModule main;
  ParticleSystemEmissionModule emission;
  bool useAutoRandomSeed = true;
  std::uint32_t randomSeed = 0;

  // The with_children forms act on every particle system below the object too.
  void Play(bool withChildren = true);
  void Pause(bool withChildren = true);
  void Stop(bool withChildren = true,
            ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
  // Drops every live particle.
  void Clear(bool withChildren = true);
  // Advances t seconds at once (from the start when restart), then pauses.
  void Simulate(float t, bool withChildren = true, bool restart = true, bool fixedTimeStep = true);
  // Emits now, whether playing or not; beyond maxParticles nothing is emitted.
  void Emit(int count);
  void Emit(const EmitParams& params, int count);

  bool isPlaying() const { return playing_; }
  bool isPaused() const { return paused_; }
  bool isStopped() const { return !playing_ && !paused_; }
  // Playing and inside its emission time.
  bool isEmitting() const;
  // Playing or with live particles (this system, or any below it).
  bool IsAlive(bool withChildren = true) const;
  int particleCount() const { return static_cast<int>(particles_.size()); }
  // System time since Play (startDelay included), wrapping per loop.
  float time() const { return time_; }
  void set_time(float t) { time_ = Mathf::Max(0.0f, t); }
  // Emitted in total since the last Play or Clear.
  int emittedCount() const { return emitted_; }

  // Copies up to out.size() live particles, returns how many.
  int GetParticles(std::span<Particle> out) const;
  // Replaces the live particles with the first `size` entries (all when -1).
  void SetParticles(std::span<const Particle> particles, int size = -1);

  // Raised when the system stops with the Callback stop action.
  Event<ParticleSystem&>& stopped() { return stopped_; }

  // Advances the simulation by dt seconds of frame time (Update does this
  // every frame).
  void Step(float dt);

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  std::vector<ParticleSystem*> Systems(bool withChildren);
  void EmitOne(const EmitParams* params);
  void FinishIfDone();

  std::vector<Particle> particles_;
  bool playing_ = false;
  bool paused_ = false;
  bool played_once_ = false;
  float time_ = 0.0f;           // system time since Play, delay included
  float emission_debt_ = 0.0f;  // fractional particles owed by rateOverTime
  int emitted_ = 0;
  std::vector<int> burst_cycles_;
  Event<ParticleSystem&> stopped_;
};

class ParticleSystemRenderer final : public Renderer {
  ENGINE_TYPE(ParticleSystemRenderer, "engine.ParticleSystemRenderer")

  ParticleSystemRenderer();
  ~ParticleSystemRenderer() override;

  ParticleSystemRenderMode renderMode = ParticleSystemRenderMode::Billboard;
  Handle<Mesh> mesh;
  Handle<Material> trailMaterial;
  float minParticleSize = 0.0f;
  float maxParticleSize = 0.5f;
  float lengthScale = 2.0f;
  float velocityScale = 0.0f;
  float cameraVelocityScale = 0.0f;

 protected:
  Bounds ComputeBounds() const override;
};

}  // namespace engine

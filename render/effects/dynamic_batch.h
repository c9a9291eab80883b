#pragma once
// DynamicBatch: many small map objects drawn as the particles of a few
// particle systems. Scripts register a particle-system template under a
// system id, add objects under ids of their own and change each object's
// position, rotation, size and colour at will; once a frame the batcher
// writes every record into its particle.
//
//   auto batch = Korvane::DynamicBatch::Instance();
//   batch->InitParticleSystem(*treeTemplate, 1);
//   batch->AddParticleObj(1, 100);
//   batch->SetPositionRotationScale(1, 100, {3, 0, 4}, {0, 90, 0}, 1.5f);
//
// Records and particles pair by position: the n-th record of a system drives
// its n-th live particle, rebuilt every frame. A new object is invisible
// (size 0 at the origin) until it is given a size; objects beyond the
// system's live particle count (its capacity) keep their records but are not
// drawn. A registered clone destroyed by other means is dropped from the
// registry at the next step, with an error. Main thread only.

#include <cstddef>
#include <map>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/graphics/particles.h"
#include "engine/math/math.h"
#include "engine/object/game_object.h"

namespace Korvane {

struct ParticleObj {
  int id = 0;
  engine::Vector3 pos;
  // Degrees about x, y and z.
  engine::Vector3 rotation;
  float size = 0.0f;
  engine::Color color{1, 1, 1, 1};
};

struct ParticleSystemObj {
  int id = 0;
  engine::Handle<engine::ParticleSystem> m_ps;
  // The object records in the order they were added, and where each id sits.
  std::vector<ParticleObj> m_allObj;
  std::unordered_map<int, std::size_t> index;

  ParticleObj* Find(int objId);
  bool Add(ParticleObj obj);
  bool Remove(int objId);
};

class DynamicBatch : public engine::Behaviour {
  ENGINE_TYPE(DynamicBatch, "Korvane.DynamicBatch")

  DynamicBatch();
  ~DynamicBatch() override;

  // The one batcher, made on first use on a kept object named "DynamicBatch".
  static engine::Handle<DynamicBatch> Instance();

  void InitParticleSystem(const engine::GameObject& obj, int id);
  void AddParticleObj(int idParticleSystem, int idParticleObj);
  void AddParticleObj(int idParticleSystem, int idParticleObj, const engine::EmitParams& param);
  void AddParticleObj_TextureAnimation(int idParticleSystem, int idParticleObj);
  void AddParticleObjs(int idParticleSystem, std::span<const int> ids);
  void RemoveParticleObj(int idParticleSystem, int idParticleObj);
  void RemoveParticle(int idParticleSystem);
  void SetPositionRotationScale(int idParticleSystem, int idParticleObj, engine::Vector3 position,
                                engine::Vector3 rotation, float size);
  void SetColor(int idParticleSystem, int idParticleObj, engine::Color color);
  void SetPosition(int idParticleSystem, int idParticleObj, engine::Vector3 position);

  // The per-frame step: every record into its particle.
  void Step();

  // The colour a particle carries as its creation time t (seconds since
  // start-up): red the thousands of seconds / 1000, green the seconds below
  // a thousand / 1000, blue the fraction, alpha 1, in 8 bits.
  static engine::Color32 EncodeTime(double t);
  // Each channel clamped to [0, 1], times 255, truncated.
  static engine::Color32 To8Bit(engine::Color c);

  // What scripts and tests inspect.
  const ParticleSystemObj* Find(int idParticleSystem) const;
  std::size_t SystemCount() const { return m_AllParticleSystem.size(); }
  std::size_t ScratchLength() const { return m_Particles.size(); }

  static inline engine::Handle<DynamicBatch> inst;
  static inline engine::Handle<engine::GameObject> instObj;
  static inline bool b_init = false;

 protected:
  void Update() override;

 private:
  ParticleSystemObj* FindSystem(int idParticleSystem);
  ParticleObj* Lookup(int idParticleSystem, int idParticleObj);
  void EnsureScratch(int count);
  void AddRecord(ParticleSystemObj& system, ParticleObj obj);

  std::map<int, ParticleSystemObj> m_AllParticleSystem;
  std::vector<engine::Particle> m_Particles;
};

}  // namespace Korvane

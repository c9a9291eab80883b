/*
 * Keeps a registry of cloned particle systems, each with an ordered list of object records, and
 * copies the records into live particles once a frame. The setters touch only the records; Step
 * reads a system's particles into a scratch array, overwrites the leading ones and writes them
 * back. The scratch array is shared by all systems, so its contents mean something only right
 * after a GetParticles call. A system must be registered with InitParticleSystem before objects
 * are added to it.
 */
#include "render/effects/dynamic_batch.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "core/logman.h"
#include "engine/graphics/particle_copiers.h"
#include "engine/object/instantiate.h"
#include "engine/runtime/random.h"
#include "engine/runtime/time.h"

namespace Korvane {
namespace {

// Used as a particle lifetime so that particles do not expire during play. An expiring particle
// would upset the pairing of records and particles by position.
constexpr float kForever = std::numeric_limits<float>::max();

void LogMissing(int idParticleSystem) {
  Logman::LogError(std::to_string(idParticleSystem) + "----- not find  !!!");
}

void LogDuplicate(int idParticleSystem, int idParticleObj) {
  Logman::LogError(
      "fatal error !! AddParticleObj---idParticleSystem=" + std::to_string(idParticleSystem) +
      "--idParticleObj already exist=" + std::to_string(idParticleObj));
}

ParticleObj NewRecord(int id) {
  ParticleObj obj;
  obj.id = id;
  return obj;
}

engine::Color FromColor32(engine::Color32 c) {
  return {static_cast<float>(c.r) / 255.0f, static_cast<float>(c.g) / 255.0f,
          static_cast<float>(c.b) / 255.0f, static_cast<float>(c.a) / 255.0f};
}

}  // namespace

// ---- ParticleSystemObj ----------------------------------------------------------------------

ParticleObj* ParticleSystemObj::Find(int objId) {
  // The pointer aims into the vector, so it holds only until the next Add or Remove on this
  // system.
  auto it = index.find(objId);
  return it == index.end() ? nullptr : &m_allObj[it->second];
}

bool ParticleSystemObj::Add(ParticleObj obj) {
  if (index.contains(obj.id)) return false;
  // The size before the push is the new record's position: with two records stored, the third is
  // indexed at 2. Swapping these two lines would index it one too high.
  index.emplace(obj.id, m_allObj.size());
  m_allObj.push_back(obj);
  return true;
}

bool ParticleSystemObj::Remove(int objId) {
  auto it = index.find(objId);
  if (it == index.end()) return false;
  const std::size_t at = it->second;
  index.erase(it);
  m_allObj.erase(m_allObj.begin() + static_cast<std::ptrdiff_t>(at));
  // Erasing from the middle keeps the order but moves later records down one, so their positions
  // are rewritten. Removing 11 from 10, 11, 12 leaves 12 at position 1 instead of 2. The cost
  // grows with the number of records behind the removed one.
  for (std::size_t i = at; i < m_allObj.size(); ++i) index[m_allObj[i].id] = i;
  return true;
}

// ---- DynamicBatch ---------------------------------------------------------------------------

DynamicBatch::DynamicBatch() = default;
DynamicBatch::~DynamicBatch() = default;

engine::Handle<DynamicBatch> DynamicBatch::Instance() {
  // A batcher destroyed with its world (a new engine world in a test, a
  // shutdown) is resolved afresh rather than handed out dead.
  if (b_init && inst) return inst;
  if (!instObj) {
    instObj = engine::GameObject::Create("DynamicBatch");
    engine::Object::DontDestroyOnLoad(instObj);
  }
  // An existing component is looked for first, so a kept object does not gain a second batcher.
  inst = instObj->GetComponent<DynamicBatch>();
  if (!inst) inst = instObj->AddComponent<DynamicBatch>();
  b_init = true;
  return inst;
}

// Map entries do not move when others are inserted, so the pointer stays valid until this id is
// erased.
ParticleSystemObj* DynamicBatch::FindSystem(int idParticleSystem) {
  auto it = m_AllParticleSystem.find(idParticleSystem);
  return it == m_AllParticleSystem.end() ? nullptr : &it->second;
}

const ParticleSystemObj* DynamicBatch::Find(int idParticleSystem) const {
  auto it = m_AllParticleSystem.find(idParticleSystem);
  return it == m_AllParticleSystem.end() ? nullptr : &it->second;
}

ParticleObj* DynamicBatch::Lookup(int idParticleSystem, int idParticleObj) {
  ParticleSystemObj* system = FindSystem(idParticleSystem);
  return system != nullptr ? system->Find(idParticleObj) : nullptr;
}

// Grows the scratch array and never shrinks it. Growing swaps in fresh particles and drops the old
// contents, so call it before GetParticles, not after. The negative check comes first because the
// cast to an unsigned size would turn -1 into a huge number.
void DynamicBatch::EnsureScratch(int count) {
  if (count < 0 || static_cast<std::size_t>(count) <= m_Particles.size()) return;
  std::vector<engine::Particle>(static_cast<std::size_t>(count)).swap(m_Particles);
}

void DynamicBatch::InitParticleSystem(const engine::GameObject& obj, int id) {
  if (m_AllParticleSystem.contains(id)) {
    Logman::LogError("fatal error !!! InitParticleSystem id " + std::to_string(id) +
                     " already exist ");
    return;
  }
  engine::RegisterParticleCopiers();
  auto clone = engine::Instantiate(obj);
  // The clone drops the template's placement, rotation and scale; the template itself is left as
  // it was.
  auto& t = clone->transform();
  t.set_position(engine::Vector3::zero);
  t.set_localScale({1, 1, 1});
  t.set_rotation(engine::Quaternion::identity);
  auto ps = clone->GetComponent<engine::ParticleSystem>();
  if (!ps) {
    Logman::LogError("AddParticleSystem fatal error !!   can't find particle system");
    return;
  }
  ps->main.loop = false;
  ps->main.startLifetime = kForever;
  ps->main.startSpeed = 0.0f;
  ps->main.playOnAwake = false;
  // Clearing leaves no particles from the template, so the first record added pairs with the first
  // particle emitted.
  ps->Clear();
  ParticleSystemObj system;
  system.id = id;
  system.m_ps = ps;
  m_AllParticleSystem.emplace(id, std::move(system));
}

// On a duplicate id the first record stays as it is and the new one is discarded with an error.
void DynamicBatch::AddRecord(ParticleSystemObj& system, ParticleObj obj) {
  if (!system.Add(obj)) LogDuplicate(system.id, obj.id);
}

void DynamicBatch::AddParticleObj(int idParticleSystem, int idParticleObj) {
  ParticleSystemObj* system = FindSystem(idParticleSystem);
  if (system == nullptr) return LogMissing(idParticleSystem);
  // Emission comes before the duplicate check, so a refused id still leaves one particle more than
  // there are records. The next successful RemoveParticleObj on this system trims the surplus.
  if (system->m_ps) system->m_ps->Emit(1);
  AddRecord(*system, NewRecord(idParticleObj));
}

void DynamicBatch::AddParticleObj(int idParticleSystem, int idParticleObj,
                                  const engine::EmitParams& param) {
  ParticleSystemObj* system = FindSystem(idParticleSystem);
  if (system == nullptr) return LogMissing(idParticleSystem);
  engine::Color32 start{255, 255, 255, 255};
  if (system->m_ps) {
    system->m_ps->Emit(param, 1);
    start = engine::Color32(system->m_ps->main.startColor);
  }
  // Without a start colour override the particle takes the system's, and so
  // does the record.
  ParticleObj obj = NewRecord(idParticleObj);
  // Step overwrites every paired particle's colour from its record, so the emitted colour has to
  // be stored here or it would be lost on the next frame.
  obj.color = FromColor32(param.startColor.value_or(start));
  AddRecord(*system, obj);
}

engine::Color32 DynamicBatch::To8Bit(engine::Color c) {
  const auto byte = [](float v) {
    // NaN becomes 0 because converting it to an integer is undefined. Truncation makes 0.5 come
    // out as 127, not 128.
    const float clamped = std::isnan(v) ? 0.0f : engine::Mathf::Clamp01(v);
    return static_cast<std::uint8_t>(clamped * 255.0f);
  };
  return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

// For 1234.5 the whole part splits into 1 and 234: red is 0.001 * 255, truncated to 0, green is
// 0.234 * 255 = 59.67, stored as 59, and blue is 0.5, stored as 127. Red therefore stays 0 until
// 4000 seconds have passed.
engine::Color32 DynamicBatch::EncodeTime(double t) {
  const double whole = std::floor(t);
  const auto s = static_cast<long long>(whole);
  const engine::Color c(static_cast<float>(s / 1000) / 1000.0f,
                        static_cast<float>(s % 1000) / 1000.0f, static_cast<float>(t - whole),
                        1.0f);
  return To8Bit(c);
}

void DynamicBatch::AddParticleObj_TextureAnimation(int idParticleSystem, int idParticleObj) {
  engine::EmitParams param;
  param.startLifetime = kForever;
  param.position = engine::Random::insideUnitSphere();
  param.velocity = engine::Vector3::zero;
  // The creation time travels as the start colour, which the overload called below copies into the
  // record, so each Step writes the same value again. A later SetColor replaces it.
  param.startColor = EncodeTime(engine::Time::realtimeSinceStartupAsDouble());
  AddParticleObj(idParticleSystem, idParticleObj, param);
}

void DynamicBatch::AddParticleObjs(int idParticleSystem, std::span<const int> ids) {
  // Tested before the lookup, so an empty list logs nothing even when the system id is unknown.
  if (ids.empty()) return;
  ParticleSystemObj* system = FindSystem(idParticleSystem);
  if (system == nullptr) return LogMissing(idParticleSystem);
  // One emission covers the whole list, duplicates included: ids 1, 2, 2 ask for three particles
  // but leave two records.
  if (system->m_ps) system->m_ps->Emit(static_cast<int>(ids.size()));
  for (int id : ids) AddRecord(*system, NewRecord(id));
}

// Removing the last record keeps the system registered; it takes one more call, with whatever
// object id, to drop the empty system. Unknown ids are ignored without a log.
void DynamicBatch::RemoveParticleObj(int idParticleSystem, int idParticleObj) {
  auto it = m_AllParticleSystem.find(idParticleSystem);
  if (it == m_AllParticleSystem.end()) return;
  ParticleSystemObj& system = it->second;
  if (system.m_allObj.empty()) {
    // Forgotten, not destroyed: its clone stays in the scene.
    m_AllParticleSystem.erase(it);
    return;
  }
  if (!system.Remove(idParticleObj)) return;
  if (!system.m_ps) return;
  // The system's own particles are cut, never what another system's step
  // left in the shared array.
  EnsureScratch(system.m_ps->particleCount());
  const int read = system.m_ps->GetParticles(m_Particles);
  const int left = static_cast<int>(system.m_allObj.size());
  // Writes the smaller of the two counts. With five records on three particles, a removal leaves
  // four records and still writes three; with two records on three particles, it leaves one and
  // writes one. The cut falls at the tail whichever record went, and the next Step lays the
  // remaining records over the leading particles.
  system.m_ps->SetParticles(std::span<const engine::Particle>(m_Particles),
                            left < read ? left : read);
}

void DynamicBatch::RemoveParticle(int idParticleSystem) {
  auto it = m_AllParticleSystem.find(idParticleSystem);
  if (it == m_AllParticleSystem.end()) return;
  it->second.m_allObj.clear();
  it->second.index.clear();
  if (it->second.m_ps) {
    // The clone is reached through the entry's handle, so it is destroyed before the entry is
    // erased.
    if (auto clone = it->second.m_ps->gameObject()) engine::Object::DestroyImmediate(clone);
  }
  m_AllParticleSystem.erase(it);
}

void DynamicBatch::SetPositionRotationScale(int idParticleSystem, int idParticleObj,
                                            engine::Vector3 position, engine::Vector3 rotation,
                                            float size) {
  if (ParticleObj* obj = Lookup(idParticleSystem, idParticleObj)) {
    obj->pos = position;
    obj->rotation = rotation;
    obj->size = size;
  }
}

// Changes the record only; the particle follows at the next Step. An unknown system or object id
// is ignored silently.
void DynamicBatch::SetColor(int idParticleSystem, int idParticleObj, engine::Color color) {
  if (ParticleObj* obj = Lookup(idParticleSystem, idParticleObj)) obj->color = color;
}

void DynamicBatch::SetPosition(int idParticleSystem, int idParticleObj, engine::Vector3 position) {
  if (ParticleObj* obj = Lookup(idParticleSystem, idParticleObj)) obj->pos = position;
}

void DynamicBatch::Step() {
  for (auto it = m_AllParticleSystem.begin(); it != m_AllParticleSystem.end();) {
    ParticleSystemObj& system = it->second;
    engine::ParticleSystem* ps = system.m_ps.Get();
    if (ps == nullptr) {
      Logman::LogError("DynamicBatch: the particle system of id " + std::to_string(system.id) +
                       " was destroyed without RemoveParticle; it is no longer drawn");
      // Erasing during the walk is sound only by continuing from the iterator erase returns. Since
      // the entry is gone, the error appears once and not every frame.
      it = m_AllParticleSystem.erase(it);
      continue;
    }
    EnsureScratch(ps->particleCount());
    // Starting from the live particles preserves what the records do not hold, such as velocity
    // and remaining lifetime.
    const int count = ps->GetParticles(m_Particles);
    std::size_t n = 0;
    for (const ParticleObj& obj : system.m_allObj) {
      // The scratch array may be longer than this system's particle count, because another system
      // made it grow. The loop can then fill slots past count; passing count to SetParticles below
      // keeps those from being drawn.
      if (n >= m_Particles.size()) break;
      engine::Particle& p = m_Particles[n];
      p.position = obj.pos;
      // The engine's particles keep their rotation in degrees.
      p.rotation3D = obj.rotation;
      p.startSize3D = {obj.size, obj.size, obj.size};
      p.startColor = To8Bit(obj.color);
      ++n;
    }
    ps->SetParticles(std::span<const engine::Particle>(m_Particles), count);
    ++it;
  }
}

void DynamicBatch::Update() { Step(); }

ENGINE_REGISTER_COMPONENT(DynamicBatch);

}  // namespace Korvane

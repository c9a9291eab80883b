/*
 * Simulates chains of bones as points that keep their momentum and are held at a fixed distance
 * from their bone. Once a frame SpringManager::LateUpdate walks each chain from its first bone
 * toward the tip and calls UpdateSpring, which moves the stored tip, pushes it out of the
 * colliders' spheres and then turns the bone toward it. The order matters, because turning a bone
 * moves the bones below it, and those read their new position in their own step. The state carried
 * between frames is the pair of tip positions and the rest data in each bone.
 */
#include "render/animation/spring_bones.h"

#include <algorithm>
#include <cmath>

#include "engine/runtime/application.h"
#include "engine/runtime/time.h"
#include "render/effects/effect_settings.h"

namespace Korvane {
namespace {

using engine::Quaternion;
using engine::Vector3;

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The unit vector along v; false when v has no usable length.
bool Direction(Vector3 v, Vector3& out) {
  const float m = v.magnitude();
  // Written as !(m > 0) so that a NaN length fails too.
  if (!(m > 0) || !std::isfinite(m)) return false;
  out = v / m;
  return Finite(out);
}

// Puts tip at `length` from the bone along its current direction; leaves it
// where it is when that direction has no length.
bool HoldAtLength(Vector3 bone, float length, Vector3& tip) {
  Vector3 d;
  if (!Direction(tip - bone, d)) return false;
  tip = bone + d * length;
  return true;
}

}  // namespace

// ---- SpringCollider ----

SpringCollider::SpringCollider() = default;
SpringCollider::~SpringCollider() = default;

void SpringCollider::Awake() { effect_settings::ResolveSettingReferences(*this); }

void SpringCollider::Init() {
  if (engine::Application::isPlaying() && m_Init) return;
  m_Init = true;
  engine::Transform& t = transform();
  // Replaces whatever Child held before, including a value from the settings, and clears it when
  // there is no child object.
  Child = t.childCount() > 0 ? engine::Handle<engine::Transform>(&t.GetChild(0)) : nullptr;
}

Vector3 SpringCollider::GetColliderPos(int index) {
  Init();
  const Vector3 own = transform().position();
  engine::Transform* child = Child.Get();
  if (!child) return own;
  const Vector3 d = (child->position() - own).normalized();
  const Vector3 first = own + d * Offset;
  // With Offset 0.1 and ColliderDis 0.2, index 2 lies 0.1 + 2 × 0.2 = 0.5 from the object.
  if (index >= 1 && index < Count) return first + d * (static_cast<float>(index) * ColliderDis);
  return first;
}

// ---- SpringBone ----

SpringBone::SpringBone() = default;
SpringBone::~SpringBone() = default;

void SpringBone::Awake() { effect_settings::ResolveSettingReferences(*this); }

void SpringBone::init() {
  SpringBone* child = Child.Get();
  // m_Init stays false without a child, so a bone that gets one later still takes its rest data
  // then.
  if (!child || m_Init) return;
  m_Init = true;
  engine::Transform& t = transform();
  const Vector3 toChild = child->transform().position() - t.position();
  m_SpringLength = toChild.magnitude();
  // Kept in the bone's local frame so that the rest direction turns with the bone and its parents.
  m_NormalizedBoneDirection = t.InverseTransformDirection(toChild).normalized();
  m_LocalRotation = t.localRotation();
}

void SpringBone::UpdateSpring(float delaTimePow2, float softness,
                              const std::vector<engine::Handle<SpringCollider>>& colliders,
                              bool followAnimation) {
  const float t2 = delaTimePow2;
  // Needed besides the check in LateUpdate: a tiny positive frame time can square to 0, and the
  // forces below are divided by t2.
  if (!(t2 > 0) || !std::isfinite(t2)) return;
  init();
  engine::Transform& t = transform();
  // Must come before the world rotation is read. When not following, it undoes the last step's aim
  // so that turns don't add up. When following, the bone starts from the rotation it holds now,
  // which is last frame's result if no animation has written a new one.
  t.set_localRotation(followAnimation ? t.localRotation() : m_LocalRotation);

  // The stiffness is tuned for 30 frames a second; a target rate of 0 or
  // below counts as none.
  const int target = engine::Application::targetFrameRate();
  const float rate = target > 0 ? static_cast<float>(target) : 1 / engine::Time::deltaTime();
  // A target of 60 gives 0.5. With no target and a frame time of 1/15 the rate is 15, which gives
  // 2.
  const float scale = TargetFrameRate / rate;

  const Quaternion rotation = t.rotation();
  // Dividing by t2 cancels the multiplication below, so these settings act as distances per step,
  // not as accelerations. Only the stiffness takes the scale. A DragForce of 0.4 takes away 0.4 of
  // the last step's movement and leaves 0.6.
  const Vector3 force = (rotation * (m_NormalizedBoneDirection * (StiffnessForce * scale))) / t2 +
                        ((m_PrevTipPos - m_CurrTipPos) * DragForce + rotation * SpringForce) / t2;

  const Vector3 old = m_CurrTipPos;
  const Vector3 bone = t.position();
  // Verlet step: the velocity is the difference between the last two tips, so none is stored. If
  // the result can't be used, the tip stays put and, as both tips then become equal, its momentum
  // is gone.
  Vector3 tip = (m_CurrTipPos - m_PrevTipPos) + m_CurrTipPos + force * t2;
  if (!Finite(tip) || !HoldAtLength(bone, m_SpringLength, tip)) tip = old;

  for (const auto& handle : colliders) {
    SpringCollider* collider = handle.Get();
    if (!collider) continue;
    // The & 31 keeps the shift in range: Layer 35 tests bit 3.
    const unsigned bit = 1u << static_cast<unsigned>(collider->Layer & 31);
    if ((static_cast<unsigned>(ColliderCullMask) & bit) == 0) continue;
    const float r = Radius * RadiusScale + collider->Radius;
    for (int i = 0; i < collider->Count; ++i) {
      // Without a child all indices give the same point, so one test is enough. Child is up to
      // date here because GetColliderPos(0) has already run Init.
      if (i >= 1 && !collider->Child) break;
      const Vector3 p = collider->GetColliderPos(i);
      Vector3 out;
      // A tip exactly at a sphere's centre has no way out to choose and is left there.
      if (Vector3::Distance(tip, p) > r || !Direction(tip - p, out)) continue;
      Vector3 pushed = p + out * r;
      // Going back to the segment's length can bring the tip slightly inside the sphere again.
      // Later spheres test the corrected tip, so their order affects the result.
      if (HoldAtLength(bone, m_SpringLength, pushed)) tip = pushed;
    }
  }

  // The old tip is stored, not the one before the collisions, so a push also counts as movement in
  // the next step.
  m_PrevTipPos = old;
  m_CurrTipPos = tip;

  const Vector3 rest = t.TransformDirection(m_NormalizedBoneDirection);
  Vector3 from, to;
  if (!std::isfinite(softness) || !Direction(rest, from) || !Direction(tip - bone, to)) return;
  // The turn is worked out in world space, so it multiplies from the left. Softness 0 keeps the
  // starting rotation and 1 aims fully at the tip.
  const Quaternion aim = Quaternion::FromToRotation(from, to) * rotation;
  t.set_rotation(Quaternion::Lerp(rotation, aim, softness));
}

// ---- SpringManager ----

SpringManager::SpringManager() = default;
SpringManager::~SpringManager() = default;

void SpringManager::Awake() { effect_settings::ResolveSettingReferences(*this); }

void SpringManager::LateUpdate() {
  if (!engine::Application::isPlaying()) return;
  const float dt = engine::Time::deltaTime();
  if (!(dt > 0) || !std::isfinite(dt)) return;
  const float t2 = dt * dt;
  std::vector<const SpringBone*> visited;
  for (const auto& first : ListBone) {
    visited.clear();
    // A chain that leads back into itself is stepped once per bone.
    for (SpringBone* bone = first.Get(); bone && bone->Child; bone = bone->Child.Get()) {
      if (std::find(visited.begin(), visited.end(), bone) != visited.end()) break;
      visited.push_back(bone);
      bone->UpdateSpring(t2, Softness, ListCollider, FollowAnimation);
    }
  }
}

// ---- settings ----

template <class V>
void Settings(V& v, SpringCollider*) {
  // The unnamed pointer parameter only selects the overload for the component type.
  v("Layer", &SpringCollider::Layer);
  v("Radius", &SpringCollider::Radius);
  v("Offset", &SpringCollider::Offset);
  v("Count", &SpringCollider::Count);
  v("ColliderDis", &SpringCollider::ColliderDis);
  v("Child", &SpringCollider::Child);
}

template <class V>
void Settings(V& v, SpringBone*) {
  // The simulation state, such as the tips and the rest data, is left out; init and UpdateSpring
  // fill it at run time.
  v("ColliderCullMask", &SpringBone::ColliderCullMask);
  v("Child", &SpringBone::Child);
  v("Radius", &SpringBone::Radius);
  v("RadiusScale", &SpringBone::RadiusScale);
  v("SpringForce", &SpringBone::SpringForce);
  v("IsUseSelfSettings", &SpringBone::IsUseSelfSettings);
  v("StiffnessForce", &SpringBone::StiffnessForce);
  v("DragForce", &SpringBone::DragForce);
}

template <class V>
void Settings(V& v, SpringManager*) {
  v("Softness", &SpringManager::Softness);
  v("StiffnessForce", &SpringManager::StiffnessForce);
  v("StiffnessCurve", &SpringManager::StiffnessCurve);
  v("DragForce", &SpringManager::DragForce);
  v("DragCurve", &SpringManager::DragCurve);
  v("FollowAnimation", &SpringManager::FollowAnimation);
  v("ListBone", &SpringManager::ListBone);
  v("ListCollider", &SpringManager::ListCollider);
}

// The lambda runs while the program's static objects are initialised; the constant exists only to
// trigger it.
[[maybe_unused]] const bool kSettingsRegistered = [] {
  effect_settings::RegisterSettings<SpringCollider>();
  effect_settings::RegisterSettings<SpringBone>();
  effect_settings::RegisterSettings<SpringManager>();
  return true;
}();

ENGINE_REGISTER_COMPONENT(SpringCollider);
ENGINE_REGISTER_COMPONENT(SpringBone);
ENGINE_REGISTER_COMPONENT(SpringManager);

}  // namespace Korvane

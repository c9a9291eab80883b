/*
 * Answers path and mesh queries through providers that can be swapped per world, and moves agents
 * along the corners they return. NavMesh clears the caller's path, asks the provider or falls back
 * to a straight line, and turns a provider's exception or empty answer into a plain false. An
 * agent copies the resulting path, and Step then advances its position by the distance its speed
 * allows. Position is read from the transform before a move and written back after it, so steps,
 * moves and outside changes to the object add up.
 */
#include "engine/physics/navigation.h"

#include <algorithm>

#include "engine/detail/graphics_state.h"
#include "engine/physics/nav_carving.h"
#include "engine/runtime/log.h"
#include "engine/runtime/time.h"

namespace engine {
namespace {

struct NavState {
  NavMesh::PathProvider path;
  NavMesh::SampleProvider sample;
  int requests = 0;
};

NavState& State() { return detail::PerWorldState<NavState>(); }

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// ---- NavMeshPath ------------------------------------------------------------------------

int NavMeshPath::GetCornersNonAlloc(std::vector<Vector3>& results) const {
  // The vector's size is the capacity: it is not resized, and entries past the returned count keep
  // their old values. With 2 slots and 3 corners the first 2 are copied.
  const std::size_t n = std::min(results.size(), corners_.size());
  std::copy_n(corners_.begin(), n, results.begin());
  return static_cast<int>(n);
}

void NavMeshPath::SetCorners(std::vector<Vector3> corners, NavMeshPathStatus status) {
  corners_ = std::move(corners);
  status_ = status;
}

float NavMeshPath::length() const {
  float total = 0.0f;
  for (std::size_t i = 1; i < corners_.size(); ++i)
    total += Vector3::Distance(corners_[i - 1], corners_[i]);
  return total;
}

// ---- NavMesh -------------------------------------------------------------------------------

bool NavMesh::CalculatePath(Vector3 from, Vector3 to, int areaMask, NavMeshPath& path) {
  auto& state = State();
  // Counted before any check, so refused requests show up in pathRequests too.
  ++state.requests;
  // A reused path must not keep corners from an earlier call, and a provider that fills in nothing
  // then leaves it invalid.
  path.ClearCorners();
  if (!Finite(from) || !Finite(to)) return false;
  if (!state.path) {
    // The straight line cannot go round what carving obstacles take out.
    if (NavMeshCarving::Crosses(from, to)) return false;
    path.SetCorners({from, to}, NavMeshPathStatus::PathComplete);
    return true;
  }
  bool found = false;
  try {
    found = state.path(from, to, areaMask, path);
  } catch (const std::exception& e) {
    Debug::LogException(e);
    found = false;
  }
  // An answer of true does not suffice: a path left invalid or without corners counts as not
  // found. Corners from a failed answer are kept but marked invalid.
  if (!found || path.status() == NavMeshPathStatus::PathInvalid || path.corners().empty()) {
    if (path.status() != NavMeshPathStatus::PathInvalid || !path.corners().empty())
      path.SetCorners(path.corners(), NavMeshPathStatus::PathInvalid);
    return false;
  }
  return true;
}

bool NavMesh::SamplePosition(Vector3 source, NavMeshHit& hit, float maxDistance, int areaMask) {
  hit = NavMeshHit{};
  if (!Finite(source)) return false;
  auto& state = State();
  if (!state.sample) {
    hit.position = source;
    hit.distance = 0.0f;
    hit.mask = areaMask;
    hit.hit = true;
    return true;
  }
  bool found = false;
  try {
    found = state.sample(source, maxDistance, areaMask, hit);
  } catch (const std::exception& e) {
    Debug::LogException(e);
    found = false;
  }
  // The return value decides, whatever the provider wrote into hit.hit.
  hit.hit = found;
  return found;
}

void NavMesh::SetPathProvider(PathProvider provider) { State().path = std::move(provider); }
void NavMesh::SetSampleProvider(SampleProvider provider) { State().sample = std::move(provider); }
int NavMesh::pathRequests() { return State().requests; }

// ---- NavMeshAgent --------------------------------------------------------------------------

NavMeshAgent::NavMeshAgent() = default;
NavMeshAgent::~NavMeshAgent() = default;

void NavMeshAgent::SyncFromTransform() {
  if (!updatePosition) return;
  position_ = transform().position() - Vector3::up * baseOffset;
}

void NavMeshAgent::ApplyToTransform() {
  if (!updatePosition) return;
  transform().set_position(position_ + Vector3::up * baseOffset);
}

void NavMeshAgent::OnEnable() {
  // Read directly rather than through SyncFromTransform, which does nothing while updatePosition
  // is off; the agent needs a starting position either way.
  position_ = transform().position() - Vector3::up * baseOffset;
  NavMeshHit hit;
  on_mesh_ = NavMesh::SamplePosition(position_, hit, Mathf::Max(height, 1.0f), areaMask);
  if (on_mesh_ && !(hit.position == position_)) {
    position_ = hit.position;
    ApplyToTransform();
  }
  if (!on_mesh_)
    Debug::LogWarning("NavMeshAgent on \"" + name() +
                      "\" is not close enough to the navigation mesh");
}

void NavMeshAgent::set_isStopped(bool on) {
  stopped_ = on;
  if (on) velocity_ = Vector3::zero;
}

bool NavMeshAgent::CalculatePath(Vector3 target, NavMeshPath& path) const {
  return NavMesh::CalculatePath(position_, target, areaMask, path);
}

bool NavMeshAgent::SetDestination(Vector3 target) {
  if (!on_mesh_ || !isActiveAndEnabled()) {
    Debug::LogError("NavMeshAgent.SetDestination on \"" + name() +
                    "\": the agent must be active, enabled and placed on the navigation mesh");
    return false;
  }
  SyncFromTransform();
  destination_ = target;
  NavMeshPath p;
  // On failure the old path is replaced by the invalid one, so pathStatus reports the failure. On
  // success velocity_ stays, and a moving agent keeps its speed across a change of target.
  if (!NavMesh::CalculatePath(position_, target, areaMask, p)) {
    path_ = p;
    has_path_ = false;
    next_corner_ = 0;
    velocity_ = Vector3::zero;
    return false;
  }
  path_ = p;
  has_path_ = true;
  next_corner_ = 0;
  // The first corner is normally where the agent stands.
  if (!path_.corners().empty() && Vector3::Distance(path_.corners().front(), position_) < 1e-4f)
    next_corner_ = 1;
  return true;
}

bool NavMeshAgent::SetPath(const NavMeshPath& path) {
  if (path.status() == NavMeshPathStatus::PathInvalid || path.corners().empty()) return false;
  SyncFromTransform();
  path_ = path;
  has_path_ = true;
  destination_ = path.corners().back();
  next_corner_ = 0;
  // Skipping a corner the agent already stands on keeps steeringTarget ahead of it; otherwise
  // desiredVelocity would be zero until the first step.
  if (Vector3::Distance(path_.corners().front(), position_) < 1e-4f) next_corner_ = 1;
  return true;
}

void NavMeshAgent::ResetPath() {
  path_.ClearCorners();
  has_path_ = false;
  next_corner_ = 0;
  velocity_ = Vector3::zero;
}

float NavMeshAgent::remainingDistance() const {
  if (!has_path_) return 0.0f;
  const auto& c = path_.corners();
  float total = 0.0f;
  Vector3 at = position_;
  for (std::size_t i = next_corner_; i < c.size(); ++i) {
    total += Vector3::Distance(at, c[i]);
    at = c[i];
  }
  return total;
}

Vector3 NavMeshAgent::steeringTarget() const {
  if (!has_path_ || next_corner_ >= path_.corners().size()) return position_;
  return path_.corners()[next_corner_];
}

Vector3 NavMeshAgent::desiredVelocity() const {
  if (!has_path_ || stopped_ || remainingDistance() <= stoppingDistance) return Vector3::zero;
  return (steeringTarget() - position_).normalized() * speed;
}

void NavMeshAgent::set_nextPosition(Vector3 p) {
  if (!Finite(p)) return;
  position_ = p;
  ApplyToTransform();
}

bool NavMeshAgent::Warp(Vector3 target) {
  NavMeshHit hit;
  // Sampling comes before the changes, so a refused point leaves path and position alone.
  if (!NavMesh::SamplePosition(target, hit, Mathf::Max(height, 1.0f), areaMask)) return false;
  ResetPath();
  on_mesh_ = true;
  const bool was = updatePosition;
  // Switched on for a moment because ApplyToTransform would otherwise leave the object behind when
  // the agent does not drive it.
  updatePosition = true;
  position_ = hit.position;
  ApplyToTransform();
  updatePosition = was;
  return true;
}

void NavMeshAgent::Move(Vector3 offset) {
  if (!Finite(offset)) return;
  SyncFromTransform();
  position_ += offset;
  ApplyToTransform();
}

void NavMeshAgent::Update() { Step(Time::deltaTime()); }

void NavMeshAgent::Step(float dt) {
  // Rejects zero, negative and NaN times, which also protects the division by dt below.
  if (!(dt > 0.0f)) return;
  SyncFromTransform();
  if (!has_path_ || stopped_) {
    velocity_ = Vector3::zero;
    return;
  }
  const float remaining = remainingDistance();
  const float to_stop = remaining - Mathf::Max(0.0f, stoppingDistance);
  if (to_stop <= 0.0f) {
    velocity_ = Vector3::zero;
    return;
  }

  // With acceleration 8, a distance of 0.25 to the stopping point allows sqrt(2 * 8 * 0.25) = 2
  // units a second; the default speed of 3.5 starts to be cut about 0.77 units before it.
  float target_speed = Mathf::Max(0.0f, speed);
  // Brake so as to come to rest at the stopping point.
  if (autoBraking)
    target_speed =
        Mathf::Min(target_speed, std::sqrt(2.0f * Mathf::Max(0.0f, acceleration) * to_stop));
  const float current = velocity_.magnitude();
  const float new_speed = Mathf::Min(target_speed, current + Mathf::Max(0.0f, acceleration) * dt);
  float step = Mathf::Min(new_speed * dt, to_stop);

  const Vector3 start = position_;
  const auto& corners = path_.corners();
  // A step can pass several corners: with 6 units to go and a corner 5 away, the last 1 is spent
  // on the next stretch.
  while (step > 0.0f && next_corner_ < corners.size()) {
    const Vector3 seg = corners[next_corner_] - position_;
    const float len = seg.magnitude();
    if (len <= step) {
      position_ = corners[next_corner_];
      step -= len;
      ++next_corner_;
    } else {
      position_ += seg / len * step;
      step = 0.0f;
    }
  }
  // Taken from the straight displacement, so a step that rounds a corner reports less than the
  // speed walked.
  velocity_ = (position_ - start) / dt;

  if (updateRotation && updatePosition) {
    Vector3 flat = position_ - start;
    // The horizontal heading alone turns the object, and a purely vertical move leaves the
    // rotation as it is.
    flat.y = 0.0f;
    if (flat.sqrMagnitude() > 1e-12f) {
      Transform& t = transform();
      const Quaternion want = Quaternion::LookRotation(flat.normalized(), Vector3::up);
      t.set_rotation(
          Quaternion::RotateTowards(t.rotation(), want, Mathf::Max(0.0f, angularSpeed) * dt));
    }
  }
  ApplyToTransform();
  // Clearing the velocity on arrival lets callers see the stop in the same frame; the path itself
  // stays.
  if (remainingDistance() <= stoppingDistance + 1e-5f) velocity_ = Vector3::zero;
}

// ---- NavMeshObstacle ---------------------------------------------------------------------------

NavMeshObstacle::NavMeshObstacle() = default;
NavMeshObstacle::~NavMeshObstacle() = default;

ENGINE_REGISTER_COMPONENT(NavMeshAgent);
ENGINE_REGISTER_COMPONENT(NavMeshObstacle);

}  // namespace engine

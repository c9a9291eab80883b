/*
 * Walks a unit along a path in timed legs. ChangeTarget asks the agent for a path and queues its
 * corners; ChangePath takes the next corner worth walking to and works out how long that leg
 * lasts; Update moves the unit along its own forward direction until the time is spent, then asks
 * for the next leg. Turns run beside this on their own timer, set up by CalcRotate and blended by
 * Update. An empty queue, or leaving a trigger near the target, ends in OnArrived, which tells the
 * script. Init must come first, as it finds the agent and the speed.
 */
#include "worldmap/vantor_controller.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "core/logman.h"
#include "core/runtime_util.h"
#include "engine/animation/animation.h"
#include "engine/graphics/renderer.h"
#include "engine/object/transform.h"
#include "engine/runtime/time.h"

namespace Korvane {
namespace {

using engine::Vector3;

// Sets the carving of one obstacle aside for as long as it lives.
class CarvingAside {
 public:
  explicit CarvingAside(const engine::Handle<engine::GameObject>& go) {
    if (go) obstacle_ = go->GetComponent<engine::NavMeshObstacle>();
    if (auto* o = obstacle_.Get()) {
      was_ = o->carving;
      o->carving = false;
    }
  }
  // Puts back the value found earlier, not simply true, so an obstacle that was not carving stays
  // that way.
  ~CarvingAside() {
    if (auto* o = obstacle_.Get()) o->carving = was_;
  }
  // A copy would switch carving back on when it died, while the first object still needs it off.
  CarvingAside(const CarvingAside&) = delete;
  CarvingAside& operator=(const CarvingAside&) = delete;

 private:
  engine::Handle<engine::NavMeshObstacle> obstacle_;
  bool was_ = false;
};

// Turns a world size into a local one under a scaled parent: size 2 under scale 4 gives 0.5. A
// scale near zero returns the size undivided instead of a huge or infinite number.
float SafeDiv(float a, float b) { return std::abs(b) > 1e-6f ? a / b : a; }

}  // namespace

std::function<Vector3(engine::GameObject&)> VantorController::MeasureModel;

VantorController::VantorController() = default;
VantorController::~VantorController() = default;

void VantorController::Init(Lua::LuaTable self, Lua::LuaFunction onChangeState) {
  // Releases the callback of an earlier Init before the new one takes its place.
  dlgChangeState.Dispose();
  dlgChangeState = LuaDelegate(std::move(onChangeState), std::move(self));
  player = engine::Handle<engine::Transform>(&transform());
  navAgent = GetComponentInChildren<engine::NavMeshAgent>();
  if (auto* agent = navAgent.Get()) {
    agent->autoRepath = false;
    agent->obstacleAvoidanceType = engine::ObstacleAvoidanceType::LowQualityObstacleAvoidance;
    // The speed is copied once, so a later change to the agent's speed does not reach the leg
    // times or the movement.
    moveSpeed = agent->speed;
  }
  if (!playerCollider) playerCollider = GetComponent<engine::BoxCollider>();
  navPath = engine::NavMeshPath();
  MakeObstacle();
}

void VantorController::MakeObstacle() {
  auto* go = gameObject().Get();
  if (go == nullptr) return;
  const Vector3 scale = transform().lossyScale();
  const Vector3 size = MeasureModel ? MeasureModel(*go) : scale;
  // A repeated Init replaces the old cube, so obstacles do not pile up under the unit.
  if (obstacle_) engine::Object::DestroyImmediate(engine::Handle<engine::Object>(obstacle_));
  obstacle_ = Core::Runtime::GameObjectUtil::CreatePrimitive(Core::Runtime::PrimitiveType::Cube);
  auto* cube = obstacle_.Get();
  if (cube == nullptr) return;
  // The obstacle only shapes the mesh: nothing draws it and rays and triggers
  // pass through it.
  for (const auto& c : cube->GetComponents<engine::Collider>())
    engine::Object::DestroyImmediate(engine::Handle<engine::Object>(c));
  for (const auto& r : cube->GetComponents<engine::Renderer>()) r->set_enabled(false);
  auto& t = cube->transform();
  t.SetParent(&transform(), false);
  t.set_localRotation(engine::Quaternion::identity);
  t.set_localScale({SafeDiv(size.x, scale.x), SafeDiv(size.y, scale.y), SafeDiv(size.z, scale.z)});
  // Height 3 under scale 2 gives 0.75 local, which is 1.5 in the world: half the height, so a cube
  // centred on its own origin stands on the unit's origin.
  t.set_localPosition({0.0f, SafeDiv(size.y * 0.5f, scale.y), 0.0f});
  auto obstacle = cube->AddComponent<engine::NavMeshObstacle>();
  obstacle->shape = engine::NavMeshObstacleShape::Box;
  obstacle->carving = true;
}

void VantorController::ChangeTarget(float x, float y, float z) {
  auto* agent = navAgent.Get();
  if (agent == nullptr) {
    Logman::LogError("Fuck, could not find navAgent!!!");
    return;
  }
  const Vector3 target(x, y, z);
  if (!marker_)
    marker_ = Core::Runtime::GameObjectUtil::CreatePrimitive(Core::Runtime::PrimitiveType::Cube);
  if (auto* marker = marker_.Get()) {
    marker->transform().set_localScale({0.1f, 0.1f, 0.1f});
    marker->transform().set_position(target);
  }
  Log::c("Now change vantor target to " + target.ToString());

  bool found = false;
  {
    // The inner block ends this object's life right after the question, so carving is restored
    // before the unreachable case returns.
    const CarvingAside aside(obstacle_);
    found = agent->CalculatePath(target, navPath);
  }
  if (!found || navPath.status() == engine::NavMeshPathStatus::PathInvalid ||
      navPath.corners().size() < 2) {
    Log::c("目标不可达！！！" + target.ToString());
    return;
  }
  // Reached just for a usable path: a refused target leaves paths and nextTarget alone, and a walk
  // in progress goes on to its old goal.
  paths.assign(navPath.corners().begin(), navPath.corners().end());
  nextTarget = target;
  if (auto animator = GetComponentInChildren<engine::Animator>()) animator->set_enabled(true);
  ChangePath();
}

void VantorController::ChangePath() {
  while (!paths.empty()) {
    nextPos = paths.front();
    paths.pop_front();
    const float d = Vector3::Distance(transform().position(), nextPos);
    const float stopping = navAgent ? navAgent->stoppingDistance : 0.0f;
    // Corners already within stopping distance are skipped; a path normally begins where the unit
    // stands, and that corner needs no leg.
    if (d <= stopping) continue;
    const float straight = moveSpeed > 0.0f ? d / moveSpeed : 0.0f;
    if (CalcRotate(nextPos)) {
      const float rad = rotateOffsetAngle * engine::Mathf::Deg2Rad;
      // While turning, only about the cosine share of the movement counts towards the corner, so
      // the rest of the turn is added. A 60 degree turn at 270 degrees a second lasts 0.222 s, of
      // which 0.111 s counts, so the leg grows by 0.111 s.
      moveTime = straight - std::abs(rotateDuration * std::cos(rad)) + rotateDuration;
    } else {
      moveTime = straight;
    }
    state = AnimState::Run;
    // Sent for each leg, so a script can hear the running state several times in one walk.
    Notify(AnimState::Run);
    return;
  }
  Log::f("当前座标 {0}, 下一座标 {1}, 目标座标 {2}", transform().position().ToString(),
         nextPos.ToString(), nextTarget.ToString());
  OnArrived();
}

bool VantorController::CalcRotate(Vector3 p) {
  const Vector3 forward = transform().forward();
  // Removes the vertical part of the facing, so a tilted unit is measured by its heading.
  const Vector3 f = forward - Vector3::Project(forward, Vector3::up);
  const Vector3 v = p - transform().position();
  const float a = Vector3::Angle(v, f);
  // Up to 2 degrees counts as facing the corner. The negated form also refuses a NaN angle.
  if (!(a > 2.0f)) return false;
  // The cross product's y gives the side: facing +z with the corner towards +x yields y above 0
  // and a positive yaw.
  rotateOffsetAngle = Vector3::Cross(forward, v).y < 0.0f ? -a : a;
  rotateDuration = rotateSpeed > 0.0f ? a / rotateSpeed : 0.0f;
  rotateBeginAngle = transform().eulerAngles();
  rotateTime = 0.0f;
  rotating = true;
  return true;
}

void VantorController::OnArrived() {
  state = AnimState::Stand;
  moveTime = 0.0f;
  // Called last, so a script that answers with a new ChangeTarget does not have its fresh state
  // and moveTime overwritten here.
  Notify(AnimState::Stand);
}

void VantorController::Notify(AnimState s) {
  if (dlgChangeState.HasFunction()) dlgChangeState.Call(dlgChangeState.self, static_cast<int>(s));
}

void VantorController::Update() {
  const float dt = engine::Time::deltaTime();
  if (state == AnimState::Run) {
    if (moveTime <= 0.0f) {
      ChangePath();
    } else {
      auto& t = transform();
      // Movement follows the facing and not the line to nextPos, so the unit curves through a
      // turn; the leg time allows for that.
      t.set_position(t.position() + t.forward() * (moveSpeed * dt));
      if (auto* agent = navAgent.Get()) agent->set_nextPosition(t.position());
    }
    moveTime -= dt;
  }
  // Outside the running branch, so a turn already begun still finishes after arrival.
  if (rotating) {
    rotateTime += dt;
    const float k = rotateDuration > 0.0f ? std::min(rotateTime / rotateDuration, 1.0f) : 1.0f;
    // Blends from the stored start angle instead of adding up frame steps; with k capped at 1 the
    // turn ends exactly on the offset.
    transform().set_eulerAngles(rotateBeginAngle + Vector3(0.0f, k * rotateOffsetAngle, 0.0f));
    if (k >= 1.0f) {
      rotating = false;
      rotateTime = 0.0f;
      // A last correction for the final stretch.
      if (moveTime > 0.5f && paths.empty()) CalcRotate(nextPos);
    }
  }
}

void VantorController::OnTriggerExit(engine::Collider& other) {
  if (state != AnimState::Run) return;
  float s = 0.0f;
  // The collider's own size: the unit's scale and turn do not widen the
  // stop distance.
  if (auto* own = playerCollider.Get()) s = std::max(own->size.x, own->size.z);
  const Vector3 otherSize = other.bounds().size();
  // With own size 1 and other size 2, the unit arrives when it is at most 3 from the other object
  // and less than 2 * 1 + 2 = 4 from the target.
  const float o = std::max(otherSize.x, otherSize.z);
  const Vector3 at = transform().position();
  if (Vector3::Distance(other.transform().position(), at) <= s + o &&
      Vector3::Distance(at, nextTarget) < 2 * s + o)
    OnArrived();
}

void VantorController::OnDestroy() {
  dlgChangeState.Dispose();
  // The marker was never parented to the unit, so it has to be destroyed separately; the obstacle
  // is a child.
  if (marker_) engine::Object::Destroy(engine::Handle<engine::Object>(marker_));
}

NavMeshHelp::NavMeshHelp() = default;
NavMeshHelp::~NavMeshHelp() = default;

bool NavMeshHelp::CalculatePath1(Vector3 sourcePosition, Vector3 targetPosition, int areaMask,
                                 engine::NavMeshPath& path) {
  return engine::NavMesh::CalculatePath(sourcePosition, targetPosition, areaMask, path);
}

ENGINE_REGISTER_COMPONENT(VantorController);
ENGINE_REGISTER_COMPONENT(NavMeshHelp);

}  // namespace Korvane

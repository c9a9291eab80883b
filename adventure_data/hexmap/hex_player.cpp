/*
 * Moves a player over the road cells of a hex map by mouse click and marks the route with dots.
 * Update turns a click into a cell centre on the ground and starts TryMoveTo, which checks the
 * road, hands the target to the navigation agent and draws the path one frame later. playerStop
 * and destination link the two: a started move clears the flag, and Update ends the move once the
 * player is near destination. Camera placement is worked out from the player position, the angles
 * and distance.
 */
#include "adventure_data/hexmap/hex_player.h"

#include <cmath>

#include "adventure_data/hexmap/hex_util.h"
#include "engine/object/field_table.h"
#include "engine/object/instantiate.h"
#include "engine/physics/physics.h"
#include "engine/runtime/input.h"
#include "engine/runtime/time.h"

namespace VirEraZiduvo {

using engine::Vector2;
using engine::Vector3;

Player::Player() = default;
Player::~Player() = default;

ENGINE_REGISTER_COMPONENT(Player);

namespace {
// Before main: the executables link every folder library whole. The road
// cells, the layout and the dots are run-time state and are not read.
[[maybe_unused]] const bool kPlayerFieldsRegistered = [] {
  engine::FieldTable<Player>()
      .Field("angel", &Player::angel)
      .Field("fov", &Player::fov)
      .Field("distance", &Player::distance)
      .Field("moveSpeed", &Player::moveSpeed)
      .Field("stopDistance", &Player::stopDistance)
      .Field("radius", &Player::radius)
      .Field("height", &Player::height)
      .Field("angularSpeed", &Player::angularSpeed)
      .Field("gap", &Player::gap)
      .Field("moveSmooth", &Player::moveSmooth)
      .Field("fovSpeed", &Player::fovSpeed)
      .Field("Cam", &Player::Cam)
      .Field("camStop", &Player::camStop)
      .Field("playerStop", &Player::playerStop)
      .Field("dot", &Player::dot)
      .Field("destination", &Player::destination)
      .Register();
  return true;
}();
}  // namespace

void Player::Awake() {
  Cam = engine::Camera::main();
  agent = GetComponent<engine::NavMeshAgent>();
  // The animator is looked for on the first child alone; without one, PlayState does nothing.
  if (transform().childCount() > 0)
    anim = transform().GetChild(0).gameObject()->GetComponent<engine::Animator>();
}

void Player::Start() {
  pathPar = engine::GameObject::Create("path");
  if (Cam) {
    Cam->set_fieldOfView(static_cast<float>(fov));
    Cam->transform().set_position(GetCamPos());
    Cam->transform().set_rotation(GetCamRotation());
  }
  if (agent) {
    agent->stoppingDistance = stopDistance;
    agent->radius = radius;
    agent->height = height;
    agent->speed = moveSpeed;
  }
  // Starts in the standing state with playerStop set, so Update does not compare against
  // destination before a move begins.
  EndMove();
}

void Player::Update() {
  // The same 0.1 as in CanMove, which refuses a target this close; otherwise a move could start
  // and be ended by the next Update.
  if (!playerStop && GetDistance2D(destination).magnitude() < 0.1f) EndMove();
  if (!engine::Input::GetMouseButtonDown(0) || !layout) return;
  auto camera = engine::Camera::main();
  if (!camera) return;
  engine::Ray ray = camera->ScreenPointToRay(engine::Input::mousePosition());
  engine::RaycastHit hit;
  // Turns a layer number into a one-bit mask, so layer 9 gives 512. The & 31 keeps the shift
  // within 32 bits, and the unsigned 1 allows bit 31.
  int mask = static_cast<int>(1u << (static_cast<unsigned>(a_Util::layer()) & 31u));
  if (!engine::Physics::Raycast(ray, hit, 1000.0f, mask)) return;
  // Snaps the hit to the centre of its hex before taking the ground height there, so any click
  // within a cell leads to the same target.
  Vector3 target = a_Util::GetMapCollidPos(layout->PosToCenter(hit.point), 0.0f);
  StartCoroutine(TryMoveTo(target));
}

void Player::PlayState(const char* state) {
  if (anim) anim->Play(state);
}

void Player::StartMove() {
  ClearDot();
  playerStop = false;
  PlayState("run");
}

void Player::EndMove() {
  playerStop = true;
  PlayState("stand");
  ClearDot();
}

void Player::ClearDot() {
  for (const auto& d : pool) engine::Object::Destroy(d);
  pool.clear();
}

engine::Quaternion Player::GetCamRotation() const {
  return engine::Quaternion::Euler(static_cast<float>(angel.x), static_cast<float>(angel.y), 0.0f);
}

// Steps back from the player along the view direction, which keeps the player in the middle of the
// view at each angle.
Vector3 Player::GetCamPos() const {
  return transform().position() - (GetCamRotation() * Vector3::forward) * distance;
}

// Measured on the ground plane: the result's y holds the z difference, and height is ignored.
Vector2 Player::GetDistance2D(Vector3 point) const {
  Vector3 p = transform().position();
  return {point.x - p.x, point.z - p.z};
}

bool Player::CanMove(Vector3 point) const {
  if (!layout) return false;
  engine::Vector3Int end = layout->PosToCube(point);
  engine::Vector3Int start = layout->PosToCube(transform().position());
  // Cheap tests come before the route search; road serves both as the set of allowed targets and
  // as the cells the search is given.
  if (!road.contains(end)) return false;
  if (GetDistance2D(point).magnitude() <= 0.1f) return false;
  return a_Layout::CanMoveTo(start, end, road);
}

engine::Routine Player::TryMoveTo(Vector3 point) {
  if (!CanMove(point)) co_return;
  StartMove();
  if (agent) agent->SetDestination(point);
  // No co_await stands between StartMove and this line, so Update cannot see playerStop cleared
  // while the old destination is still set.
  destination = point;
  // The agent works out its path after SetDestination returns, so the corners are read a frame
  // later.
  co_await engine::NextFrame{};
  if (!agent) co_return;
  // Has to run before the next line: DrawPath compares the corners with the requested point, which
  // the agent's own destination then replaces.
  DrawPath(agent->path().corners());
  destination = agent->destination();
}

void Player::DrawPath(const std::vector<Vector3>& corners) {
  std::vector<Vector3> points = corners;
  if (points.empty()) return;
  Vector3 last = points.back();
  // Adds the requested point when the agent's path stops more than 0.1 short of it, so that the
  // dots still lead there.
  if (Vector2(destination.x - last.x, destination.z - last.z).magnitude() > 0.1f)
    points.push_back(destination);
  if (!dot || !pathPar) return;
  for (std::size_t k = 0; k + 1 < points.size(); ++k) {
    Vector3 a = points[k];
    Vector3 b = points[k + 1];
    Vector2 seg(b.x - a.x, b.z - a.z);
    float length = seg.magnitude();
    // Also keeps the division by length below away from zero.
    if (length < 0.1f) continue;
    auto n = static_cast<int>(std::floor(length / gap));
    if (n <= 0) continue;
    // Stretches the gap so that whole steps fill the segment: length 5 with gap 2 gives n = 2, a
    // step of 2.5 and dots at 0, 2.5 and 5. A segment shorter than the gap gets none.
    Vector2 step = seg / length * (length / static_cast<float>(n));
    for (int i = 0; i <= n; ++i) {
      auto d = engine::Instantiate(*dot);
      d->transform().SetParent(&pathPar->transform(), true);
      Vector2 o = step * static_cast<float>(i);
      d->transform().set_position({a.x + o.x, a.y, a.z + o.y});
      d->transform().set_rotation(engine::Quaternion::identity);
      pool.push_back(d);
    }
  }
}

void Player::UpdateCam() {
  float dt = engine::Time::deltaTime();
  // The zoom changes even without a camera. The negative factor means that, with a positive
  // fovSpeed, a positive scroll value brings the camera closer.
  distance += engine::Input::GetAxis("Mouse ScrollWheel") * fovSpeed * dt * -20.0f;
  if (!Cam) return;
  Vector3 target = GetCamPos();
  Vector3 d = target - Cam->transform().position();
  float step = moveSmooth * dt;
  // Within two steps the camera jumps to the target, so it cannot overshoot and swing back and
  // forth. With moveSmooth 5 and dt 0.02 a step is 0.1 and the jump happens below 0.2.
  if (d.magnitude() < 2.0f * step) {
    camStop = true;
    Cam->transform().set_position(target);
  } else {
    camStop = false;
    Cam->transform().set_position(Cam->transform().position() + d / d.magnitude() * step);
  }
  Cam->transform().set_rotation(GetCamRotation());
  Cam->set_fieldOfView(static_cast<float>(fov));
}

}  // namespace VirEraZiduvo

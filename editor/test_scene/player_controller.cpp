/*
 * Drives the test character from the input axes and lets the main camera trail it. Each frame the
 * player moves and turns its transform, chooses "run" or "stand", and while walking casts a ray
 * whose hit normal gives the pitch. Start has to run first, since it fetches the components and
 * builds the ray's layer mask. The follow looks up the camera once on waking and then closes part
 * of the remaining distance each frame.
 */
#include "editor/test_scene/player_controller.h"

#include "core/log.h"
#include "editor/test_scene/animation_controller.h"
#include "engine/graphics/camera.h"
#include "engine/object/transform.h"
#include "engine/runtime/debug_lines.h"
#include "engine/runtime/input.h"
#include "engine/runtime/time.h"

using engine::Quaternion;
using engine::Vector3;

PlayerController::PlayerController() = default;
PlayerController::~PlayerController() = default;

void PlayerController::Start() {
  m_rigidbody = GetComponent<engine::Rigidbody>();
  m_ac = GetComponent<AnimationController>();
  if (!m_ac) m_ac = gameObject()->AddComponent<AnimationController>();
  Play("stand");
  m_layerMask = engine::LayerMask::GetMask({"Terrain"});
}

void PlayerController::Play(const char* action) {
  if (m_ac) m_ac->Play(action, true);
}

void PlayerController::Update() {
  const float dt = engine::Time::deltaTime();
  const float v = engine::Input::GetAxis("Vertical");
  const float h = engine::Input::GetAxis("Horizontal");
  const float step = v * moveSpeed * dt;
  engine::Transform& t = transform();
  // The move comes before the turn, so a step follows the heading the object had when the frame
  // began.
  t.Translate({0, 0, step});
  t.Rotate({0, h * rotateSpeed * dt, 0});
  if (step == 0.0f) {
    Play("stand");
    return;
  }
  Play("run");
  // Starting 2 units up lets the ray also meet terrain that rises above the object's own position.
  const Vector3 origin = t.position() + Vector3::up * 2.0f;
  engine::RaycastHit hit;
  if (!engine::Physics::Raycast(origin, Vector3::down, hit, 1000.0f, m_layerMask)) return;
  const float angle = Vector3::Angle(Vector3::up, hit.normal);
  // The angle has no sign, so the height of the hit supplies it: on a 20 degree slope, a hit above
  // the object gives -20 and one level with it or below gives 20.
  const float pitch = hit.point.y > t.position().y ? -angle : angle;
  engine::DebugLines::DrawLine(origin, hit.point, engine::Color::green, 1000.0f);
  engine::Transform* hitObject = hit.transform();
  Korvane::Log::f("hit normal: {0}, point: {1}, angle: {2}, name: {3}", hit.normal, hit.point,
                  pitch, hitObject ? hitObject->name() : std::string());
  t.set_localEulerAngles({pitch, t.localEulerAngles().y, 0});
}

void PlayerController::MovementManagement(float h, float v) {
  if (h != 0.0f || v != 0.0f) {
    Rotating(h, v);
    engine::Transform& t = transform();
    Vector3 p = t.localPosition();
    p.x += moveSpeed * v;
    p.z += moveSpeed * h;
    t.set_localPosition(p);
    Play("run");
  } else {
    Play("stand");
  }
}

void PlayerController::Rotating(float h, float v) {
  if (!m_rigidbody) return;
  const Quaternion target = Quaternion::LookRotation({h, 0, v}, Vector3::up);
  m_rigidbody->MoveRotation(
      Quaternion::Lerp(m_rigidbody->rotation(), target, turnSmoothing * engine::Time::deltaTime()));
}

CameraFollow::CameraFollow() = default;
CameraFollow::~CameraFollow() = default;

void CameraFollow::Awake() {
  if (auto cam = engine::Camera::main())
    m_camera = engine::Handle<engine::Transform>(&cam->transform());
}

void CameraFollow::Update() {
  if (!m_camera) return;
  const float blend = 5.0f * engine::Time::deltaTime();
  const Vector3 target = transform().position() + offset;
  m_camera->set_position(Vector3::Lerp(m_camera->position(), target, blend));
  // Taken after the camera has moved, so it looks from its new position.
  const Quaternion look = Quaternion::LookRotation(transform().position() - m_camera->position());
  m_camera->set_rotation(Quaternion::Slerp(m_camera->rotation(), look, blend));
}

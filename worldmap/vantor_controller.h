#pragma once
// Walks the player's unit to a point that a script names, along the corners
// of a navigation-mesh path: the unit turns towards each corner at
// `rotateSpeed` degrees a second while it moves forward at its path agent's
// speed, and the agent only follows the unit's position.
//
//   controller:Init(self, function(self, state) ... end)   -- 3 running, 2 arrived
//   controller:ChangeTarget(12, 0, 30)
//
// Init gives the unit a carving navigation obstacle the size of its model,
// below the unit so that it follows it; the unit's own path questions are
// asked with that obstacle set aside, so the unit never stands inside what it
// carves. One small cube marks the target last asked for. Both cubes need
// the built-in cube resource; without it they are left out and the walk goes
// on. Main thread only.

#include <deque>
#include <functional>

#include "binding/lua_delegate.h"
#include "engine/math/math.h"
#include "engine/object/game_object.h"
#include "engine/physics/navigation.h"
#include "engine/physics/physics.h"
#include "engine/physics/trigger_contacts.h"

namespace Korvane {

class VantorController : public engine::Behaviour, public engine::TriggerReceiver {
  ENGINE_TYPE(VantorController, "Korvane.VantorController")

 public:
  enum class AnimState : int { None = 0, Walk = 1, Stand = 2, Run = 3 };

  // The model's size as (length x, height y, width z), scale included; the
  // client's start-up sets the helper library's measure. Unset, a model
  // measures its world scale.
  static std::function<engine::Vector3(engine::GameObject&)> MeasureModel;

  VantorController();
  ~VantorController() override;

  void Init(Lua::LuaTable self, Lua::LuaFunction onChangeState);
  void ChangeTarget(float x, float y, float z);

  AnimState state = AnimState::None;
  float moveTime = 0.0f;
  float moveSpeed = 0.0f;
  float rotateSpeed = 270.0f;
  engine::Handle<engine::Transform> player;
  engine::Handle<engine::NavMeshAgent> navAgent;
  engine::Handle<engine::BoxCollider> playerCollider;
  LuaDelegate dlgChangeState;
  engine::Vector3 nextTarget;
  std::deque<engine::Vector3> paths;
  engine::Vector3 nextPos;
  engine::NavMeshPath navPath;
  bool rotating = false;
  float rotateTime = 0.0f;
  float rotateDuration = 0.0f;
  float rotateOffsetAngle = 0.0f;
  engine::Vector3 rotateBeginAngle;

  const engine::Handle<engine::GameObject>& obstacleObject() const { return obstacle_; }
  const engine::Handle<engine::GameObject>& targetMarker() const { return marker_; }

  void OnTriggerExit(engine::Collider& other) override;

 protected:
  void Update() override;
  void OnDestroy() override;

 private:
  void ChangePath();
  bool CalcRotate(engine::Vector3 p);
  void OnArrived();
  void Notify(AnimState s);
  void MakeObstacle();

  engine::Handle<engine::GameObject> obstacle_;
  engine::Handle<engine::GameObject> marker_;
};

// The navigation mesh's own path calculation for scripts.
class NavMeshHelp : public engine::Behaviour {
  ENGINE_TYPE(NavMeshHelp, "Korvane.NavMeshHelp")

 public:
  NavMeshHelp();
  ~NavMeshHelp() override;

  static bool CalculatePath1(engine::Vector3 sourcePosition, engine::Vector3 targetPosition,
                             int areaMask, engine::NavMeshPath& path);
};

}  // namespace Korvane

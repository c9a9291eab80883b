#pragma once
// A walker for trying a hex map out: a click on a road cell sends the
// character there over the navigation mesh when the cell can be reached over
// road cells; a trail of dots marks the planned path and a camera follows,
// zoomed by the mouse wheel. Without a layout the walker does not move.

#include <deque>
#include <memory>
#include <unordered_set>
#include <vector>

#include "adventure_data/hexmap/map_data_container.h"
#include "adventure_data/hexmap/map_layout.h"
#include "engine/animation/animation.h"
#include "engine/graphics/camera.h"
#include "engine/object/game_object.h"
#include "engine/physics/navigation.h"
#include "engine/runtime/routine.h"

namespace VirEraZiduvo {

class Player final : public engine::Behaviour {
  ENGINE_TYPE(Player, "VirEraZiduvo.Player")

 public:
  Player();
  ~Player() override;

  engine::Vector2Int angel{55, 0};
  int fov = 60;
  float distance = 7.5f;
  float moveSpeed = 3.0f;
  float stopDistance = 0.2f;
  float radius = 0.16f;
  float height = 1.0f;
  float angularSpeed = 720.0f;
  float gap = 0.7f;
  float moveSmooth = 10.0f;
  float fovSpeed = 20.0f;
  engine::Handle<engine::Camera> Cam;
  bool camStop = false;
  bool playerStop = false;
  std::unordered_set<engine::Vector3Int, CellHash> road;
  std::shared_ptr<a_Layout> layout;
  engine::Handle<engine::GameObject> dot;
  engine::Vector3 destination;
  std::deque<engine::Handle<engine::GameObject>> pool;

  void StartMove();
  void EndMove();
  void ClearDot();
  engine::Quaternion GetCamRotation() const;
  engine::Vector3 GetCamPos() const;
  engine::Vector2 GetDistance2D(engine::Vector3 point) const;
  bool CanMove(engine::Vector3 point) const;
  engine::Routine TryMoveTo(engine::Vector3 point);
  void DrawPath(const std::vector<engine::Vector3>& corners);
  void UpdateCam();

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override { UpdateCam(); }

 private:
  void PlayState(const char* state);

  engine::Handle<engine::Animator> anim;
  engine::Handle<engine::NavMeshAgent> agent;
  engine::Handle<engine::GameObject> pathPar;
};

}  // namespace VirEraZiduvo

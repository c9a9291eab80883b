#pragma once
// Navigation: a pluggable path provider, path agents that walk their object
// along a path each frame, and obstacles as data.
//
//   engine::NavMesh::SetPathProvider([](engine::Vector3 from, engine::Vector3 to, int area_mask,
//                                       engine::NavMeshPath& path) {
//     path.SetCorners({from, {5, 0, 0}, to}, engine::NavMeshPathStatus::PathComplete);
//     return true;
//   });
//   auto agent = unit->AddComponent<engine::NavMeshAgent>();
//   agent->speed = 3.5f;
//   agent->SetDestination({10, 0, 0});   // the loop then moves the unit
//
// Without a provider every point is on the navigation mesh and a path is the
// straight line between its two ends, or no path when that line crosses what
// a carving obstacle takes out (nav_carving.h). A provider answers false (or leaves the
// path invalid) for a target it cannot reach; a partial path ends where it can.

#include <functional>
#include <string>
#include <vector>

#include "engine/math/math.h"
#include "engine/object/game_object.h"

namespace engine {

// Numbered as the original engine numbers them.
enum class NavMeshPathStatus : int { PathComplete = 0, PathPartial = 1, PathInvalid = 2 };

class NavMeshPath {
 public:
  NavMeshPathStatus status() const { return status_; }
  const std::vector<Vector3>& corners() const { return corners_; }
  // Copies up to results.size() corners, returns how many.
  int GetCornersNonAlloc(std::vector<Vector3>& results) const;
  void ClearCorners() {
    corners_.clear();
    status_ = NavMeshPathStatus::PathInvalid;
  }
  // For path providers.
  void SetCorners(std::vector<Vector3> corners, NavMeshPathStatus status);
  // The length along the corners.
  float length() const;

 private:
  std::vector<Vector3> corners_;
  NavMeshPathStatus status_ = NavMeshPathStatus::PathInvalid;
};

struct NavMeshHit {
  Vector3 position;
  Vector3 normal{0, 1, 0};
  float distance = 0.0f;
  int mask = 0;
  bool hit = false;
};

class NavMesh {
 public:
  static constexpr int AllAreas = -1;

  // Answers whether a path was found; fills path (corners and status).
  using PathProvider =
      std::function<bool(Vector3 from, Vector3 to, int area_mask, NavMeshPath& path)>;
  // Answers whether a point of the navigation mesh lies within max_distance
  // of source; fills hit.
  using SampleProvider =
      std::function<bool(Vector3 source, float max_distance, int area_mask, NavMeshHit& hit)>;

  // False when no path was found (the path is then invalid). A provider's
  // exception is logged and counts as no path.
  static bool CalculatePath(Vector3 from, Vector3 to, int areaMask, NavMeshPath& path);
  static bool SamplePosition(Vector3 source, NavMeshHit& hit, float maxDistance, int areaMask);

  // Null restores the default (straight line; every point on the mesh).
  static void SetPathProvider(PathProvider provider);
  static void SetSampleProvider(SampleProvider provider);
  // How often CalculatePath ran in this world (agents included).
  static int pathRequests();
};

enum class ObstacleAvoidanceType : int {
  NoObstacleAvoidance = 0,
  LowQualityObstacleAvoidance = 1,
  MedQualityObstacleAvoidance = 2,
  GoodQualityObstacleAvoidance = 3,
  HighQualityObstacleAvoidance = 4,
};

// Walks its object along a path at `speed`, accelerating by `acceleration`,
// turning towards its motion at `angularSpeed` (degrees per second, about
// world up), and stops once the remaining distance is within
// `stoppingDistance`. The transform sits `baseOffset` above the agent's
// position on the mesh.
class NavMeshAgent : public Behaviour {
  ENGINE_TYPE(NavMeshAgent, "engine.NavMeshAgent")

  NavMeshAgent();
  ~NavMeshAgent() override;

  float speed = 3.5f;
  float angularSpeed = 120.0f;
  float acceleration = 8.0f;
  float stoppingDistance = 0.0f;
  // Slows down to stop at the end of the path rather than overshooting it.
  bool autoBraking = true;
  bool autoRepath = true;
  bool autoTraverseOffMeshLink = true;
  float radius = 0.5f;
  float height = 2.0f;
  float baseOffset = 0.0f;
  bool updatePosition = true;
  bool updateRotation = true;
  bool updateUpAxis = true;
  int areaMask = NavMesh::AllAreas;
  int avoidancePriority = 50;
  ObstacleAvoidanceType obstacleAvoidanceType = ObstacleAvoidanceType::HighQualityObstacleAvoidance;

  // A stopped agent keeps its path but does not move.
  bool isStopped() const { return stopped_; }
  void set_isStopped(bool on);

  Vector3 destination() const { return destination_; }
  void set_destination(Vector3 target) { SetDestination(target); }
  // Asks for a path to target; false (the agent keeps no path) when none is
  // found. A partial path is followed to its end.
  bool SetDestination(Vector3 target);
  // Follows a given path; false (nothing changes) for an invalid or empty path.
  bool SetPath(const NavMeshPath& path);
  // A path from the agent to target, without following it.
  bool CalculatePath(Vector3 target, NavMeshPath& path) const;
  void ResetPath();
  bool hasPath() const { return has_path_; }
  // Paths are computed at once: never pending.
  bool pathPending() const { return false; }
  NavMeshPathStatus pathStatus() const { return path_.status(); }
  const NavMeshPath& path() const { return path_; }
  // Distance along the rest of the path; 0 without a path.
  float remainingDistance() const;
  // The corner walked to now; the agent's position without a path.
  Vector3 steeringTarget() const;
  Vector3 velocity() const { return velocity_; }
  void set_velocity(Vector3 v) { velocity_ = v; }
  Vector3 desiredVelocity() const;

  // The agent's position on the mesh (the transform minus baseOffset when
  // updatePosition; its own simulated position otherwise).
  Vector3 nextPosition() const { return position_; }
  void set_nextPosition(Vector3 p);
  // Moves to a point at once, dropping the path; false when the point is not
  // near the mesh (nothing changes then).
  bool Warp(Vector3 position);
  // Moves by an offset without a path.
  void Move(Vector3 offset);
  bool isOnNavMesh() const { return on_mesh_; }

  // One movement step of dt seconds (Update does this every frame).
  void Step(float dt);

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  void SyncFromTransform();
  void ApplyToTransform();

  bool stopped_ = false;
  bool has_path_ = false;
  bool on_mesh_ = true;
  Vector3 destination_;
  Vector3 position_;
  Vector3 velocity_;
  NavMeshPath path_;
  std::size_t next_corner_ = 0;
};

enum class NavMeshObstacleShape : int { Capsule = 0, Box = 1 };

// An obstacle that agents avoid or, carving, that the mesh excludes; data only
// (path providers may read it).
class NavMeshObstacle : public Behaviour {
  ENGINE_TYPE(NavMeshObstacle, "engine.NavMeshObstacle")

  NavMeshObstacle();
  ~NavMeshObstacle() override;

  NavMeshObstacleShape shape = NavMeshObstacleShape::Box;
  Vector3 center;
  Vector3 size{1, 1, 1};
  float radius = 0.5f;
  float height = 1.0f;
  bool carving = false;
  bool carveOnlyStationary = true;
  float carvingMoveThreshold = 0.1f;
  float carvingTimeToStationary = 0.5f;
  Vector3 velocity;
};

}  // namespace engine

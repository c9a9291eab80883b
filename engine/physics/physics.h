#pragma once
// Physics queries against simple colliders: ray casts and sphere overlaps,
// with layer masks. There is no simulation (no bodies, forces or contacts).
//
//   auto ground = engine::GameObject::Create("Ground");
//   ground->AddComponent<engine::BoxCollider>()->size = {100, 1, 100};
//   engine::RaycastHit hit;
//   if (engine::Physics::Raycast(engine::Ray({0, 50, 0}, engine::Vector3::down), hit, 51,
//                                engine::LayerMask::GetMask({"Default"})))
//     height = hit.point.y;
//
// Layer masks are 32-bit sets of layers: layer k is bit k (1 << k). Queries
// see the enabled colliders on active objects whose layer is in the mask.
// A ray that starts inside a box, sphere or capsule does not hit it; a mesh
// collider is hit only on the front side of its triangles (clockwise corners
// seen from the ray's side). Collider sizes follow the object's world scale
// (a sphere's radius by the largest axis scale).

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/graphics/assets.h"
#include "engine/math/math.h"
#include "engine/object/game_object.h"

namespace engine {

// Layer names: the engine's built-in ones (0 "Default", 1 "TransparentFX",
// 2 "Ignore Raycast", 4 "Water", 5 "UI") and the project's, set per world:
// first from the package's built-in resource "Layers" ({"8": "UIHide"}, read
// when the world first uses its layers), then by SetLayerName.
struct LayerMask {
  int value = 0;

  constexpr LayerMask() = default;
  constexpr LayerMask(int v) : value(v) {}
  constexpr operator int() const { return value; }

  // -1 for a name no layer has.
  static int NameToLayer(std::string_view name);
  // Empty for a layer without a name or outside [0, 31].
  static std::string LayerToName(int layer);
  // The mask of the named layers; unknown names add nothing.
  static int GetMask(std::initializer_list<std::string_view> names);
  static int GetMask(const std::vector<std::string>& names);
  // Names a project layer (3, 6 to 31). Built-in layers and numbers outside
  // [0, 31] are refused (logged, false). An empty name clears the layer's name.
  static bool SetLayerName(int layer, std::string_view name);
};

enum class QueryTriggerInteraction : int { UseGlobal = 0, Ignore = 1, Collide = 2 };

class Collider;

struct RaycastHit {
  Vector3 point;
  Vector3 normal;
  float distance = 0.0f;
  Handle<Collider> collider;
  // Mesh colliders: the hit triangle (index of its first corner / 3), the
  // barycentric coordinate of the point and the interpolated uv; -1 and zero
  // otherwise.
  int triangleIndex = -1;
  Vector3 barycentricCoordinate;
  Vector2 textureCoord;

  // The collider's transform; null without a collider.
  Transform* transform() const;
};

class Collider : public Component {
  ENGINE_TYPE(Collider, "engine.Collider")

  ~Collider() override;

  bool enabled() const { return enabled_; }
  void set_enabled(bool on) { enabled_ = on; }
  bool isTrigger = false;
  float contactOffset = 0.01f;

  // World-space box around the collider.
  virtual Bounds bounds() const = 0;
  // This collider alone (enabled or not, any layer): the nearest hit within
  // maxDistance.
  bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const;
  // The point of the collider nearest to p (p itself when inside).
  virtual Vector3 ClosestPoint(Vector3 p) const = 0;

 protected:
  Collider();
  // The nearest hit along the ray with distance in [0, maxDistance]; the
  // collider field is filled by the caller.
  virtual bool RaycastShape(const Ray& ray, float maxDistance, RaycastHit& hit) const = 0;

 private:
  bool enabled_ = true;
};

class BoxCollider final : public Collider {
  ENGINE_TYPE(BoxCollider, "engine.BoxCollider")

  BoxCollider();
  ~BoxCollider() override;

  Vector3 center;         // local
  Vector3 size{1, 1, 1};  // local, full size

  Bounds bounds() const override;
  Vector3 ClosestPoint(Vector3 p) const override;

 protected:
  bool RaycastShape(const Ray& ray, float maxDistance, RaycastHit& hit) const override;
};

class SphereCollider final : public Collider {
  ENGINE_TYPE(SphereCollider, "engine.SphereCollider")

  SphereCollider();
  ~SphereCollider() override;

  Vector3 center;
  float radius = 0.5f;

  Vector3 worldCenter() const;
  float worldRadius() const;
  Bounds bounds() const override;
  Vector3 ClosestPoint(Vector3 p) const override;

 protected:
  bool RaycastShape(const Ray& ray, float maxDistance, RaycastHit& hit) const override;
};

// A cylinder with hemispherical ends along one local axis.
class CapsuleCollider final : public Collider {
  ENGINE_TYPE(CapsuleCollider, "engine.CapsuleCollider")

  CapsuleCollider();
  ~CapsuleCollider() override;

  Vector3 center;
  float radius = 0.5f;
  // The full height, end caps included; below 2 × radius the capsule is a sphere.
  float height = 2.0f;
  // The axis: 0 X, 1 Y, 2 Z.
  int direction = 1;

  // World-space axis segment (the centres of the end caps) and radius.
  void WorldSegment(Vector3& a, Vector3& b, float& r) const;
  Bounds bounds() const override;
  Vector3 ClosestPoint(Vector3 p) const override;

 protected:
  bool RaycastShape(const Ray& ray, float maxDistance, RaycastHit& hit) const override;
};

// The triangles of a mesh.
class MeshCollider final : public Collider {
  ENGINE_TYPE(MeshCollider, "engine.MeshCollider")

  MeshCollider();
  ~MeshCollider() override;

  Handle<Mesh> sharedMesh;
  // Stored only: queries always use the triangles.
  bool convex = false;

  Bounds bounds() const override;
  Vector3 ClosestPoint(Vector3 p) const override;

 protected:
  bool RaycastShape(const Ray& ray, float maxDistance, RaycastHit& hit) const override;
};

class Physics {
 public:
  static constexpr int IgnoreRaycastLayer = 1 << 2;
  static constexpr int DefaultRaycastLayers = ~IgnoreRaycastLayer;
  static constexpr int AllLayers = -1;

  // The nearest hit. A maxDistance that is negative or NaN, or a ray without
  // direction, hits nothing.
  static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Mathf::Infinity,
                      int layerMask = DefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(const Ray& ray, float maxDistance = Mathf::Infinity,
                      int layerMask = DefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit,
                      float maxDistance = Mathf::Infinity, int layerMask = DefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Every collider hit (its nearest hit), nearest first.
  static std::vector<RaycastHit> RaycastAll(
      const Ray& ray, float maxDistance = Mathf::Infinity, int layerMask = DefaultRaycastLayers,
      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Fills results with at most results.size() hits and returns their number.
  // The hits are stored in the order the colliders are met (scene order), not
  // by distance; allocates nothing when results is large enough.
  static int RaycastNonAlloc(const Ray& ray, std::span<RaycastHit> results,
                             float maxDistance = Mathf::Infinity,
                             int layerMask = DefaultRaycastLayers,
                             QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // The first hit between two points.
  static bool Linecast(Vector3 start, Vector3 end, RaycastHit& hit,
                       int layerMask = DefaultRaycastLayers,
                       QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  // Colliders touching or inside the sphere, in scene order.
  static std::vector<Handle<Collider>> OverlapSphere(
      Vector3 position, float radius, int layerMask = AllLayers,
      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool CheckSphere(Vector3 position, float radius, int layerMask = DefaultRaycastLayers,
                          QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Colliders touching or inside the capsule around the segment point0 to
  // point1, in scene order. The nearest pair of points is found by walking
  // between the segment and the collider, exact for convex shapes; a mesh
  // also overlaps where the segment crosses one of its triangles.
  static std::vector<Handle<Collider>> OverlapCapsule(
      Vector3 point0, Vector3 point1, float radius, int layerMask = AllLayers,
      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  // Whether queries with UseGlobal see trigger colliders (true by default).
  static bool queriesHitTriggers();
  static void set_queriesHitTriggers(bool on);
  static Vector3 gravity();
  static void set_gravity(Vector3 g);
};

}  // namespace engine

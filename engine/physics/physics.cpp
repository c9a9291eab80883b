/*
 * Answers ray, line and overlap queries by testing colliders one by one, and keeps the layer
 * names, gravity and trigger setting of a world. A query in Physics first rejects an unusable ray
 * or radius, then visits the colliders, drops those that Passes filters out and runs the shape
 * test on the rest. Collider::Raycast wraps the shape's own RaycastShape and adds the collider to
 * the hit, while overlaps rest on ClosestPoint, which gives back the point itself when it lies
 * inside a solid shape. Ray distances count in world units and need a unit direction.
 */
#include "engine/physics/physics.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/detail/graphics_state.h"
#include "engine/graphics/renderer.h"
#include "engine/runtime/json_text.h"
#include "engine/runtime/log.h"
#include "engine/runtime/resources.h"

namespace engine {
namespace {

constexpr std::string_view kProjectLayersResource = "Layers";

// Layers 3, 6 and 7 count as free, so a project may name them like 8 to 31.
bool BuiltIn(int layer) {
  return layer == 0 || layer == 1 || layer == 2 || layer == 4 || layer == 5;
}

struct PhysicsState {
  std::array<std::string, 32> names{};
  bool hit_triggers = true;
  Vector3 gravity{0, -9.81f, 0};
  // The fixed names go in first; the project's names are then written straight into the array, as
  // State() cannot be used while this object is still being built.
  PhysicsState() {
    names[0] = "Default";
    names[1] = "TransparentFX";
    names[2] = "Ignore Raycast";
    names[4] = "Water";
    names[5] = "UI";
    ReadProjectLayers();
  }

  // The project's layers ship with the package as the built-in resource
  // "Layers": {"8": "UIHide", ...}. Entries that would rename a built-in
  // layer or that are not a layer number and a name are logged and skipped.
  void ReadProjectLayers() {
    const auto text = Resources::LoadText(kProjectLayersResource);
    if (!text) return;
    const nlohmann::json layers = engine::ParseJson(*text);
    if (!layers.is_object()) {
      Debug::LogError(
          "LayerMask: the resource \"Layers\" is not a JSON object of layer numbers and names");
      return;
    }
    for (const auto& [key, value] : layers.items()) {
      int layer = -1;
      // The whole key must be a number: "8a" stops early at the a and is refused, as are an empty
      // key and one too large for an int. One bad entry does not stop the rest.
      const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), layer);
      if (ec != std::errc() || end != key.data() + key.size() || layer < 0 || layer > 31 ||
          BuiltIn(layer) || !value.is_string()) {
        Debug::LogError("LayerMask: the resource \"Layers\" has an entry \"" + key +
                        "\" that is not a project layer (8 to 31, and 3, 6, 7) with a name");
        continue;
      }
      names[static_cast<std::size_t>(layer)] = value.get<std::string>();
    }
  }
};

PhysicsState& State() { return detail::PerWorldState<PhysicsState>(); }

bool UsableRay(const Ray& ray, float maxDistance) {
  // The extra NaN test is needed because NaN < 0 is false. A unit direction has squared length 1
  // and a zero one 0, so 0.5 tells them apart with room for rounding. An infinite distance passes.
  return !(maxDistance < 0.0f) && !std::isnan(maxDistance) && ray.direction.sqrMagnitude() > 0.5f;
}

// Layer n is tested as bit n of the mask, so layer 5 needs the bit worth 32. For triggers, Ignore
// drops them, UseGlobal follows the world's setting, and any other value lets them through.
bool Passes(const Collider& c, int layerMask, QueryTriggerInteraction triggers) {
  if (!c.enabled()) return false;
  const Handle<GameObject> go = c.gameObject();
  if (!go || (layerMask & (1 << go->layer())) == 0) return false;
  if (c.isTrigger) {
    if (triggers == QueryTriggerInteraction::Ignore) return false;
    if (triggers == QueryTriggerInteraction::UseGlobal && !State().hit_triggers) return false;
  }
  return true;
}

Vector3 ToV3(Vector4 v) { return {v.x, v.y, v.z}; }
// The fourth component 1 applies the matrix's translation to points; MulVector uses 0 to leave it
// out for directions.
Vector3 MulPoint(const Matrix4x4& m, Vector3 p) { return ToV3(m * Vector4(p.x, p.y, p.z, 1.0f)); }
Vector3 MulVector(const Matrix4x4& m, Vector3 v) { return ToV3(m * Vector4(v.x, v.y, v.z, 0.0f)); }

float MaxAbs(Vector3 v) {
  return Mathf::Max(Mathf::Abs(v.x), Mathf::Max(Mathf::Abs(v.y), Mathf::Abs(v.z)));
}

// Entry distance of a ray into a sphere; false when it misses or starts inside.
bool RaySphere(const Ray& ray, Vector3 centre, float r, float& t) {
  // Solves t*t + 2*b*t + c = 0 for a unit direction. From z = -5 along +z towards a sphere of
  // radius 1 at the origin, c = 24 and b = -5, so disc = 1 and the ray enters at t = 5 - 1 = 4.
  const Vector3 oc = ray.origin - centre;
  const float c = oc.sqrMagnitude() - r * r;
  if (c <= 0.0f) return false;
  const float b = Vector3::Dot(oc, ray.direction);
  if (b > 0.0f) return false;
  const float disc = b * b - c;
  if (disc < 0.0f) return false;
  t = -b - std::sqrt(disc);
  return t >= 0.0f;
}

Vector3 ClosestOnSegment(Vector3 a, Vector3 b, Vector3 p) {
  const Vector3 ab = b - a;
  const float len2 = ab.sqrMagnitude();
  // Both ends coincide, as for a capsule reduced to a sphere, and there is no length to divide by.
  if (len2 < 1e-20f) return a;
  return a + ab * Mathf::Clamp01(Vector3::Dot(p - a, ab) / len2);
}

// Closest point on triangle abc to p (Ericson, Real-Time Collision Detection).
Vector3 ClosestOnTriangle(Vector3 p, Vector3 a, Vector3 b, Vector3 c) {
  // Finds which part of the triangle is nearest, trying corners and edges before the face, so the
  // later tests rely on the earlier ones having failed. For a (0,0,0), b (2,0,0), c (0,2,0) and p
  // (1,-1,0), d1 = 2, d3 = -2 and vc = -8 pick edge ab at 2 / 4, giving (1,0,0).
  const Vector3 ab = b - a, ac = c - a, ap = p - a;
  const float d1 = Vector3::Dot(ab, ap), d2 = Vector3::Dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return a;
  const Vector3 bp = p - b;
  const float d3 = Vector3::Dot(ab, bp), d4 = Vector3::Dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return b;
  const float vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
  const Vector3 cp = p - c;
  const float d5 = Vector3::Dot(ab, cp), d6 = Vector3::Dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return c;
  const float vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
  const float va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
    return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  // Here p projects inside the face: va, vb and vc are the unscaled weights of a, b and c.
  const float denom = 1.0f / (va + vb + vc);
  return a + ab * (vb * denom) + ac * (vc * denom);
}

template <class Fn>
void ForEachCollider(Fn&& fn) {
  // The cost grows with the number of colliders found. The visiting order decides ties in Raycast
  // and which hits fit in RaycastNonAlloc.
  for (const auto& c : FindObjectsOfType<Collider>()) fn(*c);
}

}  // namespace

// ---- LayerMask --------------------------------------------------------------------------

int LayerMask::NameToLayer(std::string_view name) {
  // Unnamed layers hold empty strings, so without this check an empty name would match the first
  // of them.
  if (name.empty()) return -1;
  const auto& names = State().names;
  for (int i = 0; i < 32; ++i)
    if (names[static_cast<std::size_t>(i)] == name) return i;
  return -1;
}

std::string LayerMask::LayerToName(int layer) {
  if (layer < 0 || layer > 31) return {};
  return State().names[static_cast<std::size_t>(layer)];
}

int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  // Unknown names add no bit: "Default" and "UI" give 1 | 32 = 33, and a list of unknown names
  // gives 0, which matches no layer.
  int mask = 0;
  for (auto n : names)
    if (const int l = NameToLayer(n); l >= 0) mask |= 1 << l;
  return mask;
}

int LayerMask::GetMask(const std::vector<std::string>& names) {
  int mask = 0;
  for (const auto& n : names)
    if (const int l = NameToLayer(n); l >= 0) mask |= 1 << l;
  return mask;
}

bool LayerMask::SetLayerName(int layer, std::string_view name) {
  if (layer < 0 || layer > 31) {
    Debug::LogError("LayerMask.SetLayerName: layer " + std::to_string(layer) +
                    " is outside [0, 31]");
    return false;
  }
  if (BuiltIn(layer)) {
    Debug::LogError("LayerMask.SetLayerName: layer " + std::to_string(layer) +
                    " is a built-in layer (\"" + State().names[static_cast<std::size_t>(layer)] +
                    "\")");
    return false;
  }
  State().names[static_cast<std::size_t>(layer)] = std::string(name);
  return true;
}

// ---- RaycastHit / Collider -------------------------------------------------------------------

Transform* RaycastHit::transform() const {
  // The result is null once the collider or its object is gone, so callers must check it.
  Collider* c = collider.Get();
  if (c == nullptr) return nullptr;
  const Handle<GameObject> go = c->gameObject();
  return go ? &go->transform() : nullptr;
}

Collider::Collider() = default;
Collider::~Collider() = default;

bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
  if (!UsableRay(ray, maxDistance) || !gameObject()) return false;
  // Filled on the side so that hit keeps its old content when the shape test fails. Enabled state,
  // layer and trigger settings are not looked at here; Passes does that for the world queries.
  RaycastHit h;
  if (!RaycastShape(ray, maxDistance, h)) return false;
  h.collider = Handle<Collider>(const_cast<Collider*>(this));
  hit = h;
  return true;
}

// ---- BoxCollider
// ---------------------------------------------------------------------------------

BoxCollider::BoxCollider() = default;
BoxCollider::~BoxCollider() = default;

Bounds BoxCollider::bounds() const {
  return TransformBounds(Bounds(center, size), transform().localToWorldMatrix());
}

Vector3 BoxCollider::ClosestPoint(Vector3 p) const {
  const Transform& t = transform();
  const Vector3 local = t.InverseTransformPoint(p);
  // The point is clamped in local space, where the box is axis-aligned, and then taken back to
  // world space. Absolute sizes keep a negative size from turning the box inside out.
  const Bounds box(center, Vector3(Mathf::Abs(size.x), Mathf::Abs(size.y), Mathf::Abs(size.z)));
  return t.TransformPoint(box.ClosestPoint(local));
}

bool BoxCollider::RaycastShape(const Ray& ray, float maxDistance, RaycastHit& hit) const {
  const Transform& t = transform();
  // Cuts the ray with the three pairs of faces in local space: it enters at the last plane crossed
  // inwards and leaves at the first crossed outwards. The direction is not normalised again, so t
  // means the same point in both spaces. For a unit box at the origin and a ray from z = -5 along
  // +z, the z faces give t from 4.5 to 5.5.
  const Matrix4x4 to_local = t.worldToLocalMatrix();
  const Vector3 o = MulPoint(to_local, ray.origin);
  const Vector3 d = MulVector(to_local, ray.direction);
  const Vector3 half{Mathf::Abs(size.x) * 0.5f, Mathf::Abs(size.y) * 0.5f,
                     Mathf::Abs(size.z) * 0.5f};
  const Vector3 lo = center - half, hi = center + half;
  float tmin = -Mathf::Infinity, tmax = Mathf::Infinity;
  int axis_hit = -1;
  float sign = 0.0f;
  for (int a = 0; a < 3; ++a) {
    // A ray parallel to this pair of faces cannot cross them, so it must already run between them;
    // this also avoids dividing by zero.
    if (Mathf::Abs(d[a]) < 1e-12f) {
      if (o[a] < lo[a] || o[a] > hi[a]) return false;
      continue;
    }
    float t1 = (lo[a] - o[a]) / d[a], t2 = (hi[a] - o[a]) / d[a];
    // Moving up the axis enters through the low face, whose normal is negative; the swap below
    // marks the other case.
    float s = -1.0f;
    if (t1 > t2) {
      std::swap(t1, t2);
      s = 1.0f;
    }
    if (t1 > tmin) {
      tmin = t1;
      axis_hit = a;
      sign = s;
    }
    tmax = Mathf::Min(tmax, t2);
    if (tmin > tmax) return false;
  }
  if (axis_hit < 0 || tmin < 0.0f) return false;  // the ray starts inside (or never enters)
  const Vector3 local_point = o + d * tmin;
  const Vector3 world_point = MulPoint(t.localToWorldMatrix(), local_point);
  const float dist = Vector3::Distance(ray.origin, world_point);
  if (dist > maxDistance) return false;
  Vector3 local_normal = Vector3::zero;
  local_normal[axis_hit] = sign;
  // Normals go through the inverse transpose so that scaled boxes keep them
  // perpendicular to their faces.
  const Matrix4x4 normal_matrix = to_local.transpose();
  hit.point = world_point;
  hit.normal = MulVector(normal_matrix, local_normal).normalized();
  hit.distance = dist;
  return true;
}

// ---- SphereCollider
// -------------------------------------------------------------------------------

SphereCollider::SphereCollider() = default;
SphereCollider::~SphereCollider() = default;

Vector3 SphereCollider::worldCenter() const { return transform().TransformPoint(center); }
float SphereCollider::worldRadius() const {
  // The sphere stays round under uneven scale by taking the largest factor: radius 0.5 with scale
  // (1, 3, 2) gives 1.5.
  return Mathf::Abs(radius) * MaxAbs(transform().lossyScale());
}

Bounds SphereCollider::bounds() const {
  const float r = worldRadius();
  return Bounds(worldCenter(), Vector3(r, r, r) * 2.0f);
}

Vector3 SphereCollider::ClosestPoint(Vector3 p) const {
  const Vector3 c = worldCenter();
  const float r = worldRadius();
  const Vector3 d = p - c;
  // A point inside is its own closest point, so overlap tests see distance 0. The early return
  // also avoids normalising a zero vector at the centre.
  if (d.sqrMagnitude() <= r * r) return p;
  return c + d.normalized() * r;
}

bool SphereCollider::RaycastShape(const Ray& ray, float maxDistance, RaycastHit& hit) const {
  const Vector3 c = worldCenter();
  float t = 0.0f;
  if (!RaySphere(ray, c, worldRadius(), t) || t > maxDistance) return false;
  hit.point = ray.GetPoint(t);
  hit.normal = (hit.point - c).normalized();
  hit.distance = t;
  return true;
}

// ---- CapsuleCollider
// ---------------------------------------------------------------------------------

CapsuleCollider::CapsuleCollider() = default;
CapsuleCollider::~CapsuleCollider() = default;

// Gives the cap centres and the radius in world space. The radius follows the larger of the two
// side scales, and height includes both caps: height 2 and radius 0.5 unscaled leave half = 0.5.
// Where the radius uses up the height, a and b coincide and the capsule is a sphere.
void CapsuleCollider::WorldSegment(Vector3& a, Vector3& b, float& r) const {
  const Transform& t = transform();
  const Vector3 scale = t.lossyScale();
  const int axis = std::clamp(direction, 0, 2);
  float side_scale = 0.0f;
  for (int i = 0; i < 3; ++i)
    if (i != axis) side_scale = Mathf::Max(side_scale, Mathf::Abs(scale[i]));
  r = Mathf::Abs(radius) * side_scale;
  const float half = Mathf::Max(0.0f, Mathf::Abs(height) * Mathf::Abs(scale[axis]) * 0.5f - r);
  Vector3 local_axis = Vector3::zero;
  local_axis[axis] = 1.0f;
  const Vector3 c = t.TransformPoint(center);
  const Vector3 dir = t.TransformDirection(local_axis).normalized();
  a = c - dir * half;
  b = c + dir * half;
}

Bounds CapsuleCollider::bounds() const {
  Vector3 a, b;
  float r = 0.0f;
  WorldSegment(a, b, r);
  Bounds box(a, Vector3::zero);
  box.Encapsulate(b);
  box.Expand(r * 2.0f);
  return box;
}

Vector3 CapsuleCollider::ClosestPoint(Vector3 p) const {
  Vector3 a, b;
  float r = 0.0f;
  WorldSegment(a, b, r);
  const Vector3 q = ClosestOnSegment(a, b, p);
  const Vector3 d = p - q;
  if (d.sqrMagnitude() <= r * r) return p;
  return q + d.normalized() * r;
}

bool CapsuleCollider::RaycastShape(const Ray& ray, float maxDistance, RaycastHit& hit) const {
  Vector3 a, b;
  float r = 0.0f;
  WorldSegment(a, b, r);
  // RaySphere refuses origins inside a cap but not ones in the cylinder between them, which would
  // otherwise hit a cap from within.
  if ((ray.origin - ClosestOnSegment(a, b, ray.origin)).sqrMagnitude() <= r * r)
    return false;  // starts inside
  float best = Mathf::Infinity;
  Vector3 best_normal;
  // The cylinder between the caps.
  const Vector3 axis = b - a;
  const float len2 = axis.sqrMagnitude();
  if (len2 > 1e-12f) {
    const Vector3 u = axis / std::sqrt(len2);
    const Vector3 oc = ray.origin - a;
    // Dropping the part along the axis turns the cylinder into a circle in the plane across it,
    // leaving a quadratic in t.
    const Vector3 d_perp = ray.direction - u * Vector3::Dot(ray.direction, u);
    const Vector3 o_perp = oc - u * Vector3::Dot(oc, u);
    const float qa = d_perp.sqrMagnitude(), qb = 2.0f * Vector3::Dot(d_perp, o_perp),
                qc = o_perp.sqrMagnitude() - r * r;
    const float disc = qb * qb - 4.0f * qa * qc;
    // For a ray along the axis qa is near zero; such a ray can enter through a cap but not through
    // the side.
    if (qa > 1e-12f && disc >= 0.0f) {
      const float t = (-qb - std::sqrt(disc)) / (2.0f * qa);
      if (t >= 0.0f) {
        const Vector3 p = ray.GetPoint(t);
        const float along = Vector3::Dot(p - a, u);
        // Keeps the hit between the cap centres. Comparing squares saves a root, and the sign test
        // covers what squaring hides.
        if (along >= 0.0f && along * along <= len2) {
          best = t;
          best_normal = (p - (a + u * along)).normalized();
        }
      }
    }
  }
  // The inner half of each cap sphere lies within the cylinder, so keeping the smallest t leaves a
  // point on the outer surface.
  for (const Vector3& cap : {a, b}) {
    float t = 0.0f;
    if (RaySphere(ray, cap, r, t) && t < best) {
      best = t;
      best_normal = (ray.GetPoint(t) - cap).normalized();
    }
  }
  if (!(best <= maxDistance)) return false;
  hit.point = ray.GetPoint(best);
  hit.normal = best_normal;
  hit.distance = best;
  return true;
}

// ---- MeshCollider
// ----------------------------------------------------------------------------------

MeshCollider::MeshCollider() = default;
MeshCollider::~MeshCollider() = default;

Bounds MeshCollider::bounds() const {
  const Mesh* m = sharedMesh.Get();
  if (m == nullptr) return Bounds(transform().position(), Vector3::zero);
  return TransformBounds(MeshLocalBounds(*m), transform().localToWorldMatrix());
}

Vector3 MeshCollider::ClosestPoint(Vector3 p) const {
  const Mesh* m = sharedMesh.Get();
  if (m == nullptr) return transform().position();
  const Matrix4x4 w = transform().localToWorldMatrix();
  const std::size_t n = m->vertices.size();
  Vector3 best = transform().position();
  float best_d = Mathf::Infinity;
  // The + 2 leaves out an incomplete last triangle: 7 indices give two triangles. An index outside
  // the vertex list skips its triangle instead of reading past the array.
  for (std::size_t i = 0; i + 2 < m->triangles.size(); i += 3) {
    const int ia = m->triangles[i], ib = m->triangles[i + 1], ic = m->triangles[i + 2];
    if (ia < 0 || ib < 0 || ic < 0 || static_cast<std::size_t>(ia) >= n ||
        static_cast<std::size_t>(ib) >= n || static_cast<std::size_t>(ic) >= n)
      continue;
    const Vector3 q = ClosestOnTriangle(p, MulPoint(w, m->vertices[static_cast<std::size_t>(ia)]),
                                        MulPoint(w, m->vertices[static_cast<std::size_t>(ib)]),
                                        MulPoint(w, m->vertices[static_cast<std::size_t>(ic)]));
    const float d = (q - p).sqrMagnitude();
    if (d < best_d) {
      best_d = d;
      best = q;
    }
  }
  return best;
}

bool MeshCollider::RaycastShape(const Ray& ray, float maxDistance, RaycastHit& hit) const {
  const Mesh* m = sharedMesh.Get();
  if (m == nullptr) return false;
  const Matrix4x4 w = transform().localToWorldMatrix();
  const std::size_t n = m->vertices.size();
  // Texture coordinates count only when there is one per vertex, as they are looked up with the
  // vertex indices.
  const bool has_uv = m->uv.size() == n;
  bool found = false;
  // Starting from the limit lets one comparison refuse both hits that are too far and hits behind
  // a nearer triangle.
  float best = maxDistance;
  for (std::size_t i = 0; i + 2 < m->triangles.size(); i += 3) {
    const int ia = m->triangles[i], ib = m->triangles[i + 1], ic = m->triangles[i + 2];
    if (ia < 0 || ib < 0 || ic < 0 || static_cast<std::size_t>(ia) >= n ||
        static_cast<std::size_t>(ib) >= n || static_cast<std::size_t>(ic) >= n)
      continue;
    const Vector3 a = MulPoint(w, m->vertices[static_cast<std::size_t>(ia)]);
    const Vector3 b = MulPoint(w, m->vertices[static_cast<std::size_t>(ib)]);
    const Vector3 c = MulPoint(w, m->vertices[static_cast<std::size_t>(ic)]);
    const Vector3 e1 = b - a, e2 = c - a;
    // Left unnormalised for the facing test; a triangle without area has a zero normal and is
    // skipped there.
    const Vector3 normal = Vector3::Cross(e1, e2);
    // Only the front side counts: the ray must run against the face normal.
    if (Vector3::Dot(normal, ray.direction) >= 0.0f) continue;
    // Moller-Trumbore.
    const Vector3 pv = Vector3::Cross(ray.direction, e2);
    const float det = Vector3::Dot(e1, pv);
    if (Mathf::Abs(det) < 1e-12f) continue;
    const float inv = 1.0f / det;
    const Vector3 tv = ray.origin - a;
    // The weights of b and c are u and v, and a gets the rest. With u = 0.25 and v = 0.5, a has
    // 0.25.
    const float u = Vector3::Dot(tv, pv) * inv;
    if (u < 0.0f || u > 1.0f) continue;
    const Vector3 qv = Vector3::Cross(tv, e1);
    const float v = Vector3::Dot(ray.direction, qv) * inv;
    if (v < 0.0f || u + v > 1.0f) continue;
    const float t = Vector3::Dot(e2, qv) * inv;
    if (t < 0.0f || t > best) continue;
    found = true;
    best = t;
    hit.point = ray.GetPoint(t);
    hit.normal = normal.normalized();
    hit.distance = t;
    hit.triangleIndex = static_cast<int>(i / 3);
    hit.barycentricCoordinate = Vector3(1.0f - u - v, u, v);
    hit.textureCoord = has_uv ? m->uv[static_cast<std::size_t>(ia)] * (1.0f - u - v) +
                                    m->uv[static_cast<std::size_t>(ib)] * u +
                                    m->uv[static_cast<std::size_t>(ic)] * v
                              : Vector2::zero;
  }
  return found;
}

// ---- Physics
// --------------------------------------------------------------------------------------

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
  if (!UsableRay(ray, maxDistance)) return false;
  bool found = false;
  RaycastHit best;
  ForEachCollider([&](Collider& c) {
    if (!Passes(c, layerMask, triggers)) return;
    RaycastHit h;
    // The strict comparison keeps the collider visited first when two are equally far.
    if (c.Raycast(ray, h, maxDistance) && (!found || h.distance < best.distance)) {
      best = h;
      found = true;
    }
  });
  if (found) hit = best;
  return found;
}

bool Physics::Raycast(const Ray& ray, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
  RaycastHit hit;
  return Raycast(ray, hit, maxDistance, layerMask, triggers);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance,
                      int layerMask, QueryTriggerInteraction triggers) {
  return Raycast(Ray(origin, direction), hit, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask,
                                            QueryTriggerInteraction triggers) {
  std::vector<RaycastHit> hits;
  if (!UsableRay(ray, maxDistance)) return hits;
  ForEachCollider([&](Collider& c) {
    if (!Passes(c, layerMask, triggers)) return;
    RaycastHit h;
    // A collider adds at most one hit, even when the ray crosses a mesh several times.
    if (c.Raycast(ray, h, maxDistance)) hits.push_back(h);
  });
  std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
    return a.distance < b.distance;
  });
  return hits;
}

int Physics::RaycastNonAlloc(const Ray& ray, std::span<RaycastHit> results, float maxDistance,
                             int layerMask, QueryTriggerInteraction triggers) {
  if (!UsableRay(ray, maxDistance) || results.empty()) return 0;
  std::size_t count = 0;
  ForEachCollider([&](Collider& c) {
    // A full buffer skips the remaining colliders, and nothing is sorted, so the nearest hit may
    // be missing from a small buffer.
    if (count >= results.size() || !Passes(c, layerMask, triggers)) return;
    RaycastHit h;
    if (c.Raycast(ray, h, maxDistance)) results[count++] = h;
  });
  return static_cast<int>(count);
}

bool Physics::Linecast(Vector3 start, Vector3 end, RaycastHit& hit, int layerMask,
                       QueryTriggerInteraction triggers) {
  const Vector3 d = end - start;
  if (d.sqrMagnitude() < 1e-20f) return false;
  // The segment's length is the limit, so colliders beyond end do not count.
  return Raycast(Ray(start, d), hit, d.magnitude(), layerMask, triggers);
}

std::vector<Handle<Collider>> Physics::OverlapSphere(Vector3 position, float radius, int layerMask,
                                                     QueryTriggerInteraction triggers) {
  std::vector<Handle<Collider>> out;
  // Written this way round to refuse NaN as well as negative radii; radius 0 tests a point.
  if (!(radius >= 0.0f)) return out;
  ForEachCollider([&](Collider& c) {
    if (!Passes(c, layerMask, triggers)) return;
    // For a mesh the distance is to its surface, so a small sphere deep inside one is not
    // reported.
    if ((c.ClosestPoint(position) - position).sqrMagnitude() <= radius * radius)
      out.emplace_back(&c);
  });
  return out;
}

std::vector<Handle<Collider>> Physics::OverlapCapsule(Vector3 point0, Vector3 point1, float radius,
                                                      int layerMask,
                                                      QueryTriggerInteraction triggers) {
  std::vector<Handle<Collider>> out;
  if (!(radius >= 0.0f)) return out;
  ForEachCollider([&](Collider& c) {
    if (!Passes(c, layerMask, triggers)) return;
    // Alternating projections between the segment and the shape converge
    // on the nearest pair; a few rounds are enough for the query's use.
    Vector3 s = ClosestOnSegment(point0, point1, c.bounds().center);
    Vector3 q = c.ClosestPoint(s);
    for (int i = 0; i < 8; ++i) {
      s = ClosestOnSegment(point0, point1, q);
      q = c.ClosestPoint(s);
    }
    // Returning here keeps the ray test below from adding the same collider twice.
    if ((q - s).sqrMagnitude() <= radius * radius) {
      out.emplace_back(&c);
      return;
    }
    // A mesh is a surface: a segment through it meets a triangle.
    const Vector3 along = point1 - point0;
    const float length = along.magnitude();
    RaycastHit hit;
    if (length > 0 && c.Raycast(Ray(point0, along / length), hit, length)) out.emplace_back(&c);
  });
  return out;
}

bool Physics::CheckSphere(Vector3 position, float radius, int layerMask,
                          QueryTriggerInteraction triggers) {
  return !OverlapSphere(position, radius, layerMask, triggers).empty();
}

bool Physics::queriesHitTriggers() { return State().hit_triggers; }
// Affects queries that pass UseGlobal; the others state their own choice.
void Physics::set_queriesHitTriggers(bool on) { State().hit_triggers = on; }
Vector3 Physics::gravity() { return State().gravity; }
void Physics::set_gravity(Vector3 g) { State().gravity = g; }

ENGINE_REGISTER_ABSTRACT_COMPONENT(Collider);
ENGINE_REGISTER_COMPONENT(BoxCollider);
ENGINE_REGISTER_COMPONENT(SphereCollider);
ENGINE_REGISTER_COMPONENT(CapsuleCollider);
ENGINE_REGISTER_COMPONENT(MeshCollider);

}  // namespace engine

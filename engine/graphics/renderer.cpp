/*
 * Implements the data side of renderers: the materials, meshes, sorting values and property
 * overrides they hold, and the world box each kind reports. bounds() answers an explicit box when
 * one was set and otherwise calls the virtual ComputeBounds anew, so a derived box follows the
 * transform without being cached. Boxes built in a local space go through TransformBounds before
 * they are returned. material(), materials() and MeshFilter::mesh() swap a shared asset for a
 * private copy and recognise that copy later by its instance id. Sorting layers live in one list
 * per world, and a renderer stores just a layer id.
 */
#include "engine/graphics/renderer.h"

#include <algorithm>

#include "engine/detail/graphics_state.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/mesh_util.h"
#include "engine/runtime/log.h"
#include "engine/runtime/time.h"

namespace engine {
namespace {

// A layer has two numbers: its id, handed out by next_id, and its value, which is its index in the
// vector. Default takes id 0, so next_id starts at 1.
struct SortingLayers {
  struct Layer {
    std::string name;
    int id;
  };
  std::vector<Layer> layers{{"Default", 0}};
  int next_id = 1;
};

SortingLayers& Layers() { return detail::PerWorldState<SortingLayers>(); }

// The pointer aims into the vector, so it must not be kept across an Add, which may reallocate the
// storage.
const SortingLayers::Layer* LayerById(int id) {
  for (const auto& l : Layers().layers)
    if (l.id == id) return &l;
  return nullptr;
}

}  // namespace

// ---- SortingLayer --------------------------------------------------------------------

int SortingLayer::Add(std::string_view name) {
  auto& s = Layers();
  for (const auto& l : s.layers)
    if (l.name == name) return l.id;
  s.layers.push_back({std::string(name), s.next_id});
  // The new layer was stored with the old counter value, and that same value is returned. On a
  // fresh list the first added name gets id 1 and leaves next_id at 2; adding that name again
  // answers 1 from the loop above.
  return s.next_id++;
}

int SortingLayer::NameToID(std::string_view name) {
  for (const auto& l : Layers().layers)
    if (l.name == name) return l.id;
  // This is also the id of Default, so the result alone cannot tell an unknown name from the
  // default layer.
  return 0;
}

std::string SortingLayer::IDToName(int id) {
  const auto* l = LayerById(id);
  return l != nullptr ? l->name : std::string();
}

bool SortingLayer::IsValid(int id) { return LayerById(id) != nullptr; }

int SortingLayer::GetLayerValueFromID(int id) {
  const auto& layers = Layers().layers;
  for (std::size_t i = 0; i < layers.size(); ++i)
    if (layers[i].id == id) return static_cast<int>(i);
  return 0;
}

int SortingLayer::GetLayerValueFromName(std::string_view name) {
  return GetLayerValueFromID(NameToID(name));
}

std::vector<std::string> SortingLayer::layerNames() {
  std::vector<std::string> out;
  for (const auto& l : Layers().layers) out.push_back(l.name);
  return out;
}

// ---- MaterialPropertyBlock --------------------------------------------------------------

float MaterialPropertyBlock::GetFloat(int id, float fallback) const {
  auto it = values_.find(id);
  if (it == values_.end()) return fallback;
  // get_if answers null when the variant holds another type, so a mismatched kind ends in the
  // fallback instead of an exception.
  if (const float* f = std::get_if<float>(&it->second)) return *f;
  return fallback;
}

int MaterialPropertyBlock::GetInt(std::string_view name, int fallback) const {
  // Integers are kept as floats, and the fallback makes the same round trip. Whole numbers are
  // exact up to 16777216 in magnitude; 16777217 comes back as 16777216.
  return static_cast<int>(GetFloat(name, static_cast<float>(fallback)));
}

Vector4 MaterialPropertyBlock::GetVector(int id, Vector4 fallback) const {
  auto it = values_.find(id);
  if (it == values_.end()) return fallback;
  if (const Vector4* v = std::get_if<Vector4>(&it->second)) return *v;
  return fallback;
}

Color MaterialPropertyBlock::GetColor(int id, Color fallback) const {
  // SetColor stores a Vector4, so colors and vectors share one kind: either getter can read what
  // the other setter wrote.
  const Vector4 v = GetVector(id, Vector4(fallback.r, fallback.g, fallback.b, fallback.a));
  return {v.x, v.y, v.z, v.w};
}

Matrix4x4 MaterialPropertyBlock::GetMatrix(int id, const Matrix4x4& fallback) const {
  auto it = values_.find(id);
  if (it == values_.end()) return fallback;
  if (const Matrix4x4* m = std::get_if<Matrix4x4>(&it->second)) return *m;
  return fallback;
}

Handle<Object> MaterialPropertyBlock::GetTexture(int id) const {
  auto it = values_.find(id);
  if (it == values_.end()) return nullptr;
  // A stored handle that tests false is answered as a fresh empty one, so HasProperty can be true
  // while this returns null.
  if (const Handle<Object>* t = std::get_if<Handle<Object>>(&it->second))
    return *t ? *t : Handle<Object>();
  return nullptr;
}

// ---- Renderer ----------------------------------------------------------------------------

Renderer::Renderer() = default;
Renderer::~Renderer() = default;

// The renderer remembers the number of the pass that last saw it. A mark from another pass stops
// matching by itself, so no flag has to be cleared.
bool Renderer::isVisible() const { return SeenIn(detail::CurrentVisibilityPass()); }

Bounds Renderer::bounds() const { return bounds_set_ ? bounds_ : ComputeBounds(); }

void Renderer::set_bounds(const Bounds& b) {
  bounds_ = b;
  bounds_set_ = true;
}

Bounds Renderer::ComputeBounds() const {
  const Handle<GameObject> go = gameObject();
  return Bounds(go ? go->transform().position() : Vector3::zero, Vector3::zero);
}

Handle<Material> Renderer::sharedMaterial() const {
  if (shared_materials_.empty() || !shared_materials_.front()) return nullptr;
  return shared_materials_.front();
}

void Renderer::set_sharedMaterial(const Handle<Material>& m) {
  if (shared_materials_.empty())
    shared_materials_.push_back(m);
  else
    shared_materials_.front() = m;
}

// Ids are added when a copy is made and stay in the list after the material is replaced. Assigning
// a former copy again is therefore still recognised and causes no second copy.
bool Renderer::OwnsMaterial(const Handle<Material>& m) const {
  return m && std::find(owned_material_ids_.begin(), owned_material_ids_.end(), m.InstanceId()) !=
                  owned_material_ids_.end();
}

Handle<Material> Renderer::material() {
  if (shared_materials_.empty()) return nullptr;
  Handle<Material>& first = shared_materials_.front();
  if (!first) return nullptr;
  // Ownership is per renderer. If a copy named "Bark (Instance)" is assigned to a second renderer,
  // that one does not own it and makes "Bark (Instance) (Instance)".
  if (!OwnsMaterial(first)) {
    first = CopyMaterial(*first, first->name() + " (Instance)");
    owned_material_ids_.push_back(first.InstanceId());
  }
  return first;
}

// Works slot by slot: a material used in two slots becomes two separate copies, because the second
// slot still holds the original when its turn comes. Null entries stay in place, so indices keep
// matching the slots.
std::vector<Handle<Material>> Renderer::materials() {
  for (auto& m : shared_materials_) {
    if (!m || OwnsMaterial(m)) continue;
    m = CopyMaterial(*m, m->name() + " (Instance)");
    owned_material_ids_.push_back(m.InstanceId());
  }
  return shared_materials_;
}

void Renderer::set_sortingOrder(int order) { sorting_order_ = std::clamp(order, -32768, 32767); }

void Renderer::set_sortingLayerID(int id) {
  if (!SortingLayer::IsValid(id)) {
    Debug::LogError("Renderer.sortingLayerID: " + std::to_string(id) + " is not a sorting layer");
    return;
  }
  sorting_layer_id_ = id;
}

std::string Renderer::sortingLayerName() const { return SortingLayer::IDToName(sorting_layer_id_); }

void Renderer::set_sortingLayerName(std::string_view name) {
  // The name is looked up in the list first because NameToID would turn an unknown one into layer
  // 0 and silently move the renderer there.
  const auto names = SortingLayer::layerNames();
  if (std::find(names.begin(), names.end(), name) == names.end()) {
    Debug::LogError("Renderer.sortingLayerName: \"" + std::string(name) +
                    "\" is not a sorting layer");
    return;
  }
  sorting_layer_id_ = SortingLayer::NameToID(name);
}

void Renderer::SetPropertyBlock(const MaterialPropertyBlock& block) { block_ = block; }

void Renderer::SetPropertyBlock(const MaterialPropertyBlock& block, int materialIndex) {
  if (materialIndex < 0) {
    Debug::LogError("Renderer.SetPropertyBlock: material index " + std::to_string(materialIndex) +
                    " is negative");
    return;
  }
  // There is no upper check against the material list, so a block may be set for a slot that has
  // no material yet. The whole earlier block of that slot is replaced, not merged.
  slot_blocks_[materialIndex] = block;
}

void Renderer::GetPropertyBlock(MaterialPropertyBlock& block) const { block = block_; }

void Renderer::GetPropertyBlock(MaterialPropertyBlock& block, int materialIndex) const {
  auto it = slot_blocks_.find(materialIndex);
  // A slot without its own block gives an empty one, not the renderer-wide block; the two levels
  // are not combined here.
  block = it == slot_blocks_.end() ? MaterialPropertyBlock() : it->second;
}

// Setting an empty block still leaves an entry in the slot map, so the contents of each block are
// tested rather than the map's size.
bool Renderer::HasPropertyBlock() const {
  if (!block_.isEmpty()) return true;
  return std::any_of(slot_blocks_.begin(), slot_blocks_.end(),
                     [](const auto& p) { return !p.second.isEmpty(); });
}

// ---- MeshFilter -----------------------------------------------------------------------------

MeshFilter::MeshFilter() = default;
MeshFilter::~MeshFilter() = default;

Handle<Mesh> MeshFilter::mesh() {
  // The id can still match when the handle tests false, hence the second test; a new mesh is made
  // then. Only the latest copy's id is remembered, so going back to an earlier copy after a newer
  // one was made copies it again.
  if (OwnsMesh() && shared_mesh_) return shared_mesh_;
  Handle<Mesh> copy;
  if (Mesh* shared = shared_mesh_.Get())
    copy = CopyMesh(*shared, shared->name() + " Instance");
  else
    copy = Object::Create<Mesh>("Mesh Instance");
  shared_mesh_ = copy;
  owned_mesh_id_ = copy.InstanceId();
  return copy;
}

// ---- MeshRenderer -------------------------------------------------------------------------------

MeshRenderer::MeshRenderer() = default;
MeshRenderer::~MeshRenderer() = default;

Bounds MeshRenderer::ComputeBounds() const {
  const Handle<GameObject> go = gameObject();
  if (!go) return {};
  const auto filter = go->GetComponent<MeshFilter>();
  const Handle<Mesh> mesh = filter ? filter->sharedMesh() : Handle<Mesh>();
  if (!mesh) return Renderer::ComputeBounds();
  // Membership depends on the root's instance id alone. The box then covers just this renderer's
  // slice of the combined mesh, since the whole mesh would include the other members.
  if (isPartOfStaticBatch()) {
    // The combined mesh holds this renderer's vertices in the batch root's space.
    Bounds local;
    bool any = false;
    // Both ends are clamped to the vertex array. With first 10, count 20 and 25 vertices, end is
    // 25 and indices 10 to 24 are read.
    const int end = std::min<int>(staticBatchFirstVertex + staticBatchVertexCount,
                                  static_cast<int>(mesh->vertices.size()));
    for (int i = std::max(0, staticBatchFirstVertex); i < end; ++i) {
      const Vector3 v = mesh->vertices[static_cast<std::size_t>(i)];
      // The first vertex seeds the box; growing a default box instead would pull the origin in.
      if (!any) {
        local = Bounds(v, Vector3::zero);
        any = true;
      } else {
        local.Encapsulate(v);
      }
    }
    const Handle<Transform> root = staticBatchRoot();
    // When the root handle tests false, the vertices are taken as they are, without a transform.
    const Matrix4x4 m = root ? root->localToWorldMatrix() : Matrix4x4::identity;
    return TransformBounds(local, m);
  }
  return TransformBounds(MeshLocalBounds(*mesh), go->transform().localToWorldMatrix());
}

// ---- SkinnedMeshRenderer
// -------------------------------------------------------------------------

SkinnedMeshRenderer::SkinnedMeshRenderer() = default;
SkinnedMeshRenderer::~SkinnedMeshRenderer() = default;

Bounds SkinnedMeshRenderer::localBounds() const {
  if (local_bounds_set_) return local_bounds_;
  if (const Mesh* m = sharedMesh.Get()) return MeshLocalBounds(*m);
  return {};
}

// On failure out is left untouched. On success these five arrays are replaced, and whatever else
// out holds stays as it was.
bool SkinnedMeshRenderer::BakeMesh(Mesh& out) const {
  const Mesh* m = sharedMesh.Get();
  if (m == nullptr) return false;
  out.vertices = m->vertices;
  out.triangles = m->triangles;
  out.uv = m->uv;
  out.normals = m->normals;
  out.colors = m->colors;
  return true;
}

Bounds SkinnedMeshRenderer::ComputeBounds() const {
  const Transform* root = rootBone.Get();
  if (root == nullptr) {
    const Handle<GameObject> go = gameObject();
    if (!go) return {};
    root = &go->transform();
  }
  return TransformBounds(localBounds(), root->localToWorldMatrix());
}

// ---- LineRenderer -------------------------------------------------------------------------------

LineRenderer::LineRenderer() = default;
LineRenderer::~LineRenderer() = default;

void LineRenderer::set_positionCount(int count) {
  if (count < 0) {
    Debug::LogError("LineRenderer.positionCount: " + std::to_string(count) +
                    " is negative; using 0");
    count = 0;
  }
  // Shrinking drops points from the end, and the remaining ones keep their values: going from 5 to
  // 3 loses indices 3 and 4.
  positions_.resize(static_cast<std::size_t>(count));
}

void LineRenderer::SetPosition(int index, Vector3 p) {
  if (index < 0 || index >= positionCount()) {
    Debug::LogError("LineRenderer.SetPosition: index " + std::to_string(index) +
                    " is outside [0, " + std::to_string(positionCount()) + ")");
    return;
  }
  positions_[static_cast<std::size_t>(index)] = p;
}

Vector3 LineRenderer::GetPosition(int index) const {
  if (index < 0 || index >= positionCount()) {
    Debug::LogError("LineRenderer.GetPosition: index " + std::to_string(index) +
                    " is outside [0, " + std::to_string(positionCount()) + ")");
    return Vector3::zero;
  }
  return positions_[static_cast<std::size_t>(index)];
}

Bounds LineRenderer::ComputeBounds() const {
  if (positions_.empty()) return Renderer::ComputeBounds();
  Bounds b(positions_.front(), Vector3::zero);
  for (const Vector3& p : positions_) b.Encapsulate(p);
  // The wider end decides the padding: widths 0.5 and 2 with multiplier 1.5 give 3. It is applied
  // before the transform, so for local-space lines the object's scale affects it too.
  b.Expand(Mathf::Max(startWidth, endWidth) * widthMultiplier);
  if (useWorldSpace) return b;
  const Handle<GameObject> go = gameObject();
  return go ? TransformBounds(b, go->transform().localToWorldMatrix()) : b;
}

// ---- TrailRenderer ------------------------------------------------------------------------------

TrailRenderer::TrailRenderer() = default;
TrailRenderer::~TrailRenderer() = default;

Vector3 TrailRenderer::GetPosition(int index) const {
  if (index < 0 || index >= positionCount()) {
    Debug::LogError("TrailRenderer.GetPosition: index " + std::to_string(index) +
                    " is outside [0, " + std::to_string(positionCount()) + ")");
    return Vector3::zero;
  }
  return points_[static_cast<std::size_t>(index)].position;
}

std::vector<Vector3> TrailRenderer::GetPositions() const {
  std::vector<Vector3> out;
  out.reserve(points_.size());
  for (const auto& p : points_) out.push_back(p.position);
  return out;
}

void TrailRenderer::SetPosition(int index, Vector3 p) {
  if (index < 0 || index >= positionCount()) {
    Debug::LogError("TrailRenderer.SetPosition: index " + std::to_string(index) +
                    " is outside [0, " + std::to_string(positionCount()) + ")");
    return;
  }
  points_[static_cast<std::size_t>(index)].position = p;
}

// Adds the point whatever emitting and minVertexDistance say. It also arms autodestruct through
// had_points_.
void TrailRenderer::AddPosition(Vector3 p) {
  points_.push_back({p, Time::timeAsDouble()});
  had_points_ = true;
}

// The order matters: old points expire first, then the current position may be added, and only
// then is emptiness checked. A trail that is emitting, enabled and active refills itself before
// that check, so autodestruct takes effect only once one of those conditions is off.
void TrailRenderer::Sample(double now) {
  // The bare time is the trail's lifetime, p.time the point's stamp. With a lifetime of 5, a point
  // stamped 10 is dropped at 15 exactly.
  std::erase_if(points_, [&](const Point& p) { return now - p.time >= static_cast<double>(time); });
  const Handle<GameObject> go = gameObject();
  if (!go) return;
  if (emitting && enabled() && go->activeInHierarchy()) {
    const Vector3 here = go->transform().position();
    // The distance is measured from the last stored point, so small steps add up: at 0.06 per
    // frame and a minimum of 0.1, every second frame adds a point. The empty test must come first,
    // because back() needs an element.
    if (points_.empty() || Vector3::Distance(points_.back().position, here) >= minVertexDistance) {
      points_.push_back({here, now});
      had_points_ = true;
    }
  }
  // Clear() does not reset had_points_, so clearing a trail that no longer emits also leads to
  // destruction at the next sample.
  if (autodestruct && had_points_ && points_.empty()) Object::Destroy(go);
}

// Points are recorded in world space, so no transform is applied to the box.
Bounds TrailRenderer::ComputeBounds() const {
  if (points_.empty()) return Renderer::ComputeBounds();
  Bounds b(points_.front().position, Vector3::zero);
  for (const auto& p : points_) b.Encapsulate(p.position);
  b.Expand(Mathf::Max(startWidth, endWidth) * widthMultiplier);
  return b;
}

// ---- bounds helpers
// --------------------------------------------------------------------------------

Bounds MeshLocalBounds(const Mesh& mesh) {
  if (mesh.vertices.empty()) return {};
  Bounds b(mesh.vertices.front(), Vector3::zero);
  for (const Vector3& v : mesh.vertices) b.Encapsulate(v);
  return b;
}

// All eight corners are transformed because a rotation can make any of them the outermost. The
// result encloses the turned box and may be looser than one around the real points: half-size 1 in
// x and y, turned 45 degrees about z, gives about 1.41.
Bounds TransformBounds(const Bounds& local, const Matrix4x4& m) {
  const Vector3 c = local.center, e = local.extents;
  Bounds out;
  bool first = true;
  for (int i = 0; i < 8; ++i) {
    // Bits 0, 1 and 2 of i choose the sign on x, y and z; i = 5 gives +x, -y, +z.
    const Vector3 corner{c.x + ((i & 1) ? e.x : -e.x), c.y + ((i & 2) ? e.y : -e.y),
                         c.z + ((i & 4) ? e.z : -e.z)};
    // The 1 in w makes the matrix's translation count. The resulting w is dropped without a
    // divide, so m must be affine, not a projection.
    const Vector4 w = m * Vector4(corner.x, corner.y, corner.z, 1.0f);
    const Vector3 p{w.x, w.y, w.z};
    if (first) {
      out = Bounds(p, Vector3::zero);
      first = false;
    } else {
      out.Encapsulate(p);
    }
  }
  return out;
}

// Renderer uses the abstract form because its constructor is protected; the concrete kinds are
// registered below.
ENGINE_REGISTER_ABSTRACT_COMPONENT(Renderer);
ENGINE_REGISTER_COMPONENT(MeshFilter);
ENGINE_REGISTER_COMPONENT(MeshRenderer);
ENGINE_REGISTER_COMPONENT(SkinnedMeshRenderer);
ENGINE_REGISTER_COMPONENT(LineRenderer);
ENGINE_REGISTER_COMPONENT(TrailRenderer);

}  // namespace engine

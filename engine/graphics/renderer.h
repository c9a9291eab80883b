#pragma once
// Renderers: the components that would draw an object, as plain data.
//
//   auto go = engine::GameObject::Create("Tree");
//   go->AddComponent<engine::MeshFilter>()->set_sharedMesh(mesh);
//   auto r = go->AddComponent<engine::MeshRenderer>();
//   r->set_sharedMaterial(material);             // shared with every user
//   r->material()->SetColor("_Color", engine::Color::red);  // this renderer's own copy
//   engine::MaterialPropertyBlock block;
//   r->GetPropertyBlock(block);
//   block.SetFloat("_Catwalk", 1);
//   r->SetPropertyBlock(block);
//
// Shared materials are material assets that any number of renderers use; a
// change shows on all of them. material() and materials() give this
// renderer's own copies of its shared materials, made on the first request
// and kept from then on (they replace the shared entries, so a later
// sharedMaterial() answers the copy).
//
// A renderer is visible while cameras saw it in the last render pass (see
// camera.h); its bounds are a world-space box derived from what it draws.

#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/graphics/assets.h"
#include "engine/graphics/graphics.h"
#include "engine/math/math.h"
#include "engine/object/game_object.h"
#include "engine/runtime/event.h"

namespace engine {

class Camera;

// The sorting layers of the project: "Default" (id 0, value 0) always exists;
// others are added in order (their value is their position). Per world.
class SortingLayer {
 public:
  // The id of a new layer at the end of the list; the existing id when the
  // name is taken.
  static int Add(std::string_view name);
  // 0 (the default layer) for an unknown name.
  static int NameToID(std::string_view name);
  // Empty for an unknown id.
  static std::string IDToName(int id);
  static bool IsValid(int id);
  // The layer's position in the draw order; 0 for an unknown id.
  static int GetLayerValueFromID(int id);
  static int GetLayerValueFromName(std::string_view name);
  static std::vector<std::string> layerNames();
};

// Per-renderer material values that override the material's own without a
// material copy. Plain value type; values by property id.
class MaterialPropertyBlock {
 public:
  using Value = std::variant<float, Vector4, Matrix4x4, Handle<Object>>;

  void SetFloat(std::string_view name, float v) { SetFloat(PropertyToID(name), v); }
  void SetFloat(int id, float v) { values_[id] = v; }
  void SetInt(std::string_view name, int v) { SetFloat(name, static_cast<float>(v)); }
  void SetInt(int id, int v) { SetFloat(id, static_cast<float>(v)); }
  void SetVector(std::string_view name, Vector4 v) { SetVector(PropertyToID(name), v); }
  void SetVector(int id, Vector4 v) { values_[id] = v; }
  void SetColor(std::string_view name, Color c) { SetColor(PropertyToID(name), c); }
  void SetColor(int id, Color c) { values_[id] = Vector4(c.r, c.g, c.b, c.a); }
  void SetMatrix(std::string_view name, const Matrix4x4& m) { SetMatrix(PropertyToID(name), m); }
  void SetMatrix(int id, const Matrix4x4& m) { values_[id] = m; }
  void SetTexture(std::string_view name, const Handle<Object>& t) {
    SetTexture(PropertyToID(name), t);
  }
  void SetTexture(int id, const Handle<Object>& t) { values_[id] = t; }

  // The fallback when the value is unset or of another kind.
  float GetFloat(std::string_view name, float fallback = 0.0f) const {
    return GetFloat(PropertyToID(name), fallback);
  }
  float GetFloat(int id, float fallback = 0.0f) const;
  int GetInt(std::string_view name, int fallback = 0) const;
  Vector4 GetVector(std::string_view name, Vector4 fallback = {}) const {
    return GetVector(PropertyToID(name), fallback);
  }
  Vector4 GetVector(int id, Vector4 fallback = {}) const;
  Color GetColor(std::string_view name, Color fallback = {}) const {
    return GetColor(PropertyToID(name), fallback);
  }
  Color GetColor(int id, Color fallback = {}) const;
  Matrix4x4 GetMatrix(int id, const Matrix4x4& fallback = Matrix4x4::identity) const;
  Handle<Object> GetTexture(std::string_view name) const { return GetTexture(PropertyToID(name)); }
  Handle<Object> GetTexture(int id) const;

  bool HasProperty(std::string_view name) const { return HasProperty(PropertyToID(name)); }
  bool HasProperty(int id) const { return values_.count(id) != 0; }
  void Clear() { values_.clear(); }
  bool isEmpty() const { return values_.empty(); }
  const std::map<int, Value>& values() const { return values_; }

 private:
  std::map<int, Value> values_;
};

enum class ShadowCastingMode : int { Off = 0, On = 1, TwoSided = 2, ShadowsOnly = 3 };

class Renderer : public Component {
  ENGINE_TYPE(Renderer, "engine.Renderer")

  ~Renderer() override;

  bool enabled() const { return enabled_; }
  void set_enabled(bool on) { enabled_ = on; }

  // Seen by a camera in the last render pass.
  bool isVisible() const;
  // World-space box around what the renderer draws; set_bounds overrides it
  // until ResetBounds.
  Bounds bounds() const;
  void set_bounds(const Bounds& b);
  void ResetBounds() { bounds_set_ = false; }

  // ---- materials ----
  Handle<Material> sharedMaterial() const;
  // Replaces the first entry (or makes the list one entry long).
  void set_sharedMaterial(const Handle<Material>& m);
  const std::vector<Handle<Material>>& sharedMaterials() const { return shared_materials_; }
  void set_sharedMaterials(std::vector<Handle<Material>> list) {
    shared_materials_ = std::move(list);
  }
  // This renderer's own copy of its first material; null without materials.
  Handle<Material> material();
  void set_material(const Handle<Material>& m) { set_sharedMaterial(m); }
  // Own copies of every material.
  std::vector<Handle<Material>> materials();
  void set_materials(std::vector<Handle<Material>> list) { set_sharedMaterials(std::move(list)); }
  // True when the material is a copy this renderer made.
  bool OwnsMaterial(const Handle<Material>& m) const;

  // ---- sorting ----
  // Clamped to [-32768, 32767].
  int sortingOrder() const { return sorting_order_; }
  void set_sortingOrder(int order);
  int sortingLayerID() const { return sorting_layer_id_; }
  // An unknown id is logged as an error and ignored.
  void set_sortingLayerID(int id);
  std::string sortingLayerName() const;
  // An unknown name is logged as an error and ignored.
  void set_sortingLayerName(std::string_view name);

  // ---- lighting ----
  ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
  bool receiveShadows = true;
  int lightmapIndex = -1;
  Vector4 lightmapScaleOffset{1, 1, 0, 0};
  int realtimeLightmapIndex = -1;
  Vector4 realtimeLightmapScaleOffset{1, 1, 0, 0};
  unsigned renderingLayerMask = 1;
  int rendererPriority = 0;
  bool allowOcclusionWhenDynamic = true;

  // ---- per-renderer values ----
  // The block for the whole renderer, or for one material slot.
  void SetPropertyBlock(const MaterialPropertyBlock& block);
  void SetPropertyBlock(const MaterialPropertyBlock& block, int materialIndex);
  // Copies the renderer's values into block (clearing it first).
  void GetPropertyBlock(MaterialPropertyBlock& block) const;
  void GetPropertyBlock(MaterialPropertyBlock& block, int materialIndex) const;
  bool HasPropertyBlock() const;

  // ---- static batching ----
  bool isPartOfStaticBatch() const { return static_batch_root_.InstanceId() != 0; }
  Handle<Transform> staticBatchRoot() const { return static_batch_root_; }

  // ---- callbacks ----
  // Before a camera renders this renderer (it is in view of the camera).
  Event<Camera&>& willRenderObject() { return will_render_; }
  // When the renderer becomes visible to some camera, and when no camera sees
  // it any more (raised by RenderAllCameras).
  Event<>& becameVisible() { return became_visible_; }
  Event<>& becameInvisible() { return became_invisible_; }

  // Engine-internal: the camera pass marks what it saw.
  void MarkSeen(int pass) {
    seen_pass_ = pass;
    BumpStateEpoch();
  }
  bool SeenIn(int pass) const { return seen_pass_ == pass; }
  bool wasVisible = false;
  void SetStaticBatch(const Handle<Transform>& root) { static_batch_root_ = root; }

 protected:
  Renderer();
  // The world box of what the renderer draws; the base has a zero-size box at
  // the transform's position.
  virtual Bounds ComputeBounds() const;

 private:
  bool enabled_ = true;
  bool bounds_set_ = false;
  Bounds bounds_;
  std::vector<Handle<Material>> shared_materials_;
  std::vector<int> owned_material_ids_;
  int sorting_order_ = 0;
  int sorting_layer_id_ = 0;
  MaterialPropertyBlock block_;
  std::map<int, MaterialPropertyBlock> slot_blocks_;
  int seen_pass_ = -1;
  Handle<Transform> static_batch_root_;
  Event<Camera&> will_render_;
  Event<> became_visible_;
  Event<> became_invisible_;
};

// Holds the mesh a mesh renderer draws.
class MeshFilter final : public Component {
  ENGINE_TYPE(MeshFilter, "engine.MeshFilter")

  MeshFilter();
  ~MeshFilter() override;

  Handle<Mesh> sharedMesh() const { return shared_mesh_; }
  void set_sharedMesh(const Handle<Mesh>& mesh) { shared_mesh_ = mesh; }
  // This object's own copy of the shared mesh, made on the first request and
  // answered again afterwards (it becomes the shared mesh); an empty new mesh
  // when there is no shared mesh.
  Handle<Mesh> mesh();
  void set_mesh(const Handle<Mesh>& mesh) { shared_mesh_ = mesh; }
  bool OwnsMesh() const {
    return owned_mesh_id_ != 0 && shared_mesh_.InstanceId() == owned_mesh_id_;
  }

 private:
  Handle<Mesh> shared_mesh_;
  int owned_mesh_id_ = 0;
};

class MeshRenderer final : public Renderer {
  ENGINE_TYPE(MeshRenderer, "engine.MeshRenderer")

  MeshRenderer();
  ~MeshRenderer() override;

  // Vertices drawn by this renderer in a static batch's combined mesh
  // (first index, count); see StaticBatchingUtility.
  int staticBatchFirstVertex = 0;
  int staticBatchVertexCount = 0;

 protected:
  Bounds ComputeBounds() const override;
};

enum class SkinQuality : int { Auto = 0, Bone1 = 1, Bone2 = 2, Bone4 = 4 };

class SkinnedMeshRenderer final : public Renderer {
  ENGINE_TYPE(SkinnedMeshRenderer, "engine.SkinnedMeshRenderer")

  SkinnedMeshRenderer();
  ~SkinnedMeshRenderer() override;

  Handle<Mesh> sharedMesh;
  std::vector<Handle<Transform>> bones;
  // Null: the renderer's own transform.
  Handle<Transform> rootBone;
  // Relative to the root bone; the mesh's own bounds when never set.
  Bounds localBounds() const;
  void set_localBounds(const Bounds& b) {
    local_bounds_ = b;
    local_bounds_set_ = true;
  }
  SkinQuality quality = SkinQuality::Auto;
  bool updateWhenOffscreen = false;
  bool skinnedMotionVectors = true;

  // Headless there is no skinning: the baked mesh is a copy of the shared
  // mesh's data. False without a shared mesh.
  bool BakeMesh(Mesh& out) const;

 protected:
  Bounds ComputeBounds() const override;

 private:
  Bounds local_bounds_;
  bool local_bounds_set_ = false;
};

enum class LineTextureMode : int {
  Stretch = 0,
  Tile = 1,
  DistributePerSegment = 2,
  RepeatPerSegment = 3
};
enum class LineAlignment : int { View = 0, TransformZ = 1 };

// A polyline drawn as a camera-facing strip.
class LineRenderer final : public Renderer {
  ENGINE_TYPE(LineRenderer, "engine.LineRenderer")

  LineRenderer();
  ~LineRenderer() override;

  int positionCount() const { return static_cast<int>(positions_.size()); }
  // Negative counts are logged and treated as 0; new points are zero.
  void set_positionCount(int count);
  // Outside [0, positionCount): logged as an error and ignored (Get answers zero).
  void SetPosition(int index, Vector3 p);
  Vector3 GetPosition(int index) const;
  void SetPositions(const std::vector<Vector3>& points) { positions_ = points; }
  const std::vector<Vector3>& GetPositions() const { return positions_; }

  bool useWorldSpace = true;
  bool loop = false;
  float startWidth = 1.0f;
  float endWidth = 1.0f;
  float widthMultiplier = 1.0f;
  Color startColor = Color::white;
  Color endColor = Color::white;
  int numCornerVertices = 0;
  int numCapVertices = 0;
  LineAlignment alignment = LineAlignment::View;
  LineTextureMode textureMode = LineTextureMode::Stretch;

 protected:
  Bounds ComputeBounds() const override;

 private:
  std::vector<Vector3> positions_;
};

// A trail of the positions its object passed through in the last `time`
// seconds of game time. The points are sampled by the render step
// (RenderAllCameras), once per frame.
class TrailRenderer final : public Renderer {
  ENGINE_TYPE(TrailRenderer, "engine.TrailRenderer")

  TrailRenderer();
  ~TrailRenderer() override;

  // Seconds a point lives.
  float time = 5.0f;
  // A new point is added once the object moved this far from the last one.
  float minVertexDistance = 0.1f;
  bool emitting = true;
  // Destroys the object once its trail, having had points, is empty again.
  bool autodestruct = false;
  float startWidth = 1.0f;
  float endWidth = 1.0f;
  float widthMultiplier = 1.0f;
  Color startColor = Color::white;
  Color endColor = Color::white;
  int numCornerVertices = 0;
  int numCapVertices = 0;
  LineTextureMode textureMode = LineTextureMode::Stretch;

  // Drops every point.
  void Clear() { points_.clear(); }
  int positionCount() const { return static_cast<int>(points_.size()); }
  // Oldest first. Outside the range: logged, zero.
  Vector3 GetPosition(int index) const;
  std::vector<Vector3> GetPositions() const;
  void SetPosition(int index, Vector3 p);
  // Adds a point stamped with the current game time.
  void AddPosition(Vector3 p);

  // Engine-internal: one sampling step at game time `now`.
  void Sample(double now);

 protected:
  Bounds ComputeBounds() const override;

 private:
  struct Point {
    Vector3 position;
    double time = 0;
  };
  std::vector<Point> points_;
  bool had_points_ = false;
};

// The local box of a mesh's vertices; an empty box at the origin without any.
Bounds MeshLocalBounds(const Mesh& mesh);
// The world box around a local box under a transform matrix.
Bounds TransformBounds(const Bounds& local, const Matrix4x4& localToWorld);

}  // namespace engine

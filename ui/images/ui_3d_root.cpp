/*
 * Draws a ready-made mesh through a canvas renderer, and hosts widget objects in world space under
 * numbered layer panels. Set3DUI and ShowLayer both go through getLayer, which makes a panel the
 * first time its number is used and keeps it in mUILayers. A layer is hidden by scaling its panel
 * to zero, so SetUIPosition has to lift that scale for a moment when it places a child. Start
 * records the root that Instance returns, so callers get a null handle until one has started.
 */
#include "ui/images/ui_3d_root.h"

#include <string>

#include "engine/object/field_table.h"
#include "engine/object/transform.h"
#include "engine/runtime/log.h"
#include "worldmap/camera_manager.h"

namespace Korvane {
namespace {

// A function-local static is built on first use, whatever order the other statics are built in.
// Each Start overwrites it, so a second root replaces the first.
engine::Handle<UI3DRoot>& LastStarted() {
  static engine::Handle<UI3DRoot> root;
  return root;
}

}  // namespace

UIMeshRenderer::UIMeshRenderer() = default;
UIMeshRenderer::~UIMeshRenderer() = default;

void UIMeshRenderer::Awake() {
  canvasRenderer = GetComponent<engine::CanvasRenderer>();
  if (!canvasRenderer) canvasRenderer = gameObject()->AddComponent<engine::CanvasRenderer>();
}

// Clearing comes first, so a call that stops at a missing mesh or material leaves nothing on
// screen from an earlier call.
void UIMeshRenderer::SetMesh() {
  if (!canvasRenderer) return;
  canvasRenderer->Clear();
  if (!mesh) {
    engine::Debug::LogWarning("Mesh is null.");
    return;
  }
  if (!material) {
    engine::Debug::LogWarning("Material is null.");
    return;
  }
  canvasRenderer->SetMaterial(material, mainTexture);
  // The canvas renderer takes vertex streams; the mesh's triangles index
  // them as they are.
  engine::VertexHelper vh;
  for (std::size_t i = 0; i < mesh->vertices.size(); ++i) {
    // uv and colors may be shorter than vertices; a vertex without an entry gets a default uv and
    // opaque white.
    const engine::Vector2 uv = i < mesh->uv.size() ? mesh->uv[i] : engine::Vector2();
    const engine::Color32 c = i < mesh->colors.size() ? engine::Color32(mesh->colors[i])
                                                      : engine::Color32(255, 255, 255, 255);
    vh.AddVert(mesh->vertices[i], c, engine::Vector4(uv.x, uv.y, 0, 0));
  }
  const int n = static_cast<int>(mesh->vertices.size());
  const auto& t = mesh->triangles;
  // A trailing incomplete triple is ignored: with 7 indices, i takes 0 and 3 and stops at 6. A
  // triangle with an index outside the vertices is dropped whole.
  for (std::size_t i = 0; i + 2 < t.size(); i += 3)
    if (t[i] >= 0 && t[i] < n && t[i + 1] >= 0 && t[i + 1] < n && t[i + 2] >= 0 && t[i + 2] < n)
      vh.AddTriangle(t[i], t[i + 1], t[i + 2]);
  canvasRenderer->SetMesh(vh);
  canvasRenderer->cull = false;
  canvasRenderer->DisableRectClipping();
}

// Nothing here rebuilds the geometry on enabling, so SetMesh must be called again before the mesh
// shows.
void UIMeshRenderer::OnDisable() {
  if (canvasRenderer) canvasRenderer->Clear();
}

// ---------------------------------------------------------------------------

UI3DRoot::UI3DRoot() = default;
UI3DRoot::~UI3DRoot() = default;

engine::Handle<UI3DRoot> UI3DRoot::Instance() { return LastStarted(); }

void UI3DRoot::Start() {
  LastStarted() = engine::Handle<UI3DRoot>(this);
  SyncRotation();
  if (auto root = GetComponent<engine::UIRoot>()) {
    // The scale is brought up to date once before the widget root is switched off.
    root->UpdateScale();
    root->set_enabled(false);
  }
}

void UI3DRoot::SyncRotation() {
  auto camera = CameraManager::Instance().Main();
  if (!camera) return;
  transform().set_rotation(camera->transform().rotation());
}

engine::Handle<engine::UIPanel> UI3DRoot::getLayer(int layer) {
  // A stored handle that has become null counts as missing, and the new panel then replaces it in
  // the map.
  if (auto it = mUILayers.find(layer); it != mUILayers.end() && it->second) return it->second;
  auto go = engine::GameObject::Create(std::string(LayerName) + std::to_string(layer));
  engine::Transform& t = go->transform();
  t.SetParent(&transform(), false);
  t.set_localPosition(engine::Vector3());
  t.set_localScale(engine::Vector3(1, 1, 1));
  t.set_localRotation(engine::Quaternion::identity);
  go->set_layer(gameObject()->layer());
  auto panel = go->AddComponent<engine::UIPanel>();
  panel->depth = 1;
  panel->renderQueue = engine::UIPanel::RenderQueue::StartAt;
  panel->startingRenderQueue = LayerRenderQueue;
  mUILayers[layer] = panel;
  return panel;
}

void UI3DRoot::Set3DUI(engine::Transform* target, int layer) {
  if (!target) return;
  auto panel = getLayer(layer);
  target->SetParent(&panel->transform(), true);
  for (auto& w : target->gameObject()->GetComponentsInChildren<engine::UIRect>(true)) {
    w->UpdateAnchors();
  }
}

void UI3DRoot::Set3DUI(const engine::Handle<engine::GameObject>& target, int layer) {
  if (target) Set3DUI(&target->transform(), layer);
}

void UI3DRoot::ShowLayer(int layer, bool show) {
  auto panel = getLayer(layer);
  const float s = show ? 1.0f : 0.0f;
  // Only the scale changes, so the layer's objects stay active while hidden. A layer that does not
  // exist yet is created, even when it is to be hidden.
  panel->transform().set_localScale(engine::Vector3(s, s, s));
}

void UI3DRoot::SetUIPosition(const engine::Handle<engine::GameObject>& target, float x, float y,
                             float z) {
  if (!target) return;
  engine::Transform& t = target->transform();
  engine::Transform* parent = t.parent();
  const engine::Vector3 ps = parent ? parent->localScale() : engine::Vector3(1, 1, 1);
  // A world position cannot be turned into a local one under a zero scale, as that would divide by
  // zero. The parent is therefore set to scale 1 for the assignment and back to 0 after it. Only
  // the direct parent is tested, and the root itself is left alone.
  const bool hidden =
      parent && parent != &transform() && ps.x == 0.0f && ps.y == 0.0f && ps.z == 0.0f;
  if (hidden) parent->set_localScale(engine::Vector3(1, 1, 1));
  t.set_position(engine::Vector3(x, y, z));
  if (hidden) parent->set_localScale(engine::Vector3(0, 0, 0));
}

ENGINE_REGISTER_COMPONENT(UIMeshRenderer);
ENGINE_REGISTER_COMPONENT(UI3DRoot);

namespace {

// What the mesh component draws is set in the scene or template, by asset
// name; its canvas renderer is taken when it is created.
bool RegisterUi3DFields() {
  engine::FieldTable<UIMeshRenderer>()
      .Field("mesh", &UIMeshRenderer::mesh)
      .Field("material", &UIMeshRenderer::material)
      .Field("mainTexture", &UIMeshRenderer::mainTexture)
      .Register();
  engine::FieldTable<UI3DRoot>().Field("isSyncRotation", &UI3DRoot::isSyncRotation).Register();
  return true;
}

// Initialising this constant is what runs the registration, before any code asks for the fields;
// its value is not read.
[[maybe_unused]] const bool kUi3DFieldsRegistered = RegisterUi3DFields();

}  // namespace

}  // namespace Korvane

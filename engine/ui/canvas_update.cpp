#include "engine/ui/canvas_update.h"

#include <algorithm>

#include "engine/runtime/log.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"

namespace engine {

// ---------------------------------------------------------------------------
// CanvasRenderer

CanvasRenderer::CanvasRenderer() = default;
CanvasRenderer::~CanvasRenderer() = default;

void CanvasRenderer::SetMesh(const VertexHelper& mesh) {
  vertices_ = mesh.vertices();
  triangles_ = mesh.indices();
  ++mesh_version_;
}

void CanvasRenderer::Clear() {
  vertices_.clear();
  triangles_.clear();
  material_ = nullptr;
  texture_ = nullptr;
}

void CanvasRenderer::SetMaterial(const Handle<Material>& material, const Handle<Object>& texture) {
  material_ = material;
  texture_ = texture;
}

void CanvasRenderer::EnableRectClipping(const Rect& rect) {
  clipping_ = true;
  clip_rect_ = rect;
}

void CanvasRenderer::DisableRectClipping() {
  clipping_ = false;
  clip_rect_ = Rect();
}

// ---------------------------------------------------------------------------
// BaseMeshEffect

BaseMeshEffect::BaseMeshEffect() = default;
BaseMeshEffect::~BaseMeshEffect() = default;

Graphic* BaseMeshEffect::graphic() const {
  auto go = gameObject();
  return go ? go->GetComponent<Graphic>().Get() : nullptr;
}

void BaseMeshEffect::MarkDirty() {
  if (Graphic* g = graphic()) g->SetVerticesDirty();
}

// ---------------------------------------------------------------------------
// CanvasUpdateRegistry

namespace {

struct RegistryState {
  std::vector<Handle<Graphic>> queue;
  bool rebuilding = false;
};

RegistryState& State() {
  static RegistryState state;
  return state;
}

}  // namespace

void CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(Graphic& graphic) {
  auto& q = State().queue;
  Handle<Graphic> h(&graphic);
  if (std::find(q.begin(), q.end(), h) == q.end()) q.push_back(h);
}

void CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(Graphic& graphic) {
  std::erase(State().queue, Handle<Graphic>(&graphic));
}

bool CanvasUpdateRegistry::IsRebuildingGraphics() { return State().rebuilding; }

void CanvasUpdateRegistry::PerformUpdate() {
  RegistryState& s = State();
  if (s.rebuilding) return;
  LayoutRebuilder::RebuildPending();
  // Graphics marked while this pass runs go into the fresh queue: the next pass.
  auto queue = std::move(s.queue);
  s.queue.clear();
  s.rebuilding = true;
  for (const auto& h : queue) {
    Graphic* g = h.Get();
    if (g == nullptr) continue;
    try {
      g->Rebuild();
    } catch (const std::exception& e) {
      Debug::LogException(e);
    }
  }
  s.rebuilding = false;
}

ENGINE_REGISTER_COMPONENT(CanvasRenderer);
ENGINE_REGISTER_COMPONENT(BaseMeshEffect);

}  // namespace engine

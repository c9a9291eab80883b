/*
 * Holds what each UI renderer is to draw and runs the pass that brings marked graphics up to date.
 * Graphics join a process-wide queue without duplicates; PerformUpdate settles layout, takes the
 * whole queue, rebuilds each graphic and then recomputes mask clipping. Queue entries are handles,
 * so a graphic destroyed while waiting is skipped. Mesh effects feed the same flow by marking
 * their object's graphic dirty. The state is shared with no locking, so calls must come from one
 * thread.
 */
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

// The element's rectangle on the screen plane (world x and y; screen pixels
// under an overlay).
Rect WorldRect(const RectTransform& rt) {
  const auto c = rt.GetWorldCorners();
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (const auto& p : c) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return Rect::MinMaxRect(x0, y0, x1, y1);
}

// Clips each maskable graphic to the rectangle every enabled RectMask2D on
// its object and above it leaves, and culls it when nothing of it is left.
// Only graphics below a mask, and the ones clipped in the last pass, are
// looked at.
void UpdateClipping() {
  // Kept between passes so that graphics no longer under a mask can have their clipping undone.
  static std::vector<Handle<CanvasRenderer>> last_clipped;
  const auto& masks = RectMask2D::enabledMasks();
  // With no masks left, one more pass still runs while last_clipped has entries, to release them.
  if (masks.empty() && last_clipped.empty()) return;
  std::vector<Handle<MaskableGraphic>> graphics;
  for (const auto& m : masks) {
    if (!m || !m->isActiveAndEnabled()) continue;
    // Nested masks reach the same graphic more than once, so it is added only the first time.
    for (const auto& g : m->gameObject()->GetComponentsInChildren<MaskableGraphic>())
      if (std::find(graphics.begin(), graphics.end(), g) == graphics.end()) graphics.push_back(g);
  }
  std::vector<Handle<CanvasRenderer>> clipped_now;
  for (const auto& h : graphics) {
    MaskableGraphic* g = h.Get();
    if (g == nullptr || !g->isActiveAndEnabled() || !g->maskable) continue;
    auto renderer = g->gameObject()->GetComponent<CanvasRenderer>();
    if (!renderer) continue;
    bool clipped = false;
    Rect clip;
    for (Transform* t = &g->transform(); t != nullptr; t = t->parent()) {
      auto go = t->gameObject();
      if (!go) break;
      auto mask = go->GetComponent<RectMask2D>();
      // A disabled mask is passed over, and the walk goes on to masks above it.
      if (!mask || !mask->isActiveAndEnabled()) continue;
      const Rect r = WorldRect(mask->rectTransform());
      if (!clipped) {
        clip = r;
        clipped = true;
        continue;
      }
      // The overlap, empty (not negative) when the masks do not meet.
      const float x0 = std::max(clip.xMin(), r.xMin());
      const float y0 = std::max(clip.yMin(), r.yMin());
      // Spans 0 to 100 and 150 to 200 give x0 = 150 and a right edge of max(150, 100) = 150, so
      // the width is 0 instead of -50.
      clip = Rect::MinMaxRect(x0, y0, std::max(x0, std::min(clip.xMax(), r.xMax())),
                              std::max(y0, std::min(clip.yMax(), r.yMax())));
    }
    if (!clipped) continue;
    renderer->EnableRectClipping(clip);
    renderer->cull = !WorldRect(g->rectTransform()).Overlaps(clip);
    clipped_now.push_back(renderer);
  }
  for (const auto& r : last_clipped) {
    if (!r || std::find(clipped_now.begin(), clipped_now.end(), r) != clipped_now.end()) continue;
    r->DisableRectClipping();
    // The flag was set along with the clipping, so it is cleared with it; otherwise a graphic
    // freed from its mask could stay culled.
    r->cull = false;
  }
  last_clipped = std::move(clipped_now);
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
  // A rebuild that asks for an update, for example through ForceUpdateCanvases, returns here
  // instead of starting a nested pass.
  if (s.rebuilding) return;
  // Comes before the queue is taken, so graphics marked during layout are rebuilt in this same
  // pass.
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
      // One graphic's failure is logged and the rest of the queue still runs.
      Debug::LogException(e);
    }
  }
  s.rebuilding = false;
  // Runs after the rebuilds and even when the queue was empty, as masks can move without a graphic
  // being marked.
  UpdateClipping();
}

ENGINE_REGISTER_COMPONENT(CanvasRenderer);
ENGINE_REGISTER_ABSTRACT_COMPONENT(BaseMeshEffect);

}  // namespace engine

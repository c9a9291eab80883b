/*
 * Finds how canvases relate, works out the scale from canvas units to pixels and keeps root
 * layouts current. Camera, scale and sorting questions asked of a nested canvas are answered by
 * walking up the parents on each call, with no cached result, so reparenting takes effect at once.
 * A root's scale comes from an enabled scaler on the same object, else from its own stored factor.
 * Layout is driven from roots only, each frame or on demand, and group checks use the same upward
 * walk.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/graphics/camera.h"
#include "engine/graphics/renderer.h"
#include "engine/runtime/application.h"
#include "engine/runtime/log.h"
#include "engine/ui/canvas_update.h"
#include "engine/ui/layout.h"

namespace engine {

namespace {

GameObject* ParentObject(const GameObject& go) {
  Transform* parent = go.transform().parent();
  return parent == nullptr ? nullptr : parent->gameObject().Get();
}

}  // namespace

// ---------------------------------------------------------------------------
// Canvas

Canvas::Canvas() = default;
Canvas::~Canvas() = default;

Canvas* Canvas::parentCanvas() const {
  auto go = gameObject();
  if (!go) return nullptr;
  // Starts at the parent, so a canvas on this same object is not found.
  for (GameObject* g = ParentObject(*go); g != nullptr; g = ParentObject(*g))
    if (Canvas* c = g->GetComponent<Canvas>().Get()) return c;
  return nullptr;
}

int Canvas::sortingLayerID() const { return SortingLayer::NameToID(sortingLayerName); }

Handle<Camera> Canvas::worldCamera() const { return world_camera_.As<Camera>(); }
void Canvas::set_worldCamera(const Handle<Camera>& camera) { world_camera_ = camera; }

Camera* Canvas::eventCamera() const {
  const Canvas& root = rootCanvas();
  // The root's mode decides; a nested canvas's own renderMode is not read.
  switch (root.renderMode) {
    case RenderMode::ScreenSpaceOverlay:
      return nullptr;
    case RenderMode::ScreenSpaceCamera:
      return root.worldCamera().Get();
    case RenderMode::WorldSpace:
      if (Camera* c = root.worldCamera().Get()) return c;
      return Camera::main().Get();
  }
  return nullptr;
}

bool Canvas::isRootCanvas() const { return parentCanvas() == nullptr; }

Canvas& Canvas::rootCanvas() const {
  const Canvas* c = this;
  while (Canvas* p = c->parentCanvas()) c = p;
  return const_cast<Canvas&>(*c);
}

const Canvas& Canvas::sortingCanvas() const {
  const Canvas* c = this;
  while (!c->overrideSorting) {
    Canvas* p = c->parentCanvas();
    if (p == nullptr) break;
    c = p;
  }
  return *c;
}

float Canvas::scaleFactor() const {
  const Canvas& root = rootCanvas();
  if (auto go = root.gameObject()) {
    if (auto scaler = go->GetComponent<CanvasScaler>(); scaler && scaler->enabled()) {
      const float f = scaler->ComputeScaleFactor();
      // Constant pixel mode hands back its public field unchecked, so 0, negative, NaN and
      // infinite factors become 1 here. The canvas's own factor is not used in that case.
      return f > 0.0f && std::isfinite(f) ? f : 1.0f;
    }
  }
  return root.own_scale_factor_;
}

void Canvas::set_scaleFactor(float factor) {
  if (!(factor > 0.0f) || !std::isfinite(factor)) {
    Debug::LogError("Canvas.scaleFactor must be a positive number; the value is left at " +
                    std::to_string(own_scale_factor_));
    return;
  }
  // Stored on this canvas, but scaleFactor() reads the root's: a value set on a nested canvas has
  // no effect until it becomes a root.
  own_scale_factor_ = factor;
}

void Canvas::OnAwake() { rectTransform(); }

void Canvas::LateUpdate() {
  if (!isRootCanvas()) return;
  LayoutRebuilder::RebuildPending();
  RectTransform& rt = rectTransform();
  LayoutRebuilder::ForceRebuildLayoutImmediate(rt);
  // Comes after the layout pass so it works on the sizes that pass has set.
  rt.ForceUpdateRectTransforms();
}

void Canvas::ForceUpdateCanvases() {
  LayoutRebuilder::RebuildPending();
  for (const auto& canvas : FindObjectsOfType<Canvas>()) {
    if (!canvas || !canvas->enabled() || !canvas->isRootCanvas()) continue;
    RectTransform& rt = canvas->rectTransform();
    LayoutRebuilder::ForceRebuildLayoutImmediate(rt);
    rt.ForceUpdateRectTransforms();
  }
  // The graphics waiting for the frame's rebuild are brought up to date too.
  CanvasUpdateRegistry::PerformUpdate();
}

// ---------------------------------------------------------------------------
// CanvasScaler

CanvasScaler::CanvasScaler() = default;
CanvasScaler::~CanvasScaler() = default;

float CanvasScaler::ComputeScaleFactor() const {
  const float w = static_cast<float>(Screen::width());
  const float h = static_cast<float>(Screen::height());
  switch (uiScaleMode) {
    case ScaleMode::ConstantPixelSize:
      return scaleFactor;
    case ScaleMode::ScaleWithScreenSize: {
      // Zero, negative or NaN sides would make the ratios or their logarithms meaningless, so they
      // give 1 before any division.
      if (!(referenceResolution.x > 0.0f) || !(referenceResolution.y > 0.0f) || !(w > 0.0f) ||
          !(h > 0.0f))
        return 1.0f;
      const float by_width = w / referenceResolution.x;
      const float by_height = h / referenceResolution.y;
      switch (screenMatchMode) {
        case ScreenMatchMode::Expand:
          // A 1024x768 screen against 1280x720 gives 0.8 and about 1.07; taking 0.8 keeps the
          // whole reference area on screen.
          return std::min(by_width, by_height);
        case ScreenMatchMode::Shrink:
          return std::max(by_width, by_height);
        case ScreenMatchMode::MatchWidthOrHeight:
        default: {
          // Blending in log space keeps a 2x wider and 2x narrower screen
          // symmetric around the reference.
          const float log_blend =
              Mathf::Lerp(std::log2(by_width), std::log2(by_height), matchWidthOrHeight);
          // For 2436x1125 against 1280x720 at weight 0.5, the ratios 1.903 and 1.5625 give their
          // geometric mean, about 1.724.
          return std::exp2(log_blend);
        }
      }
    }
    case ScaleMode::ConstantPhysicalSize: {
      float dpi = Screen::dpi();
      if (!(dpi > 0.0f)) dpi = fallbackScreenDPI;
      float per_inch = 72.0f;
      switch (physicalUnit) {
        case Unit::Centimeters:
          per_inch = 2.54f;
          break;
        case Unit::Millimeters:
          per_inch = 25.4f;
          break;
        case Unit::Inches:
          per_inch = 1.0f;
          break;
        case Unit::Points:
          per_inch = 72.0f;
          break;
        case Unit::Picas:
          per_inch = 6.0f;
          break;
      }
      // Pixels per inch over units per inch is pixels per unit: 320 dpi in points gives 320 / 72,
      // about 4.44.
      return dpi / per_inch;
    }
  }
  return 1.0f;
}

// ---------------------------------------------------------------------------
// CanvasGroup

CanvasGroup::CanvasGroup() = default;
CanvasGroup::~CanvasGroup() = default;

bool CanvasGroup::IsRaycastLocationValid(Vector2 /*screen_point*/, const Camera* /*event_camera*/) {
  return blocksRaycasts;
}

bool CanvasGroupsAllowInteraction(const GameObject& go) {
  for (const GameObject* g = &go; g != nullptr; g = ParentObject(*g)) {
    bool stop = false;
    for (const auto& group : g->GetComponents<CanvasGroup>()) {
      if (!group->enabled()) continue;
      if (!group->interactable) return false;
      // Only noted here, since a later group on the same object can still forbid interaction; the
      // walk stops once all of them are checked.
      if (group->ignoreParentGroups) stop = true;
    }
    if (stop) return true;
  }
  return true;
}

ENGINE_REGISTER_COMPONENT(Canvas);
ENGINE_REGISTER_COMPONENT(CanvasScaler);
ENGINE_REGISTER_COMPONENT(CanvasGroup);

}  // namespace engine

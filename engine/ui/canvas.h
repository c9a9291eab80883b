#pragma once
// Canvases, their scaler and canvas groups.
//
//   auto root = engine::GameObject::Create("UIRoot");
//   auto canvas = root->AddComponent<engine::Canvas>();    // overlay by default
//   auto scaler = root->AddComponent<engine::CanvasScaler>();
//   scaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;
//   scaler->referenceResolution = {1280, 720};
//   root->AddComponent<engine::GraphicRaycaster>();       // event_system.h
//
// A root canvas (one with no canvas above it) that is not in world space
// sizes its RectTransform to the screen (see rect_transform.h); with a
// camera (camera space) it is placed planeDistance in front of the camera,
// facing it and filling its view. Nested canvases are laid out like any
// other element; with overrideSorting they sort by their own sortingOrder,
// otherwise by their parent's.
//
// Each frame, in its LateUpdate, an enabled root canvas brings the layout of
// its elements up to date (layout.h), as the original toolkit does before
// it draws.
//
// Plain values are public fields; values with rules have accessors.

#include <string>
#include <string_view>

#include "engine/math/math.h"
#include "engine/ui/behaviour.h"

namespace engine {

class Camera;

// Numbered as the original engine numbers them.
enum class RenderMode : int { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

// A component that can refuse ray-cast hits on its object and below it
// (canvas groups, masks, graphics with a custom hit shape).
class ICanvasRaycastFilter {
 public:
  virtual ~ICanvasRaycastFilter() = default;
  // Screen pixels from the lower-left corner; the camera is null for overlay
  // canvases.
  virtual bool IsRaycastLocationValid(Vector2 screen_point, const Camera* event_camera) = 0;
};

class Canvas : public UIBehaviour {
  ENGINE_TYPE(Canvas, "engine.Canvas")

  Canvas();
  ~Canvas() override;

  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  bool overrideSorting = false;
  int sortingOrder = 0;
  // A sorting layer's name (engine/graphics/renderer.h); unknown names sort as "Default".
  std::string sortingLayerName = "Default";
  // In front of the camera of a camera-space canvas, in world units.
  float planeDistance = 100.0f;
  float referencePixelsPerUnit = 100.0f;
  bool pixelPerfect = false;
  // The vertex channels beyond position, colour and uv0 that the canvas's
  // shaders receive (canvas_update.h's AdditionalCanvasShaderChannels flags).
  int additionalShaderChannels = 0;

  int sortingLayerID() const;

  // The camera a camera-space or world-space canvas is seen through. A
  // camera-space canvas without one behaves as an overlay; a world-space one
  // without one is seen through the main camera.
  Handle<Camera> worldCamera() const;
  void set_worldCamera(const Handle<Camera>& camera);
  // The camera pointers reach this canvas's elements through: none for an
  // overlay (or a camera-space canvas without a camera), otherwise the root
  // canvas's camera (the main camera for world space without one).
  Camera* eventCamera() const;

  // The scale from canvas units to screen pixels: the root canvas's, which is
  // its scaler's when it has an enabled one, otherwise the value set here
  // (1 unless set). Values <= 0 are refused (logged).
  float scaleFactor() const;
  void set_scaleFactor(float factor);

  // No canvas above this one.
  bool isRootCanvas() const;
  // The topmost canvas at or above this one.
  Canvas& rootCanvas() const;
  // The nearest canvas above this one; null for a root.
  Canvas* parentCanvas() const;
  // The canvas whose order this canvas's elements sort by: this one when it
  // is a root or overrides sorting, otherwise its parent's.
  const Canvas& sortingCanvas() const;

  // Brings every root canvas's rectangle and layout, and every graphic
  // marked for rebuild, up to date now.
  static void ForceUpdateCanvases();

 protected:
  void OnAwake() override;
  void LateUpdate() override;

 private:
  float own_scale_factor_ = 1.0f;
  // Camera is not complete here; the handle is narrowed where it is read.
  Handle<Behaviour> world_camera_;
};

class CanvasScaler : public UIBehaviour {
  ENGINE_TYPE(CanvasScaler, "engine.UI.CanvasScaler")

  // Numbered as the original toolkit numbers them.
  enum class ScaleMode : int {
    ConstantPixelSize = 0,
    ScaleWithScreenSize = 1,
    ConstantPhysicalSize = 2
  };
  enum class ScreenMatchMode : int { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };
  enum class Unit : int { Centimeters = 0, Millimeters = 1, Inches = 2, Points = 3, Picas = 4 };

  CanvasScaler();
  ~CanvasScaler() override;

  ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
  // ConstantPixelSize.
  float scaleFactor = 1.0f;
  float referencePixelsPerUnit = 100.0f;
  // ScaleWithScreenSize.
  Vector2 referenceResolution{800.0f, 600.0f};
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  // 0 keeps the reference width, 1 the reference height, values between
  // blend the two logarithmically.
  float matchWidthOrHeight = 0.0f;
  // ConstantPhysicalSize.
  Unit physicalUnit = Unit::Points;
  float fallbackScreenDPI = 96.0f;
  float defaultSpriteDPI = 96.0f;

  // The scale factor for the current screen (Screen in engine/runtime/application.h). A
  // reference resolution with a side <= 0 gives 1.
  float ComputeScaleFactor() const;
};

// Fades and switches off the interaction of everything below its object.
class CanvasGroup : public Behaviour, public ICanvasRaycastFilter {
  ENGINE_TYPE(CanvasGroup, "engine.CanvasGroup")

  CanvasGroup();
  ~CanvasGroup() override;

  float alpha = 1.0f;
  // Selectables below a group with interactable off do not react.
  bool interactable = true;
  // Graphics below a group with blocksRaycasts off take no pointer hits.
  bool blocksRaycasts = true;
  // Groups above this one have no effect below it.
  bool ignoreParentGroups = false;

  bool IsRaycastLocationValid(Vector2 screen_point, const Camera* event_camera) override;
};

// Whether the groups on the object and above it let its selectables react:
// enabled groups up to the first one that ignores its parents.
bool CanvasGroupsAllowInteraction(const GameObject& go);

}  // namespace engine

#pragma once
// Interface content outside the canvas toolkit.
//
// UIMeshRenderer hands a ready-made mesh with its own material and texture
// straight to the object's canvas renderer. UI3DRoot is the root of the
// world-space interface built with the retained-mode widget toolkit: widgets
// live under numbered layer panels ("Layer" + number) made on demand, and the
// root turns to face the main camera when asked. Main thread only.

#include <map>

#include "engine/graphics/assets.h"
#include "engine/object/game_object.h"
#include "engine/ui/canvas_update.h"
#include "engine/ui/retained_widgets.h"

namespace Korvane {

class UIMeshRenderer : public engine::Behaviour {
  ENGINE_TYPE(UIMeshRenderer, "UIMeshRenderer")

  UIMeshRenderer();
  ~UIMeshRenderer() override;

  engine::Handle<engine::Mesh> mesh;
  engine::Handle<engine::Material> material;
  engine::Handle<engine::Texture2D> mainTexture;
  engine::Handle<engine::CanvasRenderer> canvasRenderer;

  // Clears the renderer, then hands it texture, material and mesh (logged
  // and stopped when the mesh or the material is missing).
  void SetMesh();

 protected:
  void Awake() override;
  void OnDisable() override;
};

class UI3DRoot : public engine::Behaviour {
  ENGINE_TYPE(UI3DRoot, "UI3DRoot")

  static constexpr const char* LayerName = "Layer";
  // The render queue the layer panels start at.
  static constexpr int LayerRenderQueue = 3300;

  UI3DRoot();
  ~UI3DRoot() override;

  // The root that started last; null before any.
  static engine::Handle<UI3DRoot> Instance();

  bool isSyncRotation = true;

  // Turns the root to the main camera's rotation; nothing without one.
  void SyncRotation();
  // Puts the transform under the layer's panel and refreshes every widget
  // below it, inactive ones included.
  void Set3DUI(engine::Transform* target, int layer);
  void Set3DUI(const engine::Handle<engine::GameObject>& target, int layer);
  void ShowLayer(int layer, bool show);
  void SetUIPosition(const engine::Handle<engine::GameObject>& target, float x, float y, float z);
  void SetSyncRotation(bool on) { isSyncRotation = on; }
  // The layer's panel, made when missing.
  engine::Handle<engine::UIPanel> getLayer(int layer);

 protected:
  void Start() override;

 private:
  std::map<int, engine::Handle<engine::UIPanel>> mUILayers;
};

}  // namespace Korvane

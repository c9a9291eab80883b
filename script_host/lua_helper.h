#pragma once
// LuaHelper: the script-facing environment component. This part keeps the
// eight full-screen UI layers under the UI root ("Layer0" to "Layer7") and
// the sort orders of the panels placed on them: every panel on layer L gets a
// canvas of its own that sorts independently, with the order
//
//   3000 * L + 1 + 50 * (its position among the layer's children)
//
// so that a higher layer always draws above a lower one and, within a layer,
// a later panel above an earlier one. When a panel's order changes, its
// directly nested canvases and the particle effects below it move by the same
// amount; a child named "FX_login" keeps its own orders.
//
//   LuaHelper::AddAllLayer(uiRoot, 8);
//   LuaHelper::AddChild(2, panel);            // last on layer 2: 6001, 6051, ...
//   LuaHelper::AddChildByIndex(2, panel, 0);  // first on layer 2
//
// One instance, attached by GameApp::Init; the layer state is static, as
// scripts reach it through the class. Main thread only.

#include <functional>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/transform.h"
#include "engine/ui_canvas.h"
#include "engine/ui_graphic.h"

namespace Korvane {

class LuaHelper : public engine::Behaviour {
  ENGINE_TYPE(LuaHelper, "Korvane.LuaHelper")

  LuaHelper();
  ~LuaHelper() override;

  // --- State (static unless noted) ---

  static inline engine::Handle<LuaHelper> _instance;
  static inline engine::Handle<engine::GameObject> mUI3DRoot;
  // Read and written by scripts; the framework never reads it.
  static inline int PackerType = 0;
  // The layer objects; index = layer number.
  static inline std::vector<engine::Handle<engine::GameObject>> _uiLayers;
  static inline engine::Handle<engine::RawImage> _postBlur;
  static inline engine::Handle<engine::Transform> blurTf;
  static inline engine::Handle<engine::Canvas> blurCanvas;
  static inline engine::Handle<engine::GameObject> blurGo;
  static inline engine::Handle<engine::GameObject> blurGoNormal;
  static inline engine::Handle<engine::GameObject> blurGoGuide;
  static inline engine::Handle<engine::GameObject> cachePanel;
  static inline int uiLayercSortOrderInterval = 3000;
  static inline int canvasSortOrderInterval = 50;
  // The frame-rate panel (instance field), set by GameApp::Init.
  engine::Handle<engine::GameObject> fps;

  // Sets the orders of the particle effect at an object and below it to
  // their recorded base orders plus an offset (object, offset). The helper
  // library's SetEffectSortOrder is put here once it exists; while it is
  // empty, effects below a re-ordered panel keep their orders.
  static inline std::function<void(const engine::Handle<engine::GameObject>&, int)> EffectSortOrderAction;

  static engine::Handle<LuaHelper> Instance() { return _instance; }
  // The panel manager's UI root (GameApp::UIRoot).
  static engine::Handle<engine::GameObject> UIRoot();

  // --- UI layers ---

  // Builds layerCount layers under root and finds the blur objects
  // "BlurImage" and "BlurImageGuide". Calling it again appends further
  // layers. Throws std::invalid_argument without a root.
  static void AddAllLayer(const engine::Handle<engine::GameObject>& root, int layerCount);
  // AddChildByIndex(layer, panel, -1).
  static void AddChild(int layer, const engine::Handle<engine::GameObject>& panel);
  // Puts a panel on a layer at a position (-1: last, on top) and renumbers the
  // orders of the layer. A layer that was not built throws std::out_of_range.
  static void AddChildByIndex(int layer, const engine::Handle<engine::GameObject>& panel, int index);
  // Parents an object under any parent, with no canvas and no order change.
  static void AddChild2(const engine::Handle<engine::GameObject>& parent,
                        const engine::Handle<engine::GameObject>& panel);
  // Sets a panel's canvas order and shifts its children by the same amount.
  static void ResetCanvasOrder(engine::Transform& trans, int parentSortOrder);
  static void SetLayerActive(int layer, bool active);
  // The order of the canvas on obj; std::invalid_argument without one.
  static int GetSortOrderByObj(const engine::Handle<engine::GameObject>& obj);
  // Gives obj a canvas that sorts independently at order, and a raycaster.
  static void SetCanvasSortOrder(const engine::Handle<engine::GameObject>& obj, int order);
  // A full-screen holder "CacheUIPanel", first under the UI root, made on the
  // first read.
  static engine::Handle<engine::GameObject> CachePanel();

  // The sort order of a panel at a position on a layer.
  static int PanelSortOrder(int layer, int position) {
    return uiLayercSortOrderInterval * layer + 1 + canvasSortOrderInterval * position;
  }

  // Forgets the static state (a new engine world).
  static void ResetStatics();

 protected:
  void Awake() override;

 private:
  static engine::GameObject& LayerObject(int layer);
};

}  // namespace Korvane

#pragma once
// The full-screen UI layers under the UI root ("Layer0", "Layer1", ...) and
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
//   UILayers::AddLayers(uiRoot, 8, "AddAllLayer");
//   UILayers::AddChildByIndex(2, panel, -1);  // last on layer 2: 6001, 6051, ...
//   UILayers::AddChildByIndex(2, panel, 0);   // first on layer 2
//
// The script helper library (LuaHelper) builds the layers when the script
// host starts and offers these operations to scripts; the launcher's panel
// manager places its panels with them. The state is process-wide. Main
// thread only.

#include <functional>
#include <string_view>
#include <vector>

#include "engine/object/game_object.h"
#include "engine/object/transform.h"
#include "engine/ui/rect_transform.h"

namespace Korvane {

class UILayers {
 public:
  // The layer objects; index = layer number.
  static inline std::vector<engine::Handle<engine::GameObject>> layers;
  static inline int layerSortOrderInterval = 3000;
  static inline int canvasSortOrderInterval = 50;

  // Sets the orders of the particle effect at an object and below it to
  // their recorded base orders plus an offset (object, offset): the helper
  // library's SetEffectSortOrder, set by the client's start-up
  // (ConnectScriptApi). While it is empty, effects below a re-ordered panel
  // keep their orders.
  static inline std::function<void(const engine::Handle<engine::GameObject>&, int)>
      EffectSortOrderAction;

  // Builds layerCount layers under root; calling it again appends further
  // layers. Throws std::invalid_argument without a root, naming operation.
  static void AddLayers(const engine::Handle<engine::GameObject>& root, int layerCount,
                        std::string_view operation);
  // Puts a panel on a layer at a position (-1: last, on top) and renumbers the
  // orders of the layer. A layer that was not built throws std::out_of_range.
  static void AddChildByIndex(int layer, const engine::Handle<engine::GameObject>& panel,
                              int index);
  // Parents an object under any parent, with no canvas and no order change.
  static void AddChild2(const engine::Handle<engine::GameObject>& parent,
                        const engine::Handle<engine::GameObject>& panel);
  // Sets a panel's canvas order and shifts its children by the same amount.
  static void ResetCanvasOrder(engine::Transform& trans, int parentSortOrder);
  static void SetLayerActive(int layer, bool active);
  // The layer object; std::out_of_range for a layer that was not built or
  // has been destroyed.
  static engine::GameObject& Layer(int layer);

  // Anchors (0, 0) and (1, 1) with no offsets: the rectangle fills its
  // parent, as layers and other full-screen holders do.
  static void FillParent(engine::RectTransform& rect);

  // The sort order of a panel at a position on a layer.
  static int PanelSortOrder(int layer, int position) {
    return layerSortOrderInterval * layer + 1 + canvasSortOrderInterval * position;
  }

  // Forgets the layers (a new engine world).
  static void Reset();
};

}  // namespace Korvane

#pragma once
// LuaUtil for scripts: the UI rectangle of a canvas element (size delta,
// anchored position, offsets, pivot), layout elements, layout groups and
// content size fitters, image and text settings, the switching of canvases,
// the cost line of a request button and the drag bar of a panel. Bound as
// statics of `Korvane.LuaUtil`:
//
//   Korvane.LuaUtil.SetSizeDeltaX(item, 100)
//   local x, y = Korvane.LuaUtil.GetAnchoredPosition(item, 0, 0)
//   local bar = Korvane.LuaUtil.AddDragComponent(panel)
//
// The rectangle operations need a RectTransform on the object; without one
// they are a script error naming the operation (GetRectTransformRect answers
// 0, 0 instead). Operations taking a handle do nothing (or answer nothing)
// without an object. Main thread only.

#include "binding/out.h"
#include "engine/math/math.h"
#include "engine/object/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"

namespace Korvane {

class LInputField;
class LuaDragComponent;

struct LuaUtilUI {
  using GameObject = engine::GameObject;
  using GameObjectHandle = engine::Handle<engine::GameObject>;
  using OutFloat = Lua::Out<float>;

  // ---- UI rectangle ----
  static void GetRectTransformRect(GameObject& obj, OutFloat& width, OutFloat& height);
  static engine::Vector2 GetSizeDelta(GameObject& child);
  static float GetSizeDeltaX(GameObject& child);
  static float GetSizeDeltaY(GameObject& child);
  static void SetSizeDelta(GameObject& child, float x, float y);
  // The kept axis comes from the current rect size, not from the size delta:
  // on a stretched element the two differ.
  static void SetSizeDeltaX(GameObject& child, float x);
  static void SetSizeDeltaY(GameObject& child, float y);
  static void AddSizeDeltaX(GameObject& child, float x);
  static void AddSizeDeltaY(GameObject& child, float y);
  static void GetAnchoredPosition(GameObject& child, OutFloat& x, OutFloat& y);
  static float GetAnchoredPositionX(GameObject& child);
  static float GetAnchoredPositionY(GameObject& child);
  static void SetAnchoredPosition(GameObject& child, float x, float y);
  static void SetAnchoredPositionX(GameObject& child, float x);
  static void SetAnchoredPositionY(GameObject& child, float y);
  static void AddAnchoredPositionX(GameObject& child, float x);
  static void AddAnchoredPositionY(GameObject& child, float y);
  static void SetOffsetMin(GameObject& child, float left, float bottom);
  static void SetOffsetMax(GameObject& child, float right, float top);
  static void SetBottom(GameObject& child, float bottom);
  static float GetBottom(GameObject& obj);
  static void GetUIPosition(GameObject& obj, OutFloat& minX, OutFloat& minY, OutFloat& maxX,
                            OutFloat& maxY);
  static void SetPivotMiddle(GameObject& go);
  // Makes the element fill its parent, adding a RectTransform when needed.
  static void InitRectTransform(GameObject& obj);

  // ---- layout ----
  static void SetLayoutElementPHeight(GameObject& obj, float height);
  static void GetLayoutElementPHeight(GameObject& obj, OutFloat& height);
  static void SetLayoutElementMinWidth(GameObject& obj, float width);
  static void SetLayoutElementMinHeight(GameObject& obj, float height);
  static engine::Handle<engine::VerticalLayoutGroup> GetVerticalLayoutGroup(
      const GameObjectHandle& obj);
  static engine::Handle<engine::HorizontalLayoutGroup> GetHorizontalLayoutGroup(
      const GameObjectHandle& obj);
  // Adds a fitter to the preferred size on both axes; an existing one stays
  // as it is.
  static void AddContentSizeFitter(GameObject& obj);
  static void SetContentSizeFitterHorizontal(GameObject& obj, bool enable);
  static void SetContentSizeFitterVertical(GameObject& obj, bool enable);

  // ---- images, texts, canvases and widgets ----
  // 1 sliced, 2 tiled, 3 filled horizontally, anything else simple.
  static void SetImageType(engine::Image& img, int t);
  static void SetTextLowerCenter(const engine::Handle<engine::Text>& text);
  static void SetTextMiddleCenter(const engine::Handle<engine::Text>& text);
  // The object's canvas on or off; the object itself stays as it is.
  static void SetUIActive(GameObject& obj, bool active);
  // Every canvas on the object and its active descendants.
  static void SetAllCanvasActive(GameObject& go, bool isActive);
  static void UpdateCanvasEnabled(GameObject& go, bool enabled);
  static void SetKvInputFieldCharLimit(LInputField& input, int count);
  // Switches the cost line (child 0 of the button's vertical layout group)
  // and resizes the label (child 1) to make room for it.
  static void ShowReqCost(const GameObjectHandle& button, bool show);
  // The drag bar "dragBarXXXX" along the left edge of the panel's child "UI";
  // nothing when there is no "UI" or it has its bar already.
  static engine::Handle<LuaDragComponent> AddDragComponent(GameObject& go);
  // Adds a switched-off panel of the world-space widget toolkit.
  static void AddDisableUIPanel(const GameObjectHandle& go);
};

}  // namespace Korvane

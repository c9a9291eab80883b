// Korvane.LuaUtil: UI rectangles and layout.
//
//   Korvane.LuaUtil.SetSizeDeltaX(item, 100)
//   local minX, minY, maxX, maxY = Korvane.LuaUtil.GetUIPosition(item, 0, 0, 0, 0)
//   Korvane.LuaUtil.ShowReqCost(button, true)

#include "binding/binding.h"
#include "script_api/bind.h"
#include "script_api/lua_util_ui.h"
#include "ui/text/l_input_field.h"
#include "ui/bridge/lua_drag_component.h"

namespace Korvane {

// Adds the UI functions to the LuaUtil class whose builder is passed in, so scripts find them on
// that table and never see LuaUtilUI as a class. A function added to the struct cannot be called
// from scripts until it has an entry here. The string is the name scripts use and the one that
// appears in their error messages, so renaming it breaks callers even if the C++ name stays.
void BindLuaUtilUI(Lua::ClassBuilder<LuaUtil>& c) {
  using U = LuaUtilUI;
  // The parameter types come from the function pointers: a reference parameter rejects nil as a
  // bad argument, a handle parameter lets nil through to the function, and an OutFloat takes a
  // placeholder and comes back as an extra result. Each name must keep a single overload, since
  // with two of them `&U::Name` would be ambiguous here and need a cast.
  c.Static("GetRectTransformRect", &U::GetRectTransformRect)
      .Static("GetSizeDelta", &U::GetSizeDelta)
      .Static("GetSizeDeltaX", &U::GetSizeDeltaX)
      .Static("GetSizeDeltaY", &U::GetSizeDeltaY)
      .Static("SetSizeDelta", &U::SetSizeDelta)
      .Static("SetSizeDeltaX", &U::SetSizeDeltaX)
      .Static("SetSizeDeltaY", &U::SetSizeDeltaY)
      .Static("AddSizeDeltaX", &U::AddSizeDeltaX)
      .Static("AddSizeDeltaY", &U::AddSizeDeltaY)
      .Static("GetAnchoredPosition", &U::GetAnchoredPosition)
      .Static("GetAnchoredPositionX", &U::GetAnchoredPositionX)
      .Static("GetAnchoredPositionY", &U::GetAnchoredPositionY)
      .Static("SetAnchoredPosition", &U::SetAnchoredPosition)
      .Static("SetAnchoredPositionX", &U::SetAnchoredPositionX)
      .Static("SetAnchoredPositionY", &U::SetAnchoredPositionY)
      .Static("AddAnchoredPositionX", &U::AddAnchoredPositionX)
      .Static("AddAnchoredPositionY", &U::AddAnchoredPositionY)
      .Static("SetOffsetMin", &U::SetOffsetMin)
      .Static("SetOffsetMax", &U::SetOffsetMax)
      .Static("SetBottom", &U::SetBottom)
      .Static("GetBottom", &U::GetBottom)
      .Static("GetUIPosition", &U::GetUIPosition)
      .Static("SetPivotMiddle", &U::SetPivotMiddle)
      .Static("InitRectTransform", &U::InitRectTransform)
      .Static("SetLayoutElementPHeight", &U::SetLayoutElementPHeight)
      .Static("GetLayoutElementPHeight", &U::GetLayoutElementPHeight)
      .Static("SetLayoutElementMinWidth", &U::SetLayoutElementMinWidth)
      .Static("SetLayoutElementMinHeight", &U::SetLayoutElementMinHeight)
      .Static("GetVerticalLayoutGroup", &U::GetVerticalLayoutGroup)
      .Static("GetHorizontalLayoutGroup", &U::GetHorizontalLayoutGroup)
      .Static("AddContentSizeFitter", &U::AddContentSizeFitter)
      .Static("SetContentSizeFitterHorizontal", &U::SetContentSizeFitterHorizontal)
      .Static("SetContentSizeFitterVertical", &U::SetContentSizeFitterVertical)
      .Static("SetImageType", &U::SetImageType)
      .Static("SetTextLowerCenter", &U::SetTextLowerCenter)
      .Static("SetTextMiddleCenter", &U::SetTextMiddleCenter)
      .Static("SetUIActive", &U::SetUIActive)
      .Static("SetAllCanvasActive", &U::SetAllCanvasActive)
      .Static("UpdateCanvasEnabled", &U::UpdateCanvasEnabled)
      .Static("SetKvInputFieldCharLimit", &U::SetKvInputFieldCharLimit)
      .Static("ShowReqCost", &U::ShowReqCost)
      .Static("AddDragComponent", &U::AddDragComponent)
      .Static("AddDisableUIPanel", &U::AddDisableUIPanel);
}

}  // namespace Korvane

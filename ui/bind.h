#pragma once
// Registration functions of the UI components' script-facing classes. Each
// takes the registry of one script state; the engine's classes are bound
// first.

#include "binding/registry.h"

namespace Korvane {

// LInputField, below engine.InputField.
void BindLInputField(Lua::Registry& r);
// LuaDragComponent, below engine.Behaviour.
void BindLuaDragComponent(Lua::Registry& r);

// GuideHighlightMask, below engine.UI.MaskableGraphic.
void BindGuideHighlightMask(Lua::Registry& r);
// LoadIcon, below engine.Behaviour.
void BindLoadIcon(Lua::Registry& r);

// The recycling list, below engine.Behaviour; its scroll view and UIUtils.
void BindBaseLoopList(Lua::Registry& r);
void BindUIScrollRect(Lua::Registry& r);
void BindUIUtils(Lua::Registry& r);
// The tips list and the paged list, below Korvane.BaseLoopList.
void BindExpandTipsLoopList(Lua::Registry& r);
void BindFlipPageLoopList(Lua::Registry& r);
void BindExpandLoopList(Lua::Registry& r);

// Everything above, in order.
void BindUi(Lua::Registry& r);

}  // namespace Korvane

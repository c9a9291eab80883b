#pragma once
// Registration functions of the UI components' script-facing classes. Each
// takes the registry of one script state; the engine's classes are bound
// first.

#include "binding/registry.h"

namespace Korvane {

// LInputField, below engine.InputField.
void BindLInputField(Lua::Registry& r);
// KvInputField, below engine.UI.Selectable.
void BindKvInputField(Lua::Registry& r);
// EmojiUtil, below engine.Behaviour.
void BindEmojiUtil(Lua::Registry& r);
// VexoRichText, below engine.UI.MaskableGraphic.
void BindVexoRichText(Lua::Registry& r);
// LuaDragComponent, below engine.Behaviour.
void BindLuaDragComponent(Lua::Registry& r);

// LuaBehaviour with LuaObjFeild, ObjectPool, BtnAudioComponent and
// NoviceGuideComponent.
void BindLuaBehaviour(Lua::Registry& r);

// UIEventListener (below engine.EventSystems.EventTrigger), VoidDragDelegate
// and PanelEventListener.
void BindUIEventListener(Lua::Registry& r);

// LuaButton, LuaPointerButton and LuaNormalButton, below engine.UI.Button.
void BindLuaButtons(Lua::Registry& r);

// UITabUtil.
void BindUITabUtil(Lua::Registry& r);

// UIContext, UGUIDragItem, WidgetAnchorsUpdater, PrizeDraw, PassEvent, MyDrag,
// UIButton, UISelector and SliderClick.
void BindSmallComponents(Lua::Registry& r);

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
// The list front end and Korvane.ListType, below engine.Behaviour.
void BindUILoopList(Lua::Registry& r);
// The variable-height cell list and the chat list, below engine.Behaviour.
void BindAnyCellLoopList(Lua::Registry& r);
void BindChatList(Lua::Registry& r);
// TechScrollRect (below engine.UI.ScrollRect) and MyGridLayout.
void BindScrollComponents(Lua::Registry& r);

// TextGradient, below engine.UI.BaseMeshEffect.
void BindTextGradient(Lua::Registry& r);
// FakeImage, BaseImage and CircleImage, below engine.UI.MaskableGraphic.
void BindCustomMeshImages(Lua::Registry& r);
// ImageGray, ImageLoading, UIRayCast and Collider2DImage.
void BindImageMaterialEffects(Lua::Registry& r);
// UI3DRoot, below engine.Behaviour.
void BindUI3DRoot(Lua::Registry& r);
// OpenAlbum, below engine.Behaviour.
void BindOpenAlbum(Lua::Registry& r);

// Everything above, in order.
void BindUi(Lua::Registry& r);

}  // namespace Korvane

#pragma once
// LuaDragComponent: the component on the thin edge bar of a panel that lets
// scripts drag the panel sideways; the script helper library builds the bar
// and adds it.
//
//   drag:AddDragCallback(function(pos, pixelX) return canStart end,
//                        function(localPos, resolutionX) return keepWhereDropped end)
//
// The moved panel is the bar's grandparent. A drag step moves it by the
// pointer's horizontal move converted from camera pixels to canvas units
// (the UI root's reference width over the main camera's pixel width), never
// left of x 0. A drag that begins while beginDrag says false does not move
// the panel; when endDrag says false the panel goes back to (0, 0, 0). The
// recycling lists hand their drags over through OnBeginDragFunc, OnDrag and
// OnEndDrag. Main thread only.

#include "binding/ref.h"
#include "engine/object/game_object.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"

namespace Korvane {

class LuaDragComponent : public engine::Behaviour,
                         public engine::IBeginDragHandler,
                         public engine::IDragHandler,
                         public engine::IEndDragHandler {
  ENGINE_TYPE(LuaDragComponent, "Korvane.LuaDragComponent")

  LuaDragComponent();
  ~LuaDragComponent() override;

  // Either missing logs "beginDrag is null or endDrag is null" and keeps the
  // stored pair.
  void AddDragCallback(Lua::LuaFunction beginDrag, Lua::LuaFunction endDrag);
  // The begin step; answers whether the drag moves the panel.
  bool OnBeginDragFunc(engine::PointerEventData& data);

  void OnBeginDrag(engine::PointerEventData& data) override { OnBeginDragFunc(data); }
  void OnDrag(engine::PointerEventData& data) override;
  void OnEndDrag(engine::PointerEventData& data) override;

  Lua::LuaFunction mLuaBeginDrag;
  Lua::LuaFunction mLuaEndDrag;
  bool mActive = false;
  engine::Vector2 mBeginPosition;
  float mResolutionX = 0.0f;
  float mPixelX = 0.0f;
  engine::Handle<engine::RectTransform> mPanel;

 protected:
  void Start() override;
  void OnDestroy() override;
};

}  // namespace Korvane

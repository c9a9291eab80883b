#pragma once
// Script buttons: LuaButton (down, long press, up with the held time, click,
// drag and drop, each with a script data table), LuaPointerButton (raw down,
// up and click with the button's object) and LuaNormalButton (scales down
// while held; its click is bound through the panel bridge).
//
//   button:AddEvent(panel, data, panel.OnClick, panel.OnLong, panel.OnDown, panel.OnUp)
//   -- OnDown(panel, data) ... OnLong(panel, data) ... OnUp(panel, held, data), OnClick(panel,
//   data) pointer:AddPointerClick(panel, panel.OnDown, panel.OnUp)   -- OnUp(panel, go,
//   goUnderPointer)
//
// Each replaces the toolkit button's own pointer handling (no pressed tint,
// no selection). An absent function is skipped; a function given replaces
// and releases the one stored. The game clock is the engine's scaled time.
// Main thread only.

#include "binding/ref.h"
#include "engine/ui/widgets.h"

namespace Korvane {

class LuaButton : public engine::Button,
                  public engine::IBeginDragHandler,
                  public engine::IDragHandler,
                  public engine::IEndDragHandler,
                  public engine::IDropHandler {
  ENGINE_TYPE(LuaButton, "LuaButton")

  enum class ButtonState : int { NORMAL = 0, DOWN = 1, LONG_PRESS = 2, UP = 3, DRAG = 4 };

  LuaButton();
  ~LuaButton() override;

  // The data table is replaced every time (also by none), releasing the old.
  void AddEvent(Lua::LuaTable self, Lua::LuaTable data, Lua::LuaFunction click,
                Lua::LuaFunction longPress, Lua::LuaFunction down, Lua::LuaFunction up);
  void AddDragEvent(Lua::LuaTable self, Lua::LuaTable data, Lua::LuaFunction beginDrag,
                    Lua::LuaFunction drag, Lua::LuaFunction endDrag);
  void AddDropEvent(Lua::LuaTable self, Lua::LuaTable data, Lua::LuaFunction drop);

  void OnPointerDown(engine::PointerEventData& data) override;
  void OnPointerUp(engine::PointerEventData& data) override;
  void OnPointerClick(engine::PointerEventData& data) override;
  void OnBeginDrag(engine::PointerEventData& data) override;
  void OnDrag(engine::PointerEventData& data) override;
  void OnEndDrag(engine::PointerEventData& data) override;
  void OnDrop(engine::PointerEventData& data) override;

  ButtonState curState = ButtonState::NORMAL;
  // Seconds held down before the long press; set in the template.
  float duration = 1.0f;
  float startTime = 0.0f;
  int audioId = -1;

  Lua::LuaTable m_LuaSelf;
  Lua::LuaTable m_data;
  Lua::LuaFunction onDown, onUp, onClick, onLongPress, onDrop, onBeginDrag, onDrag, onEndDrag;

 protected:
  void Update() override;
  void OnDestroy() override;

 private:
  void Enter(ButtonState state);
  void TakeData(Lua::LuaTable self, Lua::LuaTable data);
};

class LuaPointerButton : public engine::Button {
  ENGINE_TYPE(LuaPointerButton, "LuaPointerButton")

  LuaPointerButton();
  ~LuaPointerButton() override;

  // Before the object was ever active these log its path, "This
  // GameObject({0}/{1}/{2}/{3}/{4}) is not activated" (four ancestors, an
  // empty name for each that is missing), and still register.
  void AddPointerClick(Lua::LuaTable self, Lua::LuaFunction down, Lua::LuaFunction up);
  void AddClick(Lua::LuaTable self, Lua::LuaFunction click);
  // Releases the three functions and the table; later events call nothing.
  void DisposeAll();

  void OnPointerDown(engine::PointerEventData& data) override;
  void OnPointerUp(engine::PointerEventData& data) override;
  void OnPointerEnter(engine::PointerEventData& data) override;
  void OnPointerExit(engine::PointerEventData& data) override;
  void OnPointerClick(engine::PointerEventData& data) override;

  // Kept for scripts; it has no effect.
  float duration = 0.5f;

  Lua::LuaTable m_LuaSelf;
  Lua::LuaFunction m_LuaPointerDownCallback, m_LuaPointerUpCallback, m_LuaPointerClickCallback;

 protected:
  void OnDestroy() override { DisposeAll(); }

 private:
  void CheckActivated() const;
};

class LuaNormalButton : public engine::Button {
  ENGINE_TYPE(LuaNormalButton, "LuaNormalButton")

  LuaNormalButton();
  ~LuaNormalButton() override;

  // Set in the template: the scale while held and the tween's time.
  float scale = 0.9f;
  float duration = 0.05f;

  void OnPointerDown(engine::PointerEventData& data) override;
  void OnPointerUp(engine::PointerEventData& data) override;

 protected:
  void Start() override;
};

}  // namespace Korvane

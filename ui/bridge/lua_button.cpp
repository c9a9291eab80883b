/*
 * Turns the toolkit's pointer events into calls of stored script functions, and gives one kind of
 * button a scale effect while it is pressed. LuaButton runs its press through the states in Enter:
 * pointer events and Update choose the next state, and startTime, set on the way down, serves both
 * the long press and the held time. LuaPointerButton keeps no state and forwards events together
 * with its object. Both store their script references through Replace, so one registration can add
 * to an earlier one. LuaNormalButton calls no script here and drives a TweenController that Start
 * finds or adds.
 */
#include "ui/bridge/lua_button.h"

#include <string>
#include <utility>

#include "core/logman.h"
#include "engine/object/field_table.h"
#include "engine/object/transform.h"
#include "engine/runtime/time.h"
#include "render/tween/tween_controller.h"
#include "script_host/notification_center.h"
#include "ui/bridge/novice_guide_component.h"

namespace Korvane {
namespace {

// Replaces `held` with `given` when one is given, releasing the old one.
template <class R>
void Replace(R& held, R&& given) {
  // A reference that isn't live counts as not given, so Replace can't empty a slot; OnDestroy and
  // DisposeAll do that through Dispose.
  if (!given.IsLive()) return;
  held.Dispose();
  held = std::move(given);
}

}  // namespace

// ---- LuaButton ----

LuaButton::LuaButton() = default;
LuaButton::~LuaButton() = default;

// One self and one data table serve all the events of the button, so registering a drop handler
// also changes what a click receives. With self t and data d1 stored, a call with no self and data
// d2 leaves t and d2.
void LuaButton::TakeData(Lua::LuaTable self, Lua::LuaTable data) {
  m_data.Dispose();
  m_data = std::move(data);
  Replace(m_LuaSelf, std::move(self));
}

void LuaButton::AddEvent(Lua::LuaTable self, Lua::LuaTable data, Lua::LuaFunction click,
                         Lua::LuaFunction longPress, Lua::LuaFunction down, Lua::LuaFunction up) {
  TakeData(std::move(self), std::move(data));
  // Has to come before the next line, which moves click away. The id is read once, at
  // registration, so a sound component added later isn't noticed until another click function is
  // given.
  if (click.IsLive()) audioId = BtnAudioComponent::AudioIdOf(gameObject());
  Replace(onClick, std::move(click));
  Replace(onLongPress, std::move(longPress));
  Replace(onDown, std::move(down));
  Replace(onUp, std::move(up));
}

void LuaButton::AddDragEvent(Lua::LuaTable self, Lua::LuaTable data, Lua::LuaFunction beginDrag,
                             Lua::LuaFunction drag, Lua::LuaFunction endDrag) {
  TakeData(std::move(self), std::move(data));
  Replace(onBeginDrag, std::move(beginDrag));
  Replace(onDrag, std::move(drag));
  Replace(onEndDrag, std::move(endDrag));
}

void LuaButton::AddDropEvent(Lua::LuaTable self, Lua::LuaTable data, Lua::LuaFunction drop) {
  TakeData(std::move(self), std::move(data));
  Replace(onDrop, std::move(drop));
}

// The state is set before the script is called, so a callback that reads curState sees the state
// being entered.
void LuaButton::Enter(ButtonState state) {
  curState = state;
  switch (state) {
    case ButtonState::NORMAL:
      startTime = engine::Time::time();
      break;
    case ButtonState::DOWN:
      startTime = engine::Time::time();
      onDown.Call(m_LuaSelf, m_data);
      break;
    case ButtonState::LONG_PRESS:
      // startTime is left alone, so the held time given on release still counts from the press:
      // down at 0 s, long press at 1 s and release at 1.5 s report 1.5.
      onLongPress.Call(m_LuaSelf, m_data);
      break;
    case ButtonState::UP:
      // The held time must be taken before NORMAL is entered, because that resets startTime.
      onUp.Call(m_LuaSelf, engine::Time::time() - startTime, m_data);
      Enter(ButtonState::NORMAL);
      break;
    case ButtonState::DRAG:
      // Nothing is called from here: the begin function needs the event's data, so OnBeginDrag
      // calls it after entering the state.
      break;
  }
}

// Entering LONG_PRESS leaves DOWN, so the function is called once per press. A drag leaves DOWN
// too, so a press that turned into a drag gets no long press.
void LuaButton::Update() {
  if (curState == ButtonState::DOWN && engine::Time::time() - startTime >= duration)
    Enter(ButtonState::LONG_PRESS);
}

void LuaButton::OnPointerDown(engine::PointerEventData&) { Enter(ButtonState::DOWN); }
// UP is entered from whatever state the press had reached, so a long press or a drag also ends
// with onUp and a return to NORMAL.
void LuaButton::OnPointerUp(engine::PointerEventData&) { Enter(ButtonState::UP); }

// The state isn't looked at, so a click that follows a long press still calls onClick. The sound
// is tied to the function: with no click function none is requested.
void LuaButton::OnPointerClick(engine::PointerEventData&) {
  if (onClick.IsLive()) {
    onClick.Call(m_LuaSelf, m_data);
    NotificationCenter::Instance().Dispatcher("PlayClickAudio", audioId);
  }
  // Told of the click whether or not a script function is stored, and after that function has run.
  if (auto go = gameObject())
    if (auto hook = go->GetComponent<NoviceGuideComponent>()) hook->OnPointerClick();
}

void LuaButton::OnBeginDrag(engine::PointerEventData& data) {
  // The state stays LONG_PRESS, but OnDrag and OnEndDrag don't test it, so the script then gets
  // drag steps and an end without a begin.
  if (curState == ButtonState::LONG_PRESS) return;
  Enter(ButtonState::DRAG);
  onBeginDrag.Call(m_LuaSelf, m_data, engine::PointerEventData(data));
}

void LuaButton::OnDrag(engine::PointerEventData& data) {
  // The position goes ahead of the event as two plain numbers; the event itself is handed over as
  // a copy.
  onDrag.Call(m_LuaSelf, m_data, data.position.x, data.position.y, engine::PointerEventData(data));
}

void LuaButton::OnEndDrag(engine::PointerEventData& data) {
  onEndDrag.Call(m_LuaSelf, m_data, engine::PointerEventData(data));
}

void LuaButton::OnDrop(engine::PointerEventData&) { onDrop.Call(m_LuaSelf, m_data); }

// Releases eight functions and two tables. A newly added script member has to be released here as
// well.
void LuaButton::OnDestroy() {
  for (Lua::LuaFunction* fn :
       {&onDown, &onUp, &onClick, &onLongPress, &onDrop, &onBeginDrag, &onDrag, &onEndDrag})
    fn->Dispose();
  m_LuaSelf.Dispose();
  m_data.Dispose();
}

// ---- LuaPointerButton ----

LuaPointerButton::LuaPointerButton() = default;
LuaPointerButton::~LuaPointerButton() = default;

// Fills the path from the right: the object's own name goes into slot 4 and its ancestors into 3
// down to 0. For C under B under A the first two slots stay empty, which gives "//A/B/C".
void LuaPointerButton::CheckActivated() const {
  if (HasWoken()) return;
  std::string names[5];
  names[4] = name();
  engine::Transform* at = gameObject() ? transform().parent() : nullptr;
  for (int i = 3; i >= 0 && at != nullptr; --i, at = at->parent()) names[i] = at->name();
  Logman::Log("This GameObject(" + names[0] + "/" + names[1] + "/" + names[2] + "/" + names[3] +
              "/" + names[4] + ") is not activated");
}

void LuaPointerButton::AddPointerClick(Lua::LuaTable self, Lua::LuaFunction down,
                                       Lua::LuaFunction up) {
  CheckActivated();
  // Shared with AddClick: a table given in either call becomes the first argument of all three
  // functions, and a call without one keeps the earlier table.
  Replace(m_LuaSelf, std::move(self));
  Replace(m_LuaPointerDownCallback, std::move(down));
  Replace(m_LuaPointerUpCallback, std::move(up));
}

void LuaPointerButton::AddClick(Lua::LuaTable self, Lua::LuaFunction click) {
  CheckActivated();
  Replace(m_LuaSelf, std::move(self));
  Replace(m_LuaPointerClickCallback, std::move(click));
}

// Called by scripts and again from OnDestroy, so Dispose also runs on references already released.
// A later AddClick or AddPointerClick fills the slots again.
void LuaPointerButton::DisposeAll() {
  m_LuaPointerDownCallback.Dispose();
  m_LuaPointerUpCallback.Dispose();
  m_LuaPointerClickCallback.Dispose();
  m_LuaSelf.Dispose();
}

void LuaPointerButton::OnPointerDown(engine::PointerEventData&) {
  m_LuaPointerDownCallback.Call(m_LuaSelf, gameObject());
}

void LuaPointerButton::OnPointerUp(engine::PointerEventData& data) {
  // The last argument is what lies under the pointer at release, which need not be the object that
  // was pressed.
  m_LuaPointerUpCallback.Call(m_LuaSelf, gameObject(), data.pointerCurrentRaycast.gameObject);
}

// Empty on purpose of the override: the toolkit button's own hover handling doesn't run.
void LuaPointerButton::OnPointerEnter(engine::PointerEventData&) {}
void LuaPointerButton::OnPointerExit(engine::PointerEventData&) {}

void LuaPointerButton::OnPointerClick(engine::PointerEventData&) {
  m_LuaPointerClickCallback.Call(m_LuaSelf, gameObject());
}

// ---- LuaNormalButton ----

LuaNormalButton::LuaNormalButton() = default;
LuaNormalButton::~LuaNormalButton() = default;

// Uses a controller the object already has before adding one. The duration is copied here once, so
// changing it afterwards doesn't alter the tween's time.
void LuaNormalButton::Start() {
  auto go = gameObject();
  auto tween = go->GetComponent<Tween::TweenController>();
  if (!tween) tween = go->AddComponent<Tween::TweenController>();
  tween->time = duration;
  tween->animGameObj = go;
  if (auto image = go->GetComponent<engine::Image>()) targetGraphic = image;
}

void LuaNormalButton::OnPointerDown(engine::PointerEventData&) {
  auto go = gameObject();
  auto tween =
      go ? go->GetComponent<Tween::TweenController>() : engine::Handle<Tween::TweenController>();
  // Without a controller, as before Start has added one, a press has no effect.
  if (!tween) return;
  const engine::Vector2 at = rectTransform().anchoredPosition();
  // The tween gets the button's current anchored position as its start, so a button at (30, 40)
  // passes (30, 40, 0). It is read on each press because the button may have moved since the last.
  tween->fromPos = {at.x, at.y, 0};
  tween->StartScale(go, {1, 1, 1}, {scale, scale, scale}, true);
}

void LuaNormalButton::OnPointerUp(engine::PointerEventData&) {
  // The resting scale is taken to be 1: a press starts from it, and a release sets it at once
  // without a tween.
  transform().set_localScale({1, 1, 1});
}

ENGINE_REGISTER_COMPONENT(LuaButton);
ENGINE_REGISTER_COMPONENT(LuaPointerButton);
ENGINE_REGISTER_COMPONENT(LuaNormalButton);

namespace {

// The hold time of a long press and the press feedback are set in the
// template; the toolkit's button fields are read by the toolkit's reader.
bool RegisterButtonFields() {
  engine::FieldTable<LuaButton>().Field("duration", &LuaButton::duration).Register();
  engine::FieldTable<LuaNormalButton>()
      .Field("scale", &LuaNormalButton::scale)
      .Field("duration", &LuaNormalButton::duration)
      .Register();
  return true;
}

// Exists for its initializer, which registers the fields as the program starts; the value itself
// is not read.
[[maybe_unused]] const bool kButtonFieldsRegistered = RegisterButtonFields();

}  // namespace

}  // namespace Korvane

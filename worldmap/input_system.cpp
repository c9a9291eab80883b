/*
 * Polls the engine's mouse, touch and key state and hands what changed to the attached receiver by
 * direct calls. Mouse comes first, then touches, then keys; the first two share the Stationary
 * flag and its timer. The long-press timer runs last, so a press, move or release seen in this
 * frame has already set or cleared the flag. Pointer position, screen state and held keys stay in
 * the instance for the next poll.
 */
#include "worldmap/input_system.h"

#include <stdexcept>

#include "engine/runtime/application.h"
#include "engine/runtime/input.h"
#include "engine/runtime/time.h"

namespace Korvane {

using engine::Input;
using engine::Vector2;

void IInputSystem::RegisterSelf() { throw std::runtime_error("RegisterSelf Err!!!"); }

InputSystem& InputSystem::Instance() {
  static InputSystem instance;
  return instance;
}

Vector2 InputSystem::GetScreen() const {
  return {static_cast<float>(engine::Screen::width()),
          static_cast<float>(engine::Screen::height())};
}

void InputSystem::Update() {
  // The locked pointer keeps the receiver alive for the whole poll, even if a callback detaches it
  // or drops its last other owner.
  const auto receiver = receiver_.lock();
  if (!receiver) return;
  PollMouse(*receiver);
  PollTouches(*receiver);
  PollKeys(*receiver);
  if (Stationary && !IsHovered) {
    // The frame of the press counts too: the poll set the time to 0 and this adds that frame's
    // delta.
    StationaryTime += engine::Time::deltaTime();
    if (StationaryTime > StationaryTimeLimit) {
      Stationary = false;
      StationaryTime = 0.0f;
      receiver->OnStationary({mouse_pixel_pos_.x, mouse_pixel_pos_.y, 0.0f});
    }
  } else if (IsHovered) {
    Stationary = false;
    StationaryTime = 0.0f;
  }
}

void InputSystem::PollMouse(IInputDelegate& receiver) {
  if (!receiver.UseMouse()) return;
  const auto m3 = Input::mousePosition();
  const Vector2 p(m3.x, m3.y);
  // bOutScreen still holds the last poll's answer here, so the first poll back inside reports no
  // jump from the outside position.
  Vector2 movement = bOutScreen ? Vector2(0, 0) : p - mouse_pixel_pos_;
  const Vector2 screen = GetScreen();
  const bool inside = p.x > 0 && p.x < screen.x && p.y > 0 && p.y < screen.y;
  bOutScreen = !inside;
  if (!inside) movement = Vector2(0, 0);
  // Stored even while outside, so that the second poll after entering measures from a fresh
  // position.
  mouse_pixel_pos_ = p;

  for (int button = 0; button < 3; ++button) {
    const auto code = static_cast<MyKeyCode>(static_cast<int>(MyKeyCode::Mouse0) + button);
    // Releases go before presses: if both fall into one frame, the new press is left pending.
    if (Input::GetMouseButtonUp(button)) {
      receiver.OnMouseButtonUp({code, InputEventType::MouseButtonUp, mouse_pixel_pos_, movement});
      Stationary = false;
    }
    if (Input::GetMouseButtonDown(button)) {
      receiver.OnMouseButtonDown(
          {code, InputEventType::MouseButtonDown, mouse_pixel_pos_, movement});
      Stationary = true;
      StationaryTime = 0.0f;
    }
  }
  const float wheel = Input::mouseScrollDelta().y;
  if (wheel < 0) {
    receiver.OnMouseWheelBack();
  } else if (wheel > 0) {
    receiver.OnMouseWheelForward();
  }
  // Comes after the buttons, so a press made in the same frame as a movement does not start a long
  // press.
  if (!(movement == Vector2(0, 0))) {
    Stationary = false;
    receiver.OnMouseMove(
        {MyKeyCode::Mouse0, InputEventType::MouseMove, mouse_pixel_pos_, movement});
  }
}

void InputSystem::PollTouches(IInputDelegate& receiver) {
  if (!receiver.UseTouch() || Input::touchCount() < 1) return;
  std::vector<TouchEvent> began, moved, stationary, ended, canceled;
  // All touches share one Stationary flag, so the last began, moved or ended touch in the list
  // decides it.
  for (const auto& t : Input::touches()) {
    TouchEvent e{t.fingerId, InputEventType::InvalidType, t.position, t.deltaPosition, t.deltaTime};
    switch (t.phase) {
      case engine::TouchPhase::Began:
        e.eventType = InputEventType::TouchBegan;
        began.push_back(e);
        Stationary = true;
        StationaryTime = 0.0f;
        break;
      case engine::TouchPhase::Moved:
        e.eventType = InputEventType::TouchMove;
        moved.push_back(e);
        Stationary = false;
        break;
      case engine::TouchPhase::Stationary:
        e.eventType = InputEventType::TouchStationary;
        stationary.push_back(e);
        break;
      case engine::TouchPhase::Ended:
        e.eventType = InputEventType::TouchEnded;
        ended.push_back(e);
        Stationary = false;
        break;
      case engine::TouchPhase::Canceled:
        e.eventType = InputEventType::TouchCanceled;
        canceled.push_back(e);
        break;
    }
  }
  // The receiver gets the arrays in this fixed order, whatever the order of the touches; empty
  // ones are not sent.
  if (!began.empty()) receiver.OnTouchsBegan(began);
  if (!canceled.empty()) receiver.OnTouchsCanceled(canceled);
  if (!moved.empty()) receiver.OnTouchsMove(moved);
  if (!ended.empty()) receiver.OnTouchsEnded(ended);
  if (!stationary.empty()) receiver.OnTouchsStationary(stationary);
}

void InputSystem::PollKeys(IInputDelegate& receiver) {
  if (!receiver.UseKey()) return;
  keysUp.clear();
  // Releases are found by asking for each key reported as pressed, before new presses join the
  // set.
  for (auto it = keysDown.begin(); it != keysDown.end();) {
    if (Input::GetKey(static_cast<engine::KeyCode>(*it))) {
      ++it;
      continue;
    }
    const KeyEvent e{*it, InputEventType::KeyUp};
    receiver.OnKeyUp(e);
    keysUp.push_back(e);
    it = keysDown.erase(it);
  }
  if (Input::anyKeyDown()) {
    std::vector<KeyEvent> pressed;
    // Scanning upwards gives lower codes first. Mouse and joystick codes start at 323 and so do
    // not come as key events.
    for (int code = 0; code <= 318; ++code) {
      if (!Input::GetKeyDown(static_cast<engine::KeyCode>(code))) continue;
      const KeyEvent e{static_cast<MyKeyCode>(code), InputEventType::KeyDown};
      receiver.OnKeyDown(e);
      pressed.push_back(e);
      keysDown.insert(e.key);
    }
    if (!pressed.empty()) receiver.OnKeysDown(pressed);
  }
  if (!keysUp.empty()) receiver.OnKeysUp(keysUp);
}

}  // namespace Korvane

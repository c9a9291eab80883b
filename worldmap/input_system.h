#pragma once
// Turns the polled key, mouse and touch state into events for one receiver:
//
//   class Receiver : public Korvane::IInputDelegate { ... };
//   auto receiver = std::make_shared<Receiver>();
//   Korvane::InputSystem::Instance().set_CurDelgate(receiver);
//   Korvane::InputSystem::Instance().Update();     // once a frame
//
// Key presses and releases come one by one and as one array per frame (lower
// codes first); mouse presses, releases, moves and wheel steps carry the
// pointer position and its movement since the last poll; touches come as
// arrays by phase. A press (mouse button or new touch) that is neither moved
// nor released for more than StationaryTimeLimit seconds gives one
// OnStationary. Each kind of input is polled only while the receiver wants it
// (UseKey, UseMouse, UseTouch); without a receiver nothing happens. The
// poller holds its receiver weakly: a receiver that is gone counts as none.
// Main thread only.

#include <memory>
#include <set>
#include <vector>

#include "engine/math/math.h"

namespace Korvane {

enum class InputEventType : int {
  InvalidType = 0,
  AppObtainFocus = 1,
  AppLoseFocus = 2,
  AppDisplayMini = 3,
  AppDisplayRestore = 4,
  Reset = 5,
  KeyDown = 6,
  KeyUp = 7,
  Character = 8,
  MouseMove = 9,
  RawMouseMove = 10,
  MouseButtonDown = 11,
  MouseButtonUp = 12,
  MouseButtonDoubleClick = 13,
  MouseWheelForward = 14,
  MouseWheelBackward = 15,
  BeginMouseCapture = 16,
  EndMouseCapture = 17,
  BeginKeyboardCapture = 18,
  EndKeyboardCapture = 19,
  GamePadButtonDown = 20,
  GamePadButtonUp = 21,
  TouchBegan = 22,
  TouchMove = 23,
  TouchStationary = 24,
  TouchEnded = 25,
  TouchCanceled = 26,
};

// The platform's key numbering. Joystick buttons run from JoystickButton0
// (330) to Joystick4Button19 (429), twenty per joystick.
enum class MyKeyCode : int {
  None = 0,
  Backspace = 8,
  Tab = 9,
  Clear = 12,
  Return = 13,
  Pause = 19,
  Escape = 27,
  Space = 32,
  Exclaim = 33,
  DoubleQuote = 34,
  Hash = 35,
  Dollar = 36,
  Ampersand = 38,
  Quote = 39,
  LeftParen = 40,
  RightParen = 41,
  Asterisk = 42,
  Plus = 43,
  Comma = 44,
  Minus = 45,
  Period = 46,
  Slash = 47,
  Alpha0 = 48,
  Alpha1 = 49,
  Alpha2 = 50,
  Alpha3 = 51,
  Alpha4 = 52,
  Alpha5 = 53,
  Alpha6 = 54,
  Alpha7 = 55,
  Alpha8 = 56,
  Alpha9 = 57,
  Colon = 58,
  Semicolon = 59,
  Less = 60,
  Equals = 61,
  Greater = 62,
  Question = 63,
  At = 64,
  LeftBracket = 91,
  Backslash = 92,
  RightBracket = 93,
  Caret = 94,
  Underscore = 95,
  BackQuote = 96,
  A = 97,
  B = 98,
  C = 99,
  D = 100,
  E = 101,
  F = 102,
  G = 103,
  H = 104,
  I = 105,
  J = 106,
  K = 107,
  L = 108,
  M = 109,
  N = 110,
  O = 111,
  P = 112,
  Q = 113,
  R = 114,
  S = 115,
  T = 116,
  U = 117,
  V = 118,
  W = 119,
  X = 120,
  Y = 121,
  Z = 122,
  Delete = 127,
  Keypad0 = 256,
  Keypad1 = 257,
  Keypad2 = 258,
  Keypad3 = 259,
  Keypad4 = 260,
  Keypad5 = 261,
  Keypad6 = 262,
  Keypad7 = 263,
  Keypad8 = 264,
  Keypad9 = 265,
  KeypadPeriod = 266,
  KeypadDivide = 267,
  KeypadMultiply = 268,
  KeypadMinus = 269,
  KeypadPlus = 270,
  KeypadEnter = 271,
  KeypadEquals = 272,
  UpArrow = 273,
  DownArrow = 274,
  RightArrow = 275,
  LeftArrow = 276,
  Insert = 277,
  Home = 278,
  End = 279,
  PageUp = 280,
  PageDown = 281,
  F1 = 282,
  F2 = 283,
  F3 = 284,
  F4 = 285,
  F5 = 286,
  F6 = 287,
  F7 = 288,
  F8 = 289,
  F9 = 290,
  F10 = 291,
  F11 = 292,
  F12 = 293,
  F13 = 294,
  F14 = 295,
  F15 = 296,
  Numlock = 300,
  CapsLock = 301,
  ScrollLock = 302,
  RightShift = 303,
  LeftShift = 304,
  RightControl = 305,
  LeftControl = 306,
  RightAlt = 307,
  LeftAlt = 308,
  RightCommand = 309,
  LeftCommand = 310,
  LeftWindows = 311,
  RightWindows = 312,
  AltGr = 313,
  Help = 315,
  Print = 316,
  SysReq = 317,
  Break = 318,
  Menu = 319,
  Mouse0 = 323,
  Mouse1 = 324,
  Mouse2 = 325,
  Mouse3 = 326,
  Mouse4 = 327,
  Mouse5 = 328,
  Mouse6 = 329,
  JoystickButton0 = 330,
  Joystick4Button19 = 429,
};

struct KeyEvent {
  MyKeyCode key = MyKeyCode::None;
  InputEventType eventType = InputEventType::InvalidType;
};

struct MouseEvent {
  MyKeyCode mouseButton = MyKeyCode::None;
  InputEventType eventType = InputEventType::InvalidType;
  engine::Vector2 mousePostion;
  engine::Vector2 mouseMovement;
};

struct TouchEvent {
  int id = 0;
  InputEventType eventType = InputEventType::InvalidType;
  engine::Vector2 touchPostion;
  engine::Vector2 touchMovement;
  float deltaTime = 0.0f;
};

class IInputDelegate {
 public:
  virtual ~IInputDelegate() = default;
  virtual void OnKeyDown(const KeyEvent& e) = 0;
  virtual void OnKeyUp(const KeyEvent& e) = 0;
  virtual void OnKeysDown(const std::vector<KeyEvent>& keys) = 0;
  virtual void OnKeysUp(const std::vector<KeyEvent>& keys) = 0;
  virtual bool UseKey() = 0;
  virtual void OnMouseButtonDown(const MouseEvent& e) = 0;
  virtual void OnMouseButtonPressed(const MouseEvent& e) = 0;
  virtual void OnMouseButtonUp(const MouseEvent& e) = 0;
  virtual void OnMouseButtonDoubleClick(const MouseEvent& e) = 0;
  virtual void OnMouseMove(const MouseEvent& e) = 0;
  virtual void OnMouseWheelBack() = 0;
  virtual void OnMouseWheelForward() = 0;
  virtual bool UseMouse() = 0;
  virtual void OnTouchsBegan(const std::vector<TouchEvent>& touches) = 0;
  virtual void OnTouchsMove(const std::vector<TouchEvent>& touches) = 0;
  virtual void OnTouchsEnded(const std::vector<TouchEvent>& touches) = 0;
  virtual void OnTouchsCanceled(const std::vector<TouchEvent>& touches) = 0;
  virtual void OnTouchsStationary(const std::vector<TouchEvent>& touches) = 0;
  virtual bool UseTouch() = 0;
  virtual void OnStationary(engine::Vector3 position) = 0;
};

class IInputSystem {
 public:
  virtual ~IInputSystem() = default;
  virtual std::shared_ptr<IInputDelegate> CurDelgate() const { return nullptr; }
  virtual void set_CurDelgate(const std::shared_ptr<IInputDelegate>& /*receiver*/) {}
  virtual engine::Vector2 MousePixelPos() const { return {}; }
  virtual void set_MousePixelPos(engine::Vector2 /*p*/) {}
  virtual engine::Vector2 GetScreen() const { return {0, 0}; }
  virtual void Update() {}
  // A poller that does not register itself cannot be used; throws.
  virtual void RegisterSelf();
};

class InputSystem final : public IInputSystem {
 public:
  static InputSystem& Instance();
  // While set, a pending long press is dropped instead of timed.
  static inline bool IsHovered = false;

  std::shared_ptr<IInputDelegate> CurDelgate() const override { return receiver_.lock(); }
  void set_CurDelgate(const std::shared_ptr<IInputDelegate>& receiver) override {
    receiver_ = receiver;
  }
  engine::Vector2 MousePixelPos() const override { return mouse_pixel_pos_; }
  void set_MousePixelPos(engine::Vector2 p) override { mouse_pixel_pos_ = p; }
  // The current screen resolution.
  engine::Vector2 GetScreen() const override;
  void Update() override;

  std::set<MyKeyCode> keysDown;
  std::vector<KeyEvent> keysUp;
  bool bOutScreen = false;
  bool Stationary = false;
  float StationaryTime = 0.0f;
  float StationaryTimeLimit = 0.5f;

 private:
  void PollMouse(IInputDelegate& receiver);
  void PollTouches(IInputDelegate& receiver);
  void PollKeys(IInputDelegate& receiver);

  std::weak_ptr<IInputDelegate> receiver_;
  engine::Vector2 mouse_pixel_pos_;
};

}  // namespace Korvane

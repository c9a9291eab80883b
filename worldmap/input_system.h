/*
 * Declares the events, the callbacks a receiver implements and the poller that connects them to
 * the engine's input. An Update asks the receiver which kinds of input it wants, fills event
 * structs from the engine state and calls back before it returns. The poller remembers the pointer
 * position, the keys held and a pending press between calls, because movement, releases and long
 * presses can only be told by comparing frames. IInputSystem gives the same interface with
 * harmless defaults, and InputSystem overrides all but RegisterSelf.
 */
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

// The poller puts the key, move, button and touch types into its events. Wheel steps and long
// presses arrive as calls of their own and carry no type.
enum class InputEventType : int {
  // Default of a fresh event; PollTouches starts with it and replaces it according to the touch
  // phase.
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
  // PollKeys casts between this enum and engine::KeyCode by number, without a table, so a changed
  // value would make it ask for a different key.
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
  // The highest code PollKeys scans for presses.
  Break = 318,
  Menu = 319,
  // PollMouse adds the button number to this value, so the three buttons must stay consecutive:
  // button 2 gives 323 + 2 = 325, Mouse2.
  Mouse0 = 323,
  Mouse1 = 324,
  Mouse2 = 325,
  Mouse3 = 326,
  Mouse4 = 327,
  Mouse5 = 328,
  Mouse6 = 329,
  JoystickButton0 = 330,
  JoystickButton1 = 331,
  JoystickButton2 = 332,
  JoystickButton3 = 333,
  JoystickButton4 = 334,
  JoystickButton5 = 335,
  JoystickButton6 = 336,
  JoystickButton7 = 337,
  JoystickButton8 = 338,
  JoystickButton9 = 339,
  JoystickButton10 = 340,
  JoystickButton11 = 341,
  JoystickButton12 = 342,
  JoystickButton13 = 343,
  JoystickButton14 = 344,
  JoystickButton15 = 345,
  JoystickButton16 = 346,
  JoystickButton17 = 347,
  JoystickButton18 = 348,
  JoystickButton19 = 349,
  // Button b of joystick n is 330 + 20 * n + b, where the unnumbered block counts as n = 0:
  // Joystick3Button7 is 330 + 60 + 7 = 397.
  Joystick1Button0 = 350,
  Joystick1Button1 = 351,
  Joystick1Button2 = 352,
  Joystick1Button3 = 353,
  Joystick1Button4 = 354,
  Joystick1Button5 = 355,
  Joystick1Button6 = 356,
  Joystick1Button7 = 357,
  Joystick1Button8 = 358,
  Joystick1Button9 = 359,
  Joystick1Button10 = 360,
  Joystick1Button11 = 361,
  Joystick1Button12 = 362,
  Joystick1Button13 = 363,
  Joystick1Button14 = 364,
  Joystick1Button15 = 365,
  Joystick1Button16 = 366,
  Joystick1Button17 = 367,
  Joystick1Button18 = 368,
  Joystick1Button19 = 369,
  Joystick2Button0 = 370,
  Joystick2Button1 = 371,
  Joystick2Button2 = 372,
  Joystick2Button3 = 373,
  Joystick2Button4 = 374,
  Joystick2Button5 = 375,
  Joystick2Button6 = 376,
  Joystick2Button7 = 377,
  Joystick2Button8 = 378,
  Joystick2Button9 = 379,
  Joystick2Button10 = 380,
  Joystick2Button11 = 381,
  Joystick2Button12 = 382,
  Joystick2Button13 = 383,
  Joystick2Button14 = 384,
  Joystick2Button15 = 385,
  Joystick2Button16 = 386,
  Joystick2Button17 = 387,
  Joystick2Button18 = 388,
  Joystick2Button19 = 389,
  Joystick3Button0 = 390,
  Joystick3Button1 = 391,
  Joystick3Button2 = 392,
  Joystick3Button3 = 393,
  Joystick3Button4 = 394,
  Joystick3Button5 = 395,
  Joystick3Button6 = 396,
  Joystick3Button7 = 397,
  Joystick3Button8 = 398,
  Joystick3Button9 = 399,
  Joystick3Button10 = 400,
  Joystick3Button11 = 401,
  Joystick3Button12 = 402,
  Joystick3Button13 = 403,
  Joystick3Button14 = 404,
  Joystick3Button15 = 405,
  Joystick3Button16 = 406,
  Joystick3Button17 = 407,
  Joystick3Button18 = 408,
  Joystick3Button19 = 409,
  Joystick4Button0 = 410,
  Joystick4Button1 = 411,
  Joystick4Button2 = 412,
  Joystick4Button3 = 413,
  Joystick4Button4 = 414,
  Joystick4Button5 = 415,
  Joystick4Button6 = 416,
  Joystick4Button7 = 417,
  Joystick4Button8 = 418,
  Joystick4Button9 = 419,
  Joystick4Button10 = 420,
  Joystick4Button11 = 421,
  Joystick4Button12 = 422,
  Joystick4Button13 = 423,
  Joystick4Button14 = 424,
  Joystick4Button15 = 425,
  Joystick4Button16 = 426,
  Joystick4Button17 = 427,
  Joystick4Button18 = 428,
  Joystick4Button19 = 429,
};

// The same value goes to the single callback and then, with the others of its frame, into the
// array callback.
struct KeyEvent {
  MyKeyCode key = MyKeyCode::None;
  InputEventType eventType = InputEventType::InvalidType;
};

struct MouseEvent {
  // A MouseMove event carries Mouse0 whether or not a button is held, so it cannot be used to
  // detect dragging.
  MyKeyCode mouseButton = MyKeyCode::None;
  InputEventType eventType = InputEventType::InvalidType;
  engine::Vector2 mousePostion;
  // Difference to the previously polled position in pixels; zero while the pointer is outside the
  // screen and on the first poll after it returns.
  engine::Vector2 mouseMovement;
};

struct TouchEvent {
  // The engine's finger id, by which a receiver can follow one finger through the arrays of
  // successive frames.
  int id = 0;
  InputEventType eventType = InputEventType::InvalidType;
  engine::Vector2 touchPostion;
  engine::Vector2 touchMovement;
  // Taken from the engine's touch itself, not from the frame time.
  float deltaTime = 0.0f;
};

// Callbacks run inside InputSystem::Update. The arrays are passed by reference to the poller's own
// working storage, so a receiver that needs them later must copy them.
class IInputDelegate {
 public:
  virtual ~IInputDelegate() = default;
  virtual void OnKeyDown(const KeyEvent& e) = 0;
  virtual void OnKeyUp(const KeyEvent& e) = 0;
  // Follows the last OnKeyDown of the frame and is never called with an empty array.
  virtual void OnKeysDown(const std::vector<KeyEvent>& keys) = 0;
  // Comes at the very end of the key poll, after OnKeysDown, although the single OnKeyUp calls
  // precede the presses.
  virtual void OnKeysUp(const std::vector<KeyEvent>& keys) = 0;
  // Asked on each poll. While it is false the set of held keys stays untouched, so a key let go in
  // the meantime is reported as released once this is true again.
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
  // x and y are the poller's stored pointer position in pixels; z is 0.
  virtual void OnStationary(engine::Vector3 position) = 0;
};

// Every method has a body, so the class can be created by itself: it holds no receiver, reports
// zero sizes and ignores what is set.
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

  // Null when no receiver was set or when the one that was set has been destroyed.
  std::shared_ptr<IInputDelegate> CurDelgate() const override { return receiver_.lock(); }
  // Takes no ownership, so the caller must keep the receiver alive; null detaches it. Held keys
  // and a pending press are not reset and carry over to the next receiver.
  void set_CurDelgate(const std::shared_ptr<IInputDelegate>& receiver) override {
    receiver_ = receiver;
  }
  engine::Vector2 MousePixelPos() const override { return mouse_pixel_pos_; }
  // Moves only the point from which the next movement is measured, not the pointer: after setting
  // (0, 0), a pointer at (100, 100) inside the screen reports a movement of (100, 100).
  void set_MousePixelPos(engine::Vector2 p) override { mouse_pixel_pos_ = p; }
  // The current screen resolution.
  engine::Vector2 GetScreen() const override;
  // Call it once a frame: each call adds the full frame time to a pending press, so a second call
  // would make long presses come early.
  void Update() override;

  // Keys whose press was reported and whose release was not. The set is ordered, so releases also
  // come lower code first.
  std::set<MyKeyCode> keysDown;
  // Releases of the latest key poll; emptied when the next one starts.
  std::vector<KeyEvent> keysUp;
  bool bOutScreen = false;
  // True while a press waits to become a long press. Firing clears it, which is why one press
  // gives a single OnStationary.
  bool Stationary = false;
  float StationaryTime = 0.0f;
  // In seconds; the time must exceed it, so reaching exactly 0.5 does not fire yet.
  float StationaryTimeLimit = 0.5f;

 private:
  void PollMouse(IInputDelegate& receiver);
  void PollTouches(IInputDelegate& receiver);
  void PollKeys(IInputDelegate& receiver);

  // Weak, so the poller neither prolongs a receiver's life nor calls one that is destroyed.
  std::weak_ptr<IInputDelegate> receiver_;
  engine::Vector2 mouse_pixel_pos_;
};

}  // namespace Korvane

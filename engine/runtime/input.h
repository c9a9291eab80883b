#pragma once
// Keyboard, mouse and touch input as plain, settable data. The headless
// client and tests play the device: they set what the user does and the
// engine's frames see it.
//
//   engine::Input::SimulateKeyDown(engine::KeyCode::Escape);
//   loop.RunFrame(dt);    // GetKeyDown(Escape) is true in this frame only
//   engine::Input::SimulateTouch(0, {100, 200}, engine::TouchPhase::Began);
//
// Frames: what is simulated between two frames belongs to the next frame;
// what is simulated inside a frame belongs to that frame. A key or mouse
// button's down and up last one frame, the held state until the matching
// up; so does a scroll. A touch stays until it ended: after the frame of its
// Began or Moved it reads Stationary (delta zero), after the frame of its
// Ended or Canceled it is gone. The frame count comes from the engine's
// clock, so the loop needs no extra call; all input is reset with the
// engine world (when the frame loop is destroyed). Main thread only.

#include <string_view>
#include <vector>

#include "engine/math/math.h"

namespace engine {

// Numbered as the original engine numbers them (letters are the lower-case
// character codes).
enum class KeyCode : int {
  None = 0,
  Backspace = 8,
  Tab = 9,
  Clear = 12,
  Return = 13,
  Pause = 19,
  Escape = 27,
  Space = 32,
  Quote = 39,
  Comma = 44,
  Minus = 45,
  Period = 46,
  Slash = 47,
  Alpha0 = 48,
  Alpha1,
  Alpha2,
  Alpha3,
  Alpha4,
  Alpha5,
  Alpha6,
  Alpha7,
  Alpha8,
  Alpha9,
  Semicolon = 59,
  Equals = 61,
  LeftBracket = 91,
  Backslash = 92,
  RightBracket = 93,
  BackQuote = 96,
  A = 97,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Delete = 127,
  Keypad0 = 256,
  Keypad1,
  Keypad2,
  Keypad3,
  Keypad4,
  Keypad5,
  Keypad6,
  Keypad7,
  Keypad8,
  Keypad9,
  KeypadEnter = 271,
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
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  F13,
  F14,
  F15,
  CapsLock = 301,
  RightShift = 303,
  LeftShift = 304,
  RightControl = 305,
  LeftControl = 306,
  RightAlt = 307,
  LeftAlt = 308,
  Mouse0 = 323,
  Mouse1,
  Mouse2,
  Mouse3,
  Mouse4,
  Mouse5,
  Mouse6,
};

enum class TouchPhase : int { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
  int fingerId = 0;
  // Screen pixels from the lower-left corner.
  Vector2 position;
  Vector2 rawPosition;
  // Movement since the frame before.
  Vector2 deltaPosition;
  // Unscaled seconds since the finger's previous report.
  float deltaTime = 0.0f;
  int tapCount = 1;
  TouchPhase phase = TouchPhase::Began;
  float pressure = 1.0f;
};

class Input {
 public:
  // ---- reading ----
  // Screen pixels from the lower-left corner; z is 0.
  static Vector3 mousePosition();
  static bool mousePresent() { return true; }
  static Vector2 mouseScrollDelta();
  // A virtual axis by name: "Mouse ScrollWheel" is the scroll's vertical
  // part in this frame; "Horizontal" and "Vertical" are the movement axes in
  // [-1, 1]: the simulated value, or while it is 0, the held keys (right
  // arrow or D +1, left arrow or A -1; up arrow or W +1, down arrow or S -1;
  // both directions held give 0). Keys act at once: there is no ramp up or
  // down. Other names throw std::invalid_argument.
  static float GetAxis(std::string_view axisName);
  // The same without smoothing; the axes here have none, so it equals GetAxis.
  static float GetAxisRaw(std::string_view axisName) { return GetAxis(axisName); }
  // Buttons 0 (left), 1 (right) and 2 (middle) up to 6; other numbers throw
  // std::out_of_range.
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);

  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  // A key or mouse button is held / went down in this frame.
  static bool anyKey();
  static bool anyKeyDown();

  static int touchCount();
  // Throws std::out_of_range for an index outside [0, touchCount).
  static Touch GetTouch(int index);
  static std::vector<Touch> touches();
  // True unless set.
  static bool touchSupported();
  static void set_touchSupported(bool on);
  static bool multiTouchEnabled();
  static void set_multiTouchEnabled(bool on);

  // ---- simulating ----
  static void SimulateMousePosition(Vector2 position);
  static void SimulateMouseButtonDown(int button);
  static void SimulateMouseButtonUp(int button);
  static void SimulateMouseScroll(Vector2 delta);
  // A key already held gets no second down; a key not held gets no up.
  static void SimulateKeyDown(KeyCode key);
  static void SimulateKeyUp(KeyCode key);
  // Reports a finger: a new finger id starts a touch (Began is expected); a
  // known one moves (its delta is the distance from its last position),
  // stays or ends. A second finger while multiTouchEnabled is off is ignored.
  static void SimulateTouch(int finger_id, Vector2 position, TouchPhase phase);

  // Holds a movement axis ("Horizontal" or "Vertical") at value, clamped to
  // [-1, 1], until it is set again, as a stick held in place. NaN counts as
  // 0; other names throw std::invalid_argument.
  static void SimulateAxis(std::string_view axisName, float value);

  // Lets go of every key, button, axis and touch and puts the mouse at (0, 0).
  static void Reset();
};

}  // namespace engine

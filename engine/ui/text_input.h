#pragma once
// Text entry from the platform, headless: key events with their characters
// and modifiers, the clipboard, the input-method composition string and the
// touch keyboard. Tests (and the platform layer) feed them; text widgets read
// them. Every state belongs to the engine world and starts over with the
// next one. Main thread only.
//
//   engine::KeyEvents::Push(engine::KeyEvent::Char(u'a'));
//   engine::KeyEvents::Push(engine::KeyEvent::Key(engine::KeyCode::A,
//   engine::EventModifiers::Control)); engine::TouchScreenKeyboard::set_isSupported(true); auto kb
//   = engine::TouchScreenKeyboard::Open("hi", engine::TouchScreenKeyboardType::Default);
//   kb->SimulateType("hello"); kb->SimulateDone();

#include <memory>
#include <string>

#include "engine/runtime/input.h"

namespace engine {

namespace EventModifiers {
inline constexpr int None = 0;
inline constexpr int Shift = 1;
inline constexpr int Control = 2;
inline constexpr int Alt = 4;
inline constexpr int Command = 8;
}  // namespace EventModifiers

struct KeyEvent {
  enum class Type : int { KeyDown = 0, ValidateCommand = 1, ExecuteCommand = 2 };
  Type type = Type::KeyDown;
  KeyCode keyCode = KeyCode::None;
  // The UTF-16 unit the key types; 0 for keys without one.
  char16_t character = 0;
  int modifiers = EventModifiers::None;
  // For command events ("SelectAll", "Copy", ...).
  std::string commandName;

  static KeyEvent Key(KeyCode key, int modifiers = EventModifiers::None) {
    return KeyEvent{Type::KeyDown, key, 0, modifiers, {}};
  }
  static KeyEvent Char(char16_t c, int modifiers = EventModifiers::None) {
    return KeyEvent{Type::KeyDown, KeyCode::None, c, modifiers, {}};
  }
  static KeyEvent Command(std::string name) {
    return KeyEvent{Type::ExecuteCommand, KeyCode::None, 0, 0, std::move(name)};
  }
};

// The queue of key events of the current frame, oldest first.
class KeyEvents {
 public:
  static void Push(KeyEvent e);
  // False when the queue is empty.
  static bool Pop(KeyEvent& out);
  static void Clear();
};

// The system clipboard (UTF-8).
class Clipboard {
 public:
  static std::string text();
  static void set_text(std::string text);
};

enum class IMECompositionMode : int { Auto = 0, On = 1, Off = 2 };

// The input method's pending composition (UTF-8) and its mode.
class Ime {
 public:
  static std::string compositionString();
  static void set_compositionString(std::string text);
  static IMECompositionMode compositionMode();
  static void set_compositionMode(IMECompositionMode mode);
};

// Numbered as the original engine numbers them.
enum class TouchScreenKeyboardType : int {
  Default = 0,
  ASCIICapable = 1,
  NumbersAndPunctuation = 2,
  URL = 3,
  NumberPad = 4,
  PhonePad = 5,
  NamePhonePad = 6,
  EmailAddress = 7,
};

// The platform's on-screen keyboard. Open gives the one open keyboard; the
// Simulate... calls stand for the player.
class TouchScreenKeyboard {
 public:
  enum class Status : int { Visible = 0, Done = 1, Canceled = 2, LostFocus = 3 };

  // Whether the platform has a touch keyboard (false unless set).
  static bool isSupported();
  static void set_isSupported(bool on);
  // Hide the keyboard's own text line (read by the next Open).
  static bool hideInput();
  static void set_hideInput(bool on);
  // Opens (or reopens) the keyboard with the text and options.
  static std::shared_ptr<TouchScreenKeyboard> Open(const std::string& text,
                                                   TouchScreenKeyboardType type,
                                                   bool autocorrection = true,
                                                   bool multiline = false, bool secure = false);
  // The keyboard opened last, or null.
  static std::shared_ptr<TouchScreenKeyboard> last();

  TouchScreenKeyboardType type() const { return type_; }
  bool multiline() const { return multiline_; }
  bool secure() const { return secure_; }
  bool autocorrection() const { return autocorrection_; }
  bool hidesInput() const { return hides_input_; }

  std::string text() const { return text_; }
  void set_text(std::string text) { text_ = std::move(text); }
  // Shown (hiding it makes it inactive until shown again).
  bool active() const { return status_ == Status::Visible && shown_; }
  void set_active(bool on);
  Status status() const { return status_; }
  bool done() const { return status_ != Status::Visible; }
  bool wasCanceled() const { return status_ == Status::Canceled; }

  void SimulateType(std::string text) { text_ = std::move(text); }
  void SimulateDone() { status_ = Status::Done; }
  void SimulateCancel() { status_ = Status::Canceled; }
  // The player tapped outside: the keyboard goes away without done.
  void SimulateLostFocus() { status_ = Status::LostFocus; }

 private:
  TouchScreenKeyboardType type_ = TouchScreenKeyboardType::Default;
  bool multiline_ = false, secure_ = false, autocorrection_ = true, hides_input_ = false;
  std::string text_;
  Status status_ = Status::Visible;
  bool shown_ = true;
};

}  // namespace engine

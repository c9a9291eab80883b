/*
 * Keeps pending keys, the clipboard, IME values and the touch keyboard as plain values in one
 * shared state, with no call to the platform. The static methods reach it through State(), which
 * empties it on the first access after the engine world changes. Keys leave the queue in the order
 * they were pushed.
 */
#include "engine/ui/text_input.h"

#include <deque>

#include "engine/detail/world.h"

namespace engine {
namespace {

struct TextInputState {
  int generation = 0;
  std::deque<KeyEvent> keys;
  std::string clipboard;
  std::string composition;
  IMECompositionMode composition_mode = IMECompositionMode::Auto;
  bool keyboard_supported = false;
  bool hide_input = false;
  std::shared_ptr<TouchScreenKeyboard> keyboard;
};

// The state of the current engine world; a new world starts from scratch.
TextInputState& State() {
  static TextInputState state;
  const int generation = detail::World::Get().generation;
  // The reset happens on access, not when the world changes. The new generation has to be stored
  // after it, or each later call would wipe the state again.
  if (state.generation != generation) {
    state = TextInputState{};
    state.generation = generation;
  }
  return state;
}

}  // namespace

void KeyEvents::Push(KeyEvent e) { State().keys.push_back(std::move(e)); }
// On an empty queue it returns false and leaves out untouched.
bool KeyEvents::Pop(KeyEvent& out) {
  auto& keys = State().keys;
  if (keys.empty()) return false;
  out = std::move(keys.front());
  keys.pop_front();
  return true;
}
void KeyEvents::Clear() { State().keys.clear(); }

std::string Clipboard::text() { return State().clipboard; }
void Clipboard::set_text(std::string text) { State().clipboard = std::move(text); }

std::string Ime::compositionString() { return State().composition; }
void Ime::set_compositionString(std::string text) { State().composition = std::move(text); }
IMECompositionMode Ime::compositionMode() { return State().composition_mode; }
void Ime::set_compositionMode(IMECompositionMode mode) { State().composition_mode = mode; }

bool TouchScreenKeyboard::isSupported() { return State().keyboard_supported; }
void TouchScreenKeyboard::set_isSupported(bool on) { State().keyboard_supported = on; }
bool TouchScreenKeyboard::hideInput() { return State().hide_input; }
void TouchScreenKeyboard::set_hideInput(bool on) { State().hide_input = on; }

std::shared_ptr<TouchScreenKeyboard> TouchScreenKeyboard::Open(const std::string& text,
                                                               TouchScreenKeyboardType type,
                                                               bool autocorrection, bool multiline,
                                                               bool secure) {
  auto kb = std::make_shared<TouchScreenKeyboard>();
  kb->type_ = type;
  kb->autocorrection_ = autocorrection;
  kb->multiline_ = multiline;
  kb->secure_ = secure;
  // Copied at opening, so a later set_hideInput doesn't alter this keyboard's value.
  kb->hides_input_ = State().hide_input;
  kb->text_ = text;
  // The state shares ownership, so last() can return the keyboard after the caller drops it, until
  // another is opened or the world changes.
  State().keyboard = kb;
  return kb;
}

std::shared_ptr<TouchScreenKeyboard> TouchScreenKeyboard::last() { return State().keyboard; }

// Hiding changes only shown_; the status keeps its last value.
void TouchScreenKeyboard::set_active(bool on) {
  shown_ = on;
  if (on) status_ = Status::Visible;
}

}  // namespace engine

#pragma once
// The editing core of the input fields: a UTF-16 text with a caret and a
// selection anchor, the editing keys, the clipboard and the character path
// (line rules, the limit, the field's validator). The toolkit's InputField
// and the framework's own input field edit through it, so both handle a
// key press alike; each field decides what a change means to it (events,
// its label) through `changed`.
//
//   engine::TextEdit edit;
//   edit.changed = [&] { ... };                    // after every change of text
//   edit.text = u"hello";
//   auto result = edit.ProcessKey(engine::KeyEvent::Char(u'!'));
//
// Positions count UTF-16 units and stay within 0 ... text length. Main
// thread only.

#include <functional>
#include <string>

#include "engine/ui/text_input.h"

namespace engine {

class TextEdit {
 public:
  enum class KeyResult : int { Continue = 0, Finish = 1, Cancel = 2 };

  std::u16string text;
  int caret = 0;   // the focus end
  int anchor = 0;  // the selection anchor
  // In UTF-16 units; 0 for none.
  int limit = 0;
  bool readOnly = false;
  bool multiLine = false;
  // Return is typed as a line feed instead of finishing the edit.
  bool newlineOnReturn = false;
  // Copying gives an empty text (the text is masked).
  bool masked = false;

  // (text so far, index, added unit) -> the unit to insert, 0 to reject.
  // Without it every unit goes in.
  std::function<char16_t(const std::u16string&, int, char16_t)> validate;
  // Whether the label can show the unit; without it, codes from 32 on.
  std::function<bool(char16_t)> hasGlyph;
  // After each change of the text by an edit.
  std::function<void()> changed;

  int length() const { return static_cast<int>(text.size()); }
  bool HasSelection() const { return caret != anchor; }
  std::u16string SelectedString() const;
  void ClampPositions();

  // One key press of in-place editing: Return and keypad Enter finish
  // (unless newlineOnReturn), Escape cancels, the other keys edit.
  KeyResult ProcessKey(const KeyEvent& e);
  void SelectAll();
  void MoveTextStart(bool shift);
  void MoveTextEnd(bool shift);
  void MoveHorizontal(bool right, bool ctrl, bool shift);
  // One of the text's own lines; a single line goes to its start or end.
  void MoveVertical(bool down, bool shift);
  void Backspace();
  void ForwardSpace();
  // The character path: validated, then inserted over the selection.
  void AppendChar(char16_t c);
  // Pasted text: codes from 32 on plus tab, line feed and carriage return.
  void Append(std::u16string_view input);
  // Deletes the selection (no notice).
  void DeleteSelection();

 private:
  void Insert(char16_t c);
  void Changed() {
    if (changed) changed();
  }

  // The high half of a pair refused at the limit: its low half is refused too.
  bool drop_next_low_ = false;
};

}  // namespace engine

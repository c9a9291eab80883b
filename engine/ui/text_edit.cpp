/*
 * Turns key events into edits of a UTF-16 string. ProcessKey picks a move, a deletion, a clipboard
 * action or the character path, where AppendChar validates a unit and Insert puts it in over the
 * selection within the limit. Moves set the caret and, without shift, bring the anchor along; the
 * range between the two is the selection. The positions index the text directly, so they have to
 * lie inside it before an edit starts.
 */
#include "engine/ui/text_edit.h"

#include <algorithm>

#include "engine/runtime/application.h"
#include "engine/ui/utf16.h"

namespace engine {
namespace {

// The characters at which a word jump stops. Other punctuation counts as part of a word.
constexpr std::u16string_view kSeparators = u" .,\t\r\n";

}  // namespace

// The caret may stand on either side of the anchor, so the ends are sorted first.
std::u16string TextEdit::SelectedString() const {
  if (!HasSelection()) return {};
  const int from = std::min(caret, anchor), to = std::max(caret, anchor);
  return text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
}

// Meant for after the text is replaced from outside: a position beyond the end would make substr,
// erase or insert throw std::out_of_range.
void TextEdit::ClampPositions() {
  caret = std::clamp(caret, 0, length());
  anchor = std::clamp(anchor, 0, length());
}

void TextEdit::SelectAll() {
  anchor = 0;
  caret = length();
}

void TextEdit::MoveTextStart(bool shift) {
  caret = 0;
  if (!shift) anchor = 0;
}

void TextEdit::MoveTextEnd(bool shift) {
  caret = length();
  if (!shift) anchor = caret;
}

// Leaves the notice to the caller, so that Backspace or a cut can report the whole edit itself.
// Both positions end at the start of the removed range, whichever way it was selected.
void TextEdit::DeleteSelection() {
  if (readOnly || !HasSelection()) return;
  const int from = std::min(caret, anchor), to = std::max(caret, anchor);
  text.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
  caret = anchor = from;
}

void TextEdit::Backspace() {
  if (readOnly) return;
  if (HasSelection()) {
    DeleteSelection();
  } else if (caret > 0) {
    text.erase(static_cast<std::size_t>(caret - 1), 1);
    caret = anchor = caret - 1;
  } else {
    // At the start of the text nothing is removed, so no change is reported.
    return;
  }
  Changed();
}

void TextEdit::ForwardSpace() {
  if (readOnly) return;
  if (HasSelection()) {
    DeleteSelection();
  } else if (caret < length()) {
    // The caret stays put, because the text after it moves up to meet it.
    text.erase(static_cast<std::size_t>(caret), 1);
  } else {
    return;
  }
  Changed();
}

void TextEdit::Insert(char16_t c) {
  if (readOnly) return;
  // Goes before the limit check so that the replaced text makes room: with a limit of 5, a full
  // text and 2 units selected, the length drops to 3 and the new unit fits.
  DeleteSelection();
  // With a limit of 5 and a length of 4, a high half is refused because 4 + 2 > 5. Its low half
  // alone would fit, since 4 < 5, and would leave a broken character, so the flag swallows it. Any
  // other unit arriving here clears the flag.
  if (Utf16::IsLow(c) && drop_next_low_) {
    drop_next_low_ = false;
    return;
  }
  drop_next_low_ = false;
  if (limit > 0) {
    if (length() >= limit) return;
    // Half a pair is never kept: a high half that leaves no room for its low
    // half goes, and takes the low half with it.
    if (Utf16::IsHigh(c) && length() + 2 > limit) {
      drop_next_low_ = true;
      return;
    }
  }
  text.insert(static_cast<std::size_t>(caret), 1, c);
  caret = anchor = caret + 1;
  Changed();
}

void TextEdit::AppendChar(char16_t c) {
  if (readOnly) return;
  // The validator runs before the selection is deleted, so the text and index it gets still
  // include the selected part. It may also return a different unit from the one typed.
  const char16_t r = validate ? validate(text, caret, c) : c;
  if (r == 0) return;
  Insert(r);
}

void TextEdit::Append(std::u16string_view input) {
  if (readOnly) return;
  // Each unit takes the typed path on its own, so a paste is validated unit by unit and reports a
  // change for each unit inserted.
  for (char16_t c : input)
    if (c >= ' ' || c == '\t' || c == '\r' || c == '\n') AppendChar(c);
}

void TextEdit::MoveHorizontal(bool right, bool ctrl, bool shift) {
  // Without shift, an arrow only collapses the selection to its edge on that side and goes no
  // further, even with ctrl.
  if (HasSelection() && !shift) {
    caret = anchor = right ? std::max(caret, anchor) : std::min(caret, anchor);
    return;
  }
  int pos = caret;
  if (ctrl) {
    if (right) {
      // Lands just after the next separator: in "ab cd" from 0, the space is at 2 and the caret
      // goes to 3.
      const auto next = text.find_first_of(kSeparators, static_cast<std::size_t>(pos));
      pos = next == std::u16string::npos ? length() : static_cast<int>(next) + 1;
    } else if (pos > 0) {
      // Starts two units back to skip the separator right before the caret. In "ab cd" from 3 the
      // search begins at 1, finds nothing and gives 0; from 5 it begins at 3, finds the space at 2
      // and gives 3.
      const auto prev =
          text.find_last_of(kSeparators, static_cast<std::size_t>(std::max(0, pos - 2)));
      pos = prev == std::u16string::npos ? 0 : static_cast<int>(prev) + 1;
    }
  } else {
    pos = std::clamp(pos + (right ? 1 : -1), 0, length());
  }
  caret = pos;
  if (!shift) anchor = pos;
}

void TextEdit::MoveVertical(bool down, bool shift) {
  int pos = caret;
  if (!multiLine) {
    pos = down ? length() : 0;
  } else {
    // Lines are the text's own lines; the column is kept where the target
    // line is long enough.
    const auto line_start = [&](int p) {
      if (p <= 0) return 0;
      // Searches from p - 1 because a caret standing on a line feed still belongs to the line
      // which that feed ends.
      const auto nl = text.rfind(u'\n', static_cast<std::size_t>(p - 1));
      return nl == std::u16string::npos ? 0 : static_cast<int>(nl) + 1;
    };
    const int start = line_start(pos), column = pos - start;
    if (down) {
      const auto nl = text.find(u'\n', static_cast<std::size_t>(pos));
      if (nl == std::u16string::npos) {
        pos = length();
      } else {
        const int next = static_cast<int>(nl) + 1;
        const auto end = text.find(u'\n', static_cast<std::size_t>(next));
        const int next_end = end == std::u16string::npos ? length() : static_cast<int>(end);
        // In "abcd\nef\ngh" from 3, the next line starts at 5 and ends at 7, so min(5 + 3, 7) puts
        // the caret at the end of "ef".
        pos = std::min(next + column, next_end);
      }
    } else if (start == 0) {
      pos = 0;
    } else {
      // The unit at start - 1 is the feed that ends the previous line, so it serves both to find
      // that line's start and as the furthest caret position on it.
      const int prev = line_start(start - 1);
      pos = std::min(prev + column, start - 1);
    }
  }
  caret = pos;
  if (!shift) anchor = pos;
}

// Cases that return are finished with the key; those that break hand its character to the typing
// code below the switch.
TextEdit::KeyResult TextEdit::ProcessKey(const KeyEvent& e) {
  namespace M = EventModifiers;
  const auto platform = Application::platform();
  const bool mac = platform == RuntimePlatform::OSXEditor || platform == RuntimePlatform::OSXPlayer;
  const bool ctrl = (e.modifiers & (mac ? M::Command : M::Control)) != 0;
  const bool shift = (e.modifiers & M::Shift) != 0;
  const bool alt = (e.modifiers & M::Alt) != 0;
  // With alt or shift held as well, the letter keys are no shortcuts and go on as typed
  // characters.
  const bool ctrl_only = ctrl && !alt && !shift;
  // With nothing selected this still writes to the clipboard, replacing its content with an empty
  // text.
  const auto copy = [&] { Clipboard::set_text(masked ? "" : Utf16::ToUtf8(SelectedString())); };
  switch (e.keyCode) {
    case KeyCode::Backspace:
      Backspace();
      return KeyResult::Continue;
    case KeyCode::Delete:
      ForwardSpace();
      return KeyResult::Continue;
    case KeyCode::Home:
      MoveTextStart(shift);
      return KeyResult::Continue;
    case KeyCode::End:
      MoveTextEnd(shift);
      return KeyResult::Continue;
    case KeyCode::A:
      if (ctrl_only) {
        SelectAll();
        return KeyResult::Continue;
      }
      break;
    case KeyCode::C:
      if (ctrl_only) {
        copy();
        return KeyResult::Continue;
      }
      break;
    case KeyCode::V:
      if (ctrl_only) {
        Append(Utf16::FromUtf8(Clipboard::text()));
        return KeyResult::Continue;
      }
      break;
    case KeyCode::X:
      if (ctrl_only) {
        copy();
        // Cutting from a read-only text still copies; only the removal is held back.
        if (!readOnly && HasSelection()) {
          DeleteSelection();
          Changed();
        }
        return KeyResult::Continue;
      }
      break;
    case KeyCode::LeftArrow:
    case KeyCode::RightArrow:
      MoveHorizontal(e.keyCode == KeyCode::RightArrow, ctrl, shift);
      return KeyResult::Continue;
    case KeyCode::UpArrow:
    case KeyCode::DownArrow:
      MoveVertical(e.keyCode == KeyCode::DownArrow, shift);
      return KeyResult::Continue;
    case KeyCode::Return:
    case KeyCode::KeypadEnter:
      // With newlineOnReturn the key goes on as a character, and a line feed is then accepted only
      // if multiLine is set too.
      if (!newlineOnReturn) return KeyResult::Finish;
      break;
    case KeyCode::Escape:
      return KeyResult::Cancel;
    default:
      break;
  }
  char16_t c = e.character;
  if (!multiLine && (c == '\t' || c == '\r' || c == '\n')) return KeyResult::Continue;
  // Typed breaks are stored as line feeds, the only break MoveVertical looks for.
  if (c == '\r' || c == 3) c = '\n';
  if (c == 0 || c == 127) return KeyResult::Continue;
  // Tab and line feed are let through without asking hasGlyph, and would fail the test for codes
  // from 32 on.
  const bool shown = c == '\t' || c == '\n' || (hasGlyph ? hasGlyph(c) : c >= 0x20);
  if (shown) AppendChar(c);
  return KeyResult::Continue;
}

}  // namespace engine

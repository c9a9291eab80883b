/*
 * Runs an editable text field over a UTF-16 string, with caret and selection held as code unit
 * indexes. Activation is only requested by events; LateUpdate carries it out, after which keys
 * arrive through OnUpdateSelected or, on touch platforms, text is copied from the system keyboard.
 * Edits pass through the validator into text_, then UpdateLabel builds shown_ from it and picks
 * the part that fits the label. UpdateCaret draws the caret or selection from that same range, so
 * shown_, draw_start_ and draw_end_ must be current before it, Place or IndexAt is used.
 */
#include "ui/kv_input_field.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include "engine/runtime/application.h"
#include "engine/runtime/log.h"
#include "engine/runtime/time.h"
#include "engine/ui/canvas_update.h"
#include "engine/ui/event_system.h"
#include "engine/ui/font.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/vertex_helper.h"
#include "ui/utf16.h"

namespace Korvane {
namespace {

// Characters at which a word jump in MoveHorizontal stops.
constexpr std::u16string_view kSeparators = u" .,\t\r\n";
// The at sign and the dot are left out because Validate gives each its own rule.
constexpr std::u16string_view kEmailSpecial = u"!#$%&'*+-/=?^_`{|}~";

bool IsAsciiLetter(char16_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char16_t c) { return c >= '0' && c <= '9'; }
// Letters for name validation: ASCII letters, and characters of other
// scripts (which carry no case here).
bool IsLetter(char16_t c) {
  // 0xD7 and 0xF7 are the multiplication and division signs in the middle of the Latin letters,
  // and 0xD800 to 0xDFFF are surrogate halves, so neither count as letters.
  return IsAsciiLetter(c) || (c >= 0xC0 && c != 0xD7 && c != 0xF7 && (c < 0xD800 || c > 0xDFFF));
}
bool Contains(std::u16string_view s, char16_t c) { return s.find(c) != std::u16string_view::npos; }

}  // namespace

KvInputField::KvInputField() = default;
KvInputField::~KvInputField() = default;

std::u16string KvInputField::Utf16Of(std::string_view utf8) { return Utf16::FromUtf8(utf8); }
std::string KvInputField::text() const { return Utf16::ToUtf8(text_); }

// Without a system keyboard the field takes key events itself; with one, LateUpdate reads the text
// from the keyboard instead.
bool KvInputField::InPlaceEditing() const { return !engine::TouchScreenKeyboard::isSupported(); }

bool KvInputField::shouldHideMobileInput() const {
  // Only the touch platforms have the setting; everywhere else the field
  // draws its own caret and text.
  return engine::TouchScreenKeyboard::isSupported() ? shouldHideMobileInputSetting : true;
}

// ---- text ----

char16_t KvInputField::RunValidator(const std::u16string& text, int pos, char16_t ch) {
  // A custom validator replaces the built-in rules altogether. Either one may return a different
  // character, and 0 means the character is rejected.
  if (onValidateInput) {
    try {
      return onValidateInput(text, pos, ch);
    } catch (const std::exception& e) {
      // A failing validator rejects the character; the field stays usable.
      engine::Debug::LogException(e);
      return 0;
    }
  }
  return Validate(text, pos, ch);
}

// Replaces the whole text, filtering it when a validator is in force. Setting the same text again
// returns at once and raises no event. Listeners run before the label is refreshed, but after the
// text and positions are valid.
void KvInputField::SetText16(std::u16string value) {
  if (value == text_) return;
  if (onValidateInput || character_validation_ != CharacterValidation::None) {
    std::u16string built;
    // The validator's minus rule looks at the caret and anchor as well as the position. Moving
    // both to the end keeps an old caret at 0 from letting a minus through: in an integer field
    // "1-2" becomes "12".
    caret_ = anchor_ = static_cast<int>(value.size());
    std::u16string_view check = value;
    if (character_limit_ > 0)
      check = Utf16::WholePrefix(check, static_cast<std::size_t>(character_limit_));
    for (char16_t c : check) {
      // Each character is judged against what has been accepted so far, not against the raw input,
      // so in a decimal field "1.2.3" becomes "1.23".
      const char16_t r = RunValidator(built, static_cast<int>(built.size()), c);
      if (r != 0) built.push_back(r);
    }
    text_ = std::move(built);
  } else if (character_limit_ > 0 && value.size() > static_cast<std::size_t>(character_limit_)) {
    text_ = std::u16string(Utf16::WholePrefix(value, static_cast<std::size_t>(character_limit_)));
  } else {
    text_ = std::move(value);
  }
  // The open keyboard gets the result too; otherwise LateUpdate would read the old keyboard text
  // as a new edit.
  if (keyboard_) keyboard_->set_text(Utf16::ToUtf8(text_));
  ClampPositions();
  SendOnValueChanged();
  UpdateLabel();
}

void KvInputField::set_characterLimit(int limit) {
  // A limit of 0 means no limit, and negative values are turned into 0.
  limit = std::max(0, limit);
  if (limit == character_limit_) return;
  character_limit_ = limit;
  UpdateLabel();
}

// Needed after the text is replaced, since both positions index into text_ and may lie beyond a
// shorter one.
void KvInputField::ClampPositions() {
  caret_ = std::clamp(caret_, 0, TextLength());
  anchor_ = std::clamp(anchor_, 0, TextLength());
}

void KvInputField::SendOnValueChanged() {
  // Listeners get a copy, so one that changes the text does not alter the string the others are
  // reading.
  const std::string now = text();
  onValueChanged.Invoke(now);
}

// Rebuilds what the label shows, in a fixed order: the text, the composition inserted at the
// caret, the password mask, then the part that fits. It also restarts the blink and marks the
// caret for redrawing, so code that moves the caret calls this afterwards.
void KvInputField::UpdateLabel() {
  engine::Text* label = textComponent.Get();
  if (label == nullptr) return;
  shown_ = text_;
  composition_length_ = 0;
  if (const std::string comp = engine::Ime::compositionString(); !comp.empty() && allow_input_) {
    const std::u16string units = Utf16::FromUtf8(comp);
    composition_length_ = static_cast<int>(units.size());
    shown_.insert(static_cast<std::size_t>(std::clamp(caret_, 0, TextLength())), units);
  }
  // The mask puts one character in place of each unit, so shown_ keeps its length and the indexes
  // still match.
  if (input_type_ == InputType::Password) shown_.assign(shown_.size(), asteriskChar);
  // The view follows the caret only during an edit. At rest the whole string goes to the label.
  if (allow_input_) {
    UpdateDrawRange(*label, ShownIndex(caret_));
  } else {
    draw_start_ = 0;
    draw_end_ = static_cast<int>(shown_.size());
  }
  label->text = Utf16::ToUtf8(std::u16string_view(shown_).substr(
      static_cast<std::size_t>(draw_start_), static_cast<std::size_t>(draw_end_ - draw_start_)));
  label->SetVerticesDirty();
  // Restarting the blink keeps the caret visible right after a change.
  blink_start_ = engine::Time::unscaledTime();
  caret_dirty_ = true;
  if (engine::Graphic* p = placeholder.Get()) p->set_enabled(text_.empty());
}

// Maps an index of text_ to one of shown_, which holds the composition at the caret. With caret 2
// and a composition of 3 units, index 1 stays 1, 2 becomes 5 and 4 becomes 7, so the caret is
// drawn after the composition.
int KvInputField::ShownIndex(int index) const {
  index = std::clamp(index, 0, TextLength());
  return index >= caret_ ? index + composition_length_ : index;
}

// Gives the width of one unit of shown_. The high half of a pair carries the width of the whole
// character and the low half gives 0, so adding up units does not count a pair twice.
float KvInputField::Advance(const engine::Text& label, int i) const {
  const char16_t c = shown_[static_cast<std::size_t>(i)];
  if (Utf16::IsLow(c) && i > 0 && Utf16::IsHigh(shown_[static_cast<std::size_t>(i - 1)])) return 0;
  if (Utf16::IsHigh(c) && static_cast<std::size_t>(i) + 1 < shown_.size() &&
      Utf16::IsLow(shown_[static_cast<std::size_t>(i) + 1])) {
    // For the halves 0xD83D and 0xDE00 this is 0x10000 + 0xF400 + 0x200 = 0x1F600.
    const char32_t cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) +
                        (static_cast<char32_t>(shown_[static_cast<std::size_t>(i) + 1]) - 0xDC00);
    return label.CharacterAdvance(cp);
  }
  return label.CharacterAdvance(c);
}

float KvInputField::LineHeight(const engine::Text& label) const {
  return static_cast<float>(std::max(1, label.fontSize)) * label.lineSpacing;
}

// Chooses draw_start_ and draw_end_ so that the caret is visible, moving the previous view no
// further than needed. A single line scrolls by characters and several lines scroll by whole
// lines. The old draw_start_ is the starting point, so the result depends on earlier calls.
void KvInputField::UpdateDrawRange(const engine::Text& label, int shown_caret) {
  const int len = static_cast<int>(shown_.size());
  const engine::Rect rect = label.rectTransform().rect();
  shown_caret = std::clamp(shown_caret, 0, len);
  draw_start_ = std::clamp(draw_start_, 0, len);
  // Never between the halves of a pair.
  const auto whole = [&](int i) {
    return i > 0 && i < len && Utf16::IsLow(shown_[static_cast<std::size_t>(i)]) &&
                   Utf16::IsHigh(shown_[static_cast<std::size_t>(i - 1)])
               ? i - 1
               : i;
  };
  if (!multiLine()) {
    const float width = rect.width;
    if (width <= 0) {  // a label without room: nothing to scroll against
      draw_start_ = 0;
      draw_end_ = len;
      return;
    }
    // The end of what fits from `from` on, and the start of what fits up to `to`.
    const auto forward = [&](int from) {
      float used = 0;
      int i = from;
      while (i < len) {
        const float a = Advance(label, i);
        if (used + a > width) break;
        used += a;
        i = (i + 1 < len && Utf16::IsHigh(shown_[static_cast<std::size_t>(i)]) &&
             Utf16::IsLow(shown_[static_cast<std::size_t>(i) + 1]))
                ? i + 2
                : i + 1;
      }
      return i;
    };
    const auto backward = [&](int to) {
      float used = 0;
      int i = to;
      while (i > 0) {
        // Stepping to the high half makes Advance return the width of the whole pair.
        const int prev = whole(i - 1);
        const float a = Advance(label, prev);
        if (used + a > width) break;
        used += a;
        i = prev;
      }
      return i;
    };
    // A caret left of the view pulls the start back to it.
    draw_start_ = whole(std::min(draw_start_, shown_caret));
    draw_end_ = forward(draw_start_);
    // A caret right of the view becomes the right edge. With width 30 and characters 10 wide,
    // caret 6 and start 0 give an end of 3, so the start moves to 3 and the end to 6.
    if (shown_caret > draw_end_) {
      draw_start_ = backward(shown_caret);
      draw_end_ = forward(draw_start_);
    }
    // Room left at the end (text was deleted): show more of the start.
    if (draw_end_ == len) draw_start_ = std::min(draw_start_, backward(len));
    return;
  }
  // Several lines: the text's own lines, as many as the label's height holds.
  std::vector<int> starts{0};
  for (int i = 0; i < len; ++i)
    if (shown_[static_cast<std::size_t>(i)] == u'\n') starts.push_back(i + 1);
  const auto line_of = [&](int index) {
    return static_cast<int>(std::upper_bound(starts.begin(), starts.end(), index) -
                            starts.begin()) -
           1;
  };
  const int lines = static_cast<int>(starts.size());
  // At least one line is shown even when the label is lower than a line; a label without height
  // shows all of them.
  const int room =
      rect.height > 0 ? std::max(1, static_cast<int>(rect.height / LineHeight(label))) : lines;
  const int caret_line = line_of(shown_caret);
  int first = line_of(draw_start_);
  if (caret_line < first) first = caret_line;
  if (caret_line >= first + room) first = caret_line - room + 1;
  // Keeps the view filled when lines were removed, and at 0 when all the lines fit.
  first = std::max(0, std::min(first, lines - room));
  const int last = std::min(lines - 1, first + room - 1);
  draw_start_ = starts[static_cast<std::size_t>(first)];
  // The newline that ends the last visible line is left out, since it would add an empty line to
  // the label.
  draw_end_ = last + 1 < lines ? starts[static_cast<std::size_t>(last + 1)] - 1 : len;
}

// ---- presets ----

void KvInputField::set_contentType(ContentType type) {
  if (type == content_type_) return;
  content_type_ = type;
  EnforceContentType();
}

// Writes the fields directly, because the public setters would switch the content type to Custom.
// Standard and Autocorrected leave the line type as it is, the numeric, name, email and password
// kinds force a single line, and Custom changes nothing.
void KvInputField::EnforceContentType() {
  using K = engine::TouchScreenKeyboardType;
  auto single = [this] { line_type_ = LineType::SingleLine; };
  switch (content_type_) {
    case ContentType::Standard:
      input_type_ = InputType::Standard, keyboard_type_ = K::Default,
      character_validation_ = CharacterValidation::None;
      break;
    case ContentType::Autocorrected:
      input_type_ = InputType::AutoCorrect, keyboard_type_ = K::Default,
      character_validation_ = CharacterValidation::None;
      break;
    case ContentType::IntegerNumber:
      single(), input_type_ = InputType::Standard, keyboard_type_ = K::NumberPad,
                character_validation_ = CharacterValidation::Integer;
      break;
    case ContentType::DecimalNumber:
      single(), input_type_ = InputType::Standard, keyboard_type_ = K::NumbersAndPunctuation,
                character_validation_ = CharacterValidation::Decimal;
      break;
    case ContentType::Alphanumeric:
      single(), input_type_ = InputType::Standard, keyboard_type_ = K::ASCIICapable,
                character_validation_ = CharacterValidation::Alphanumeric;
      break;
    case ContentType::Name:
      single(), input_type_ = InputType::Standard, keyboard_type_ = K::Default,
                character_validation_ = CharacterValidation::Name;
      break;
    case ContentType::EmailAddress:
      single(), input_type_ = InputType::Standard, keyboard_type_ = K::EmailAddress,
                character_validation_ = CharacterValidation::EmailAddress;
      break;
    case ContentType::Password:
      single(), input_type_ = InputType::Password, keyboard_type_ = K::Default,
                character_validation_ = CharacterValidation::None;
      break;
    case ContentType::Pin:
      single(), input_type_ = InputType::Password, keyboard_type_ = K::NumberPad,
                character_validation_ = CharacterValidation::Integer;
      break;
    case ContentType::Custom:
      break;
  }
}

void KvInputField::set_lineType(LineType type) {
  if (type == line_type_) return;
  line_type_ = type;
  // Standard and Autocorrected do not fix a line type, so they survive this change; the other
  // presets no longer hold and become Custom.
  if (content_type_ != ContentType::Standard && content_type_ != ContentType::Autocorrected)
    content_type_ = ContentType::Custom;
}
void KvInputField::set_inputType(InputType type) {
  if (type == input_type_) return;
  input_type_ = type;
  content_type_ = ContentType::Custom;
}
void KvInputField::set_keyboardType(engine::TouchScreenKeyboardType type) {
  if (type == keyboard_type_) return;
  keyboard_type_ = type;
  content_type_ = ContentType::Custom;
}
void KvInputField::set_characterValidation(CharacterValidation v) {
  if (v == character_validation_) return;
  character_validation_ = v;
  content_type_ = ContentType::Custom;
}

// ---- positions ----

int KvInputField::selectionAnchorPosition() const {
  // The composition is not part of text_, so its length in units is added to give the position on
  // screen.
  return anchor_ + static_cast<int>(Utf16::FromUtf8(engine::Ime::compositionString()).size());
}
int KvInputField::selectionFocusPosition() const {
  return caret_ + static_cast<int>(Utf16::FromUtf8(engine::Ime::compositionString()).size());
}
void KvInputField::set_caretPosition(int pos) {
  // While a composition is open it is displayed at the caret, so the positions are not moved from
  // outside.
  if (!engine::Ime::compositionString().empty()) return;
  caret_ = anchor_ = std::clamp(pos, 0, TextLength());
}
void KvInputField::set_selectionAnchorPosition(int pos) {
  if (!engine::Ime::compositionString().empty()) return;
  anchor_ = std::clamp(pos, 0, TextLength());
}
void KvInputField::set_selectionFocusPosition(int pos) {
  if (!engine::Ime::compositionString().empty()) return;
  caret_ = std::clamp(pos, 0, TextLength());
}

// With shift the anchor stays, which extends the selection; without it both ends move and the
// selection goes.
void KvInputField::MoveTextStart(bool shift) {
  caret_ = 0;
  if (!shift) anchor_ = 0;
  UpdateLabel();
}
void KvInputField::MoveTextEnd(bool shift) {
  caret_ = TextLength();
  if (!shift) anchor_ = caret_;
  UpdateLabel();
}

// ---- validation ----

char16_t KvInputField::Validate(const std::u16string& text, int pos, char16_t ch) const {
  if (character_validation_ == CharacterValidation::None || !enabled()) return ch;
  const int len = static_cast<int>(text.size());
  auto at = [&](int i) { return text[static_cast<std::size_t>(std::clamp(i, 0, len - 1))]; };
  // Both lookups are clamped to the text. When a character is appended to "ab", pos is 2 and both
  // before and after are 'b'.
  const char16_t before = len > 0 ? at(pos) : u' ';
  const char16_t after = len > 0 ? at(pos + 1) : u'\n';
  switch (character_validation_) {
    case CharacterValidation::Integer:
    case CharacterValidation::Decimal: {
      // Nothing may be put in front of a leading minus: with "-5", typing at position 0 is
      // refused.
      if (pos == 0 && len > 0 && text[0] == '-') return 0;
      if (IsDigit(ch)) return ch;
      // The caret and anchor are checked too, because a selection that starts at 0 is about to be
      // replaced by the typed character although pos may be its other end.
      if (ch == '-' && (pos == 0 || caret_ == 0 || anchor_ == 0)) return ch;
      if (ch == '.' && character_validation_ == CharacterValidation::Decimal &&
          !Contains(text, '.'))
        return ch;
      return 0;
    }
    case CharacterValidation::Alphanumeric:
      return IsAsciiLetter(ch) || IsDigit(ch) ? ch : 0;
    case CharacterValidation::Name: {
      if (IsLetter(ch)) {
        const bool after_space =
            pos == 0 || text[static_cast<std::size_t>(std::min(pos, len) - 1)] == ' ';
        // Capitalises the first letter of each word and lowers the rest, except after an
        // apostrophe: "john SMITH" becomes "John Smith" and "O'BRIEN" becomes "O'Brien". Other
        // scripts pass unchanged.
        if (ch >= 'a' && ch <= 'z' && after_space) return static_cast<char16_t>(ch - 'a' + 'A');
        if (ch >= 'A' && ch <= 'Z' && pos > 0 && !after_space &&
            text[static_cast<std::size_t>(std::min(pos, len) - 1)] != '\'')
          return static_cast<char16_t>(ch - 'A' + 'a');
        return ch;
      }
      // At most one apostrophe is accepted, and neither it nor a space may stand next to a space
      // or another apostrophe.
      if (ch == '\'' && before != ' ' && before != '\'' && after != ' ' && after != '\'' &&
          !Contains(text, '\''))
        return ch;
      if (ch == ' ' && before != ' ' && before != '\'' && after != ' ' && after != '\'') return ch;
      return 0;
    }
    case CharacterValidation::EmailAddress:
      if (IsAsciiLetter(ch) || IsDigit(ch)) return ch;
      if (ch == '@') return Contains(text, '@') ? 0 : ch;
      if (Contains(kEmailSpecial, ch)) return ch;
      // Two dots in a row are refused, so "a..b" is entered as "a.b".
      if (ch == '.') return before != '.' && after != '.' ? ch : 0;
      return 0;
    case CharacterValidation::None:
      break;
  }
  return ch;
}

// ---- editing ----

bool KvInputField::IsValidChar(char16_t c) const {
  if (c == 127) return false;
  if (c == '\t' || c == '\n') return true;
  if (engine::Text* label = textComponent.Get())
    if (auto font = label->fontAsset()) return font->HasCharacter(c);
  return c >= 0x20;
}

// Removes the text between the two ends, in whichever order they lie, and puts both at the lower
// one. It raises no event and leaves the label alone; that is up to the caller.
void KvInputField::DeleteSelection() {
  if (readOnly || !HasSelection()) return;
  const int from = std::min(caret_, anchor_), to = std::max(caret_, anchor_);
  text_.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
  caret_ = anchor_ = from;
}

void KvInputField::Backspace() {
  if (readOnly) return;
  if (HasSelection()) {
    DeleteSelection();
  } else if (caret_ > 0) {
    text_.erase(static_cast<std::size_t>(caret_ - 1), 1);
    caret_ = anchor_ = caret_ - 1;
  } else {
    // Nothing was deleted at the start of the text, so no change is reported.
    return;
  }
  SendOnValueChanged();
  UpdateLabel();
}

// Deletes the selection, or else the unit after the caret, which therefore does not move.
void KvInputField::ForwardSpace() {
  if (readOnly) return;
  if (HasSelection()) {
    DeleteSelection();
  } else if (caret_ < TextLength()) {
    text_.erase(static_cast<std::size_t>(caret_), 1);
  } else {
    return;
  }
  SendOnValueChanged();
  UpdateLabel();
}

void KvInputField::Insert(char16_t c) {
  if (readOnly) return;
  // The selection goes before the limit is checked, so typing over selected text works in a full
  // field.
  DeleteSelection();
  if (Utf16::IsLow(c) && drop_next_low_) {
    drop_next_low_ = false;
    return;
  }
  drop_next_low_ = false;
  if (character_limit_ > 0) {
    if (TextLength() >= character_limit_) return;
    // Half a pair is never kept: a high half that leaves no room for its low
    // half goes, and takes the low half with it.
    if (Utf16::IsHigh(c) && TextLength() + 2 > character_limit_) {
      drop_next_low_ = true;
      return;
    }
  }
  text_.insert(static_cast<std::size_t>(caret_), 1, c);
  caret_ = anchor_ = caret_ + 1;
  SendOnValueChanged();
}

// Validates one character and inserts what the validator returned. It works only for in-place
// editing; keyboard text goes through LateUpdate instead.
void KvInputField::AppendChar(char16_t c) {
  if (readOnly || !InPlaceEditing()) return;
  const char16_t r = RunValidator(text_, caret_, c);
  if (r == 0) return;
  Insert(r);
}

// Pasting goes character by character, so each one meets the same rules and limit as typing, and
// each one inserted raises its own change event. Control characters other than tab and line breaks
// are skipped.
void KvInputField::Append(std::u16string_view input) {
  if (readOnly || !InPlaceEditing()) return;
  for (char16_t c : input)
    if (c >= ' ' || c == '\t' || c == '\r' || c == '\n') AppendChar(c);
}

std::u16string KvInputField::SelectedString() const {
  if (!HasSelection()) return {};
  const int from = std::min(caret_, anchor_), to = std::max(caret_, anchor_);
  return text_.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
}

void KvInputField::MoveHorizontal(bool right, bool ctrl, bool shift) {
  // Without shift, an arrow key first closes the selection at the side it points to, and does not
  // move further.
  if (HasSelection() && !shift) {
    caret_ = anchor_ = right ? std::max(caret_, anchor_) : std::min(caret_, anchor_);
    return;
  }
  int pos = caret_;
  if (ctrl) {
    if (right) {
      const auto next = text_.find_first_of(kSeparators, static_cast<std::size_t>(pos));
      // The caret lands just past the next separator: in "ab cd" it goes from 0 to 3.
      pos = next == std::u16string::npos ? TextLength() : static_cast<int>(next) + 1;
    } else if (pos > 0) {
      const auto prev =
          text_.find_last_of(kSeparators, static_cast<std::size_t>(std::max(0, pos - 2)));
      pos = prev == std::u16string::npos ? 0 : static_cast<int>(prev) + 1;
    }
  } else {
    pos = std::clamp(pos + (right ? 1 : -1), 0, TextLength());
  }
  caret_ = pos;
  if (!shift) anchor_ = pos;
}

// In a single line, up goes to the start and down to the end. Otherwise the caret keeps its column
// on the neighbouring line, or stops at that line's end if it is shorter.
void KvInputField::MoveVertical(bool down, bool shift) {
  int pos = caret_;
  if (!multiLine()) {
    pos = down ? TextLength() : 0;
  } else {
    // Lines are the text's own lines; the column is kept where the target
    // line is long enough.
    const auto line_start = [&](int p) {
      if (p <= 0) return 0;
      // The search begins before p, so a newline at p itself counts as the end of p's line and not
      // as the start of the next.
      const auto nl = text_.rfind(u'\n', static_cast<std::size_t>(p - 1));
      return nl == std::u16string::npos ? 0 : static_cast<int>(nl) + 1;
    };
    const int start = line_start(pos), column = pos - start;
    if (down) {
      const auto nl = text_.find(u'\n', static_cast<std::size_t>(pos));
      if (nl == std::u16string::npos) {
        pos = TextLength();
      } else {
        const int next = static_cast<int>(nl) + 1;
        const auto end = text_.find(u'\n', static_cast<std::size_t>(next));
        const int next_end = end == std::u16string::npos ? TextLength() : static_cast<int>(end);
        // In "abcd\nef\nghi" the caret at 3 has column 3; the next line starts at 5 and ends at 7,
        // so the caret goes to 7.
        pos = std::min(next + column, next_end);
      }
    } else if (start == 0) {
      pos = 0;
    } else {
      // start - 1 is the newline that ends the previous line, so this gives that line's first
      // index.
      const int prev = line_start(start - 1);
      pos = std::min(prev + column, start - 1);
    }
  }
  caret_ = pos;
  if (!shift) anchor_ = pos;
}

// Turns one key press into an edit or a caret move. Shortcuts and navigation keys return early;
// keys that match no action fall through the switch to be entered as characters. Finish tells the
// caller to end the edit.
KvInputField::EditState KvInputField::ProcessEvent(const engine::KeyEvent& e) {
  using engine::KeyCode;
  namespace M = engine::EventModifiers;
  const auto platform = engine::Application::platform();
  const bool mac = platform == engine::RuntimePlatform::OSXEditor ||
                   platform == engine::RuntimePlatform::OSXPlayer;
  // The shortcut key is Command on a Mac and Control elsewhere.
  const bool ctrl = (e.modifiers & (mac ? M::Command : M::Control)) != 0;
  const bool shift = (e.modifiers & M::Shift) != 0;
  const bool alt = (e.modifiers & M::Alt) != 0;
  // With Alt or Shift also held, the letter keys are not shortcuts and go on to the character
  // path.
  const bool ctrl_only = ctrl && !alt && !shift;
  switch (e.keyCode) {
    case KeyCode::Backspace:
      Backspace();
      return EditState::Continue;
    case KeyCode::Delete:
      ForwardSpace();
      return EditState::Continue;
    case KeyCode::Home:
      MoveTextStart(shift);
      return EditState::Continue;
    case KeyCode::End:
      MoveTextEnd(shift);
      return EditState::Continue;
    case KeyCode::A:
      if (ctrl_only) {
        anchor_ = 0;
        caret_ = TextLength();
        return EditState::Continue;
      }
      break;
    case KeyCode::C:
      if (ctrl_only) {
        engine::Clipboard::set_text(
            input_type_ == InputType::Password ? "" : Utf16::ToUtf8(SelectedString()));
        return EditState::Continue;
      }
      break;
    case KeyCode::V:
      if (ctrl_only) {
        Append(Utf16::FromUtf8(engine::Clipboard::text()));
        return EditState::Continue;
      }
      break;
    case KeyCode::X:
      if (ctrl_only) {
        engine::Clipboard::set_text(
            input_type_ == InputType::Password ? "" : Utf16::ToUtf8(SelectedString()));
        // A read-only field can still copy with this key, but its text stays.
        if (!readOnly && HasSelection()) {
          DeleteSelection();
          SendOnValueChanged();
        }
        UpdateLabel();
        return EditState::Continue;
      }
      break;
    case KeyCode::LeftArrow:
    case KeyCode::RightArrow:
      MoveHorizontal(e.keyCode == KeyCode::RightArrow, ctrl, shift);
      return EditState::Continue;
    case KeyCode::UpArrow:
    case KeyCode::DownArrow:
      MoveVertical(e.keyCode == KeyCode::DownArrow, shift);
      return EditState::Continue;
    case KeyCode::Return:
    case KeyCode::KeypadEnter:
      // Return ends the edit except where it adds a line; there it falls through and is entered as
      // a newline.
      if (line_type_ != LineType::MultiLineNewline) return EditState::Finish;
      break;
    case KeyCode::Escape:
      // Makes DeactivateInputField put back the text from before the edit.
      was_canceled_ = true;
      return EditState::Finish;
    default:
      break;
  }
  char16_t c = e.character;
  if (!multiLine() && (c == '\t' || c == '\r' || c == '\n')) return EditState::Continue;
  // Carriage return and character 3 are stored as newline, the only line break the line handling
  // looks for.
  if (c == '\r' || c == 3) c = '\n';
  if (c != 0 && IsValidChar(c)) AppendChar(c);
  // A key that yields no character may still have changed the composition, which only UpdateLabel
  // shows.
  if (c == 0 && !engine::Ime::compositionString().empty()) UpdateLabel();
  return EditState::Continue;
}

// Takes this frame's key events from the queue. Once an event ends the edit the loop stops,
// leaving the rest in the queue.
void KvInputField::OnUpdateSelected(engine::BaseEventData& /*data*/) {
  if (!isFocused() || !InPlaceEditing()) return;
  bool consumed = false;
  engine::KeyEvent e;
  while (engine::KeyEvents::Pop(e)) {
    if (e.type == engine::KeyEvent::Type::KeyDown) {
      consumed = true;
      if (ProcessEvent(e) == EditState::Finish) {
        DeactivateInputField(true);
        break;
      }
    } else if (e.commandName == "SelectAll") {
      anchor_ = 0;
      caret_ = TextLength();
      consumed = true;
    }
  }
  // One refresh covers all the events, including caret moves that do not refresh the label
  // themselves.
  if (consumed) UpdateLabel();
}

// ---- lifecycle of an edit ----

void KvInputField::ActivateInputField() {
  engine::Text* label = textComponent.Get();
  if (label == nullptr || !label->fontAsset() || !IsActive() || !IsInteractable()) return;
  if (isFocused() && keyboard_ && !keyboard_->active()) {
    keyboard_->set_active(true);
    keyboard_->set_text(text());
  }
  should_activate_next_update_ = true;
}

// Starts the edit: selects the object, opens the keyboard or turns the composition on, and
// remembers the text for a cancel.
void KvInputField::ActivateNow() {
  if (auto* system = engine::EventSystem::current();
      system != nullptr && system->currentSelectedGameObject() != gameObject() &&
      !system->alreadySelecting())
    system->SetSelectedGameObject(gameObject());
  if (engine::TouchScreenKeyboard::isSupported()) {
    engine::TouchScreenKeyboard::set_hideInput(shouldHideMobileInput());
    keyboard_ =
        input_type_ == InputType::Password
            ? engine::TouchScreenKeyboard::Open(text(), keyboard_type_, false, multiLine(), true)
            : engine::TouchScreenKeyboard::Open(text(), keyboard_type_,
                                                input_type_ == InputType::AutoCorrect, multiLine());
    MoveTextEnd(false);
  } else {
    engine::Ime::set_compositionMode(engine::IMECompositionMode::On);
    // Selects the whole text, so the first typed character replaces it.
    anchor_ = 0;
    caret_ = TextLength();
  }
  // Set before UpdateLabel, which shows the composition and follows the caret only while this is
  // true.
  allow_input_ = true;
  original_text_ = text_;
  was_canceled_ = false;
  UpdateLabel();
}

// Ends the edit, restoring the old text if it was cancelled, and reports the final text through
// onEndEdit. With a system keyboard the isFinish argument is replaced by whether the keyboard
// ended as Done.
void KvInputField::DeactivateInputField(bool isFinish) {
  if (!allow_input_) return;
  // Cleared before any listener is called, so a listener that ends the edit again returns at the
  // check above and onEndEdit is not repeated.
  allow_input_ = false;
  focus_transition_ = false;
  dragging_ = drag_outside_ = false;
  if (engine::Graphic* p = placeholder.Get()) p->set_enabled(text_.empty());
  if (textComponent.Get() != nullptr && IsInteractable()) {
    // Done before onEndEdit, so its listeners receive the restored text, and while the keyboard is
    // still held, so that gets it too.
    if (was_canceled_) SetText16(original_text_);
    if (keyboard_) {
      isFinish = keyboard_->status() == engine::TouchScreenKeyboard::Status::Done;
      engine::Debug::Log(std::string("m_Keyboard: ") + (isFinish ? "True" : "False"));
      keyboard_->set_active(false);
      keyboard_.reset();
    }
    caret_ = anchor_ = 0;
    engine::Debug::Log(std::string("isFinish: ") + (isFinish ? "True" : "False"));
    const std::string ended = text();
    onEndEdit.Invoke(ended, isFinish);
    engine::Ime::set_compositionMode(engine::IMECompositionMode::Auto);
  }
  UpdateLabel();
  UpdateTransition();
}

// Ends the edit first, so a deselect event caused by clearing the selection finds nothing left to
// end.
void KvInputField::Deselect() {
  DeactivateInputField(false);
  if (auto* system = engine::EventSystem::current();
      system != nullptr && system->currentSelectedGameObject() == gameObject() &&
      !system->alreadySelecting())
    system->SetSelectedGameObject({});
}

void KvInputField::LateUpdate() {
  // The destructor draws the caret on every way out of this function, after the text and positions
  // have settled.
  struct CaretPass {
    KvInputField& f;
    ~CaretPass() { f.UpdateCaret(); }
  } caret{*this};
  if (dragging_ && drag_outside_ && allow_input_ &&
      engine::Time::unscaledTime() >= next_drag_step_ - 1e-5f)
    DragOutsideStep();
  if (should_activate_next_update_) {
    // Cleared before ActivateNow, so a request made during activation is kept for the next frame,
    // where it is dropped because the field is already focused.
    should_activate_next_update_ = false;
    if (!isFocused()) {
      ActivateNow();
      return;
    }
  }
  if (InPlaceEditing() || !isFocused()) return;
  if (!keyboard_) {
    Deselect();
    return;
  }
  if (!keyboard_->active()) {
    // The keyboard's last text is taken even when it was cancelled; Deselect then puts the
    // original back.
    if (!readOnly) SetText16(Utf16::FromUtf8(keyboard_->text()));
    if (keyboard_->wasCanceled()) was_canceled_ = true;
    Deselect();
    return;
  }
  const std::u16string val = Utf16::FromUtf8(keyboard_->text());
  if (val != text_) {
    if (readOnly) {
      keyboard_->set_text(text());
    } else {
      // Text from the keyboard is validated from the start on every change. If "12a" arrives in an
      // integer field, "12" is kept and written back to the keyboard.
      std::u16string built;
      for (char16_t c : val) {
        if (c == '\r' || c == 3) c = '\n';
        c = RunValidator(built, static_cast<int>(built.size()), c);
        // A newline submits the field: the text before it is kept and what follows is dropped.
        if (line_type_ == LineType::MultiLineSubmit && c == '\n') {
          text_ = built;
          keyboard_->set_text(text());
          Deselect();
          return;
        }
        if (c != 0) built.push_back(c);
      }
      if (character_limit_ > 0 && built.size() > static_cast<std::size_t>(character_limit_))
        built =
            std::u16string(Utf16::WholePrefix(built, static_cast<std::size_t>(character_limit_)));
      text_ = std::move(built);
      caret_ = anchor_ = TextLength();
      // Written back only when validation or the limit changed something, so ordinary typing does
      // not disturb the keyboard.
      if (text_ != val) keyboard_->set_text(text());
      SendOnValueChanged();
      UpdateLabel();
    }
  }
  if (keyboard_ && keyboard_->done()) {
    if (keyboard_->wasCanceled()) was_canceled_ = true;
    Deselect();
  }
}

void KvInputField::OnApplicationFocus(bool focused) {
  if (focused && allow_input_) Deselect();
}

// ---- events ----

void KvInputField::Place(const engine::Text& label, int index, int& line, float& x) const {
  line = 0;
  x = 0;
  const int to = std::clamp(ShownIndex(index), draw_start_, draw_end_);
  for (int i = draw_start_; i < to; ++i) {
    if (shown_[static_cast<std::size_t>(i)] == u'\n') {
      ++line;
      x = 0;
    } else {
      x += Advance(label, i);
    }
  }
}

// Turns a screen point into a text index, working only within the drawn range. If there is no
// label or the point cannot be converted, the caret's own index is returned and nothing moves.
int KvInputField::IndexAt(engine::Vector2 screen, const engine::Camera* camera) const {
  engine::Text* label = textComponent.Get();
  if (label == nullptr) return caret_;
  engine::Vector2 local;
  if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(label->rectTransform(),
                                                                        screen, camera, &local))
    return caret_;
  const engine::Rect rect = label->rectTransform().rect();
  const int wanted =
      multiLine() ? std::max(0, static_cast<int>((rect.yMax() - local.y) / LineHeight(*label))) : 0;
  const float x = local.x - rect.xMin();
  // The boundary nearest to x on the wanted visible line (the last line
  // when below), as an index of the text.
  const auto text_index = [&](int shown) {
    // Undoes ShownIndex. With caret 2 and a composition of 3 units, shown 6 becomes 3, and any
    // place inside the composition becomes 2.
    if (shown > caret_ + composition_length_) return shown - composition_length_;
    return std::min(shown, caret_);
  };
  int line = 0;
  float pen = 0;
  for (int i = draw_start_; i < draw_end_; ++i) {
    if (shown_[static_cast<std::size_t>(i)] == u'\n') {
      if (line == wanted) return text_index(i);
      ++line;
      pen = 0;
      continue;
    }
    const float advance = Advance(*label, i);
    // The low half of a pair has no width, and skipping it keeps the caret from landing between
    // the halves.
    if (advance == 0) continue;
    // Each character is split at its middle. With characters 10 wide, x = 14 gives index 1 and x =
    // 16 gives index 2.
    if (line == wanted && x < pen + advance * 0.5f) return text_index(i);
    pen += advance;
  }
  return text_index(draw_end_);
}

KvInputField::SelectionState KvInputField::currentSelectionState() const {
  // Keeps the field highlighted from the press until DeactivateInputField clears the flag.
  if (focus_transition_) return SelectionState::Highlighted;
  return Selectable::currentSelectionState();
}

void KvInputField::OnPointerDown(engine::PointerEventData& data) {
  if (data.button != engine::PointerEventData::InputButton::Left || !IsActive() ||
      !IsInteractable())
    return;
  if (keyboard_ && keyboard_->active()) return;
  // Read before Select, which may itself change the state of the edit.
  const bool was_editing = allow_input_;
  Selectable::OnPointerDown(data);
  focus_transition_ = true;
  UpdateTransition();
  Select();
  // Only a press during an edit places the caret. The press that begins one leaves it alone,
  // because activation sets the selection itself.
  if (was_editing && InPlaceEditing()) {
    caret_ = anchor_ = IndexAt(data.position, data.pressEventCamera());
    UpdateLabel();
  }
  if (engine::TouchScreenKeyboard::isSupported() && !(keyboard_ && keyboard_->active()))
    ActivateInputField();
}

void KvInputField::OnPointerClick(engine::PointerEventData& data) {
  if (data.button == engine::PointerEventData::InputButton::Left) ActivateInputField();
}

void KvInputField::OnBeginDrag(engine::PointerEventData& data) {
  dragging_ = data.button == engine::PointerEventData::InputButton::Left && isFocused();
}
void KvInputField::OnDrag(engine::PointerEventData& data) {
  if (!dragging_ || !allow_input_) return;
  engine::Text* label = textComponent.Get();
  if (label == nullptr) return;
  // Only the caret moves; the anchor stays where the press put it, and the text between them is
  // the selection.
  caret_ = IndexAt(data.position, data.pressEventCamera());
  UpdateLabel();
  // Kept for DragOutsideStep, which LateUpdate also calls in frames without a drag event.
  drag_position_ = data.position;
  drag_camera_ = engine::Handle<engine::Camera>(data.pressEventCamera());
  const bool was_outside = drag_outside_;
  drag_outside_ = !engine::RectTransformUtility::RectangleContainsScreenPoint(
      label->rectTransform(), data.position, data.pressEventCamera());
  // Held outside, the selection grows by itself: a first step now, then one
  // every period while the pointer stays out.
  if (drag_outside_ && !was_outside) DragOutsideStep();
}

void KvInputField::OnEndDrag(engine::PointerEventData& /*data*/) {
  dragging_ = false;
  drag_outside_ = false;
}

// Moves the caret one step towards the pointer with the anchor fixed. The refresh then scrolls the
// view, which is how a drag reaches text that is not drawn. Several lines react only above and
// below the label, a single line only to its left and right.
void KvInputField::DragOutsideStep() {
  engine::Text* label = textComponent.Get();
  if (label == nullptr) return;
  engine::Vector2 local;
  if (engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(
          label->rectTransform(), drag_position_, drag_camera_.Get(), &local)) {
    const engine::Rect rect = label->rectTransform().rect();
    if (multiLine()) {
      if (local.y > rect.yMax())
        MoveVertical(false, true);
      else if (local.y < rect.yMin())
        MoveVertical(true, true);
    } else {
      if (local.x < rect.xMin())
        MoveHorizontal(false, false, true);
      else if (local.x > rect.xMax())
        MoveHorizontal(true, false, true);
    }
    UpdateLabel();
  }
  // Lines go by at no more than 10 a second and characters at no more than 20, as LateUpdate takes
  // at most one step each frame.
  next_drag_step_ = engine::Time::unscaledTime() + (multiLine() ? 0.1f : 0.05f);
}

void KvInputField::OnSelect(engine::BaseEventData& data) {
  Selectable::OnSelect(data);
  ActivateInputField();
}

void KvInputField::OnDeselect(engine::BaseEventData& data) {
  DeactivateInputField(false);
  Selectable::OnDeselect(data);
}

// Submitting an unfocused field starts an edit on the next LateUpdate; during an edit it does
// nothing here.
void KvInputField::OnSubmit(engine::BaseEventData& /*data*/) {
  if (!IsActive() || !IsInteractable()) return;
  if (!isFocused()) should_activate_next_update_ = true;
}

void KvInputField::OnEnable() {
  Selectable::OnEnable();
  UpdateLabel();
}

void KvInputField::OnDisable() {
  DeactivateInputField(false);
  // Drops a pending request, so the field does not start an edit when it is enabled again.
  should_activate_next_update_ = false;
  if (caret_go_)
    if (auto renderer = caret_go_->GetComponent<engine::CanvasRenderer>()) renderer->Clear();
  Selectable::OnDisable();
}

// ---- caret ----

void KvInputField::EnsureCaret() {
  if (caret_go_ || !shouldHideMobileInput()) return;
  engine::Text* label = textComponent.Get();
  if (label == nullptr) return;
  caret_go_ = engine::GameObject::Create(gameObject()->name() + " Input Caret");
  caret_go_->set_hideFlags(engine::kDontSave);
  if (engine::Transform* parent = label->transform().parent())
    caret_go_->transform().SetParent(parent, false);
  caret_go_->transform().SetAsFirstSibling();
  caret_go_->set_layer(gameObject()->layer());
  caret_go_->AddComponent<engine::RectTransform>();
  // Keeps a layout on the parent from giving the caret a place of its own.
  caret_go_->AddComponent<engine::LayoutElement>()->ignoreLayout = true;
  caret_go_->AddComponent<engine::CanvasRenderer>()->SetMaterial(
      engine::Graphic::defaultGraphicMaterial(), {});
}

// Rebuilds the caret mesh when something changed or the caret is blinking. After the edit ends,
// the dirty flag causes one more pass, which sets an empty mesh and so removes the caret.
void KvInputField::UpdateCaret() {
  engine::Text* label = textComponent.Get();
  if (label == nullptr || !shouldHideMobileInput()) return;
  if (!caret_go_ && !allow_input_) return;
  EnsureCaret();
  if (!caret_go_) return;
  // The caret follows the label's rectangle.
  auto& from = label->rectTransform();
  auto to = caret_go_->GetComponent<engine::RectTransform>();
  to->set_anchorMin(from.anchorMin());
  to->set_anchorMax(from.anchorMax());
  to->set_pivot(from.pivot());
  to->set_sizeDelta(from.sizeDelta());
  to->set_anchoredPosition(from.anchoredPosition());

  const float now = engine::Time::unscaledTime();
  const bool blinking = allow_input_ && !HasSelection() && caretBlinkRate > 0;
  if (!caret_dirty_ && !blinking) return;
  caret_dirty_ = false;
  engine::VertexHelper vh;
  if (allow_input_) {
    const engine::Rect rect = from.rect();
    // Must agree with LineHeight, which IndexAt uses to turn a pointer position into a line.
    const float line_height = static_cast<float>(std::max(1, label->fontSize)) * label->lineSpacing;
    // Position of a unit index: its line and the advance before it there.
    const auto place = [&](int index, int& line, float& x) { Place(*label, index, line, x); };
    const auto quad = [&](float x0, float x1, int line, engine::Color color) {
      const float top = rect.yMax() - static_cast<float>(line) * line_height,
                  bottom = top - line_height;
      const engine::Color32 c32(color);
      const int base = vh.currentVertCount();
      vh.AddVert({rect.xMin() + x0, bottom, 0}, c32, {0, 0, 0, 0});
      vh.AddVert({rect.xMin() + x0, top, 0}, c32, {0, 1, 0, 0});
      vh.AddVert({rect.xMin() + x1, top, 0}, c32, {1, 1, 0, 0});
      vh.AddVert({rect.xMin() + x1, bottom, 0}, c32, {1, 0, 0, 0});
      vh.AddTriangle(base, base + 1, base + 2);
      vh.AddTriangle(base + 2, base + 3, base);
    };
    if (!HasSelection()) {
      const float period = caretBlinkRate > 0 ? 1.0f / caretBlinkRate : 0.0f;
      // With a rate of 2 the period is 0.5 seconds and the caret shows for the first 0.25 of each.
      // A rate of 0 or less gives a steady caret.
      const bool shown = period <= 0 || std::fmod(now - blink_start_, period) < period * 0.5f;
      if (shown) {
        int line = 0;
        float x = 0;
        place(caret_, line, x);
        quad(x, x + static_cast<float>(caretWidth), line,
             customCaretColor ? caretColor : label->color);
      }
    } else {
      const int from_index = std::min(caret_, anchor_), to_index = std::max(caret_, anchor_);
      int l0 = 0, l1 = 0;
      float x0 = 0, x1 = 0;
      place(from_index, l0, x0);
      place(to_index, l1, x1);
      for (int line = l0; line <= l1; ++line) {
        // Whole middle lines are highlighted to the label's width.
        const float a = line == l0 ? x0 : 0, b = line == l1 ? x1 : rect.width;
        quad(a, b, line, selectionColor);
      }
    }
  }
  caret_go_->GetComponent<engine::CanvasRenderer>()->SetMesh(vh);
}

ENGINE_REGISTER_COMPONENT(KvInputField);

}  // namespace Korvane

/*
 * Implements a text input field on top of a plain text label. The text, caret and selection live
 * in edit_; keys, the touch keyboard, pointer events and setters change them there, and
 * UpdateLabel then derives the visible slice and puts it in the label. Activation is requested
 * first and carried out in LateUpdate, which also polls the touch keyboard and redraws the caret
 * mesh. Indexes count UTF-16 units, either of the text or of the shown text, which can contain an
 * unfinished input-method composition. An edit ends in DeactivateInputField, which restores
 * cancelled text and reports the result.
 */
#include "ui/text/kv_input_field.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include <unicode/uchar.h>

#include "engine/runtime/application.h"
#include "engine/runtime/log.h"
#include "engine/runtime/time.h"
#include "engine/ui/canvas_update.h"
#include "engine/ui/event_system.h"
#include "engine/ui/font.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/vertex_helper.h"
#include "ui/template_field_enums.h"
#include "ui/utf16.h"

namespace Korvane {
namespace {

constexpr std::u16string_view kEmailSpecial = u"!#$%&'*+-/=?^_`{|}~";

bool IsAsciiLetter(char16_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char16_t c) { return c >= '0' && c <= '9'; }
// Letters for name validation are Unicode's letters of every script, with
// their simple case mappings; half a surrogate pair is no letter.
bool IsLetter(char16_t c) { return u_isalpha(static_cast<UChar32>(c)) != 0; }
bool IsLower(char16_t c) { return u_islower(static_cast<UChar32>(c)) != 0; }
bool IsUpper(char16_t c) { return u_isupper(static_cast<UChar32>(c)) != 0; }
// A mapping that leaves the 16-bit range (none does for letters today) keeps
// the character as typed.
char16_t InRange(UChar32 mapped, char16_t c) {
  return mapped >= 0 && mapped <= 0xFFFF ? static_cast<char16_t>(mapped) : c;
}
char16_t ToUpper(char16_t c) { return InRange(u_toupper(static_cast<UChar32>(c)), c); }
char16_t ToLower(char16_t c) { return InRange(u_tolower(static_cast<UChar32>(c)), c); }
bool Contains(std::u16string_view s, char16_t c) { return s.find(c) != std::u16string_view::npos; }

}  // namespace

// edit_ works on text without knowing this component, so the rules it needs are handed in as
// callbacks. They capture the raw pointer, which is valid because edit_ is a member.
KvInputField::KvInputField() {
  edit_.validate = [this](const std::u16string& text, int pos, char16_t c) -> char16_t {
    // Touch platforms type through the keyboard's text, not key by key.
    if (!InPlaceEditing()) return 0;
    return RunValidator(text, pos, c);
  };
  edit_.hasGlyph = [this](char16_t c) { return HasGlyph(c); };
  // Runs on changes made by the editor; SetText16 and the keyboard polling assign edit_.text
  // themselves and make the same two calls.
  edit_.changed = [this] {
    SendOnValueChanged();
    UpdateLabel();
  };
}
// The label's listener captures this and may outlive the field, so it has to be removed here.
KvInputField::~KvInputField() { StopFollowingLabel(); }

std::u16string KvInputField::Utf16Of(std::string_view utf8) { return Utf16::FromUtf8(utf8); }
std::string KvInputField::text() const { return Utf16::ToUtf8(edit_.text); }

// With a touch keyboard the system edits the text and LateUpdate copies it; otherwise key events
// are handled here.
bool KvInputField::InPlaceEditing() const { return !engine::TouchScreenKeyboard::isSupported(); }

bool KvInputField::shouldHideMobileInput() const {
  // Only the touch platforms have the setting; everywhere else the field
  // draws its own caret and text.
  using P = engine::RuntimePlatform;
  switch (engine::Application::platform()) {
    case P::IPhonePlayer:
    case P::Android:
    case P::BlackBerryPlayer:
    case P::TizenPlayer:
    case P::tvOS:
      return shouldHideMobileInputSetting;
    default:
      return true;
  }
}

// ---- text ----

char16_t KvInputField::RunValidator(const std::u16string& text, int pos, char16_t ch) {
  // A custom validator replaces the built-in rules altogether. It may return another character, or
  // 0 to reject.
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

void KvInputField::SetText16(std::u16string value) {
  // Setting the same text raises no event; this also ends the loop when a listener sets the text
  // it was given.
  if (value == edit_.text) return;
  if (onValidateInput || character_validation_ != CharacterValidation::None) {
    std::u16string built;
    // Validate accepts "-" while the caret or anchor is at 0. Moving both away first keeps a stale
    // 0 from admitting one in the middle: with Integer, "1-2" becomes "12".
    edit_.caret = edit_.anchor = static_cast<int>(value.size());
    std::u16string_view check = value;
    // The limit cuts the input before validation, so rejected characters use up room: limit 3 with
    // Integer turns "1a23" into "1a2" and then "12".
    if (edit_.limit > 0) check = Utf16::WholePrefix(check, static_cast<std::size_t>(edit_.limit));
    for (char16_t c : check) {
      const char16_t r = RunValidator(built, static_cast<int>(built.size()), c);
      // Each character is judged against what has been accepted so far, not against the raw input.
      if (r != 0) built.push_back(r);
    }
    edit_.text = std::move(built);
  } else if (edit_.limit > 0 && value.size() > static_cast<std::size_t>(edit_.limit)) {
    edit_.text = std::u16string(Utf16::WholePrefix(value, static_cast<std::size_t>(edit_.limit)));
  } else {
    edit_.text = std::move(value);
  }
  // An open keyboard holds its own copy; left alone, the next poll would bring the old text back.
  if (keyboard_) keyboard_->set_text(Utf16::ToUtf8(edit_.text));
  // The new text may be shorter than the old caret position.
  ClampPositions();
  SendOnValueChanged();
  UpdateLabel();
}

void KvInputField::set_characterLimit(int limit) {
  // 0 means no limit, and negative values count as 0. The present text is not cut here.
  limit = std::max(0, limit);
  if (limit == edit_.limit) return;
  edit_.limit = limit;
  UpdateLabel();
}

void KvInputField::ClampPositions() {
  edit_.caret = std::clamp(edit_.caret, 0, edit_.length());
  edit_.anchor = std::clamp(edit_.anchor, 0, edit_.length());
}

void KvInputField::SendOnValueChanged() {
  // The text is copied first, so what is being passed stays the same if a listener changes the
  // field.
  const std::string now = text();
  onValueChanged.Invoke(now);
}

void KvInputField::UpdateLabel() {
  engine::Text* label = textComponent.Get();
  // SetVerticesDirty below notifies the listener from FollowLabel, which calls this method again;
  // the flag stops that recursion.
  if (label == nullptr || updating_label_) return;
  // Resets the flag on every way out, exceptions included; a flag left set would freeze the label
  // for good.
  struct Guard {
    bool& on;
    ~Guard() { on = false; }
  } guard{updating_label_ = true};
  // textComponent is a public field that can be replaced at any time, so the subscription is
  // checked on each update.
  if (isActiveAndEnabled()) FollowLabel();
  shown_ = edit_.text;
  composition_length_ = 0;
  // The composition is shown at the caret but is not part of edit_.text until the input method
  // commits it.
  if (const std::string comp = engine::Ime::compositionString(); !comp.empty() && allow_input_) {
    const std::u16string units = Utf16::FromUtf8(comp);
    composition_length_ = static_cast<int>(units.size());
    shown_.insert(static_cast<std::size_t>(std::clamp(edit_.caret, 0, edit_.length())), units);
  }
  // Masking comes after the insertion, so the composition is hidden too. One mask character per
  // unit keeps all indexes valid.
  if (input_type_ == InputType::Password) shown_.assign(shown_.size(), asteriskChar);
  // During an edit the slice follows the caret; otherwise the text is shown from its start and the
  // label deals with any excess.
  if (allow_input_) {
    UpdateDrawRange(*label, ShownIndex(edit_.caret));
  } else {
    draw_start_ = 0;
    draw_end_ = static_cast<int>(shown_.size());
  }
  label->text = Utf16::ToUtf8(std::u16string_view(shown_).substr(
      static_cast<std::size_t>(draw_start_), static_cast<std::size_t>(draw_end_ - draw_start_)));
  label->SetVerticesDirty();
  // Restarting the blink shows the caret right after each change.
  blink_start_ = engine::Time::unscaledTime();
  caret_dirty_ = true;
  if (engine::Graphic* p = placeholder.Get()) p->set_enabled(edit_.text.empty());
}

int KvInputField::ShownIndex(int index) const {
  index = std::clamp(index, 0, edit_.length());
  // The caret itself moves behind the composition: with caret 2 and 3 composed units, index 1
  // stays 1, 2 becomes 5 and 4 becomes 7.
  return index >= edit_.caret ? index + composition_length_ : index;
}

float KvInputField::Advance(const engine::Text& label, int i) const {
  const char16_t c = shown_[static_cast<std::size_t>(i)];
  // The width of a pair is counted at its high half, so sums over units come out right.
  if (Utf16::IsLow(c) && i > 0 && Utf16::IsHigh(shown_[static_cast<std::size_t>(i - 1)])) return 0;
  if (Utf16::IsHigh(c) && static_cast<std::size_t>(i) + 1 < shown_.size() &&
      Utf16::IsLow(shown_[static_cast<std::size_t>(i) + 1])) {
    const char32_t cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) +
                        (static_cast<char32_t>(shown_[static_cast<std::size_t>(i) + 1]) - 0xDC00);
    return label.CharacterAdvance(cp);
  }
  return label.CharacterAdvance(c);
}

float KvInputField::LineHeight(const engine::Text& label) const {
  // A font size below 1 counts as 1, which keeps a zero size from giving lines without height.
  return static_cast<float>(std::max(1, label.fontSize)) * label.lineSpacing;
}

void KvInputField::UpdateDrawRange(const engine::Text& label, int shown_caret) {
  const int len = static_cast<int>(shown_.size());
  const engine::Rect rect = label.rectTransform().rect();
  shown_caret = std::clamp(shown_caret, 0, len);
  // The previous start is kept where possible, so the text scrolls only when the caret would leave
  // the visible part.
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
        // Stops before the first character that would cross the edge; one that ends exactly on it
        // still fits.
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
        const int prev = whole(i - 1);
        const float a = Advance(label, prev);
        if (used + a > width) break;
        used += a;
        i = prev;
      }
      return i;
    };
    // A caret left of the slice pulls the start back to itself.
    draw_start_ = whole(std::min(draw_start_, shown_caret));
    draw_end_ = forward(draw_start_);
    // With width 30, advances of 10 and five characters, start 0 shows 0 to 3. A caret at 5 moves
    // the start to 2 and the end to 5.
    if (shown_caret > draw_end_) {
      draw_start_ = backward(shown_caret);
      draw_end_ = forward(draw_start_);
    }
    // Room left at the end (text was deleted): show more of the start.
    if (draw_end_ == len) draw_start_ = std::min(draw_start_, backward(len));
    // Continuing that example, deleting the last character leaves length 4: the slice would be 2
    // to 4, so the start moves back to 1 and the width is filled again.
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
  // A label without height shows all lines, and one with too little height still shows one.
  const int room =
      rect.height > 0 ? std::max(1, static_cast<int>(rect.height / LineHeight(label))) : lines;
  const int caret_line = line_of(shown_caret);
  int first = line_of(draw_start_);
  if (caret_line < first) first = caret_line;
  if (caret_line >= first + room) first = caret_line - room + 1;
  // Prevents empty rows at the bottom after lines were deleted, and a negative start when all
  // lines fit.
  first = std::max(0, std::min(first, lines - room));
  const int last = std::min(lines - 1, first + room - 1);
  draw_start_ = starts[static_cast<std::size_t>(first)];
  // Ends before the line feed that closes the last visible line, so the label gets no extra empty
  // line.
  draw_end_ = last + 1 < lines ? starts[static_cast<std::size_t>(last + 1)] - 1 : len;
}

// ---- presets ----

void KvInputField::set_contentType(ContentType type) {
  if (type == content_type_) return;
  content_type_ = type;
  // The text already entered is not validated again; the new rules apply to later input.
  EnforceContentType();
}

// Writes the members directly, because the setters would switch the content type to Custom.
// Standard and Autocorrected leave the line type alone, and Custom changes nothing.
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
  // Standard and Autocorrected do not fix a line type, so they remain true to their name after
  // this change; the other presets do not.
  if (content_type_ != ContentType::Standard && content_type_ != ContentType::Autocorrected)
    content_type_ = ContentType::Custom;
}
void KvInputField::set_inputType(InputType type) {
  if (type == input_type_) return;
  input_type_ = type;
  // Every preset fixes the input type, so a differing value no longer matches any of them by
  // definition.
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
  // Reported positions are moved on by the length of the running composition, while edit_ holds
  // the position in the committed text.
  return edit_.anchor + static_cast<int>(Utf16::FromUtf8(engine::Ime::compositionString()).size());
}
int KvInputField::selectionFocusPosition() const {
  return edit_.caret + static_cast<int>(Utf16::FromUtf8(engine::Ime::compositionString()).size());
}
void KvInputField::set_caretPosition(int pos) {
  // While a composition is open its place depends on the caret, so position changes are ignored
  // until it ends.
  if (!engine::Ime::compositionString().empty()) return;
  edit_.caret = edit_.anchor = std::clamp(pos, 0, edit_.length());
}
void KvInputField::set_selectionAnchorPosition(int pos) {
  if (!engine::Ime::compositionString().empty()) return;
  edit_.anchor = std::clamp(pos, 0, edit_.length());
}
void KvInputField::set_selectionFocusPosition(int pos) {
  if (!engine::Ime::compositionString().empty()) return;
  edit_.caret = std::clamp(pos, 0, edit_.length());
}

void KvInputField::SetCaretBlinkRate(float rate) {
  if (rate == caretBlinkRate) return;
  caretBlinkRate = rate;
  // The new period is counted from now, so the caret begins with its visible half.
  if (allow_input_) blink_start_ = engine::Time::unscaledTime();
  caret_dirty_ = true;
}

void KvInputField::MoveTextStart(bool shift) {
  edit_.MoveTextStart(shift);
  // The label has to be updated as well, since the caret's new place may lie outside the visible
  // slice.
  UpdateLabel();
}
void KvInputField::MoveTextEnd(bool shift) {
  edit_.MoveTextEnd(shift);
  UpdateLabel();
}

// ---- validation ----

char16_t KvInputField::Validate(const std::u16string& text, int pos, char16_t ch) const {
  // A disabled field takes every character as it is, even with a validation set.
  if (character_validation_ == CharacterValidation::None || !enabled()) return ch;
  const int len = static_cast<int>(text.size());
  // Clamping permits positions past the end. When a character is appended, pos equals the length,
  // so before and after are both the last unit.
  auto at = [&](int i) { return text[static_cast<std::size_t>(std::clamp(i, 0, len - 1))]; };
  // An empty text behaves as if a space stood before the character and a line feed after it.
  const char16_t before = len > 0 ? at(pos) : u' ';
  const char16_t after = len > 0 ? at(pos + 1) : u'\n';
  switch (character_validation_) {
    case CharacterValidation::Integer:
    case CharacterValidation::Decimal: {
      // Nothing may go in front of a leading minus sign.
      if (pos == 0 && len > 0 && text[0] == '-') return 0;
      if (IsDigit(ch)) return ch;
      // A caret or anchor at 0 means that the selection begins at the start of the text, so the
      // minus will end up first once the selection is replaced.
      if (ch == '-' && (pos == 0 || edit_.caret == 0 || edit_.anchor == 0)) return ch;
      // One decimal point per text: "1.5" refuses a second one.
      if (ch == '.' && character_validation_ == CharacterValidation::Decimal &&
          !Contains(text, '.'))
        return ch;
      return 0;
    }
    case CharacterValidation::Alphanumeric:
      return IsAsciiLetter(ch) || IsDigit(ch) ? ch : 0;
    case CharacterValidation::Name: {
      if (IsLetter(ch)) {
        // The start of the text counts as a space.
        const int prev_index = std::min(pos, len) - 1;
        const char16_t prev = prev_index >= 0 ? text[static_cast<std::size_t>(prev_index)] : u' ';
        // Typing "john smith" gives "John Smith": "j" follows the assumed space and "s" a real
        // one.
        if (IsLower(ch) && prev == ' ') return ToUpper(ch);
        // A capital inside a word is lowered, but one after an apostrophe stays, so "O'Brien" is
        // kept.
        if (IsUpper(ch) && prev != ' ' && prev != '\'') return ToLower(ch);
        return ch;
      }
      // One apostrophe per text, and not next to a space.
      if (ch == '\'' && before != ' ' && before != '\'' && after != ' ' && after != '\'' &&
          !Contains(text, '\''))
        return ch;
      // Rejects a second space in a row, and a leading one, since empty text counts as a space.
      if (ch == ' ' && before != ' ' && before != '\'' && after != ' ' && after != '\'') return ch;
      return 0;
    }
    case CharacterValidation::EmailAddress:
      if (IsAsciiLetter(ch) || IsDigit(ch)) return ch;
      // The first "@" is accepted at any position, a second one is refused.
      if (ch == '@') return Contains(text, '@') ? 0 : ch;
      if (Contains(kEmailSpecial, ch)) return ch;
      // Two dots may not touch: appending "." to "a." sees the last dot and is refused.
      if (ch == '.') return before != '.' && after != '.' ? ch : 0;
      return 0;
    case CharacterValidation::None:
      break;
  }
  return ch;
}

// ---- editing ----

bool KvInputField::HasGlyph(char16_t c) const {
  // Characters the font cannot draw are refused. Without a label or font, anything but control
  // codes below 0x20 passes.
  if (engine::Text* label = textComponent.Get())
    if (auto font = label->fontAsset()) return font->HasCharacter(c);
  return c >= 0x20;
}

// Copies the settings that key handling depends on into the editor. They can change at any time,
// so this runs before each key or drag step.
void KvInputField::SyncEdit() {
  edit_.readOnly = readOnly;
  edit_.multiLine = multiLine();
  edit_.newlineOnReturn = line_type_ == LineType::MultiLineNewline;
  edit_.masked = input_type_ == InputType::Password;
}

KvInputField::EditState KvInputField::ProcessEvent(const engine::KeyEvent& e) {
  SyncEdit();
  const auto result = edit_.ProcessKey(e);
  // Such keys belong to the input method: the text stays the same, but the composition shown may
  // have changed.
  if (e.character == 0 && !engine::Ime::compositionString().empty()) UpdateLabel();
  // Only noted here; DeactivateInputField puts the original text back.
  if (result == engine::TextEdit::KeyResult::Cancel) was_canceled_ = true;
  return result == engine::TextEdit::KeyResult::Continue ? EditState::Continue : EditState::Finish;
}

void KvInputField::OnUpdateSelected(engine::BaseEventData& /*data*/) {
  // With a touch keyboard the events stay in the queue, and LateUpdate takes the text from the
  // keyboard.
  if (!isFocused() || !InPlaceEditing()) return;
  bool consumed = false;
  engine::KeyEvent e;
  while (engine::KeyEvents::Pop(e)) {
    if (e.type == engine::KeyEvent::Type::KeyDown) {
      consumed = true;
      if (ProcessEvent(e) == EditState::Finish) {
        // The edit was ended by a key, so it is reported as finished. The loop stops at once, and
        // later keys remain queued.
        DeactivateInputField(true);
        break;
      }
    } else if (e.commandName == "SelectAll") {
      edit_.SelectAll();
      consumed = true;
    }
  }
  // One refresh for the whole batch also covers keys that moved just the caret or the selection.
  if (consumed) UpdateLabel();
}

// ---- lifecycle of an edit ----

void KvInputField::ActivateInputField() {
  engine::Text* label = textComponent.Get();
  if (label == nullptr || !label->fontAsset() || !IsActive() || !IsInteractable()) return;
  // The edit is still running but its keyboard was closed, so the keyboard is shown again with the
  // current text.
  if (isFocused() && keyboard_ && !keyboard_->active()) {
    keyboard_->set_active(true);
    keyboard_->set_text(text());
  }
  // This is a request; LateUpdate starts the edit, after the events of the frame have been
  // handled.
  should_activate_next_update_ = true;
}

void KvInputField::ActivateNow() {
  // While a selection change is under way, another one must not be started from inside it.
  if (auto* system = engine::EventSystem::current();
      system != nullptr && system->currentSelectedGameObject() != gameObject() &&
      !system->alreadySelecting())
    system->SetSelectedGameObject(gameObject());
  if (engine::TouchScreenKeyboard::isSupported()) {
    // Set before Open, so the keyboard comes up with the right setting.
    engine::TouchScreenKeyboard::set_hideInput(shouldHideMobileInput());
    // Passwords get no autocorrection, whatever the other settings say, and are opened with the
    // extra final flag.
    keyboard_ =
        input_type_ == InputType::Password
            ? engine::TouchScreenKeyboard::Open(text(), keyboard_type_, false, multiLine(), true)
            : engine::TouchScreenKeyboard::Open(text(), keyboard_type_,
                                                input_type_ == InputType::AutoCorrect, multiLine());
    // The touch keyboard continues at the end of the text, while editing in place begins with
    // everything selected, so that typing replaces it.
    MoveTextEnd(false);
  } else {
    engine::Ime::set_compositionMode(engine::IMECompositionMode::On);
    edit_.SelectAll();
  }
  allow_input_ = true;
  // Kept for the case that the edit is cancelled.
  original_text_ = edit_.text;
  was_canceled_ = false;
  UpdateLabel();
}

void KvInputField::DeactivateInputField(bool isFinish) {
  // Several paths end the same edit, such as Deselect followed by OnDeselect; after the first the
  // others stop here, so onEndEdit fires once.
  if (!allow_input_) return;
  // Cleared before any event is raised, so a listener that ends the edit again returns at once.
  allow_input_ = false;
  focus_transition_ = false;
  dragging_ = drag_outside_ = false;
  if (engine::Graphic* p = placeholder.Get()) p->set_enabled(edit_.text.empty());
  if (textComponent.Get() != nullptr && IsInteractable()) {
    // The original text is restored first, so onEndEdit reports it and not the abandoned input.
    if (was_canceled_) SetText16(original_text_);
    if (keyboard_) {
      // When a keyboard is open its status decides, and the caller's argument is replaced.
      isFinish = keyboard_->status() == engine::TouchScreenKeyboard::Status::Done;
      engine::Debug::Log(std::string("m_Keyboard: ") + (isFinish ? "True" : "False"));
      keyboard_->set_active(false);
      keyboard_.reset();
    }
    // Otherwise the next edit would find the caret and selection of this one.
    edit_.caret = edit_.anchor = 0;
    engine::Debug::Log(std::string("isFinish: ") + (isFinish ? "True" : "False"));
    // Copied before the call because a listener may well change the text, for example to clear the
    // field.
    const std::string ended = text();
    onEndEdit.Invoke(ended, isFinish);
    engine::Ime::set_compositionMode(engine::IMECompositionMode::Auto);
  }
  UpdateLabel();
  UpdateTransition();
}

void KvInputField::Deselect() {
  // The edit ends before the selection is removed. The OnDeselect that follows then finds nothing
  // left to do.
  DeactivateInputField(false);
  if (auto* system = engine::EventSystem::current();
      system != nullptr && system->currentSelectedGameObject() == gameObject() &&
      !system->alreadySelecting())
    system->SetSelectedGameObject({});
}

void KvInputField::LateUpdate() {
  // The destructor draws the caret on every return below, after the text has reached its state for
  // this frame.
  struct CaretPass {
    KvInputField& f;
    ~CaretPass() { f.UpdateCaret(); }
  } caret{*this};
  // The small tolerance keeps a rounding error from putting a step off by a whole frame.
  if (dragging_ && drag_outside_ && allow_input_ &&
      engine::Time::unscaledTime() >= next_drag_step_ - 1e-5f)
    DragOutsideStep();
  if (should_activate_next_update_) {
    // Cleared after the activation: selecting the field schedules it again,
    // and two fields scheduled in one frame would otherwise take the
    // selection from each other in every later frame.
    if (!isFocused()) {
      ActivateNow();
      should_activate_next_update_ = false;
      return;
    }
    should_activate_next_update_ = false;
  }
  // What follows copies the touch keyboard's state into the field.
  if (InPlaceEditing() || !isFocused()) return;
  if (!keyboard_) {
    Deselect();
    return;
  }
  if (!keyboard_->active()) {
    // The keyboard can close in the same frame as the last keystroke, so its text is fetched once
    // more.
    if (!readOnly) SetText16(Utf16::FromUtf8(keyboard_->text()));
    if (keyboard_->wasCanceled()) was_canceled_ = true;
    Deselect();
    return;
  }
  const std::u16string val = Utf16::FromUtf8(keyboard_->text());
  if (val != edit_.text) {
    if (readOnly) {
      // A read-only field overrules the keyboard by writing its own text back.
      keyboard_->set_text(text());
    } else {
      // The keyboard delivers the whole text rather than single keys, so all of it is validated
      // again from the start.
      std::u16string built;
      for (char16_t c : val) {
        // Carriage return and code 3 are treated as line feeds, so the submit check below knows
        // one form.
        if (c == '\r' || c == 3) c = '\n';
        c = RunValidator(built, static_cast<int>(built.size()), c);
        // A line feed submits in this mode: the text before it is kept, and the rest of the
        // keyboard's text is dropped.
        if (line_type_ == LineType::MultiLineSubmit && c == '\n') {
          edit_.text = built;
          keyboard_->set_text(text());
          Deselect();
          return;
        }
        if (c != 0) built.push_back(c);
      }
      // Here the limit applies after validation, so rejected characters use up no room.
      if (edit_.limit > 0 && built.size() > static_cast<std::size_t>(edit_.limit))
        built = std::u16string(Utf16::WholePrefix(built, static_cast<std::size_t>(edit_.limit)));
      edit_.text = std::move(built);
      // The keyboard's own caret is not read, so the field's caret goes to the end.
      edit_.caret = edit_.anchor = edit_.length();
      // The keyboard gets the corrected text; otherwise the two would differ again in the next
      // frame.
      if (edit_.text != val) keyboard_->set_text(text());
      SendOnValueChanged();
      UpdateLabel();
    }
  }
  // The keyboard is tested again because a value listener may have ended the edit and released it.
  if (keyboard_ && keyboard_->done()) {
    if (keyboard_->wasCanceled()) was_canceled_ = true;
    Deselect();
  }
}

void KvInputField::OnApplicationFocus(bool focused) {
  // Ends an edit that was open while the application was in the background, as its keyboard may no
  // longer match.
  if (focused && allow_input_) Deselect();
}

// ---- events ----

void KvInputField::Place(const engine::Text& label, int index, int& line, float& x) const {
  // Lines count from the first visible one, and x from the label's left edge.
  line = 0;
  x = 0;
  // Positions outside the visible slice land on its nearest end, so a selection is drawn up to the
  // edge.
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

int KvInputField::IndexAt(engine::Vector2 screen, const engine::Camera* camera) const {
  engine::Text* label = textComponent.Get();
  // Without a label, or when the point cannot be converted, the caret stays where it is.
  if (label == nullptr) return edit_.caret;
  engine::Vector2 local;
  if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(label->rectTransform(),
                                                                        screen, camera, &local))
    return edit_.caret;
  const engine::Rect rect = label->rectTransform().rect();
  const int wanted =
      multiLine() ? std::max(0, static_cast<int>((rect.yMax() - local.y) / LineHeight(*label))) : 0;
  const float x = local.x - rect.xMin();
  // The boundary nearest to x on the wanted visible line (the last line
  // when below), as an index of the text.
  const auto text_index = [&](int shown) {
    // Undoes ShownIndex. With caret 2 and 3 composed units, shown 7 becomes 4, while positions
    // inside the composition, such as 4, become 2.
    if (shown > edit_.caret + composition_length_) return shown - composition_length_;
    return std::min(shown, edit_.caret);
  };
  int line = 0;
  float pen = 0;
  for (int i = draw_start_; i < draw_end_; ++i) {
    if (shown_[static_cast<std::size_t>(i)] == u'\n') {
      // A point right of the line's end selects the place before its line feed.
      if (line == wanted) return text_index(i);
      ++line;
      pen = 0;
      continue;
    }
    const float advance = Advance(*label, i);
    // The low half of a pair has no width, so no boundary is offered inside the pair.
    if (advance == 0) continue;
    // The middle of a character decides: with advances of 10, x = 14 gives index 1 and x = 16
    // gives index 2.
    if (line == wanted && x < pen + advance * 0.5f) return text_index(i);
    pen += advance;
  }
  return text_index(draw_end_);
}

KvInputField::SelectionState KvInputField::currentSelectionState() const {
  // Keeps the highlighted look from the press until the edit ends, whatever the base class would
  // report.
  if (focus_transition_) return SelectionState::Highlighted;
  return Selectable::currentSelectionState();
}

void KvInputField::OnPointerDown(engine::PointerEventData& data) {
  if (data.button != engine::PointerEventData::InputButton::Left || !IsActive() ||
      !IsInteractable())
    return;
  // While the keyboard is up, a press must not restart the edit or move the caret.
  if (keyboard_ && keyboard_->active()) return;
  // Read before the base call and Select, which can change the state of the edit.
  const bool was_editing = allow_input_;
  Selectable::OnPointerDown(data);
  focus_transition_ = true;
  UpdateTransition();
  Select();
  // The first press just starts the edit, which selects everything; a press during the edit places
  // the caret and drops the selection.
  if (was_editing && InPlaceEditing()) {
    edit_.caret = edit_.anchor = IndexAt(data.position, data.pressEventCamera());
    UpdateLabel();
  }
  if (engine::TouchScreenKeyboard::isSupported() && !(keyboard_ && keyboard_->active()))
    ActivateInputField();
}

void KvInputField::OnPointerClick(engine::PointerEventData& data) {
  if (data.button == engine::PointerEventData::InputButton::Left) ActivateInputField();
}

void KvInputField::OnBeginDrag(engine::PointerEventData& data) {
  // A drag that begins before the field is being edited selects nothing.
  dragging_ = data.button == engine::PointerEventData::InputButton::Left && isFocused();
}
void KvInputField::OnDrag(engine::PointerEventData& data) {
  if (!dragging_ || !allow_input_) return;
  engine::Text* label = textComponent.Get();
  if (label == nullptr) return;
  // The anchor stays where the press put it, so the selection runs from there to the pointer.
  edit_.caret = IndexAt(data.position, data.pressEventCamera());
  UpdateLabel();
  // Position and camera are kept because LateUpdate repeats steps while the pointer rests and
  // sends no events.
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

void KvInputField::DragOutsideStep() {
  engine::Text* label = textComponent.Get();
  if (label == nullptr) return;
  // The moves depend on settings such as the line type, so those are copied over first.
  SyncEdit();
  engine::Vector2 local;
  if (engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(
          label->rectTransform(), drag_position_, drag_camera_.Get(), &local)) {
    const engine::Rect rect = label->rectTransform().rect();
    if (multiLine()) {
      // The side on which the pointer left the label sets the direction: up or down with several
      // lines, left or right with one.
      if (local.y > rect.yMax())
        edit_.MoveVertical(false, true);
      else if (local.y < rect.yMin())
        edit_.MoveVertical(true, true);
    } else {
      if (local.x < rect.xMin())
        edit_.MoveHorizontal(false, false, true);
      else if (local.x > rect.xMax())
        edit_.MoveHorizontal(true, false, true);
    }
    UpdateLabel();
  }
  // Set even if the point could not be converted, which holds the pace. Unscaled time keeps the
  // drag going while the game is paused.
  next_drag_step_ = engine::Time::unscaledTime() + (multiLine() ? 0.1f : 0.05f);
}

void KvInputField::OnSelect(engine::BaseEventData& data) {
  Selectable::OnSelect(data);
  // On tvOS the remote moves the selection across fields without opening
  // the keyboard at each.
  if (engine::Application::platform() != engine::RuntimePlatform::tvOS) ActivateInputField();
}

void KvInputField::OnDeselect(engine::BaseEventData& data) {
  // The edit ends before the base class changes the look, so onEndEdit comes first.
  DeactivateInputField(false);
  Selectable::OnDeselect(data);
}

void KvInputField::OnSubmit(engine::BaseEventData& /*data*/) {
  if (!IsActive() || !IsInteractable()) return;
  // Starts the edit in LateUpdate, like ActivateInputField, but without touching an open keyboard.
  if (!isFocused()) should_activate_next_update_ = true;
}

void KvInputField::OnEnable() {
  Selectable::OnEnable();
  FollowLabel();
  UpdateLabel();
}

void KvInputField::FollowLabel() {
  // Already subscribed to this very label; without the test, UpdateLabel would add a listener on
  // each call.
  if (label_listener_ != 0 && followed_label_ == textComponent) return;
  StopFollowingLabel();
  engine::Text* label = textComponent.Get();
  if (label == nullptr) return;
  followed_label_ = textComponent;
  // Changes made to the label from outside, such as its font or size, alter what fits, so the
  // slice is computed again.
  label_listener_ = label->verticesDirtied.Add([this] {
    caret_dirty_ = true;
    UpdateLabel();
  });
}

void KvInputField::StopFollowingLabel() {
  // The label may be gone already, so its handle is resolved first; the stored number is dropped
  // in either case.
  if (engine::Text* label = followed_label_.Get(); label != nullptr && label_listener_ != 0)
    label->verticesDirtied.Remove(label_listener_);
  followed_label_ = {};
  label_listener_ = 0;
}

void KvInputField::OnDisable() {
  // Ends the edit while the label is still followed and the base class still active.
  DeactivateInputField(false);
  StopFollowingLabel();
  // A pending request would otherwise start an edit as soon as the field is enabled again.
  should_activate_next_update_ = false;
  // The caret is a separate object and would stay visible after the field is gone.
  if (caret_go_)
    if (auto renderer = caret_go_->GetComponent<engine::CanvasRenderer>()) renderer->Clear();
  Selectable::OnDisable();
}

// ---- caret ----

void KvInputField::EnsureCaret() {
  // Where the system's own input box is shown, it has a caret, so none is created.
  if (caret_go_ || !shouldHideMobileInput()) return;
  engine::Text* label = textComponent.Get();
  if (label == nullptr) return;
  caret_go_ = engine::GameObject::Create(gameObject()->name() + " Input Caret");
  caret_go_->set_hideFlags(engine::kDontSave);
  // The caret becomes a sibling of the label: anchors refer to the parent, so the values
  // UpdateCaret copies mean the same for both.
  if (engine::Transform* parent = label->transform().parent())
    caret_go_->transform().SetParent(parent, false);
  caret_go_->transform().SetAsFirstSibling();
  caret_go_->set_layer(gameObject()->layer());
  caret_go_->AddComponent<engine::RectTransform>();
  // Keeps a layout group on the shared parent from giving the caret a slot of its own.
  caret_go_->AddComponent<engine::LayoutElement>()->ignoreLayout = true;
  caret_go_->AddComponent<engine::CanvasRenderer>()->SetMaterial(
      engine::Graphic::defaultGraphicMaterial(), {});
}

void KvInputField::UpdateCaret() {
  engine::Text* label = textComponent.Get();
  if (label == nullptr || !shouldHideMobileInput()) return;
  // No caret object is made before the first edit; afterwards the pass goes on, so that an ended
  // edit can clear it.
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
  // A selection is drawn steadily, so just a lone caret with a positive rate needs a new mesh each
  // frame.
  const bool blinking = allow_input_ && !edit_.HasSelection() && caretBlinkRate > 0;
  if (!caret_dirty_ && !blinking) return;
  caret_dirty_ = false;
  engine::VertexHelper vh;
  // Outside an edit the mesh stays empty, and setting it below removes the caret.
  if (allow_input_) {
    const engine::Rect rect = from.rect();
    const float line_height = static_cast<float>(std::max(1, label->fontSize)) * label->lineSpacing;
    // Position of a unit index: its line and the advance before it there.
    const auto place = [&](int index, int& line, float& x) { Place(*label, index, line, x); };
    // Builds a rectangle one line high; x0 and x1 count from the left edge, and lines go down from
    // the top.
    const auto quad = [&](float x0, float x1, int line, engine::Color color) {
      const float top = rect.yMax() - static_cast<float>(line) * line_height,
                  bottom = top - line_height;
      const engine::Color32 c32(color);
      const int base = vh.currentVertCount();
      vh.AddVert({rect.xMin() + x0, bottom, 0}, c32, {0, 0, 0, 0});
      vh.AddVert({rect.xMin() + x0, top, 0}, c32, {0, 1, 0, 0});
      vh.AddVert({rect.xMin() + x1, top, 0}, c32, {1, 1, 0, 0});
      vh.AddVert({rect.xMin() + x1, bottom, 0}, c32, {1, 0, 0, 0});
      // The two triangles share the diagonal from the lower left to the upper right corner.
      vh.AddTriangle(base, base + 1, base + 2);
      vh.AddTriangle(base + 2, base + 3, base);
    };
    if (!edit_.HasSelection()) {
      const float period = caretBlinkRate > 0 ? 1.0f / caretBlinkRate : 0.0f;
      // Rate 2 gives a period of 0.5 s, visible for the first 0.25 s. A rate of 0 shows the caret
      // steadily.
      const bool shown = period <= 0 || std::fmod(now - blink_start_, period) < period * 0.5f;
      if (shown) {
        int line = 0;
        float x = 0;
        place(edit_.caret, line, x);
        quad(x, x + static_cast<float>(caretWidth), line,
             customCaretColor ? caretColor : label->color);
      }
    } else {
      // Selecting backwards puts the caret before the anchor, so the ends are sorted first.
      const int from_index = std::min(edit_.caret, edit_.anchor),
                to_index = std::max(edit_.caret, edit_.anchor);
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
  // Also runs in the hidden half of the blink, where the empty mesh makes the caret disappear.
  caret_go_->GetComponent<engine::CanvasRenderer>()->SetMesh(vh);
}

ENGINE_REGISTER_COMPONENT(KvInputField);

namespace {

// The settings kept with the panel template, under their serialised names.
// The presets come last: a content type other than Custom fixes the line,
// input and keyboard types and the validation, and setting one of those
// switches the content type to Custom. The text comes after the limit and
// the validation, which it passes through.
bool RegisterKvInputFieldFields() {
  using K = KvInputField;
  engine::FieldTable<K> table;
  table.Field("m_TextComponent", &K::textComponent)
      .Field("m_Placeholder", &K::placeholder)
      .Field("m_HideMobileInput", &K::shouldHideMobileInputSetting)
      .Field("m_CaretColor", &K::caretColor)
      .Field("m_CustomCaretColor", &K::customCaretColor)
      .Field("m_SelectionColor", &K::selectionColor)
      .Field("m_CaretBlinkRate", &K::caretBlinkRate)
      .Field("m_CaretWidth", &K::caretWidth)
      .Field("m_ReadOnly", &K::readOnly)
      .Property<int>("m_CharacterLimit", &K::characterLimit, &K::set_characterLimit);
  // Accepts one character or its code, so a mask outside the 16-bit range is reported and the
  // default stays.
  template_fields::CharField(table, "m_AsteriskChar", &K::asteriskChar);
  table.EnumProperty<K::LineType>(
      "m_LineType", &K::lineType, &K::set_lineType,
      {{"SingleLine", 0}, {"MultiLineSubmit", 1}, {"MultiLineNewline", 2}});
  table.EnumProperty<K::InputType>("m_InputType", &K::inputType, &K::set_inputType,
                                   {{"Standard", 0}, {"AutoCorrect", 1}, {"Password", 2}});
  table.EnumProperty<engine::TouchScreenKeyboardType>("m_KeyboardType", &K::keyboardType,
                                                      &K::set_keyboardType,
                                                      {{"Default", 0},
                                                       {"ASCIICapable", 1},
                                                       {"NumbersAndPunctuation", 2},
                                                       {"URL", 3},
                                                       {"NumberPad", 4},
                                                       {"PhonePad", 5},
                                                       {"NamePhonePad", 6},
                                                       {"EmailAddress", 7}});
  table.EnumProperty<K::CharacterValidation>("m_CharacterValidation", &K::characterValidation,
                                             &K::set_characterValidation,
                                             {{"None", 0},
                                              {"Integer", 1},
                                              {"Decimal", 2},
                                              {"Alphanumeric", 3},
                                              {"Name", 4},
                                              {"EmailAddress", 5}});
  table.EnumProperty<K::ContentType>("m_ContentType", &K::contentType, &K::set_contentType,
                                     {{"Standard", 0},
                                      {"Autocorrected", 1},
                                      {"IntegerNumber", 2},
                                      {"DecimalNumber", 3},
                                      {"Alphanumeric", 4},
                                      {"Name", 5},
                                      {"EmailAddress", 6},
                                      {"Password", 7},
                                      {"Pin", 8},
                                      {"Custom", 9}});
  table.Property<std::string>("m_Text", &K::text, &K::set_text);
  table.Register();
  return true;
}

// The initialiser runs the registration while the program's static objects are set up, so no
// explicit call is needed.
[[maybe_unused]] const bool kKvInputFieldFieldsRegistered = RegisterKvInputFieldFields();

}  // namespace

}  // namespace Korvane

/*
 * Drives the interactive UI widgets: pointer, key and submit events change a widget's state, and
 * the widget then updates its look and calls its listeners. Widgets built on Selectable share its
 * pressed, hovered, selected and disabled state, which one function turns into a tint or a sprite.
 * In Slider, Scrollbar, InputField and Dropdown a setter clamps the new value, stops when nothing
 * changed, and stores before it notifies. InputField and ScrollRect also work once a frame in
 * LateUpdate, the first polling the touch keyboard, the second moving its content and keeping its
 * scrollbars in step.
 */
#include "engine/ui/widgets.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/runtime/log.h"
#include "engine/runtime/time.h"
#include "engine/ui/utf16.h"

namespace engine {
namespace {

bool IsLeft(const PointerEventData& data) {
  return data.button == PointerEventData::InputButton::Left;
}

// Axis 0 for horizontal directions, 1 for vertical ones; reversed for the
// directions that run right to left or top to bottom.
template <class Direction>
int AxisOf(Direction d) {
  return (d == Direction::LeftToRight || d == Direction::RightToLeft) ? 0 : 1;
}
template <class Direction>
bool Reversed(Direction d) {
  return d == Direction::RightToLeft || d == Direction::TopToBottom;
}

}  // namespace

// ---------------------------------------------------------------------------
// Selectable

Selectable::Selectable() = default;
Selectable::~Selectable() = default;

// A widget without a game object depends on its own flag alone; otherwise the canvas groups can
// forbid interaction too.
bool Selectable::IsInteractable() const {
  if (!interactable_) return false;
  auto go = gameObject();
  return !go || CanvasGroupsAllowInteraction(*go);
}

// Switching off also clears the event system's selection when this widget holds it, so that a
// disabled widget does not stay selected. While a selection change is already running, the
// selection is left as it is.
void Selectable::set_interactable(bool on) {
  if (interactable_ == on) return;
  interactable_ = on;
  UpdateTransition();
  if (on) return;
  EventSystem* es = EventSystem::current();
  auto go = gameObject();
  if (es != nullptr && go && es->currentSelectedGameObject() == go && !es->alreadySelecting())
    es->SetSelectedGameObject({});
}

// The order of the tests is the priority: a widget both selected and under the pointer shows
// Selected, and a press shows over both. Disabled wins over everything, but the flags keep their
// values and count again once interaction returns.
Selectable::SelectionState Selectable::currentSelectionState() const {
  if (!IsInteractable()) return SelectionState::Disabled;
  if (pointer_down_) return SelectionState::Pressed;
  if (has_selection_) return SelectionState::Selected;
  if (pointer_inside_) return SelectionState::Highlighted;
  return SelectionState::Normal;
}

void Selectable::Select() {
  EventSystem* es = EventSystem::current();
  // A call made from inside a selection change is dropped rather than nested.
  if (es == nullptr || es->alreadySelecting()) return;
  es->SetSelectedGameObject(gameObject());
}

void Selectable::OnPointerDown(PointerEventData& data) {
  if (!IsLeft(data)) return;
  if (IsInteractable()) {
    // The event system that the event names comes first; the current one serves events that name
    // none.
    EventSystem* es = data.eventSystem() != nullptr ? data.eventSystem() : EventSystem::current();
    if (es != nullptr && !es->alreadySelecting()) es->SetSelectedGameObject(gameObject(), data);
  }
  // The press is recorded even when the widget is not interactable; only the selection above is
  // skipped.
  pointer_down_ = true;
  UpdateTransition();
}

void Selectable::OnPointerUp(PointerEventData& data) {
  // Releasing another button while the left one is held leaves the widget pressed.
  if (IsLeft(data)) pointer_down_ = false;
  UpdateTransition();
}
void Selectable::OnPointerEnter(PointerEventData& /*data*/) {
  pointer_inside_ = true;
  UpdateTransition();
}
void Selectable::OnPointerExit(PointerEventData& /*data*/) {
  pointer_inside_ = false;
  UpdateTransition();
}
void Selectable::OnSelect(BaseEventData& /*data*/) {
  has_selection_ = true;
  UpdateTransition();
}
void Selectable::OnDeselect(BaseEventData& /*data*/) {
  has_selection_ = false;
  UpdateTransition();
}

void Selectable::OnEnable() { UpdateTransition(); }

// Clearing the flags keeps a widget that was switched off in the middle of a press from coming
// back pressed. The look is reset by hand, since UpdateTransition returns early for an inactive
// widget.
void Selectable::OnDisable() {
  pointer_down_ = false;
  pointer_inside_ = false;
  has_selection_ = false;
  // A widget switched off shows its normal state.
  if (transition == Transition::ColorTint) {
    if (Graphic* g = targetGraphic.Get()) g->canvasRenderer().SetColor(Color::white);
  } else if (transition == Transition::SpriteSwap) {
    if (Image* i = image().Get()) i->overrideSprite = nullptr;
  }
}

void Selectable::UpdateTransition() {
  if (!IsActive()) return;
  const SelectionState state = currentSelectionState();
  if (transition == Transition::ColorTint) {
    Graphic* g = targetGraphic.Get();
    if (g == nullptr) return;
    Color c = colors.normalColor;
    switch (state) {
      case SelectionState::Highlighted:
        c = colors.highlightedColor;
        break;
      case SelectionState::Pressed:
        c = colors.pressedColor;
        break;
      case SelectionState::Selected:
        c = colors.selectedColor;
        break;
      case SelectionState::Disabled:
        c = colors.disabledColor;
        break;
      case SelectionState::Normal:
        break;
    }
    // The tint goes to the canvas renderer, the same place that OnDisable sets back to white.
    g->canvasRenderer().SetColor(c * colors.colorMultiplier);
  } else if (transition == Transition::SpriteSwap) {
    Image* i = image().Get();
    if (i == nullptr) return;
    // Normal assigns nothing below, so the empty handle clears an override left by an earlier
    // state.
    Handle<Sprite> sprite;
    switch (state) {
      case SelectionState::Highlighted:
        sprite = spriteState.highlightedSprite;
        break;
      case SelectionState::Pressed:
        sprite = spriteState.pressedSprite;
        break;
      case SelectionState::Selected:
        sprite = spriteState.selectedSprite;
        break;
      case SelectionState::Disabled:
        sprite = spriteState.disabledSprite;
        break;
      case SelectionState::Normal:
        break;
    }
    i->overrideSprite = sprite;
  }
}

// ---------------------------------------------------------------------------
// Button

Button::Button() = default;
Button::~Button() = default;

// Click and submit both end here, so neither reaches the listeners of an inactive or
// non-interactable button.
void Button::Press() {
  if (!IsActive() || !IsInteractable()) return;
  onClick.Invoke();
}

void Button::OnPointerClick(PointerEventData& data) {
  if (IsLeft(data)) Press();
}

void Button::OnSubmit(BaseEventData& /*data*/) { Press(); }

// ---------------------------------------------------------------------------
// ToggleGroup

ToggleGroup::ToggleGroup() = default;
ToggleGroup::~ToggleGroup() = default;

// Registering again is harmless, as the list keeps one entry per toggle; both set_group and
// OnEnable call this.
void ToggleGroup::RegisterToggle(Toggle& toggle) {
  Handle<Toggle> h(&toggle);
  if (std::find(toggles_.begin(), toggles_.end(), h) == toggles_.end()) toggles_.push_back(h);
}

void ToggleGroup::UnregisterToggle(Toggle& toggle) {
  Handle<Toggle> h(&toggle);
  // Handles whose toggle is gone are swept out on the same pass.
  std::erase_if(toggles_, [&](const Handle<Toggle>& t) { return !t || t == h; });
}

// Switches the other toggles of the group off after one came on. The caller must have stored its
// own value first: each of the others checks AnyTogglesOn while going off, and would come back on
// if it found no toggle on in a group that forbids that.
void ToggleGroup::NotifyToggleOn(Toggle& toggle, bool send_callback) {
  Handle<Toggle> on(&toggle);
  if (std::find(toggles_.begin(), toggles_.end(), on) == toggles_.end()) {
    Debug::LogError("ToggleGroup: toggle '" + toggle.name() + "' is not in group '" + name() + "'");
    return;
  }
  // The loop runs on a copy, because a listener called on the way may add or remove toggles and so
  // invalidate the iterators of the live list.
  const auto toggles = toggles_;
  for (const auto& t : toggles) {
    if (!t || t == on) continue;
    if (send_callback)
      t->set_isOn(false);
    else
      t->SetIsOnWithoutNotify(false);
  }
}

bool ToggleGroup::AnyTogglesOn() const {
  return std::any_of(toggles_.begin(), toggles_.end(),
                     [](const Handle<Toggle>& t) { return t && t->isOn(); });
}

std::vector<Handle<Toggle>> ToggleGroup::ActiveToggles() const {
  std::vector<Handle<Toggle>> out;
  for (const auto& t : toggles_)
    if (t && t->isOn()) out.push_back(t);
  return out;
}

// allowSwitchOff is raised for the length of the loop; without that, the last toggle to go off
// would switch itself back on in Toggle::Set. The old setting is put back afterwards.
void ToggleGroup::SetAllTogglesOff(bool send_callback) {
  const bool allow = allowSwitchOff;
  allowSwitchOff = true;
  const auto toggles = toggles_;
  for (const auto& t : toggles) {
    if (!t) continue;
    if (send_callback)
      t->set_isOn(false);
    else
      t->SetIsOnWithoutNotify(false);
  }
  allowSwitchOff = allow;
}

// ---------------------------------------------------------------------------
// Toggle

Toggle::Toggle() = default;
Toggle::~Toggle() = default;

// The old group is left before the new one is joined. An inactive toggle only remembers its group,
// and OnEnable registers it later.
void Toggle::set_group(Handle<ToggleGroup> group) {
  if (group_) group_->UnregisterToggle(*this);
  group_ = std::move(group);
  if (group_ && IsActive()) {
    group_->RegisterToggle(*this);
    if (is_on_) group_->NotifyToggleOn(*this);
  }
}

void Toggle::OnEnable() {
  Selectable::OnEnable();
  if (group_) {
    group_->RegisterToggle(*this);
    // A toggle that comes up switched on claims the group, so another one that was on goes off.
    if (is_on_) group_->NotifyToggleOn(*this);
  }
}

void Toggle::OnDisable() {
  Selectable::OnDisable();
  // Out of the list, a disabled toggle neither counts in AnyTogglesOn nor is switched off by the
  // others.
  if (group_) group_->UnregisterToggle(*this);
}

// With A on and B off in one group, B.Set(true) stores B's value, NotifyToggleOn then runs A's
// switch-off, which finds B on and lets A stay off, and B's listeners come last. They therefore
// find the group already settled.
void Toggle::Set(bool on, bool notify) {
  if (is_on_ == on) return;
  is_on_ = on;
  // In a group that may not be left without a toggle on, the last one
  // switched off comes straight back on.
  if (group_ && group_->isActiveAndEnabled() && IsActive()) {
    // is_on_ was stored above, so AnyTogglesOn counts this toggle with its new value, not its old
    // one.
    if (is_on_ || (!group_->AnyTogglesOn() && !group_->allowSwitchOff)) {
      is_on_ = true;
      group_->NotifyToggleOn(*this, notify);
    }
  }
  if (notify) onValueChanged.Invoke(is_on_);
}

void Toggle::InternalToggle() {
  // Clicks and submits are refused here on an inactive or non-interactable toggle; Set itself
  // makes no test of interaction.
  if (!IsActive() || !IsInteractable()) return;
  set_isOn(!is_on_);
}

void Toggle::OnPointerClick(PointerEventData& data) {
  if (IsLeft(data)) InternalToggle();
}

void Toggle::OnSubmit(BaseEventData& /*data*/) { InternalToggle(); }

// ---------------------------------------------------------------------------
// Slider

Slider::Slider() = default;
Slider::~Slider() = default;

// Clamps first, then rounds: on a range of 0 to 10 with whole numbers, 7.6 becomes 8 and 12
// becomes 10.
float Slider::ClampValue(float v) const {
  float out = Mathf::Clamp(v, min_value_, max_value_);
  if (whole_numbers_) out = Mathf::Round(out);
  return out;
}

void Slider::Set(float v, bool notify) {
  // NaN is unequal to everything, itself included, so once stored it would pass the change test
  // below on each call.
  if (std::isnan(v)) {
    Debug::LogError("Slider '" + name() + "': a value that is not a number is refused; it stays " +
                    std::to_string(value_));
    return;
  }
  const float clamped = ClampValue(v);
  if (clamped == value_) return;
  value_ = clamped;
  UpdateVisuals();
  if (notify) onValueChanged.Invoke(value_);
}

// Set pulls the value into the new range and tells the listeners if it moved, but returns early
// when the value still fits. The visuals are therefore updated once more, as the handle's place
// depends on the range too: 5 sits at 0.5 between 0 and 10, but at 0.75 between -10 and 10.
void Slider::set_minValue(float v) {
  min_value_ = v;
  Set(value_, true);
  UpdateVisuals();
}

void Slider::set_maxValue(float v) {
  max_value_ = v;
  Set(value_, true);
  UpdateVisuals();
}

void Slider::set_wholeNumbers(bool on) {
  whole_numbers_ = on;
  Set(value_, true);
  UpdateVisuals();
}

float Slider::normalizedValue() const {
  // A range without width has no share to give and reads as 0.
  if (Mathf::Approximately(min_value_, max_value_)) return 0.0f;
  return Mathf::InverseLerp(min_value_, max_value_, value_);
}

// The value is shown through anchors, which are shares of the parent's size. At 0.3 left to right,
// the fill spans 0 to 0.3 and both handle anchors sit at 0.3; right to left, the fill spans 0.7 to
// 1 and the handle sits at 0.7.
void Slider::UpdateVisuals() {
  const float n = normalizedValue();
  const int axis = AxisOf(direction);
  const bool reverse = Reversed(direction);
  if (RectTransform* fill = fillRect.Get()) {
    Vector2 lo = Vector2::zero;
    Vector2 hi = Vector2::one;
    auto image = fill->GetComponent<Image>();
    // A filled image draws its share by itself, so its rect keeps the full area and only the fill
    // amount changes.
    if (image && image->type == Image::Type::Filled) {
      image->set_fillAmount(n);
    } else if (reverse) {
      lo[axis] = 1.0f - n;
    } else {
      hi[axis] = n;
    }
    fill->set_anchorMin(lo);
    fill->set_anchorMax(hi);
  }
  if (RectTransform* handle = handleRect.Get()) {
    Vector2 lo = Vector2::zero;
    Vector2 hi = Vector2::one;
    lo[axis] = hi[axis] = reverse ? 1.0f - n : n;
    handle->set_anchorMin(lo);
    handle->set_anchorMax(hi);
  }
}

bool Slider::MayDrag(const PointerEventData& data) const {
  return IsActive() && IsInteractable() && IsLeft(data);
}

void Slider::UpdateDrag(const PointerEventData& data) {
  // The value runs along the area the handle (or else the fill) moves in.
  RectTransform* area = nullptr;
  if (RectTransform* h = handleRect.Get()) area = h->parentRectTransform();
  if (area == nullptr)
    if (RectTransform* f = fillRect.Get()) area = f->parentRectTransform();
  if (area == nullptr) return;
  const int axis = AxisOf(direction);
  const Rect r = area->rect();
  const float length = r.size()[axis];
  // The negated test turns away a NaN length as well as zero.
  if (!(length > 0.0f)) return;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*area, data.position,
                                                                data.pressEventCamera(), &local))
    return;
  // The area's lower corner is subtracted first: in an area that runs from -50 to 50, a pointer at
  // 25 gives 75 / 100 = 0.75.
  const float t = Mathf::Clamp01((local - r.position())[axis] / length);
  set_normalizedValue(Reversed(direction) ? 1.0f - t : t);
}

// A press moves the value at once, without waiting for a drag. The base class goes first, so the
// slider is already selected and shown as pressed when its value listeners run.
void Slider::OnPointerDown(PointerEventData& data) {
  if (!MayDrag(data)) return;
  Selectable::OnPointerDown(data);
  UpdateDrag(data);
}

void Slider::OnDrag(PointerEventData& data) {
  if (MayDrag(data)) UpdateDrag(data);
}

// Without the threshold, even a small movement counts as a drag.
void Slider::OnInitializePotentialDrag(PointerEventData& data) { data.useDragThreshold = false; }

// ---------------------------------------------------------------------------
// Scrollbar

Scrollbar::Scrollbar() = default;
Scrollbar::~Scrollbar() = default;

void Scrollbar::Set(float v, bool notify) {
  if (std::isnan(v)) {
    Debug::LogError("Scrollbar '" + name() + "': a value that is not a number is refused");
    return;
  }
  v = Mathf::Clamp01(v);
  // The number counts the stops, so there is one gap fewer: with 5 steps, 0.3 becomes round(1.2) /
  // 4 = 0.25. Zero or one step leaves the value free.
  if (number_of_steps_ > 1) {
    const float steps = static_cast<float>(number_of_steps_ - 1);
    v = Mathf::Round(v * steps) / steps;
  }
  if (v == value_) return;
  value_ = v;
  UpdateVisuals();
  if (notify) onValueChanged.Invoke(value_);
}

void Scrollbar::set_size(float v) {
  // NaN keeps the old size. UpdateVisuals and OnDrag use the size as the handle's share of the bar
  // and rely on it lying between 0 and 1.
  size_ = std::isnan(v) ? size_ : Mathf::Clamp01(v);
  UpdateVisuals();
}

void Scrollbar::set_numberOfSteps(int steps) {
  number_of_steps_ = std::max(0, steps);
  // Setting the value again snaps it to the new steps; listeners hear of it only when that moves
  // it.
  Set(value_, true);
}

void Scrollbar::UpdateVisuals() {
  RectTransform* handle = handleRect.Get();
  if (handle == nullptr) return;
  const int axis = AxisOf(direction);
  // The handle travels only the part of the bar that it does not cover: with size 0.2 and value
  // 0.25, movement is 0.2 and the handle spans 0.2 to 0.4, or 0.6 to 0.8 when reversed.
  const float movement = value_ * (1.0f - size_);
  Vector2 lo = Vector2::zero;
  Vector2 hi = Vector2::one;
  if (Reversed(direction)) {
    lo[axis] = 1.0f - movement - size_;
    hi[axis] = 1.0f - movement;
  } else {
    lo[axis] = movement;
    hi[axis] = movement + size_;
  }
  handle->set_anchorMin(lo);
  handle->set_anchorMax(hi);
}

bool Scrollbar::MayDrag(const PointerEventData& data) const {
  return IsActive() && IsInteractable() && IsLeft(data);
}

void Scrollbar::OnInitializePotentialDrag(PointerEventData& data) { data.useDragThreshold = false; }

// Remembers how far from its centre the handle was gripped, so that OnDrag can keep that distance
// and the handle does not jump. A press beside the handle leaves the offset at zero, which centres
// the handle on the pointer.
void Scrollbar::OnBeginDrag(PointerEventData& data) {
  grab_offset_ = Vector2::zero;
  RectTransform* handle = handleRect.Get();
  if (!MayDrag(data) || handle == nullptr) return;
  // Where the press took the handle: the drag begins only once it moved.
  Vector2 local;
  if (RectTransformUtility::RectangleContainsScreenPoint(*handle, data.pressPosition,
                                                         data.pressEventCamera()) &&
      RectTransformUtility::ScreenPointToLocalPointInRectangle(*handle, data.pressPosition,
                                                               data.pressEventCamera(), &local))
    grab_offset_ = local - handle->rect().center();
}

void Scrollbar::OnDrag(PointerEventData& data) {
  RectTransform* handle = handleRect.Get();
  if (!MayDrag(data) || handle == nullptr) return;
  RectTransform* area = handle->parentRectTransform();
  if (area == nullptr) return;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*area, data.position,
                                                                data.pressEventCamera(), &local))
    return;
  const int axis = AxisOf(direction);
  const Rect r = area->rect();
  const float free = r.size()[axis] * (1.0f - size_);
  // At size 1 the handle fills the bar, and there would be nothing to divide by below.
  if (!(free > 0.0f)) return;
  // Where the handle's lower edge would be, as a share of the room it moves in.
  const float handle_length = r.size()[axis] * size_;
  // In a bar 100 long with size 0.2, gripped at the handle's centre, a pointer 50 from the start
  // gives (50 - 10) / 80 = 0.5.
  const float corner = (local - grab_offset_ - r.position())[axis] - handle_length * 0.5f;
  const float t = Mathf::Clamp01(corner / free);
  set_value(Reversed(direction) ? 1.0f - t : t);
}

// ---------------------------------------------------------------------------
// InputField

InputField::InputField() {
  // edit_ works in UTF-16 units while text_ is UTF-8, so each edit makes a round trip through
  // SetText. The positions are clamped at the end because the text that was kept may be shorter
  // than the one edited. The callback captures this, so it holds only while the field stays at its
  // address.
  edit_.changed = [this] {
    // The field's own rules (and its listeners) may change the text again;
    // the edit goes on from what the field kept.
    SetText(Utf16::ToUtf8(edit_.text), true);
    edit_.text = Utf16::FromUtf8(text_);
    edit_.ClampPositions();
  };
}
InputField::~InputField() = default;

// The limit counts UTF-16 units, but the cut falls between code points, so a character of two
// units is kept whole or dropped: with a limit of 3, two such characters leave one. Line breaks
// are removed first and so use up none of the limit; a limit of 0 means no limit.
std::string InputField::ClampText(std::string text) const {
  if (lineType == LineType::SingleLine)
    std::erase_if(text, [](char c) { return c == '\n' || c == '\r'; });
  if (character_limit_ > 0) {
    const std::u32string points = detail::DecodeUtf8(text);
    int units = 0;
    size_t kept = 0;
    for (; kept < points.size(); ++kept) {
      const int u = points[kept] > 0xFFFF ? 2 : 1;
      if (units + u > character_limit_) break;
      units += u;
    }
    // Text that fits is not encoded again, so its bytes stay as they were.
    if (kept < points.size())
      text = detail::EncodeUtf8(std::u32string_view(points).substr(0, kept));
  }
  return text;
}

// Clamping comes before the comparison, so typing past the limit changes nothing and calls no
// listener. Text and label are up to date before the listeners run, so a listener that reads the
// field or sets it again starts from the new state.
void InputField::SetText(std::string text, bool notify) {
  text = ClampText(std::move(text));
  if (text == text_) return;
  text_ = std::move(text);
  UpdateLabel();
  if (notify) {
    // A listener may change the text again; each gets the text of this change.
    const std::string changed = text_;
    onValueChanged.Invoke(changed);
  }
}

// A tighter limit shortens the present text at once and reports it; a negative limit counts as
// none.
void InputField::set_characterLimit(int limit) {
  character_limit_ = std::max(0, limit);
  SetText(text_, true);
}

void InputField::UpdateLabel() {
  if (Text* label = textComponent.Get()) {
    if (contentType == ContentType::Password || contentType == ContentType::Pin) {
      // One asterisk stands for each code point, not each byte, so a two-byte letter shows as a
      // single one.
      label->text.assign(detail::DecodeUtf8(text_).size(), '*');
    } else {
      label->text = text_;
    }
  }
  if (Graphic* p = placeholder.Get()) p->set_enabled(text_.empty());
}

// Starts an edit: keeps the present text for a cancel to return to, selects all of it, and opens
// the touch keyboard where there is one. During an edit the call does nothing, so a click after
// the selection has activated the field does not overwrite the kept text.
void InputField::ActivateInputField() {
  if (!IsActive() || !IsInteractable() || focused_) return;
  focused_ = true;
  original_text_ = text_;
  edit_.text = Utf16::FromUtf8(text_);
  edit_.SelectAll();
  if (TouchScreenKeyboard::isSupported()) {
    const bool secure = contentType == ContentType::Password || contentType == ContentType::Pin;
    keyboard_ = TouchScreenKeyboard::Open(text_, TouchScreenKeyboardType::Default,
                                          !secure && contentType == ContentType::Autocorrected,
                                          multiLine(), secure);
  }
}

// Polls the touch keyboard once a frame. Its text is taken over before its status is looked at, so
// what was typed in the same frame as done still counts.
void InputField::LateUpdate() {
  if (!focused_ || !keyboard_) return;
  if (readOnly) {
    // A read-only field writes its own text back, which undoes whatever was typed.
    keyboard_->set_text(text_);
  } else if (const std::string typed = keyboard_->text(); typed != text_) {
    SetText(typed, true);
    // What the field kept (its limit, its listeners) goes back to the keyboard.
    if (keyboard_ && keyboard_->text() != text_) keyboard_->set_text(text_);
  }
  // A listener called by SetText may have ended the edit and released the keyboard, so the pointer
  // is tested again.
  if (!keyboard_ || (keyboard_->active() && !keyboard_->done())) return;
  // The old text is restored before the edit ends, so that onEndEdit reports it.
  if (keyboard_->wasCanceled()) SetText(original_text_, true);
  DeactivateInputField();
  // The selection is cleared only after the edit has ended, so an OnDeselect that follows finds
  // the field unfocused and reports no second end.
  EventSystem* es = EventSystem::current();
  if (es != nullptr && es->currentSelectedGameObject() == gameObject() && !es->alreadySelecting())
    es->SetSelectedGameObject({});
}

// Keys are read here only where there is no touch keyboard; LateUpdate serves the other case. Text
// and rules are copied into edit_ on each call, because code may have changed them since the last
// one.
void InputField::OnUpdateSelected(BaseEventData& /*data*/) {
  if (!focused_ || TouchScreenKeyboard::isSupported()) return;
  edit_.text = Utf16::FromUtf8(text_);
  edit_.ClampPositions();
  edit_.limit = character_limit_;
  edit_.readOnly = readOnly;
  edit_.multiLine = multiLine();
  edit_.newlineOnReturn = lineType == LineType::MultiLineNewline;
  edit_.masked = contentType == ContentType::Password || contentType == ContentType::Pin;
  KeyEvent e;
  // focused_ is tested before each Pop, so once a key has ended the edit the remaining events stay
  // in the queue.
  while (focused_ && KeyEvents::Pop(e)) {
    if (e.type != KeyEvent::Type::KeyDown) {
      // Other commands are taken from the queue and dropped.
      if (e.commandName == "SelectAll") edit_.SelectAll();
      continue;
    }
    const TextEdit::KeyResult result = edit_.ProcessKey(e);
    if (result == TextEdit::KeyResult::Cancel) SetText(original_text_, true);
    if (result != TextEdit::KeyResult::Continue) DeactivateInputField();
  }
}

// focused_ is cleared before the listeners run, so a listener that deselects or deactivates the
// field meets the early return and the end is reported once per edit. The listeners get a copy of
// the text, as one of them may change the field.
void InputField::DeactivateInputField() {
  if (!focused_) return;
  focused_ = false;
  if (keyboard_) {
    keyboard_->set_active(false);
    keyboard_.reset();
  }
  const std::string ended = text_;
  onEndEdit.Invoke(ended);
}

void InputField::OnSelect(BaseEventData& data) {
  Selectable::OnSelect(data);
  ActivateInputField();
}

void InputField::OnDeselect(BaseEventData& data) {
  // The edit ends first, so the onEndEdit listeners run while the field still has its selected
  // state.
  DeactivateInputField();
  Selectable::OnDeselect(data);
}

void InputField::OnPointerClick(PointerEventData& data) {
  // This starts a new edit on a field that is still selected but whose last edit has ended.
  if (IsLeft(data)) ActivateInputField();
}

void InputField::OnSubmit(BaseEventData& /*data*/) {
  if (!focused_) ActivateInputField();
}

void InputField::OnDisable() {
  // The edit simply stops; its end is not reported while the field goes away.
  focused_ = false;
  if (keyboard_) {
    keyboard_->set_active(false);
    keyboard_.reset();
  }
  Selectable::OnDisable();
}

// ---------------------------------------------------------------------------
// Dropdown

Dropdown::Dropdown() = default;
Dropdown::~Dropdown() = default;

void Dropdown::set_options(std::vector<OptionData> options) {
  options_ = std::move(options);
  // The choice is kept by index, not by text, and is moved without calling the listeners: index 4
  // becomes 2 when the new list has three options.
  value_ = options_.empty() ? 0 : std::clamp(value_, 0, static_cast<int>(options_.size()) - 1);
  RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
  for (const auto& t : texts) options_.push_back(OptionData{t, {}, {}});
  RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<OptionData>& options) {
  // Appending leaves the present indices as they are, so the choice needs no clamping.
  options_.insert(options_.end(), options.begin(), options.end());
  RefreshShownValue();
}

void Dropdown::ClearOptions() {
  options_.clear();
  value_ = 0;
  RefreshShownValue();
}

void Dropdown::Set(int index, bool notify) {
  // An empty list has no valid index, and std::clamp must not be given an upper bound of -1 below
  // its lower bound of 0.
  if (options_.empty()) return;
  const int clamped = std::clamp(index, 0, static_cast<int>(options_.size()) - 1);
  if (clamped == value_) return;
  value_ = clamped;
  RefreshShownValue();
  if (notify) onValueChanged.Invoke(value_);
}

void Dropdown::RefreshShownValue() {
  // The index is not checked here: value_ must already lie within a list that is not empty.
  const OptionData* shown = options_.empty() ? nullptr : &options_[static_cast<size_t>(value_)];
  if (Text* caption = captionText.Get())
    caption->text = shown != nullptr ? shown->text : std::string();
  if (Image* image = captionImage.Get()) {
    // An option may carry a sprite or only the name of one, and the sprite wins. Otherwise the
    // sprite is cleared, so the picture of the last choice does not stay, and the image is
    // disabled when there is no name either.
    if (shown != nullptr && shown->image) {
      image->set_sprite(shown->image);
    } else {
      image->set_sprite({});
      if (shown != nullptr) image->set_spriteName(shown->imageName);
    }
    image->set_enabled(image->sprite() || !image->spriteName().empty());
  }
}

// ---------------------------------------------------------------------------
// ScrollRect

ScrollRect::ScrollRect() = default;
ScrollRect::~ScrollRect() = default;

namespace {

Bounds BoundsOf(const Rect& r) {
  return Bounds(Vector3(r.center(), 0.0f), Vector3(r.size(), 0.0f));
}

// How far a drag past the content's edge actually moves it: less and less
// the further it is pulled.
float RubberDelta(float over, float view_size) {
  if (!(view_size > 0.0f)) return 0.0f;
  // In a view of 100, a pull of 100 gives (1 - 1 / 1.55) * 100, about 35, and a pull of 1000 about
  // 85. The result keeps the sign of the pull and stays below the view's size.
  return (1.0f - 1.0f / (Mathf::Abs(over) * 0.55f / view_size + 1.0f)) * view_size *
         Mathf::Sign(over);
}

}  // namespace

RectTransform& ScrollRect::viewRect() const {
  if (RectTransform* v = viewport.Get()) return *v;
  return rectTransform();
}

// Boxes the content's world corners in the view's own space, so scaled or rotated content is
// measured as it lies there. Starting from opposite infinities lets the first corner set both
// ends.
Bounds ScrollRect::ContentBoundsInView() const {
  RectTransform* c = content.Get();
  if (c == nullptr) return Bounds();
  RectTransform& view = viewRect();
  view.SyncChain();
  const auto corners = c->GetWorldCorners();
  Vector3 lo(Mathf::Infinity, Mathf::Infinity, Mathf::Infinity);
  Vector3 hi(Mathf::NegativeInfinity, Mathf::NegativeInfinity, Mathf::NegativeInfinity);
  for (const auto& corner : corners) {
    const Vector3 p = view.transform().InverseTransformPoint(corner);
    lo = Vector3::Min(lo, p);
    hi = Vector3::Max(hi, p);
  }
  Bounds b;
  b.SetMinMax(lo, hi);
  return b;
}

// Refreshes the two cached boxes, both in view space, that the offset and position methods compute
// from. They go stale when the content moves, so each user refreshes them before reading.
void ScrollRect::UpdateBounds() const {
  view_bounds_ = BoundsOf(viewRect().rect());
  content_bounds_ = ContentBoundsInView();
  RectTransform* c = content.Get();
  if (c == nullptr) return;
  // Content smaller than the view counts as the view's size around the
  // content's pivot, so that it rests in place instead of sliding freely.
  Vector3 size = content_bounds_.size();
  Vector3 centre = content_bounds_.center;
  const Vector2 pivot = c->pivot();
  const Vector3 excess = view_bounds_.size() - size;
  // Content 60 wide in a view of 100 leaves an excess of 40; with pivot 0 the centre moves by +20,
  // so the box keeps the content's left edge and grows to the right.
  if (excess.x > 0.0f) {
    centre.x -= excess.x * (pivot.x - 0.5f);
    size.x = view_bounds_.size().x;
  }
  if (excess.y > 0.0f) {
    centre.y -= excess.y * (pivot.y - 0.5f);
    size.y = view_bounds_.size().y;
  }
  content_bounds_ = Bounds(centre, size);
}

// Gives the move that brings the content back to the view's edge after it has been shifted by
// delta, or zero when none is needed. With the view at 0 to 100 and content at 0 to 300, a delta
// of 20 uncovers the left edge and the answer is -20.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
  Vector2 offset;
  if (movementType == MovementType::Unrestricted) return offset;
  Vector2 lo(content_bounds_.min());
  Vector2 hi(content_bounds_.max());
  const Vector2 view_lo(view_bounds_.min());
  const Vector2 view_hi(view_bounds_.max());
  if (horizontal) {
    lo.x += delta.x;
    hi.x += delta.x;
    // UpdateBounds makes the box at least as large as the view, so at most one of the two edges
    // can be inside it. The small margin keeps rounding errors from counting as an overshoot.
    const float min_offset = view_lo.x - lo.x;
    const float max_offset = view_hi.x - hi.x;
    if (min_offset < -0.001f)
      offset.x = min_offset;
    else if (max_offset > 0.001f)
      offset.x = max_offset;
  }
  if (vertical) {
    lo.y += delta.y;
    hi.y += delta.y;
    const float min_offset = view_lo.y - lo.y;
    const float max_offset = view_hi.y - hi.y;
    if (max_offset > 0.001f)
      offset.y = max_offset;
    else if (min_offset < -0.001f)
      offset.y = min_offset;
  }
  return offset;
}

// 0 means that the lower edges meet, 1 that the upper ones do. With a view from 0 to 100 and
// content 300 long starting at -50, the result is 50 / 200 = 0.25.
float ScrollRect::NormalizedOnAxis(int axis) const {
  UpdateBounds();
  const float content_size = content_bounds_.size()[axis];
  const float view_size = view_bounds_.size()[axis];
  // Content that fits leaves nothing to scroll and would make the divisor zero, so the answer is
  // one end or the other.
  if (content_size <= view_size || Mathf::Approximately(content_size, view_size))
    return view_bounds_.min()[axis] > content_bounds_.min()[axis] ? 1.0f : 0.0f;
  return (view_bounds_.min()[axis] - content_bounds_.min()[axis]) / (content_size - view_size);
}

float ScrollRect::horizontalNormalizedPosition() const { return NormalizedOnAxis(0); }
float ScrollRect::verticalNormalizedPosition() const { return NormalizedOnAxis(1); }
Vector2 ScrollRect::normalizedPosition() const {
  return {NormalizedOnAxis(0), NormalizedOnAxis(1)};
}

void ScrollRect::set_normalizedPosition(Vector2 position) {
  SetNormalizedPosition(position.x, 0);
  SetNormalizedPosition(position.y, 1);
}

void ScrollRect::SetNormalizedPosition(float value, int axis) {
  RectTransform* c = content.Get();
  if (c == nullptr || std::isnan(value)) return;
  UpdateBounds();
  const float hidden = content_bounds_.size()[axis] - view_bounds_.size()[axis];
  const float wanted_min = view_bounds_.min()[axis] - value * hidden;
  const float shift = wanted_min - content_bounds_.min()[axis];
  // Tiny shifts are ignored, so a value with a rounding error neither nudges the content nor stops
  // its glide.
  if (Mathf::Abs(shift) > 0.01f) {
    Vector2 p = c->anchoredPosition();
    p[axis] += shift;
    c->set_anchoredPosition(p);
    velocity[axis] = 0.0f;
    UpdateBounds();
  }
}

// An axis that does not scroll keeps its present place whatever the caller worked out, so callers
// need not mask it.
void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
  RectTransform* c = content.Get();
  if (c == nullptr) return;
  const Vector2 current = c->anchoredPosition();
  if (!horizontal) position.x = current.x;
  if (!vertical) position.y = current.y;
  if (!position.ExactlyEquals(current)) {
    c->set_anchoredPosition(position);
    UpdateBounds();
  }
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& data) {
  if (IsLeft(data)) velocity = Vector2::zero;
}

// Records where pointer and content were at the start. OnDrag works from these two points instead
// of adding up steps, so a correction in one event does not build up in the next.
void ScrollRect::OnBeginDrag(PointerEventData& data) {
  if (!IsLeft(data) || !IsActive() || !content) return;
  UpdateBounds();
  pointer_start_ = Vector2::zero;
  RectTransformUtility::ScreenPointToLocalPointInRectangle(
      viewRect(), data.position, data.pressEventCamera(), &pointer_start_);
  content_start_ = content->anchoredPosition();
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& data) {
  if (!dragging_ || !IsLeft(data) || !IsActive() || !content) return;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), data.position,
                                                                data.pressEventCamera(), &local))
    return;
  UpdateBounds();
  // The content is a child of the view, so view-space moves are its moves.
  Vector2 position = content_start_ + (local - pointer_start_);
  // The cached box shows the content where it is now, so the offset is asked for the move still to
  // be made, not for the whole drag.
  const Vector2 offset = CalculateOffset(position - content->anchoredPosition());
  position += offset;
  // The offset has put the content right at its edge; elastic movement gives part of the overshoot
  // back. Pulled 100 too far in a view of 100, the content ends up about 35 beyond the edge.
  if (movementType == MovementType::Elastic) {
    if (offset.x != 0.0f) position.x -= RubberDelta(offset.x, view_bounds_.size().x);
    if (offset.y != 0.0f) position.y -= RubberDelta(offset.y, view_bounds_.size().y);
  }
  SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& data) {
  if (IsLeft(data)) dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& data) {
  if (!IsActive() || !content) return;
  UpdateBounds();
  Vector2 delta = data.scrollDelta;
  // Wheels report up as positive; content moves the other way.
  delta.y *= -1.0f;
  // A view that scrolls one way takes the larger of the two wheel axes, so a sideways wheel moves
  // a vertical list as well.
  if (vertical && !horizontal) {
    if (Mathf::Abs(delta.x) > Mathf::Abs(delta.y)) delta.y = delta.x;
    delta.x = 0.0f;
  }
  if (horizontal && !vertical) {
    if (Mathf::Abs(delta.y) > Mathf::Abs(delta.x)) delta.x = delta.y;
    delta.y = 0.0f;
  }
  Vector2 position = content->anchoredPosition() + delta * scrollSensitivity;
  // Only Clamped stops at the edge here; Elastic may overshoot, and LateUpdate springs it back.
  if (movementType == MovementType::Clamped)
    position += CalculateOffset(position - content->anchoredPosition());
  SetContentAnchoredPosition(position);
}

void ScrollRect::OnEnable() {
  AttachScrollbars();
  if (!content) return;
  UpdateBounds();
  // Recording the present state keeps the mere enabling from counting as a move in the next
  // LateUpdate.
  UpdatePrevData();
}

void ScrollRect::OnDisable() {
  dragging_ = false;
  velocity = Vector2::zero;
  // A bar may stay in use without this view, so its listener is taken off; the emptied links make
  // AttachScrollbars connect again on enabling.
  for (BarLink& link : bar_links_) {
    if (Scrollbar* bar = link.bar.Get()) bar->onValueChanged.RemoveListener(link.token);
    link = BarLink{};
  }
}

// Called each frame as well as on enabling, so a scrollbar assigned later is picked up. A link
// that still fits is skipped; a changed one loses its old listener before the new bar gets one, or
// the old bar would go on scrolling this view.
void ScrollRect::AttachScrollbars() {
  const Handle<Scrollbar> wanted[2] = {horizontalScrollbar, verticalScrollbar};
  for (int axis = 0; axis < 2; ++axis) {
    BarLink& link = bar_links_[axis];
    if (link.bar == wanted[axis] && (link.token != 0 || !wanted[axis])) continue;
    if (Scrollbar* old = link.bar.Get()) old->onValueChanged.RemoveListener(link.token);
    link = BarLink{wanted[axis], 0};
    if (Scrollbar* bar = wanted[axis].Get()) {
      // The listener holds a handle and tests it on each call, as the bar may outlive this view.
      Handle<ScrollRect> self(this);
      link.token = bar->onValueChanged.AddListener([self, axis](float v) {
        if (ScrollRect* view = self.Get()) view->SetNormalizedPosition(v, axis);
      });
    }
  }
}

void ScrollRect::UpdatePrevData() {
  if (RectTransform* c = content.Get()) prev_position_ = c->anchoredPosition();
  prev_view_bounds_ = view_bounds_;
  prev_content_bounds_ = content_bounds_;
}

// A bar's size is the visible share of the content, less any overshoot: a view of 100 over content
// of 400 gives 0.25, and 0.2 when pulled 20 past the edge. The values are set without notice,
// because the listener from AttachScrollbars would move the content in answer.
void ScrollRect::UpdateScrollbars(Vector2 offset) {
  if (Scrollbar* bar = horizontalScrollbar.Get()) {
    const float size = content_bounds_.size().x;
    bar->set_size(
        size > 0.0f ? Mathf::Clamp01((view_bounds_.size().x - Mathf::Abs(offset.x)) / size) : 1.0f);
    bar->SetValueWithoutNotify(horizontalNormalizedPosition());
  }
  if (Scrollbar* bar = verticalScrollbar.Get()) {
    const float size = content_bounds_.size().y;
    bar->set_size(
        size > 0.0f ? Mathf::Clamp01((view_bounds_.size().y - Mathf::Abs(offset.y)) / size) : 1.0f);
    bar->SetValueWithoutNotify(verticalNormalizedPosition());
  }
}

// Relinks the bars, lets released content glide or spring back, measures the speed of a drag, and
// then reports a change. The last part compares with the state stored by UpdatePrevData, so it
// also catches moves made since the last frame by drags, wheels or code.
void ScrollRect::LateUpdate() {
  AttachScrollbars();
  RectTransform* c = content.Get();
  if (c == nullptr) return;
  UpdateBounds();
  const float dt = Time::unscaledDeltaTime();
  Vector2 offset = CalculateOffset(Vector2::zero);
  if (!dragging_ && dt > 0.0f && (!(offset == Vector2::zero) || !(velocity == Vector2::zero))) {
    Vector2 position = c->anchoredPosition();
    for (int axis = 0; axis < 2; ++axis) {
      if (movementType == MovementType::Elastic && offset[axis] != 0.0f) {
        float speed = velocity[axis];
        // The target is the present place plus the offset still to go, worked out anew each frame;
        // the speed is carried from frame to frame in velocity.
        position[axis] =
            Mathf::SmoothDamp(position[axis], position[axis] + offset[axis], speed, elasticity, dt);
        if (Mathf::Abs(speed) < 1.0f) speed = 0.0f;
        velocity[axis] = speed;
      } else if (inertia) {
        // Raising the rate to dt makes the slowdown independent of the frame rate: at a rate of
        // 0.1, one second leaves a tenth of the speed however many frames it took. Below 1 unit
        // per second the glide ends.
        velocity[axis] *= std::pow(decelerationRate, dt);
        if (Mathf::Abs(velocity[axis]) < 1.0f) velocity[axis] = 0.0f;
        position[axis] += velocity[axis] * dt;
      } else {
        velocity[axis] = 0.0f;
      }
    }
    if (movementType == MovementType::Clamped) {
      offset = CalculateOffset(position - c->anchoredPosition());
      position += offset;
    }
    SetContentAnchoredPosition(position);
  }
  if (dragging_ && inertia && dt > 0.0f) {
    // prev_position_ still holds the last stored place here; storing the new one before this line
    // would make the speed zero. The blend smooths uneven frames, closing a fifth of the gap at a
    // dt of 0.02, and leaves the speed for the glide after release.
    const Vector2 moved = (c->anchoredPosition() - prev_position_) / dt;
    velocity = Vector2::Lerp(velocity, moved, dt * 10.0f);
  }
  // A change of size counts too, so the bars follow when the view or the content is resized
  // without scrolling. The state is stored after the listeners have run, so a place that one of
  // them gave the content is not reported again.
  if (!(view_bounds_ == prev_view_bounds_) || !(content_bounds_ == prev_content_bounds_) ||
      !(c->anchoredPosition() == prev_position_)) {
    UpdateScrollbars(offset);
    onValueChanged.Invoke(normalizedPosition());
    UpdatePrevData();
  }
}

ENGINE_REGISTER_COMPONENT(Selectable);
ENGINE_REGISTER_COMPONENT(Button);
ENGINE_REGISTER_COMPONENT(Toggle);
ENGINE_REGISTER_COMPONENT(ToggleGroup);
ENGINE_REGISTER_COMPONENT(Slider);
ENGINE_REGISTER_COMPONENT(Scrollbar);
ENGINE_REGISTER_COMPONENT(InputField);
ENGINE_REGISTER_COMPONENT(Dropdown);
ENGINE_REGISTER_COMPONENT(ScrollRect);

}  // namespace engine

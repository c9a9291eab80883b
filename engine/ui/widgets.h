#pragma once
// Widgets: buttons, toggles, sliders, scroll bars, input fields, dropdowns
// and scroll views, as plain data with listener lists (event.h). Each
// widget reacts to the pointer events of event_system.h as its kind does
// in the original toolkit.
//
//   auto button = go->AddComponent<engine::Button>();
//   button->onClick.AddListener([] { ... });
//   engine::EventSystem::current()->SimulateClick({640, 360});
//
//   auto slider = go->AddComponent<engine::Slider>();
//   slider->set_maxValue(10);
//   slider->set_value(12);        // clamped to 10; onValueChanged(10)
//
// Setting a value through its setter notifies the listeners when the value
// changes; the ...WithoutNotify forms do not. Plain values are public fields;
// values with rules have accessors.

#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/assets.h"
#include "engine/ui/event.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text_edit.h"

namespace engine {

// The tints of a selectable in its states, as the original toolkit's
// defaults have them.
struct ColorBlock {
  Color normalColor{1.0f, 1.0f, 1.0f, 1.0f};
  Color highlightedColor{245.0f / 255.0f, 245.0f / 255.0f, 245.0f / 255.0f, 1.0f};
  Color pressedColor{200.0f / 255.0f, 200.0f / 255.0f, 200.0f / 255.0f, 1.0f};
  Color selectedColor{245.0f / 255.0f, 245.0f / 255.0f, 245.0f / 255.0f, 1.0f};
  Color disabledColor{200.0f / 255.0f, 200.0f / 255.0f, 200.0f / 255.0f, 128.0f / 255.0f};
  float colorMultiplier = 1.0f;
  float fadeDuration = 0.1f;

  static ColorBlock defaultColorBlock() { return {}; }
  friend bool operator==(const ColorBlock&, const ColorBlock&) = default;
};

// The sprites a selectable's image shows in its states (SpriteSwap); a null
// sprite shows the image's own.
struct SpriteState {
  Handle<Sprite> highlightedSprite;
  Handle<Sprite> pressedSprite;
  Handle<Sprite> selectedSprite;
  Handle<Sprite> disabledSprite;
};

// The base of the widgets: interaction on or off and the state the pointer
// and the selection put it in.
class Selectable : public UIBehaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
  ENGINE_TYPE(Selectable, "engine.UI.Selectable")

  // Numbered as the original toolkit numbers them.
  enum class Transition : int { None = 0, ColorTint = 1, SpriteSwap = 2, Animation = 3 };
  enum class SelectionState : int {
    Normal = 0,
    Highlighted = 1,
    Pressed = 2,
    Selected = 3,
    Disabled = 4
  };

  Selectable();
  ~Selectable() override;

  // With ColorTint the target graphic's canvas renderer takes the state's
  // colour times colorMultiplier at once (nothing fades headless); with
  // SpriteSwap the target image shows the state's sprite. Each change of
  // the state applies it.
  Transition transition = Transition::ColorTint;
  ColorBlock colors;
  SpriteState spriteState;
  Handle<Graphic> targetGraphic;
  // The target graphic when it is an image.
  Handle<Image> image() const { return targetGraphic.As<Image>(); }
  void set_image(Handle<Image> image) { targetGraphic = image; }

  bool interactable() const { return interactable_; }
  // Switching interaction off drops the selection of this widget.
  void set_interactable(bool on);
  // Interactable, and not switched off by a canvas group above it.
  bool IsInteractable() const;

  // Widgets that keep a look of their own while busy (an input field during
  // an edit) override it.
  virtual SelectionState currentSelectionState() const;
  bool IsPressed() const { return IsActive() && IsInteractable() && pointer_down_; }
  bool IsHighlighted() const { return IsActive() && IsInteractable() && pointer_inside_; }

  // Makes this widget the current event system's selection.
  void Select();

  void OnPointerDown(PointerEventData& data) override;
  void OnPointerUp(PointerEventData& data) override;
  void OnPointerEnter(PointerEventData& data) override;
  void OnPointerExit(PointerEventData& data) override;
  void OnSelect(BaseEventData& data) override;
  void OnDeselect(BaseEventData& data) override;

  // Applies the current state's tint or sprite now.
  void UpdateTransition();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  bool interactable_ = true;
  bool pointer_down_ = false;
  bool pointer_inside_ = false;
  bool has_selection_ = false;
};

class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
  ENGINE_TYPE(Button, "engine.UI.Button")

  Button();
  ~Button() override;

  // Runs on a click of the left button (or a submit) while the button is
  // active and interactable.
  UIEvent<> onClick;

  void OnPointerClick(PointerEventData& data) override;
  void OnSubmit(BaseEventData& data) override;

 protected:
  void Press();
};

class Toggle;

// At most one toggle of a group is on; with allowSwitchOff off, exactly one
// once any is on.
class ToggleGroup : public UIBehaviour {
  ENGINE_TYPE(ToggleGroup, "engine.UI.ToggleGroup")

  ToggleGroup();
  ~ToggleGroup() override;

  bool allowSwitchOff = false;

  // Turns the group's other toggles off.
  void NotifyToggleOn(Toggle& toggle, bool send_callback = true);
  void RegisterToggle(Toggle& toggle);
  void UnregisterToggle(Toggle& toggle);
  bool AnyTogglesOn() const;
  std::vector<Handle<Toggle>> ActiveToggles() const;
  void SetAllTogglesOff(bool send_callback = true);

 private:
  std::vector<Handle<Toggle>> toggles_;
};

class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler {
  ENGINE_TYPE(Toggle, "engine.UI.Toggle")

  enum class ToggleTransition : int { None = 0, Fade = 1 };

  Toggle();
  ~Toggle() override;

  ToggleTransition toggleTransition = ToggleTransition::Fade;
  // The check mark; kept as data.
  Handle<Graphic> graphic;
  UIEvent<bool> onValueChanged;

  bool isOn() const { return is_on_; }
  void set_isOn(bool on) { Set(on, true); }
  void SetIsOnWithoutNotify(bool on) { Set(on, false); }

  Handle<ToggleGroup> group() const { return group_; }
  void set_group(Handle<ToggleGroup> group);

  void OnPointerClick(PointerEventData& data) override;
  void OnSubmit(BaseEventData& data) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Set(bool on, bool notify);
  void InternalToggle();

  bool is_on_ = false;
  Handle<ToggleGroup> group_;
};

// A value between a minimum and a maximum, dragged along the slider's
// rectangle.
class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
  ENGINE_TYPE(Slider, "engine.UI.Slider")

  // Numbered as the original toolkit numbers them.
  enum class Direction : int { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

  Slider();
  ~Slider() override;

  // The fill is stretched from the start to the value, the handle placed at
  // the value (by their anchors) whenever the value changes.
  Handle<RectTransform> fillRect;
  Handle<RectTransform> handleRect;
  Direction direction = Direction::LeftToRight;
  UIEvent<float> onValueChanged;

  // Changing the range or wholeNumbers clamps the value again (notifying
  // when that changes it).
  float minValue() const { return min_value_; }
  void set_minValue(float v);
  float maxValue() const { return max_value_; }
  void set_maxValue(float v);
  bool wholeNumbers() const { return whole_numbers_; }
  void set_wholeNumbers(bool on);

  // Clamped to [minValue, maxValue] and rounded with wholeNumbers. A value
  // that is not a number is refused (logged).
  float value() const { return value_; }
  void set_value(float v) { Set(v, true); }
  void SetValueWithoutNotify(float v) { Set(v, false); }
  // The value's place in the range, 0 to 1; 0 when the range is empty.
  float normalizedValue() const;
  void set_normalizedValue(float v) { set_value(Mathf::Lerp(min_value_, max_value_, v)); }

  // Brings the fill and the handle to the value (done on every change; for
  // a fill or handle set afterwards).
  void UpdateVisuals();

  void OnPointerDown(PointerEventData& data) override;
  void OnDrag(PointerEventData& data) override;
  void OnInitializePotentialDrag(PointerEventData& data) override;

 private:
  float ClampValue(float v) const;
  void Set(float v, bool notify);
  void UpdateDrag(const PointerEventData& data);
  bool MayDrag(const PointerEventData& data) const;

  float min_value_ = 0.0f;
  float max_value_ = 1.0f;
  bool whole_numbers_ = false;
  float value_ = 0.0f;
};

// Dragging the handle moves the value with the pointer (grabbed where the
// pointer took the handle); a press beside the handle does not move it.
class Scrollbar : public Selectable,
                  public IInitializePotentialDragHandler,
                  public IBeginDragHandler,
                  public IDragHandler {
  ENGINE_TYPE(Scrollbar, "engine.UI.Scrollbar")

  enum class Direction : int { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

  Scrollbar();
  ~Scrollbar() override;

  Handle<RectTransform> handleRect;
  Direction direction = Direction::LeftToRight;
  UIEvent<float> onValueChanged;

  // 0 to 1; with numberOfSteps above 1 it snaps to the steps.
  float value() const { return value_; }
  void set_value(float v) { Set(v, true); }
  void SetValueWithoutNotify(float v) { Set(v, false); }
  // The handle's share of the bar, 0 to 1.
  float size() const { return size_; }
  void set_size(float v);
  int numberOfSteps() const { return number_of_steps_; }
  void set_numberOfSteps(int steps);

  // Brings the handle to the value and size.
  void UpdateVisuals();

  void OnInitializePotentialDrag(PointerEventData& data) override;
  void OnBeginDrag(PointerEventData& data) override;
  void OnDrag(PointerEventData& data) override;

 private:
  void Set(float v, bool notify);
  bool MayDrag(const PointerEventData& data) const;

  // The pointer's place on the handle, from the handle's centre.
  Vector2 grab_offset_;
  float value_ = 0.0f;
  float size_ = 0.2f;
  int number_of_steps_ = 0;
};

// A one-line or multi-line text entry. The text is set through set_text or
// typed: while an edit is under way (ActivateInputField, or selecting the
// field) on a platform without a touch keyboard, the frame's key events edit
// it through the editing core the framework's own field shares (text_edit.h);
// Return ends the edit, Escape ends it with the text it began with. Where the
// platform has a touch keyboard, the edit opens it and the field takes its
// text each late frame; done, cancelled (the starting text back) or hidden,
// it ends the edit.
class InputField : public Selectable,
                   public IPointerClickHandler,
                   public ISubmitHandler,
                   public IUpdateSelectedHandler {
  ENGINE_TYPE(InputField, "engine.UI.InputField")

  // Numbered as the original toolkit numbers them.
  enum class ContentType : int {
    Standard = 0,
    Autocorrected = 1,
    IntegerNumber = 2,
    DecimalNumber = 3,
    Alphanumeric = 4,
    Name = 5,
    EmailAddress = 6,
    Password = 7,
    Pin = 8,
    Custom = 9,
  };
  enum class LineType : int { SingleLine = 0, MultiLineSubmit = 1, MultiLineNewline = 2 };

  InputField();
  ~InputField() override;

  ContentType contentType = ContentType::Standard;
  LineType lineType = LineType::SingleLine;
  bool readOnly = false;
  // The label that shows the text, and the graphic shown while it is empty.
  Handle<Text> textComponent;
  Handle<Graphic> placeholder;
  // Every change of the text, with the new text.
  UIEvent<const std::string&> onValueChanged;
  // The end of an edit, with the text.
  UIEvent<const std::string&> onEndEdit;

  const std::string& text() const { return text_; }
  // The text kept is ClampText's result: single-line fields drop line
  // breaks, a character limit cuts the text.
  void set_text(std::string text) { SetText(std::move(text), true); }
  void SetTextWithoutNotify(std::string text) { SetText(std::move(text), false); }

  // In UTF-16 units, as the original counts; 0 (the default) for no limit,
  // negative values count as 0. Lowering it cuts the current text.
  int characterLimit() const { return character_limit_; }
  void set_characterLimit(int limit);

  bool multiLine() const { return lineType != LineType::SingleLine; }
  bool isFocused() const { return focused_; }

  // Shows the text in the label again (for a label set afterwards).
  void ForceLabelUpdate() { UpdateLabel(); }

  // Begins an edit (when active and interactable).
  void ActivateInputField();
  // Ends the edit under way: onEndEdit with the text.
  void DeactivateInputField();

  void OnSelect(BaseEventData& data) override;
  void OnDeselect(BaseEventData& data) override;
  void OnPointerClick(PointerEventData& data) override;
  void OnSubmit(BaseEventData& data) override;
  // Handles the frame's key events while an edit is under way.
  void OnUpdateSelected(BaseEventData& data) override;

  // The caret and the selection anchor, in UTF-16 units.
  int caretPosition() const { return edit_.caret; }
  int selectionAnchorPosition() const { return edit_.anchor; }

 protected:
  // The text the field keeps when given `text`; derived fields add rules of
  // their own.
  virtual std::string ClampText(std::string text) const;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  void SetText(std::string text, bool notify);
  void UpdateLabel();

  std::string text_;
  int character_limit_ = 0;
  bool focused_ = false;
  // The text when the edit began, for Escape.
  std::string original_text_;
  TextEdit edit_;
  std::shared_ptr<TouchScreenKeyboard> keyboard_;
};

// A choice among options. The list the original toolkit opens on a click is
// not built; the value is chosen through set_value.
class Dropdown : public Selectable {
  ENGINE_TYPE(Dropdown, "engine.UI.Dropdown")

  struct OptionData {
    std::string text;
    Handle<Sprite> image;
    // The sprite's asset name, as templates give it.
    std::string imageName;
  };

  Dropdown();
  ~Dropdown() override;

  // The caption shows the chosen option.
  Handle<Text> captionText;
  Handle<Image> captionImage;
  Handle<Text> itemText;
  UIEvent<int> onValueChanged;

  const std::vector<OptionData>& options() const { return options_; }
  // Replaces the options; the value is clamped to them without notifying.
  void set_options(std::vector<OptionData> options);
  void AddOptions(const std::vector<std::string>& texts);
  void AddOptions(const std::vector<OptionData>& options);
  // No options left; the value becomes 0 without notifying.
  void ClearOptions();

  // The index of the chosen option, clamped to the options; ignored while
  // there are none.
  int value() const { return value_; }
  void set_value(int index) { Set(index, true); }
  void SetValueWithoutNotify(int index) { Set(index, false); }

  // Puts the chosen option's text and image into the caption.
  void RefreshShownValue();

 private:
  void Set(int index, bool notify);

  std::vector<OptionData> options_;
  int value_ = 0;
};

// A view onto content larger than itself, moved by dragging. The content is
// a child of the view (the viewport), so moves in the view's space are the
// content's moves. Bounds are taken in the view's local space; the
// value-changed event is sent from LateUpdate whenever the content or the
// view moved or changed size since the last frame, with the normalized
// position. Elastic movement lets a drag pull past the content's edges with
// growing resistance and springs back after; inertia keeps the content
// moving after a drag (at the velocity the drag had) and slows it down.
class ScrollRect : public UIBehaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
  ENGINE_TYPE(ScrollRect, "engine.UI.ScrollRect")

  // Numbered as the original toolkit numbers them.
  enum class MovementType : int { Unrestricted = 0, Elastic = 1, Clamped = 2 };

  ScrollRect();
  ~ScrollRect() override;

  Handle<RectTransform> content;
  // Null: the scroll view's own rectangle is the view.
  Handle<RectTransform> viewport;
  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;
  bool inertia = true;
  // The share of the velocity kept per second.
  float decelerationRate = 0.135f;
  float scrollSensitivity = 1.0f;
  // Moving a scroll bar moves the content (the view listens to the bars it
  // has when it is enabled and each frame).
  Handle<Scrollbar> horizontalScrollbar;
  Handle<Scrollbar> verticalScrollbar;
  // Canvas units per second; plain data that the inertia uses up.
  Vector2 velocity;
  UIEvent<Vector2> onValueChanged;

  RectTransform& viewRect() const;

  // 0 shows the content's start (left, bottom), 1 its end (right, top).
  Vector2 normalizedPosition() const;
  void set_normalizedPosition(Vector2 position);
  float horizontalNormalizedPosition() const;
  void set_horizontalNormalizedPosition(float value) { SetNormalizedPosition(value, 0); }
  float verticalNormalizedPosition() const;
  void set_verticalNormalizedPosition(float value) { SetNormalizedPosition(value, 1); }

  void StopMovement() { velocity = Vector2::zero; }
  bool dragging() const { return dragging_; }

  void OnInitializePotentialDrag(PointerEventData& data) override;
  void OnBeginDrag(PointerEventData& data) override;
  void OnDrag(PointerEventData& data) override;
  void OnEndDrag(PointerEventData& data) override;
  void OnScroll(PointerEventData& data) override;

 protected:
  // Moves the content (on the axes the view scrolls). Drags, inertia and
  // the elastic spring-back all move the content through it, so derived
  // views can limit or follow every move.
  virtual void SetContentAnchoredPosition(Vector2 position);
  // Measures the content and the view again (after a move of the content).
  void UpdateBounds() const;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  Bounds ContentBoundsInView() const;
  Vector2 CalculateOffset(Vector2 delta) const;
  float NormalizedOnAxis(int axis) const;
  void SetNormalizedPosition(float value, int axis);
  void UpdatePrevData();
  void UpdateScrollbars(Vector2 offset);
  // Listens to the scroll bars now set (and no longer to ones replaced).
  void AttachScrollbars();
  struct BarLink {
    Handle<Scrollbar> bar;
    int token = 0;
  };
  BarLink bar_links_[2];

  mutable Bounds view_bounds_;
  mutable Bounds content_bounds_;
  Bounds prev_view_bounds_;
  Bounds prev_content_bounds_;
  Vector2 prev_position_;
  bool dragging_ = false;
  Vector2 pointer_start_;
  Vector2 content_start_;
};

}  // namespace engine

#pragma once
// KvInputField: the framework's own text input for canvas panels. It edits
// like the toolkit's standard field (keys, clipboard, validation, the touch
// keyboard) but reports each end of edit with the text and whether the
// player finished it (done key, Return) or left it (tapped elsewhere,
// cancelled, came back from another application), and writes each end to
// the platform log.
//
//   auto field = go->AddComponent<Korvane::KvInputField>();
//   field->textComponent = label;
//   field->onEndEdit.AddListener([](const std::string& text, bool finished) { ... });
//   field->ActivateInputField();   // the edit begins at the next late frame
//
// Scripts see UTF-8; lengths, positions and the limit count UTF-16 units,
// which is how the text is kept. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "engine/graphics/camera.h"
#include "engine/ui/event.h"
#include "engine/ui/text_edit.h"
#include "engine/ui/text_input.h"
#include "engine/ui/widgets.h"

namespace Korvane {

class KvInputField : public engine::Selectable,
                     public engine::IPointerClickHandler,
                     public engine::IBeginDragHandler,
                     public engine::IDragHandler,
                     public engine::IEndDragHandler,
                     public engine::ISubmitHandler,
                     public engine::IUpdateSelectedHandler {
  ENGINE_TYPE(KvInputField, "Korvane.KvInputField")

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
  enum class InputType : int { Standard = 0, AutoCorrect = 1, Password = 2 };
  enum class CharacterValidation : int {
    None = 0,
    Integer = 1,
    Decimal = 2,
    Alphanumeric = 3,
    Name = 4,
    EmailAddress = 5,
  };
  enum class LineType : int { SingleLine = 0, MultiLineSubmit = 1, MultiLineNewline = 2 };
  enum class EditState : int { Continue = 0, Finish = 1 };

  // (text so far, index, added unit) -> the unit to insert, 0 to reject.
  using OnValidateInput = std::function<char16_t(const std::u16string&, int, char16_t)>;

  KvInputField();
  ~KvInputField() override;

  engine::Handle<engine::Text> textComponent;
  engine::Handle<engine::Graphic> placeholder;
  engine::UIEvent<const std::string&, bool> onEndEdit;
  engine::UIEvent<const std::string&> onValueChanged;
  OnValidateInput onValidateInput;
  engine::Color selectionColor{168 / 255.0f, 206 / 255.0f, 1.0f, 192 / 255.0f};
  engine::Color caretColor{50 / 255.0f, 50 / 255.0f, 50 / 255.0f, 1.0f};
  bool customCaretColor = false;
  float caretBlinkRate = 0.85f;
  int caretWidth = 1;
  bool readOnly = false;
  char16_t asteriskChar = u'*';
  bool shouldHideMobileInputSetting = false;
  // The listeners scripts set through the properties of the same names;
  // setting one again replaces it.
  int scriptEndEditListener = 0;
  int scriptValueChangedListener = 0;

  // ---- text ----
  std::string text() const;
  std::u16string_view text16() const { return edit_.text; }
  void set_text(std::string_view utf8) { SetText16(Utf16Of(utf8)); }
  void SetText16(std::u16string value);

  int characterLimit() const { return edit_.limit; }
  void set_characterLimit(int limit);

  // ---- presets ----
  ContentType contentType() const { return content_type_; }
  void set_contentType(ContentType type);
  LineType lineType() const { return line_type_; }
  void set_lineType(LineType type);
  InputType inputType() const { return input_type_; }
  void set_inputType(InputType type);
  engine::TouchScreenKeyboardType keyboardType() const { return keyboard_type_; }
  void set_keyboardType(engine::TouchScreenKeyboardType type);
  CharacterValidation characterValidation() const { return character_validation_; }
  void set_characterValidation(CharacterValidation v);
  bool multiLine() const { return line_type_ != LineType::SingleLine; }

  // ---- state ----
  bool isFocused() const { return allow_input_; }
  bool wasCanceled() const { return was_canceled_; }
  // True where the platform has no setting for it (no touch keyboard).
  bool shouldHideMobileInput() const;
  // With a pending composition, the getters add its length and the setters
  // do nothing.
  int caretPosition() const { return selectionFocusPosition(); }
  void set_caretPosition(int pos);
  int selectionAnchorPosition() const;
  void set_selectionAnchorPosition(int pos);
  int selectionFocusPosition() const;
  void set_selectionFocusPosition(int pos);
  std::shared_ptr<engine::TouchScreenKeyboard> keyboard() const { return keyboard_; }
  // The object that draws the caret and the selection (made on first need
  // beside the label); null before.
  engine::Handle<engine::GameObject> caretObject() const { return caret_go_; }
  // Marks the caret mesh for rebuild at the next late frame.
  void MarkCaretDirty() { caret_dirty_ = true; }
  // A new rate restarts the blinking during an edit, shown first.
  void SetCaretBlinkRate(float rate);
  // The part of the shown text (composition included) the label holds:
  // everything while idle, the part around the caret during an edit.
  int drawStart() const { return draw_start_; }
  int drawEnd() const { return draw_end_; }
  // Highlighted from the press that starts an edit until the edit ends.
  SelectionState currentSelectionState() const override;

  // ---- edit ----
  void ActivateInputField();
  void DeactivateInputField(bool isFinish);
  void MoveTextStart(bool shift);
  void MoveTextEnd(bool shift);
  void ForceLabelUpdate() { UpdateLabel(); }
  // Handles one key press of in-place editing.
  EditState ProcessEvent(const engine::KeyEvent& e);
  // The canvas rebuild's entry points, by stage (0 pre-layout ... 4 late
  // pre-render); only the late pre-render stage has work: the caret mesh.
  static constexpr int kLatePreRender = 4;
  void Rebuild(int update) {
    if (update == kLatePreRender) UpdateCaret();
  }
  void LayoutComplete() {}
  void GraphicUpdateComplete() {}
  // The built-in validation of one unit at pos.
  char16_t Validate(const std::u16string& text, int pos, char16_t ch) const;

  void OnPointerDown(engine::PointerEventData& data) override;
  void OnPointerClick(engine::PointerEventData& data) override;
  void OnBeginDrag(engine::PointerEventData& data) override;
  void OnDrag(engine::PointerEventData& data) override;
  void OnEndDrag(engine::PointerEventData& data) override;
  void OnSelect(engine::BaseEventData& data) override;
  void OnDeselect(engine::BaseEventData& data) override;
  void OnSubmit(engine::BaseEventData& data) override;
  // Drains the key events of the frame while an edit is active.
  void OnUpdateSelected(engine::BaseEventData& data) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;
  void OnApplicationFocus(bool focused) override;

 private:
  static std::u16string Utf16Of(std::string_view utf8);
  bool InPlaceEditing() const;
  void ClampPositions();
  void ActivateNow();
  // Deselects the field (ends the edit with false).
  void Deselect();
  char16_t RunValidator(const std::u16string& text, int pos, char16_t ch);
  bool HasGlyph(char16_t c) const;
  // Hands the field's settings to the editing core.
  void SyncEdit();
  void SendOnValueChanged();
  void UpdateLabel();
  void EnforceContentType();
  // The advance of the shown unit at i (a pair counts at its high half).
  float Advance(const engine::Text& label, int i) const;
  float LineHeight(const engine::Text& label) const;
  // Moves the visible range so that the shown caret stays in it: by
  // characters on one line, by whole lines on several.
  void UpdateDrawRange(const engine::Text& label, int shown_caret);
  // A text index as an index of the shown text (the composition sits at
  // the caret).
  int ShownIndex(int index) const;
  // The visible line and the x (label units from its left) of a unit index;
  // indices outside the visible range are placed at its nearest end.
  void Place(const engine::Text& label, int index, int& line, float& x) const;
  // The unit index nearest to a screen point.
  int IndexAt(engine::Vector2 screen, const engine::Camera* camera) const;
  // One step of extending the selection towards a pointer held outside the
  // label while dragging.
  void DragOutsideStep();
  void EnsureCaret();
  void UpdateCaret();
  // Subscribes to the geometry changes of the label in textComponent (a
  // caret rebuild and a label refresh each), leaving a label set before.
  void FollowLabel();
  void StopFollowingLabel();

  // The text, caret and anchor, edited as the toolkit's field edits.
  engine::TextEdit edit_;
  std::u16string original_text_;
  ContentType content_type_ = ContentType::Standard;
  LineType line_type_ = LineType::SingleLine;
  InputType input_type_ = InputType::Standard;
  engine::TouchScreenKeyboardType keyboard_type_ = engine::TouchScreenKeyboardType::Default;
  CharacterValidation character_validation_ = CharacterValidation::None;
  bool allow_input_ = false;
  bool should_activate_next_update_ = false;
  bool was_canceled_ = false;
  bool dragging_ = false;
  std::shared_ptr<engine::TouchScreenKeyboard> keyboard_;
  engine::Handle<engine::GameObject> caret_go_;
  bool caret_dirty_ = true;
  float blink_start_ = 0;
  // What the label shows in full (masked, with the composition) and the
  // range of it the label holds.
  std::u16string shown_;
  int composition_length_ = 0;
  int draw_start_ = 0;
  int draw_end_ = 0;
  bool focus_transition_ = false;
  engine::Handle<engine::Text> followed_label_;
  int label_listener_ = 0;
  // The label refresh marks the label's own geometry dirty, which calls
  // back into the refresh.
  bool updating_label_ = false;
  // The pointer of the drag, while it is outside the label.
  bool drag_outside_ = false;
  engine::Vector2 drag_position_;
  engine::Handle<engine::Camera> drag_camera_;
  float next_drag_step_ = 0;
};

}  // namespace Korvane

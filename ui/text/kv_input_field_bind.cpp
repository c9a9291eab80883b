// KvInputField for scripts: its settings as properties, its edit methods,
// its event entry points, and the end-of-edit and value-changed events with
// the validator. Texts are UTF-8; a validator gets (text so far, index, unit
// code) and returns the unit code to insert, 0 or nil to reject. Reading an
// event gives the event (AddListener ...); assigning a function to it makes
// that function the script's one listener, nil removes it.

#include <cmath>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "binding/binding.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text_input.h"
#include "script_host/widget_event.h"
#include "ui/bind.h"
#include "ui/text/kv_input_field.h"
#include "ui/utf16.h"

namespace Korvane {

namespace {

// The validator delegate as scripts hold it.
struct ValidateInputDelegate {
  // May hold no function; Invoke checks for that before it calls. The struct gives the binding a
  // type of its own to register, with the same callable inside that the field keeps.
  KvInputField::OnValidateInput fn;
};

// Turns a Lua function into the field's validator. std::function needs a callable it can copy, so
// the Lua function sits behind a shared_ptr: copies made by the getter or the delegate setter all
// call the same one.
KvInputField::OnValidateInput FromScript(Lua::LuaFunction fn) {
  return [fn = std::make_shared<Lua::LuaFunction>(std::move(fn))](const std::u16string& text, int index,
                                                                  char16_t c) {
    // The script sees the text as UTF-8 while the index keeps counting UTF-16 units, so after "é"
    // the index is 1 though the string has two bytes. The result is read as a double so that the
    // check below sees fractions and oversized numbers as the script returned them; nil becomes 0,
    // the reject value.
    const auto r = fn->Call<std::optional<double>>(Utf16::ToUtf8(text), index, static_cast<int>(c));
    const double v = r.value_or(0.0);
    // One UTF-16 unit that is a Unicode scalar value; a surrogate only as
    // the half that was handed in. Anything else would be cut or make the
    // text ill-formed: refused like a failing validator.
    const bool surrogate = v >= 0xD800 && v <= 0xDFFF;
    // The range test is negated so that NaN fails it too. 65.5 fails the floor test and 65536 the
    // range; 0xD83D passes only if 0xD83D was the unit handed in.
    if (!(v >= 0 && v <= 0xFFFF) || v != std::floor(v) || (surrogate && v != c)) {
      // A stream prints 65536 and -1 without trailing zeros, where std::to_string on a double
      // would give 65536.000000.
      std::ostringstream shown;
      shown << v;
      throw std::out_of_range("onValidateInput: the validator returned " + shown.str() +
                              ", which is not a character");
    }
    return static_cast<char16_t>(v);
  };
}

}  // namespace

// Registers the class, its nested enums and the two helper types. Members are bound directly where
// a plain read, write or call is enough; lambdas stand where the script's type differs from the
// member's or where a write needs a further step. An std::optional parameter marks a value that
// may be nil or left out.
void BindKvInputField(Lua::Registry& r) {
  using F = KvInputField;
  // This getter and the setter below are registered under both onValueChanged and onValueChange.
  // Both names share one event and one listener id, so a function assigned through one name
  // replaces a function assigned through the other.
  auto valueChangedGet = [](F& f) { return EngineBind::EventOf(f, &F::onValueChanged); };
  auto valueChangedSet = [](F& f, std::optional<Lua::LuaFunction> fn) {
    // The script's previous listener goes before the new one is added, otherwise one change would
    // call both functions. Only the listener with the stored id is removed, so those added through
    // AddListener stay. The id returns to 0 so that assigning nil leaves no stale id behind.
    f.onValueChanged.RemoveListener(f.scriptValueChangedListener);
    f.scriptValueChangedListener = 0;
    if (fn)
      f.scriptValueChangedListener =
          f.onValueChanged.AddListener([fn = std::make_shared<Lua::LuaFunction>(std::move(*fn))](
                                           const std::string& text) { fn->Call(text); });
  };
  r.Class<F, engine::Selectable>()
      .Enum<F::ContentType>("ContentType", {{"Standard", F::ContentType::Standard},
                                            {"Autocorrected", F::ContentType::Autocorrected},
                                            {"IntegerNumber", F::ContentType::IntegerNumber},
                                            {"DecimalNumber", F::ContentType::DecimalNumber},
                                            {"Alphanumeric", F::ContentType::Alphanumeric},
                                            {"Name", F::ContentType::Name},
                                            {"EmailAddress", F::ContentType::EmailAddress},
                                            {"Password", F::ContentType::Password},
                                            {"Pin", F::ContentType::Pin},
                                            {"Custom", F::ContentType::Custom}})
      .Enum<F::InputType>("InputType", {{"Standard", F::InputType::Standard},
                                        {"AutoCorrect", F::InputType::AutoCorrect},
                                        {"Password", F::InputType::Password}})
      .Enum<F::CharacterValidation>("CharacterValidation",
                                    {{"None", F::CharacterValidation::None},
                                     {"Integer", F::CharacterValidation::Integer},
                                     {"Decimal", F::CharacterValidation::Decimal},
                                     {"Alphanumeric", F::CharacterValidation::Alphanumeric},
                                     {"Name", F::CharacterValidation::Name},
                                     {"EmailAddress", F::CharacterValidation::EmailAddress}})
      .Enum<F::LineType>("LineType", {{"SingleLine", F::LineType::SingleLine},
                                      {"MultiLineSubmit", F::LineType::MultiLineSubmit},
                                      {"MultiLineNewline", F::LineType::MultiLineNewline}})
      .Enum<F::EditState>("EditState",
                          {{"Continue", F::EditState::Continue}, {"Finish", F::EditState::Finish}})
      // nil sets the empty text.
      .Property(
          "text", [](const F& f) { return f.text(); },
          [](F& f, std::optional<std::string> t) { f.set_text(t.value_or(std::string())); })
      .Property("isFocused", &F::isFocused)
      .Property("wasCanceled", &F::wasCanceled)
      .Property("multiLine", &F::multiLine)
      .Property(
          "caretBlinkRate", [](const F& f) { return f.caretBlinkRate; },
          [](F& f, decltype(F::caretBlinkRate) v) { f.SetCaretBlinkRate(v); })
      .Property(
          "caretWidth", [](const F& f) { return f.caretWidth; },
          [](F& f, decltype(F::caretWidth) v) {
            // The caret mesh is built from this width only when it is rebuilt, so the write has to
            // mark it; the new width shows from the next late frame.
            f.caretWidth = v;
            f.MarkCaretDirty();
          })
      .Field("textComponent", &F::textComponent)
      .Field("placeholder", &F::placeholder)
      .Property(
          "caretColor", [](const F& f) { return f.caretColor; },
          [](F& f, decltype(F::caretColor) v) {
            // As with the width, the colour is baked into the mesh and needs a rebuild to show.
            f.caretColor = v;
            f.MarkCaretDirty();
          })
      .Property(
          "customCaretColor", [](const F& f) { return f.customCaretColor; },
          [](F& f, decltype(F::customCaretColor) v) {
            // The switch decides which colour the mesh takes, so it too must mark the caret.
            f.customCaretColor = v;
            f.MarkCaretDirty();
          })
      .Property(
          "selectionColor", [](const F& f) { return f.selectionColor; },
          [](F& f, decltype(F::selectionColor) v) {
            // The selection is drawn by the caret object as well, so its colour also goes through
            // the caret's mark.
            f.selectionColor = v;
            f.MarkCaretDirty();
          })
      .Field("readOnly", &F::readOnly)
      .Property("characterLimit", &F::characterLimit, &F::set_characterLimit)
      .Property("contentType", &F::contentType, &F::set_contentType)
      .Property("lineType", &F::lineType, &F::set_lineType)
      .Property("inputType", &F::inputType, &F::set_inputType)
      .Property(
          "keyboardType", [](const F& f) { return static_cast<int>(f.keyboardType()); },
          [](F& f, int t) { f.set_keyboardType(static_cast<engine::TouchScreenKeyboardType>(t)); })
      .Property("characterValidation", &F::characterValidation, &F::set_characterValidation)
      .Property(
          "asteriskChar",
          [](const F& f) { return Utf16::ToUtf8(std::u16string(1, f.asteriskChar)); },
          [](F& f, const std::string& c) {
            // Only the first unit is used: "ab" sets the mask to a. An empty string keeps the
            // present mask, and setting the same character again skips the label refresh.
            const std::u16string units = Utf16::FromUtf8(c);
            if (!units.empty() && units[0] != f.asteriskChar) {
              f.asteriskChar = units[0];
              f.ForceLabelUpdate();
            }
          })
      .Property("caretPosition", &F::caretPosition, &F::set_caretPosition)
      .Property("selectionAnchorPosition", &F::selectionAnchorPosition,
                &F::set_selectionAnchorPosition)
      .Property("selectionFocusPosition", &F::selectionFocusPosition,
                &F::set_selectionFocusPosition)
      .Property("shouldHideMobileInput", &F::shouldHideMobileInput,
                [](F& f, bool on) { f.shouldHideMobileInputSetting = on; })
      .Property(
          "onEndEdit", [](F& f) { return EngineBind::EventOf(f, &F::onEndEdit); },
          [](F& f, std::optional<Lua::LuaFunction> fn) {
            // Same replacement order as for the value-changed event: one script listener at a
            // time, with its own id, and listeners from AddListener untouched.
            f.onEndEdit.RemoveListener(f.scriptEndEditListener);
            f.scriptEndEditListener = 0;
            if (fn)
              f.scriptEndEditListener = f.onEndEdit.AddListener(
                  [fn = std::make_shared<Lua::LuaFunction>(std::move(*fn))](
                      const std::string& text, bool isFinish) { fn->Call(text, isFinish); });
          })
      .Property("onValueChanged", valueChangedGet, valueChangedSet)
      .Property("onValueChange", valueChangedGet, valueChangedSet)
      .Property(
          "onValidateInput",
          [](const F& f) -> std::shared_ptr<ValidateInputDelegate> {
            // With no validator the getter gives a null pointer, not a delegate around an empty
            // function.
            if (!f.onValidateInput) return nullptr;
            // The delegate holds its own copy of the callable, so one that a script keeps still
            // works after the field gets another validator. It can be assigned back through the
            // second setter, which takes the callable as it is instead of wrapping it again.
            return std::make_shared<ValidateInputDelegate>(ValidateInputDelegate{f.onValidateInput});
          },
          [](F& f, std::optional<Lua::LuaFunction> fn) { f.onValidateInput = fn ? FromScript(std::move(*fn)) : nullptr; },
          [](F& f, const ValidateInputDelegate& d) { f.onValidateInput = d.fn; })
      .Method("ActivateInputField", &F::ActivateInputField)
      .Method("DeactivateInputField",
              [](F& f, std::optional<bool> isFinish) {
                // A call without the argument counts as leaving the field, not as finishing it.
                f.DeactivateInputField(isFinish.value_or(false));
              })
      .Method("MoveTextStart", &F::MoveTextStart)
      .Method("MoveTextEnd", &F::MoveTextEnd)
      .Method("ForceLabelUpdate", &F::ForceLabelUpdate)
      .Method("Rebuild", &F::Rebuild)
      .Method("LayoutComplete", &F::LayoutComplete)
      .Method("GraphicUpdateComplete", &F::GraphicUpdateComplete)
      .Method("ProcessEvent", &F::ProcessEvent)
      .Method("OnPointerDown", &F::OnPointerDown)
      .Method("OnPointerClick", &F::OnPointerClick)
      .Method("OnBeginDrag", &F::OnBeginDrag)
      .Method("OnDrag", &F::OnDrag)
      .Method("OnEndDrag", &F::OnEndDrag)
      .Method("OnSelect", &F::OnSelect)
      .Method("OnDeselect", &F::OnDeselect)
      .Method("OnSubmit", &F::OnSubmit)
      .Method("OnUpdateSelected", &F::OnUpdateSelected);
  // The argument types are those of onEndEdit: the text, then whether the edit was finished.
  EngineBind::BindEvent<const std::string&, bool>(r, "Korvane.KvInputField.SubmitEvent");
  // A delegate made by New goes through FromScript, so its results meet the same character checks
  // as a function assigned to onValidateInput directly.
  r.Class<ValidateInputDelegate>("Korvane.KvInputField.OnValidateInput")
      .Static("New",
              [](Lua::LuaFunction fn) { return std::make_shared<ValidateInputDelegate>(ValidateInputDelegate{FromScript(std::move(fn))}); })
      .Method("Invoke", [](const ValidateInputDelegate& d, const std::string& text, int index, int c) {
        // Calling an empty std::function throws std::bad_function_call; 0 instead means that the
        // unit is rejected.
        if (!d.fn) return 0;
        // The text goes to UTF-16 for the callable, and a script-backed one turns it back to UTF-8
        // for Lua. The index counts UTF-16 units throughout, not bytes of the string passed in.
        return static_cast<int>(d.fn(Utf16::FromUtf8(text), index, static_cast<char16_t>(c)));
      });
}

}  // namespace Korvane

/*
 * Drives the input field through a small scene and checks what players and scripts observe: the
 * text, the label, the caret mesh, the log and the reported ends of edit. Input arrives by
 * simulated touch keyboard, by queued key events drained with a direct call, or by pointer events
 * handed to the handlers. Work that the field leaves to a late frame, such as starting an edit or
 * rebuilding the caret, needs a RunFrame before it can be checked. Platform, keyboard support, key
 * queue and clipboard are reached through static calls, so each scene sets the platform and
 * keyboard support afresh.
 */
#include "ui/text/kv_input_field.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/runtime/application.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "engine/ui/canvas_update.h"
#include "engine/ui/layout.h"
#include "engine/ui/text_input.h"
#include "script_host/bind.h"
#include "testing/lua_state.h"
#include "testing/ui_elements.h"
#include "ui/bind.h"

namespace Korvane {
namespace {

using engine::KeyCode;
using engine::KeyEvent;
using engine::KeyEvents;
using engine::TouchScreenKeyboard;
using namespace Korvane::testing;
using Ends = std::vector<std::pair<std::string, bool>>;

// An event system, a canvas and a field with its label, on a phone with a
// touch keyboard or a desktop without one; every end of edit is recorded.
struct FieldScene {
  // Both platform settings are written on every construction, so a scene does not inherit those of
  // an earlier test. A test that needs another platform must set it after making the scene.
  explicit FieldScene(bool touch_keyboard = false) {
    TouchScreenKeyboard::set_isSupported(touch_keyboard);
    engine::Application::SetPlatform(touch_keyboard ? engine::RuntimePlatform::Android
                                                    : engine::RuntimePlatform::LinuxPlayer);
    events->AddComponent<engine::EventSystem>();
    auto label_go = MakeRect(go, "Text", {0, 0}, {1, 1}, {0, 0});
    label = label_go->AddComponent<engine::Text>();
    field = go->AddComponent<KvInputField>();
    field->textComponent = label;
    // The listener captures this and writes to ends, so the scene must stay where it was built
    // while the field can still report.
    field->onEndEdit.AddListener([this](const std::string& t, bool f) { ends.emplace_back(t, f); });
    loop.RunFrame(0.02f);
  }
  // The text is set before the edit begins, which makes it the text that Escape or a cancel
  // restores. Activation only takes effect in a late frame, hence the RunFrame. A failed ASSERT
  // here returns from this helper alone and does not stop the calling test.
  void Begin(std::string_view start = "") {
    field->set_text(start);
    field->ActivateInputField();
    loop.RunFrame(0.02f);
    ASSERT_TRUE(field->isFocused());
  }
  // Queues the keys and drains them with a direct call. No frame passes, so the text changes at
  // once while the blink time and the caret mesh stay as they were until the next RunFrame.
  void Keys(std::initializer_list<KeyEvent> keys) {
    for (const auto& k : keys) KeyEvents::Push(k);
    engine::BaseEventData data;
    field->OnUpdateSelected(data);
  }
  // Sends one event per UTF-16 unit, so an emoji arrives as two events, high half first, as the
  // surrogate tests need.
  void Type(std::u16string_view chars) {
    for (char16_t c : chars) KeyEvents::Push(KeyEvent::Char(c));
    engine::BaseEventData data;
    field->OnUpdateSelected(data);
  }

  // Members are initialised in this order and before the constructor body: go is made on canvas,
  // so canvas must stay declared above it.
  engine::EngineLoop loop;
  engine::Handle<engine::GameObject> events = engine::GameObject::Create("EventSystem");
  engine::Handle<engine::GameObject> canvas = MakeCanvas();
  engine::Handle<engine::GameObject> go =
      MakeRect(canvas, "Input", {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 40});
  engine::Handle<engine::Text> label;
  engine::Handle<KvInputField> field;
  Ends ends;
};

// Each case starts from "start" and types "hello" before the keyboard closes. Done and tapping
// outside both keep "hello" and differ in the flag; a cancel goes back to "start".
TEST(KvInputFieldTest, TouchKeyboardEndsDoneOutsideAndCancelled) {
  struct Case {
    const char* name;
    void (*player)(TouchScreenKeyboard&);
    std::pair<std::string, bool> end;
  } cases[] = {
      {"done", [](TouchScreenKeyboard& k) { k.SimulateDone(); }, {"hello", true}},
      {"outside", [](TouchScreenKeyboard& k) { k.SimulateLostFocus(); }, {"hello", false}},
      {"cancel", [](TouchScreenKeyboard& k) { k.SimulateCancel(); }, {"start", false}},
  };
  for (const auto& c : cases) {
    FieldScene s(true);
    s.Begin("start");
    auto kb = s.field->keyboard();
    ASSERT_TRUE(kb) << c.name;
    EXPECT_EQ(kb->text(), "start");
    kb->SimulateType("hello");
    // What the player types on the touch keyboard reaches the field when a frame runs, not at the
    // moment of typing.
    s.loop.RunFrame(0.02f);
    EXPECT_EQ(s.field->text(), "hello") << c.name;
    c.player(*kb);
    s.loop.RunFrame(0.02f);
    // The whole list is compared, so an end reported twice fails as well as a wrong one.
    EXPECT_EQ(s.ends, (Ends{c.end})) << c.name;
    EXPECT_FALSE(s.field->isFocused());
    EXPECT_FALSE(s.field->keyboard());
  }
}

TEST(KvInputFieldTest, InPlaceKeysReturnFinishesEscapeRestoresTheStart) {
  FieldScene s;
  s.Begin("ab");
  // An edit starts with everything selected, so without End the typed "cd" would replace "ab".
  // Here the text goes "ab", "abcd", then "abc" after Backspace.
  s.Keys({KeyEvent::Key(KeyCode::End)});
  s.Type(u"cd");
  s.Keys({KeyEvent::Key(KeyCode::Backspace)});
  EXPECT_EQ(s.field->text(), "abc");
  EXPECT_EQ(s.label->text, "abc");
  s.Keys({KeyEvent::Key(KeyCode::Return)});
  EXPECT_EQ(s.ends, (Ends{{"abc", true}}));

  s.Begin("start");
  s.Type(u"xyz");  // over the whole text, selected at the start of an edit
  EXPECT_EQ(s.field->text(), "xyz");
  s.Keys({KeyEvent::Key(KeyCode::Escape)});
  // Escape restores the starting text but reports the edit as finished, unlike a cancel on the
  // touch keyboard, which reports false.
  EXPECT_EQ(s.ends.back(), (std::pair<std::string, bool>{"start", true}));
  EXPECT_EQ(s.field->text(), "start");
}

TEST(KvInputFieldTest, ClipboardAndSelectionKeys) {
  FieldScene s;
  // Home puts the caret at 0, Control+Right moves it to the start of the next word at 6, and
  // Shift+End selects 6 to 11. The cut therefore takes "world" and leaves the space behind.
  s.Begin("hello world");
  s.Keys({KeyEvent::Key(KeyCode::Home),
          KeyEvent::Key(KeyCode::RightArrow, engine::EventModifiers::Control),
          KeyEvent::Key(KeyCode::End, engine::EventModifiers::Shift),
          KeyEvent::Key(KeyCode::X, engine::EventModifiers::Control)});
  EXPECT_EQ(engine::Clipboard::text(), "world");
  EXPECT_EQ(s.field->text(), "hello ");
  engine::Clipboard::set_text("a\x01\tb");
  s.Keys({KeyEvent::Key(KeyCode::V, engine::EventModifiers::Control)});
  EXPECT_EQ(s.field->text(), "hello a\tb");  // control codes dropped, tabs kept
  // For a password, copying empties the clipboard instead of leaving the earlier content there.
  // The mask has one asterisk per unit: "hello a", the tab and "b" make nine.
  s.field->set_inputType(KvInputField::InputType::Password);
  s.Keys({KeyEvent::Key(KeyCode::A, engine::EventModifiers::Control),
          KeyEvent::Key(KeyCode::C, engine::EventModifiers::Control)});
  EXPECT_EQ(engine::Clipboard::text(), "");
  EXPECT_EQ(s.label->text, "*********");
}

// Fields activated in the same frame take the selection in turn once: the
// last one keeps the edit and each earlier one ends once.
TEST(KvInputFieldTest, FieldsActivatedInOneFrameSettleOnTheLastOne) {
  // Three fields add a middle one that both takes the selection and loses it, which two fields
  // cannot show.
  for (int count : {2, 3}) {
    SCOPED_TRACE(count);
    FieldScene s;
    std::vector<engine::Handle<KvInputField>> fields{s.field};
    // Sized before the listeners take a reference to it and never resized afterwards.
    std::vector<int> ends(static_cast<std::size_t>(count), 0);
    for (int i = 1; i < count; ++i) {
      auto go =
          MakeRect(s.canvas, "Input" + std::to_string(i), {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 40});
      auto label = MakeRect(go, "Text", {0, 0}, {1, 1}, {0, 0})->AddComponent<engine::Text>();
      auto field = go->AddComponent<KvInputField>();
      field->textComponent = label;
      fields.push_back(field);
    }
    for (int i = 0; i < count; ++i)
      fields[static_cast<std::size_t>(i)]->onEndEdit.AddListener(
          [&ends, i](const std::string&, bool finished) {
            EXPECT_FALSE(finished);
            ++ends[static_cast<std::size_t>(i)];
          });
    s.loop.RunFrame(0.02f);
    // All the requests are made before any frame runs, so they compete in the same late frame.
    for (auto& f : fields) f->ActivateInputField();
    // Far more frames than settling needs: fields that kept taking the selection from each other
    // would push some count above one.
    for (int frame = 0; frame < 20; ++frame) s.loop.RunFrame(0.02f);
    // Whichever activates last keeps the edit; every other one ended once.
    int focused = 0;
    // The winner is found by its focus, not assumed by index. It must have no end at all and be
    // the event system's selected object.
    for (int i = 0; i < count; ++i) {
      const auto& f = fields[static_cast<std::size_t>(i)];
      if (f->isFocused()) {
        ++focused;
        EXPECT_EQ(ends[static_cast<std::size_t>(i)], 0);
        EXPECT_EQ(engine::EventSystem::current()->currentSelectedGameObject(), f->gameObject());
      } else {
        EXPECT_EQ(ends[static_cast<std::size_t>(i)], 1) << i;
      }
    }
    EXPECT_EQ(focused, 1);
  }
}

TEST(KvInputFieldTest, RegainedFocusEndsTheEditWithFalseAndLogs) {
  for (bool touch : {false, true}) {
    FieldScene s(touch);
    s.Begin("x");
    // Made after Begin, so it holds only what the focus change logs. The "m_Keyboard" entry is
    // expected just where a touch keyboard was open; the "isFinish" entry comes in both cases.
    engine::LogCapture log;
    s.loop.Focus(true);
    EXPECT_EQ(s.ends, (Ends{{"x", false}})) << touch;
    EXPECT_EQ(log.Count(engine::LogType::Log, "m_Keyboard: False"), touch ? 1 : 0);
    EXPECT_EQ(log.Count(engine::LogType::Log, "isFinish: False"), 1);
  }
}

// Ending without an edit must reach neither listeners nor log, even with true, or scripts would
// handle a finish that never took place.
TEST(KvInputFieldTest, DeactivatingAnIdleFieldDoesNothing) {
  FieldScene s;
  engine::LogCapture log;
  s.field->DeactivateInputField(true);
  EXPECT_TRUE(s.ends.empty());
  EXPECT_TRUE(log.Entries().empty());
}

TEST(KvInputFieldTest, LimitCutsTheTextWithOrWithoutValidator) {
  FieldScene s;
  s.field->set_characterLimit(5);
  s.field->set_text("abcdefg");
  EXPECT_EQ(s.field->text(), "abcde");
  s.field->set_text("");
  // A validator that accepts every unit must not lift the limit: seven letters still come out as
  // five.
  s.field->onValidateInput = [](const std::u16string&, int, char16_t c) { return c; };
  s.field->set_text("abcdefg");
  EXPECT_EQ(s.field->text(), "abcde");
  s.field->onValidateInput = nullptr;
  // The emoji takes two units, so the text would be 4 + 2 = 6 against a limit of 5. Cutting at 5
  // would split the pair, so the whole emoji goes.
  s.field->set_text("abcd😀");  // never half a pair
  EXPECT_EQ(s.field->text(), "abcd");
  // A negative limit is stored as 0.
  s.field->set_characterLimit(-3);
  EXPECT_EQ(s.field->characterLimit(), 0);
}

TEST(KvInputFieldTest, TypingAtTheLimitInsertsNothingButDeletesTheSelection) {
  FieldScene s;
  s.field->set_characterLimit(5);
  s.Begin("abcde");
  s.Keys({KeyEvent::Key(KeyCode::End)});
  s.Type(u"f");
  EXPECT_EQ(s.field->text(), "abcde");
  // Shift+Left selects the "e". Typing the emoji deletes that selection first, leaving four units,
  // and then finds room for one where it needs two. The "z" afterwards fits as the fifth unit.
  s.Keys({KeyEvent::Key(KeyCode::LeftArrow, engine::EventModifiers::Shift)});
  s.Type(u"😀");  // no room for the pair after the selection went
  EXPECT_EQ(s.field->text(), "abcd");
  s.Type(u"z");
  EXPECT_EQ(s.field->text(), "abcdz");
}

TEST(KvInputFieldTest, LineTypes) {
  {
    FieldScene s(true);
    s.field->set_lineType(KvInputField::LineType::MultiLineSubmit);
    s.Begin("");
    // With MultiLineSubmit a newline from the touch keyboard ends the edit: the text before it is
    // kept, "cd" is dropped, and the end counts as not finished.
    s.field->keyboard()->SimulateType("ab\ncd");
    s.loop.RunFrame(0.02f);
    EXPECT_EQ(s.ends, (Ends{{"ab", false}}));
  }
  FieldScene s;
  s.field->set_lineType(KvInputField::LineType::MultiLineNewline);
  s.Begin("");
  s.Type(u"a");
  // Two Return events follow but only one newline results: the bare key inserts nothing, and the
  // event carrying the newline character does the inserting.
  s.Keys({KeyEvent::Key(KeyCode::Return)});
  KeyEvent enter = KeyEvent::Key(KeyCode::Return);
  enter.character = u'\n';
  s.Keys({enter});
  s.Type(u"b");
  EXPECT_EQ(s.field->text(), "a\nb");
  EXPECT_TRUE(s.ends.empty());
  // The caret stands at 3, after "b", which is column 1 of the second line. Up keeps the column
  // and lands at index 1, after "a".
  s.Keys({KeyEvent::Key(KeyCode::UpArrow)});
  EXPECT_EQ(s.field->caretPosition(), 1);
}

// An expected 0 means the unit is refused. Other results may differ from the input, since names
// change case: "j" at the start becomes "J". A second decimal point or a second @ is refused
// because the text already has one.
TEST(KvInputFieldTest, ValidationTable) {
  using V = KvInputField::CharacterValidation;
  FieldScene s;
  s.field->set_text("123456");  // the caret may then leave 0
  struct Case {
    V v;
    std::u16string text;
    int pos;
    char16_t in, out;
  } cases[] = {
      {V::Integer, u"", 0, u'-', u'-'},        {V::Integer, u"12", 2, u'-', 0},
      {V::Integer, u"-1", 0, u'5', 0},  // before the sign
      {V::Integer, u"1", 1, u'.', 0},          {V::Decimal, u"1", 1, u'.', u'.'},
      {V::Decimal, u"1.5", 3, u'.', 0},        {V::Alphanumeric, u"", 0, u'z', u'z'},
      {V::Alphanumeric, u"", 0, u'_', 0},      {V::Name, u"", 0, u'j', u'J'},
      {V::Name, u"Jo", 2, u'H', u'h'},         {V::Name, u"Jo ", 3, u'd', u'D'},
      {V::Name, u"Jo ", 3, u' ', 0},           {V::Name, u"O", 1, u'\'', u'\''},
      {V::Name, u"O'B", 3, u'\'', 0},          {V::EmailAddress, u"a", 1, u'@', u'@'},
      {V::EmailAddress, u"a@b", 3, u'@', 0},   {V::EmailAddress, u"a.", 2, u'.', 0},
      {V::EmailAddress, u"ab", 2, u'.', u'.'}, {V::EmailAddress, u"a", 1, u'~', u'~'},
      {V::EmailAddress, u"a", 1, u' ', 0},
  };
  for (const auto& c : cases) {
    s.field->set_characterValidation(c.v);
    // Validate gets its text from the table, but the caret is the field's own, so it is moved off
    // 0 for each case. A position far past the six digits is enough for that.
    s.field->set_caretPosition(99);
    EXPECT_EQ(s.field->Validate(c.text, c.pos, c.in), c.out)
        << static_cast<int>(c.v) << " pos " << c.pos << " char " << static_cast<int>(c.in);
  }
  // Setting a validation by itself turns the preset into Custom. Choosing a preset works the other
  // way: Pin sets validation, input type and keyboard together.
  EXPECT_EQ(s.field->contentType(), KvInputField::ContentType::Custom);
  s.field->set_contentType(KvInputField::ContentType::Pin);
  EXPECT_EQ(s.field->characterValidation(), V::Integer);
  EXPECT_EQ(s.field->inputType(), KvInputField::InputType::Password);
  EXPECT_EQ(s.field->keyboardType(), engine::TouchScreenKeyboardType::NumberPad);
}

// Names take the letters of every script, with their cases: upper after a
// space (or at the start), lower elsewhere except after an apostrophe.
TEST(KvInputFieldTest, NameValidationKnowsEveryScriptsLettersAndCases) {
  FieldScene s;
  s.field->set_contentType(KvInputField::ContentType::Name);
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"a€b", "Ab"},  // a sign is no letter
      {"éMILE", "Émile"},
      {"σοφία", "Σοφία"},
      {"иван пЕТРОВ", "Иван Петров"},
      {"o'brien", "O'brien"},
      {"ŁÓDŹ", "Łódź"},
      {"李 小龙", "李 小龙"},  // letters without case stay
      {"a1b", "Ab"},
  };
  for (const auto& c : cases) {
    // Clearing first gives each case an empty field. In "a€b" the a becomes "A", the sign is
    // dropped, and b then follows a letter and stays lower case.
    s.field->set_text("");
    s.field->set_text(c.in);
    EXPECT_EQ(s.field->text(), c.out) << c.in;
  }
  // A position past an empty text is the start.
  EXPECT_EQ(s.field->Validate(u"", 5, u'ä'), u'Ä');
  // Position 9 lies past the two units and is taken as the end of the text, where C follows a
  // letter and is lowered.
  EXPECT_EQ(s.field->Validate(u"Ab", 9, u'C'), u'c');
}

// The platform's own text line exists on the phone and television
// platforms; elsewhere the field always draws its caret.
TEST(KvInputFieldTest, HidingTheMobileInputFollowsThePlatform) {
  using P = engine::RuntimePlatform;
  FieldScene s;
  struct Case {
    P platform;
    bool has_setting;
  } cases[] = {
      {P::IPhonePlayer, true}, {P::Android, true},      {P::BlackBerryPlayer, true},
      {P::TizenPlayer, true},  {P::tvOS, true},         {P::WindowsPlayer, false},
      {P::OSXPlayer, false},   {P::LinuxPlayer, false}, {P::WindowsEditor, false},
  };
  for (const auto& c : cases) {
    engine::Application::SetPlatform(c.platform);
    for (bool setting : {false, true}) {
      // Where the platform has the setting, the getter returns it; elsewhere it returns true. So
      // false reads back as false on Android and as true on WindowsPlayer.
      s.field->shouldHideMobileInputSetting = setting;
      EXPECT_EQ(s.field->shouldHideMobileInput(), c.has_setting ? setting : true)
          << static_cast<int>(c.platform) << " " << setting;
    }
  }
}

TEST(KvInputFieldTest, SelectingActivatesTheFieldEverywhereButOnTvOS) {
  using P = engine::RuntimePlatform;
  for (P platform : {P::tvOS, P::LinuxPlayer}) {
    FieldScene t;
    // Set after the scene, whose constructor has just chosen LinuxPlayer. The field is then only
    // selected, never activated by a call, so any edit comes from the selection itself.
    engine::Application::SetPlatform(platform);
    engine::EventSystem::current()->SetSelectedGameObject(t.go);
    t.loop.RunFrame(0.02f);
    EXPECT_EQ(t.field->isFocused(), platform != P::tvOS);
  }
}

TEST(KvInputFieldCaretTest, CaretAndSelectionAreDrawnBesideTheLabel) {
  FieldScene s;
  s.field->caretBlinkRate = 0;  // steady
  s.Begin("abc");
  auto caret = s.field->caretObject();
  ASSERT_TRUE(caret);
  // The name is the field object's own name, "Input", followed by " Input Caret".
  EXPECT_EQ(caret->name(), "Input Input Caret");
  EXPECT_EQ(caret->transform().GetSiblingIndex(), 0);
  EXPECT_TRUE(caret->GetComponent<engine::LayoutElement>()->ignoreLayout);
  auto renderer = caret->GetComponent<engine::CanvasRenderer>();
  s.loop.RunFrame(0.02f);
  EXPECT_EQ(renderer->vertices().size(), 4u);  // the whole text is selected: one line
  EXPECT_EQ(renderer->vertices()[0].color, engine::Color32(s.field->selectionColor));
  // End drops the selection, so the four vertices are now the caret's quad, not the highlight's.
  s.Keys({KeyEvent::Key(KeyCode::End)});
  s.loop.RunFrame(0.02f);
  ASSERT_EQ(renderer->vertices().size(), 4u);
  const float left = s.label->rectTransform().rect().xMin();
  // The caret stands after three characters, and the advance of "a" is used for "b" and "c" too.
  // The width of 1 checked next is the default caretWidth.
  EXPECT_FLOAT_EQ(renderer->vertices()[0].position.x, left + 3 * s.label->CharacterAdvance(U'a'));
  EXPECT_FLOAT_EQ(renderer->vertices()[2].position.x - renderer->vertices()[0].position.x, 1.0f);
  // A press in the edit puts the caret at the nearest boundary; a drag
  // moves the focus end.
  const engine::Rect screen = ScreenRect(s.label->gameObject());
  engine::PointerEventData press;
  // 1.6 advances from the left is nearer to boundary 2 than to 1. The later drag to 0.2 units is
  // nearest to 0 and moves only the focus, so the anchor stays at 2.
  press.position = {screen.xMin() + 1.6f * s.label->CharacterAdvance(U'a'), screen.center().y};
  s.field->OnPointerDown(press);
  EXPECT_EQ(s.field->caretPosition(), 2);
  s.field->OnBeginDrag(press);
  press.position.x = screen.xMin() + 0.2f;
  s.field->OnDrag(press);
  EXPECT_EQ(s.field->selectionFocusPosition(), 0);
  EXPECT_EQ(s.field->selectionAnchorPosition(), 2);
  s.field->DeactivateInputField(true);
  s.loop.RunFrame(0.02f);
  EXPECT_TRUE(renderer->vertices().empty());
}

// A new blink rate starts the blinking again, shown first; the label's
// geometry changes rebuild the caret and refresh the label while the field is
// enabled.
TEST(KvInputFieldCaretTest, ANewBlinkRateRestartsTheBlinkAndTheLabelIsFollowed) {
  FieldScene s;
  s.field->caretBlinkRate = 1;  // shown 0.5 s of every second
  s.Begin("abc");
  s.Keys({KeyEvent::Key(KeyCode::End)});
  auto renderer = s.field->caretObject()->GetComponent<engine::CanvasRenderer>();
  s.loop.RunFrame(0.02f);
  EXPECT_EQ(renderer->vertices().size(), 4u);
  for (int i = 0; i < 30; ++i) s.loop.RunFrame(0.02f);  // 0.62 s into the period
  EXPECT_TRUE(renderer->vertices().empty());
  // At 1.5 blinks a second the period is about 0.667 s, with the caret shown for the first third
  // of a second. It appears here only because the new rate restarts the period.
  s.field->SetCaretBlinkRate(1.5f);
  s.loop.RunFrame(0.02f);
  EXPECT_EQ(renderer->vertices().size(), 4u);
  // The same rate again changes nothing.
  for (int i = 0; i < 20; ++i) s.loop.RunFrame(0.02f);  // 0.4 s of a 0.667 s period
  // A restart would show the caret in the next frame. The mesh stays empty because more than 0.4 s
  // have passed, beyond the shown half of the period.
  s.field->SetCaretBlinkRate(1.5f);
  s.loop.RunFrame(0.02f);
  EXPECT_TRUE(renderer->vertices().empty());

  // Something else writing the label and marking it is followed by the
  // field's own text; after the field is switched off it is left alone.
  s.label->text = "elsewhere";
  // Marking the label is what tells the field, and the text comes back within this call, before
  // any frame runs.
  s.label->SetVerticesDirty();
  EXPECT_EQ(s.label->text, "abc");
  s.loop.RunFrame(0.02f);
  EXPECT_EQ(renderer->vertices().size(), 4u);  // the refresh restarted the blink
  // Switching the field off ends the edit's hold on the label, so the foreign text stays.
  // Switching it on again writes the field's text back at once.
  s.field->set_enabled(false);
  s.label->text = "elsewhere";
  s.label->SetVerticesDirty();
  EXPECT_EQ(s.label->text, "elsewhere");
  s.field->set_enabled(true);
  EXPECT_EQ(s.label->text, "abc");
  // A label given after the field was enabled is followed too.
  auto other = MakeRect(s.go, "Other", {0, 0}, {1, 1}, {0, 0})->AddComponent<engine::Text>();
  s.field->textComponent = other;
  // The refresh makes the field follow the label now in textComponent and let go of the former
  // one, which is why "old" survives below.
  s.field->ForceLabelUpdate();
  other->text = "x";
  other->SetVerticesDirty();
  EXPECT_EQ(other->text, "abc");
  s.label->text = "old";
  s.label->SetVerticesDirty();
  EXPECT_EQ(s.label->text, "old");
}

TEST(KvInputFieldViewTest, OneLineScrollsByCharactersToKeepTheCaretInView) {
  FieldScene s;
  std::string digits;
  for (int i = 0; i < 60; ++i) digits.push_back(static_cast<char>('0' + i % 10));
  const float width = s.label->rectTransform().rect().width;
  // Rounded down, since only whole characters count as fitting. The ASSERT below makes sure that
  // the 60 digits really overflow the label.
  const int fits = static_cast<int>(width / s.label->CharacterAdvance(U'0'));
  ASSERT_LT(fits, 60);
  s.Begin(digits);  // the whole text selected, the caret at its end
  EXPECT_EQ(s.field->drawEnd(), 60);
  EXPECT_EQ(s.field->drawStart(), 60 - fits);
  EXPECT_EQ(s.label->text, digits.substr(60 - fits));
  s.Keys({KeyEvent::Key(KeyCode::Home)});
  EXPECT_EQ(s.field->drawStart(), 0);
  EXPECT_EQ(s.label->text, digits.substr(0, fits));
  // Moving right inside the view scrolls nothing; one past its end scrolls by one.
  for (int i = 0; i < fits; ++i) s.Keys({KeyEvent::Key(KeyCode::RightArrow)});
  EXPECT_EQ(s.field->drawStart(), 0);
  s.Keys({KeyEvent::Key(KeyCode::RightArrow)});
  EXPECT_EQ(s.field->drawStart(), 1);
  EXPECT_EQ(s.label->text, digits.substr(1, fits));
  // Deleting at the end pulls the start back to fill the room.
  s.Keys({KeyEvent::Key(KeyCode::End)});
  // Thirty digits remain. They fit the label whole, so the start has to return to 0 instead of
  // leaving empty room on the right.
  for (int i = 0; i < 30; ++i) s.Keys({KeyEvent::Key(KeyCode::Backspace)});
  EXPECT_EQ(s.field->drawStart(), 0);
  EXPECT_EQ(s.label->text, digits.substr(0, 30));
  // The whole text is shown once the edit ends.
  s.field->set_text(digits);
  // Ending the edit drops the visible range, so the label holds all 60 digits although they are
  // wider than it is.
  s.field->DeactivateInputField(true);
  EXPECT_EQ(s.label->text, digits);
}

TEST(KvInputFieldViewTest, SeveralLinesScrollByWholeLines) {
  FieldScene s;
  s.field->set_lineType(KvInputField::LineType::MultiLineNewline);
  // The label is 40 high: two lines of 14.
  s.Begin("l1\nl2\nl3\nl4");
  EXPECT_EQ(s.label->text, "l3\nl4");
  s.Keys({KeyEvent::Key(KeyCode::UpArrow), KeyEvent::Key(KeyCode::UpArrow)});
  EXPECT_EQ(s.label->text, "l2\nl3");
  s.Keys({KeyEvent::Key(KeyCode::Home)});
  EXPECT_EQ(s.label->text, "l1\nl2");
  EXPECT_EQ(s.field->drawStart(), 0);
  s.Keys({KeyEvent::Key(KeyCode::DownArrow), KeyEvent::Key(KeyCode::DownArrow)});
  EXPECT_EQ(s.label->text, "l2\nl3");
  // The caret is drawn on its visible line: the second one.
  s.field->caretBlinkRate = 0;
  s.loop.RunFrame(0.02f);
  auto renderer = s.field->caretObject()->GetComponent<engine::CanvasRenderer>();
  ASSERT_EQ(renderer->vertices().size(), 4u);
  const engine::Rect rect = s.label->rectTransform().rect();
  // The second visible line begins one line height of 14 below the label's top.
  EXPECT_FLOAT_EQ(renderer->vertices()[1].position.y, rect.yMax() - 14.0f);
}

TEST(KvInputFieldViewTest, DraggingOutsideTheLabelKeepsExtendingTheSelection) {
  for (bool multi : {false, true}) {
    SCOPED_TRACE(multi);
    FieldScene s;
    if (multi) s.field->set_lineType(KvInputField::LineType::MultiLineNewline);
    std::string text;
    // The text for several lines alternates "x" and a newline, so every line takes two units and
    // one step down moves the focus by 2. On one line a step is one unit.
    for (int i = 0; i < 60; ++i) text.push_back(multi ? (i % 2 ? '\n' : 'x') : 'a');
    s.Begin(text);
    s.Keys({KeyEvent::Key(KeyCode::Home)});
    const engine::Rect screen = ScreenRect(s.label->gameObject());
    engine::PointerEventData drag;
    drag.position = {screen.xMin() + 1, screen.yMax() - 1};
    s.field->OnBeginDrag(drag);
    // Held past the right end (one line) or below the label (several lines).
    drag.position = multi ? engine::Vector2{screen.xMin() + 1, screen.yMin() - 5}
                          : engine::Vector2{screen.xMax() + 5, screen.center().y};
    s.field->OnDrag(drag);
    // Read from the field, since it depends on how much text the label holds; the test checks only
    // the growth from here.
    const int first = s.field->selectionFocusPosition();
    EXPECT_EQ(s.field->selectionAnchorPosition(), 0);
    // One more unit (or line) per period of 0.05 s (0.1 s).
    const float period = multi ? 0.1f : 0.05f;
    const int step = multi ? 2 : 1;
    // Each frame lasts one full period and so makes one step: four frames add 4 units on one line
    // and 4 * 2 = 8 on several.
    for (int i = 0; i < 4; ++i) s.loop.RunFrame(period);
    EXPECT_EQ(s.field->selectionFocusPosition(), first + 4 * step);
    EXPECT_GT(s.field->drawStart(), 0);  // the view followed
    // Back inside, or the drag over, it stops.
    s.field->OnEndDrag(drag);
    const int stopped = s.field->selectionFocusPosition();
    s.loop.RunFrame(period);
    EXPECT_EQ(s.field->selectionFocusPosition(), stopped);
  }
}

TEST(KvInputFieldViewTest, HighlightedFromThePressUntilTheEditEnds) {
  FieldScene s;
  auto image = s.go->AddComponent<engine::Image>();
  // Each state gets its own colour, so the image's colour tells which one is in effect and not
  // just what the getter returns.
  s.field->targetGraphic = image;
  s.field->colors.highlightedColor = {1, 0, 0, 1};
  s.field->colors.selectedColor = {0, 1, 0, 1};
  s.field->colors.pressedColor = {0, 0, 1, 1};
  engine::PointerEventData press;
  press.position = ScreenRect(s.go).center();
  s.field->OnPointerDown(press);
  s.field->OnPointerUp(press);
  s.loop.RunFrame(0.02f);
  ASSERT_TRUE(s.field->isFocused());
  EXPECT_EQ(s.field->currentSelectionState(), engine::Selectable::SelectionState::Highlighted);
  EXPECT_EQ(image->canvasRenderer().GetColor(), (engine::Color{1, 0, 0, 1}));
  // The field is still the selected object after the edit, so it falls back to Selected. State and
  // colour are read without running a frame, so the change must happen within this call.
  s.field->DeactivateInputField(true);
  EXPECT_EQ(s.field->currentSelectionState(), engine::Selectable::SelectionState::Selected);
  EXPECT_EQ(image->canvasRenderer().GetColor(), (engine::Color{0, 1, 0, 1}));
}

class KvInputFieldScriptTest : public LuaTest {};

TEST_F(KvInputFieldScriptTest, NilTextAndAFailingValidator) {
  // Engine types are bound ahead of the UI types, as the field is registered with
  // engine::Selectable as its base.
  state.Bind({&BindEngine, &BindUi});
  FieldScene s;
  state.Set("field", s.field);
  Run(R"(
    ends = {}
    field.onEndEdit = function(text, isFinish) ends[#ends + 1] = text .. ":" .. tostring(isFinish) end
    field.text = "abc"
    field.text = nil
    field.onValidateInput = function(text, index, c)
      if c == string.byte("x") then error("no x") end
      return c
    end
  )");
  EXPECT_EQ(s.field->text(), "");
  s.Begin("");
  engine::LogCapture log;
  // The error for "x" is logged once and rejects that unit alone; "b", queued behind it in the
  // same drain, still arrives.
  s.Type(u"axb");
  EXPECT_EQ(s.field->text(), "ab");
  EXPECT_EQ(log.Count(engine::LogType::Exception, "no x"), 1);
  Run("field:DeactivateInputField(true)");
  EXPECT_EQ(Eval<std::string>("ends[1]"), "ab:true");
  // Enum values reach scripts as plain numbers: None reads as 0 and MultiLineNewline as 2.
  EXPECT_EQ(Eval<int>("field.characterValidation"), 0);
  EXPECT_EQ(Eval<int>("Korvane.KvInputField.LineType.MultiLineNewline"), 2);
}

TEST_F(KvInputFieldScriptTest, AValidatorResultThatIsNoCharacterIsRefusedLikeAFailingValidator) {
  state.Bind({&BindEngine, &BindUi});
  FieldScene s;
  state.Set("field", s.field);
  // Each typed letter maps to one result: too large, a surrogate it was not
  // given, negative, fractional, or a plain character.
  Run(R"(
    results = { a = 0x10000, b = 0xD800, c = -1, d = 65.5, e = 0x263A, f = 0xFFFF }
    field.onValidateInput = function(text, index, c)
      local r = c < 128 and results[string.char(c)] or nil
      if r ~= nil then return r end
      return c
    end
  )");
  s.Begin("");
  engine::LogCapture log;
  // The results for a to d are refused one by one. e becomes 0x263A, f becomes 0xFFFF, the largest
  // unit accepted, and g has no entry and comes back unchanged.
  s.Type(u"abcdefg");
  EXPECT_EQ(s.field->text(), "\u263A\uFFFFg") << "only the characters stay";
  // The comma after each number keeps a longer number from matching.
  for (const char* refused : {"returned 65536,", "returned 55296,", "returned -1,", "returned 65.5,"})
    EXPECT_EQ(log.Count(engine::LogType::Exception, refused), 1) << refused;
  // A surrogate half handed in may be handed back: an emoji typed through a
  // validator that keeps every character.
  Run("field.text = ''");
  // The halves are 0xD83D and 0xDE00. The script's c < 128 test keeps them away from string.char,
  // which raises an error above 255, and returns each half as it came, so both pass the surrogate
  // check.
  s.Type(u"\U0001F600");
  EXPECT_EQ(s.field->text(), "\U0001F600");
  Run("field:DeactivateInputField(true)");
}

}  // namespace
}  // namespace Korvane

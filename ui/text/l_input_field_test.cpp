/*
 * Tests the weighted input field, from the UTF-16 helpers and weight rules up to whole scenes with
 * typing, a simulated touch keyboard, the inner button and focus changes. The scene tests add
 * their components first and then run a frame, since Start has to install the listeners before the
 * behaviour under test shows.
 */
#include "ui/text/l_input_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/engine_loop.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text_input.h"
#include "testing/ui_elements.h"
#include "ui/text/fix_android_input.h"
#include "ui/utf16.h"

namespace Korvane {
namespace {

using namespace Korvane::testing;

TEST(Utf16Test, SurrogatesInThreeByteFormSurviveOtherBadBytesBecomeReplacement) {
  // "a", a lone high surrogate written as three bytes, a stray continuation byte.
  const std::string in = "a\xED\xA0\xBD\x80";
  const std::u16string units = Utf16::FromUtf8(in);
  ASSERT_EQ(units, (std::u16string{u'a', 0xD83D, 0xFFFD}));
  // The round trip keeps the surrogate's three bytes but turns the one bad byte into the three of
  // U+FFFD.
  EXPECT_EQ(Utf16::ToUtf8(units), "a\xED\xA0\xBD\xEF\xBF\xBD");
  EXPECT_EQ(Utf16::ToUtf8(Utf16::FromUtf8("x😀y")), "x😀y");
}

TEST(LInputFieldTest, WeightsPerUnit) {
  EXPECT_EQ(LInputField::Weight(0), 0);
  EXPECT_EQ(LInputField::Weight(127), 1);
  EXPECT_EQ(LInputField::Weight(128), 2);
  struct Case {
    std::string text;
    int limit;
    std::string kept;
  } cases[] = {
      {"abcdef", 5, "abcde"}, {"中文abc", 5, "中文a"},
      {"a😀", 3, "a"},  // the high half fits, but half a pair is never kept
      {"a😀", 5, "a😀"},        {"abc", 3, "abc"},
  };
  // For the pair at limit 3, a and the high half sum to 3 and the low half makes 5, so the scan
  // stops inside the pair and the cut has to step back.
  for (const auto& c : cases)
    EXPECT_EQ(LInputField::WeightedPrefix(c.text, c.limit), c.kept) << c.text << " " << c.limit;
}

// Members are built in this order and destroyed in reverse: the loop comes first so that it
// outlives the handles, and go needs canvas as its parent.
struct FieldScene {
  engine::EngineLoop loop;
  engine::Handle<engine::GameObject> canvas = MakeCanvas();
  engine::Handle<engine::GameObject> go =
      MakeRect(canvas, "Input", {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 40});
};

TEST(LInputFieldTest, EveryChangeIsCutOnlyAfterStart) {
  FieldScene s;
  auto field = s.go->AddComponent<LInputField>();
  std::vector<std::string> changes;
  field->onValueChanged.AddListener([&](const std::string& t) { changes.push_back(t); });
  field->set_text("abcdef");
  field->SetCharLimit(5);
  // The first frame runs Start, which adds the cutting listener; the text set before it stays
  // whole although it weighs 6.
  s.loop.RunFrame(0.1f);
  EXPECT_EQ(field->text(), "abcdef");  // setting the limit cuts nothing
  field->set_text("abcdefg");
  EXPECT_EQ(field->text(), "abcde");
  field->SetCharLimit(0);
  field->set_text("abcdefgh");
  EXPECT_EQ(field->text(), "abcdefgh");
}

TEST(LInputFieldTest, TypedTextIsCutByWeight) {
  struct Case {
    std::u16string typed;
    std::string kept;
  } cases[] = {{u"abcdef", "abcde"}, {u"中文abc", "中文a"}};
  for (const auto& c : cases) {
    // A new scene for each case, so no text or focus carries over.
    FieldScene s;
    engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    auto field = s.go->AddComponent<LInputField>();
    field->SetCharLimit(5);
    s.loop.RunFrame(0.02f);
    field->Select();
    for (char16_t unit : c.typed) engine::KeyEvents::Push(engine::KeyEvent::Char(unit));
    s.loop.RunFrame(0.02f);
    EXPECT_EQ(field->text(), c.kept);
    // Typing at the weighted limit adds nothing.
    engine::KeyEvents::Push(engine::KeyEvent::Char(u'z'));
    s.loop.RunFrame(0.02f);
    EXPECT_EQ(field->text(), c.kept);
  }
}

TEST(LInputFieldTest, TouchKeyboardTextIsCutAndEndsTheEdit) {
  for (bool cancel : {false, true}) {
    SCOPED_TRACE(cancel);
    FieldScene s;
    engine::TouchScreenKeyboard::set_isSupported(true);
    engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    auto field = s.go->AddComponent<LInputField>();
    std::vector<std::string> ends;
    field->onEndEdit.AddListener([&](const std::string& t) { ends.push_back(t); });
    field->set_text("ab");
    field->SetCharLimit(5);
    s.loop.RunFrame(0.02f);
    // Selecting opens the touch keyboard with the field's current text, which is also what a
    // cancel returns to.
    field->Select();
    auto keyboard = engine::TouchScreenKeyboard::last();
    ASSERT_TRUE(keyboard);
    EXPECT_EQ(keyboard->text(), "ab");
    keyboard->SimulateType("abcdefg");
    s.loop.RunFrame(0.02f);
    EXPECT_EQ(field->text(), "abcde");
    EXPECT_EQ(keyboard->text(), "abcde");  // the cut goes back to the keyboard
    if (cancel)
      keyboard->SimulateCancel();
    else
      keyboard->SimulateDone();
    s.loop.RunFrame(0.02f);
    EXPECT_FALSE(field->isFocused());
    // Done ends with the cut text, cancel with what the field held before the edit; either way the
    // listener is called exactly once.
    EXPECT_EQ(ends, (std::vector<std::string>{cancel ? "ab" : "abcde"}));
    EXPECT_FALSE(keyboard->active());
  }
}

TEST(LInputFieldTest, InnerButtonReopensTheField) {
  FieldScene s;
  auto field = s.go->AddComponent<LInputField>();
  // The button has to be in place before the first frame, because Start looks for it just once.
  auto inner = MakeRect(s.go, "Open", {0, 0}, {1, 1}, {0, 0});
  auto button = inner->AddComponent<engine::Button>();
  s.loop.RunFrame(0.1f);
  ASSERT_FALSE(field->isFocused());
  button->onClick.Invoke();
  EXPECT_TRUE(field->isFocused());
}

TEST(FixAndroidInputTest, RegainedFocusEndsTheToolkitFieldsEdit) {
  FieldScene s;
  auto field = s.go->AddComponent<engine::InputField>();
  s.go->AddComponent<FixAndroidInput>();
  int ends = 0;
  field->onEndEdit.AddListener([&](const std::string&) { ++ends; });
  s.loop.RunFrame(0.1f);
  field->ActivateInputField();
  s.loop.Focus(false);
  EXPECT_TRUE(field->isFocused());
  // Losing focus leaves the edit open; the return closes it, and a second return finds no edit to
  // end, so the count stays at 1.
  s.loop.Focus(true);
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ends, 1);
  s.loop.Focus(true);
  EXPECT_EQ(ends, 1);
}

}  // namespace
}  // namespace Korvane

/*
 * Exercises the UI widgets against a live engine loop: sliders, toggles, input fields, dropdowns,
 * buttons, scrollbars and scroll views. The fixture holds one loop and one canvas, and the tests
 * hang their widgets under that canvas. Input goes in through setters, through pointer handlers
 * called directly, or through an EventSystem that simulates the pointer. Results are read back
 * from the widget, from the transforms, texts and tints it drives, and from lists filled by
 * listeners. Many effects are immediate, but typed keys, a newly attached scrollbar and scroll
 * reports are checked only after loop.RunFrame.
 */
#include "engine/ui/widgets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "engine/ui/text_input.h"
#include "testing/near.h"
#include "testing/ui_elements.h"

namespace engine {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace Korvane::testing;

class WidgetsTest : public ::testing::Test {
 protected:
  // Declared before canvas because members are built in order and destroyed in reverse: the loop
  // is there when MakeCanvas runs and outlives the canvas handle.
  EngineLoop loop;
  Handle<GameObject> canvas = MakeCanvas();
};

// One row of the slider table: a range and rounding mode, the number given to set_value, and the
// two readings expected afterwards.
struct SliderCase {
  const char* name;
  float min, max;
  bool whole;
  float set;
  float value;
  // Expected position of value within the range, (value - min) / (max - min). For -4 to 4 and
  // value 1 that is 5 / 8 = 0.625; a range of no width reads 0.
  float normalized;
};

TEST_F(WidgetsTest, SliderClampsAndNormalizes) {
  const SliderCase cases[] = {
      {"inside the range", 0, 10, false, 2.5f, 2.5f, 0.25f},
      {"above the maximum", 0, 10, false, 12, 10, 1},
      {"below the minimum", 0, 10, false, -3, 0, 0},
      {"negative range", -4, 4, false, 1, 1, 0.625f},
      {"whole numbers round", 0, 10, true, 2.6f, 3, 0.3f},
      {"whole numbers round halves to even", 0, 10, true, 2.5f, 2, 0.2f},
      {"empty range", 5, 5, false, 7, 5, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto slider =
        MakeRect(canvas, "slider", {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 20})->AddComponent<Slider>();
    // The range and the rounding mode go in before the value, so that set_value is judged against
    // this row's limits and not the defaults.
    slider->set_minValue(c.min);
    slider->set_maxValue(c.max);
    slider->set_wholeNumbers(c.whole);
    slider->set_value(c.set);
    EXPECT_FLOAT_EQ(slider->value(), c.value);
    EXPECT_FLOAT_EQ(slider->normalizedValue(), c.normalized);
    // The canvas is shared by all rows, so each slider is removed before the next one is made.
    Object::DestroyImmediate(slider->gameObject());
  }
}

TEST_F(WidgetsTest, SliderNotifiesOnlyRealChanges) {
  auto slider =
      MakeRect(canvas, "slider", {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 20})->AddComponent<Slider>();
  // Collects what listeners hear. The silent 0.7 must be missing from it, and so must the repeated
  // 0.5 and the change of minimum that leaves the value alone.
  std::vector<float> seen;
  slider->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
  slider->set_value(0.5f);
  slider->set_value(0.5f);  // unchanged
  slider->SetValueWithoutNotify(0.7f);
  // The slider still has its default range, 0 to 1, so the normalized 0.25 is also the value 0.25.
  // That is above the next maximum, 0.2, which forces the re-clamp.
  slider->set_normalizedValue(0.25f);
  slider->set_maxValue(0.2f);   // re-clamps the value and says so
  slider->set_minValue(-1.0f);  // value stays inside: nothing to say
  EXPECT_THAT(seen, ElementsAre(0.5f, 0.25f, 0.2f));

  LogCapture log;
  // NaN compares false with everything, so clamping alone cannot be relied on to catch it. The
  // slider keeps its 0.2 and logs one error.
  slider->set_value(std::nanf(""));
  EXPECT_FLOAT_EQ(slider->value(), 0.2f);
  EXPECT_EQ(log.Count(LogType::Error, "not a number"), 1);
}

TEST_F(WidgetsTest, SliderPlacesItsFillAndHandleAndFollowsTheDrag) {
  // With anchors, position and pivot all at the origin, the slider's local coordinates equal
  // screen coordinates, which lets the pointer positions below be read as distances along the bar.
  auto slider_go =
      MakeRect(canvas, "slider", {0, 0}, {0, 0}, {200, 20}, {0, 0}, {0, 0});  // (0,0)-(200,20)
  auto fill_area = MakeRect(slider_go, "Fill Area", {0, 0}, {1, 1}, {0, 0});
  auto fill = MakeRect(fill_area, "Fill", {0, 0}, {1, 1}, {0, 0});
  auto slider = slider_go->AddComponent<Slider>();
  slider->fillRect = fill->GetComponent<RectTransform>();
  slider->set_value(0.25f);
  // The fill is sized through its anchors inside the fill area: its right edge sits at the
  // normalized value, 0.25.
  ExpectNear(fill->GetComponent<RectTransform>()->anchorMax(), {0.25f, 1});

  // Mirrored, the fill grows from the right, so its left anchor moves instead, to 1 - 0.5 = 0.5.
  slider->direction = Slider::Direction::RightToLeft;
  slider->set_value(0.5f);
  ExpectNear(fill->GetComponent<RectTransform>()->anchorMin(), {0.5f, 0});

  slider->direction = Slider::Direction::LeftToRight;
  // The handlers are called directly, so the event needs no EventSystem behind it.
  PointerEventData press(nullptr);
  // 150 of the 200 units of width gives 0.75.
  press.position = {150, 10};
  slider->OnPointerDown(press);
  EXPECT_FLOAT_EQ(slider->value(), 0.75f);
  press.position = {500, 10};  // beyond the end
  slider->OnDrag(press);
  EXPECT_FLOAT_EQ(slider->value(), 1.0f);
  // A drag to x = 0 would give 0 if it were obeyed; the value staying at 1 shows that a slider
  // which is not interactable ignores it.
  slider->set_interactable(false);
  press.position = {0, 10};
  slider->OnDrag(press);
  EXPECT_FLOAT_EQ(slider->value(), 1.0f);
}

TEST_F(WidgetsTest, ToggleGroupKeepsOneOn) {
  auto group = MakeRect(canvas, "group", {0, 0}, {1, 1}, {0, 0})->AddComponent<ToggleGroup>();
  std::vector<Handle<Toggle>> toggles;
  std::vector<std::string> changes;
  for (int i = 0; i < 3; ++i) {
    auto t = MakeRect(group->gameObject(), "t" + std::to_string(i), {0, 0}, {0, 0}, {10, 10})
                 ->AddComponent<Toggle>();
    t->set_group(group);
    // The index is captured by value because the listener runs long after this pass of the loop;
    // changes outlives the calls and is captured by reference.
    t->onValueChanged.AddListener(
        [&changes, i](bool on) { changes.push_back(std::to_string(i) + (on ? "+" : "-")); });
    toggles.push_back(t);
  }
  toggles[0]->set_isOn(true);
  // Switching one toggle on makes the group switch the other off first, so listeners hear "0-"
  // before "2+" and never see two on at once.
  toggles[2]->set_isOn(true);
  EXPECT_FALSE(toggles[0]->isOn());
  EXPECT_THAT(changes, ElementsAre("0+", "0-", "2+"));

  // The last one on cannot be switched off while the group does not allow it.
  changes.clear();
  // The refused switch-off is still announced: listeners get "2+" with the state unchanged, which
  // is why that entry precedes "2-" in the list checked below.
  toggles[2]->set_isOn(false);
  EXPECT_TRUE(toggles[2]->isOn());
  group->allowSwitchOff = true;
  toggles[2]->set_isOn(false);
  EXPECT_FALSE(group->AnyTogglesOn());
  EXPECT_THAT(changes, ElementsAre("2+", "2-"));

  // No toggle is on at this point, so the click has nothing to displace and toggles[1] ends up as
  // the only active one.
  PointerEventData click(nullptr);
  toggles[1]->OnPointerClick(click);
  EXPECT_THAT(group->ActiveToggles(), ElementsAre(toggles[1]));
}

// Limits count UTF-16 code units, not bytes or characters. A character outside the BMP takes two
// units, so "a" plus an emoji needs 3; with a limit of 2 the emoji is dropped whole and "a"
// remains.
TEST_F(WidgetsTest, InputFieldKeepsItsCharacterLimitInUtf16Units) {
  auto label = MakeRect(canvas, "label", {0, 0}, {1, 1}, {0, 0})->AddComponent<Text>();
  auto field =
      MakeRect(canvas, "field", {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 40})->AddComponent<InputField>();
  field->textComponent = label;
  std::vector<std::string> changes;
  field->onValueChanged.AddListener([&](const std::string& t) { changes.push_back(t); });

  struct Case {
    const char* name;
    // 0 means no limit.
    int limit;
    std::string given;
    std::string kept;
  };
  const Case cases[] = {
      {"no limit", 0, "hello world", "hello world"},
      {"cut to the limit", 5, "hello world", "hello"},
      {"wide characters count one unit", 2, "\u4f60\u597d\u5417", "\u4f60\u597d"},
      {"a character outside the BMP counts two", 3, "a\U0001F600b", "a\U0001F600"},
      {"it is not split", 2, "a\U0001F600b", "a"},
      {"single line drops line breaks", 0, "one\ntwo\r", "onetwo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One field serves all rows, so the limit is set first: the new text must be cut by this row's
    // limit and not the previous one.
    field->set_characterLimit(c.limit);
    field->set_text(c.given);
    EXPECT_EQ(field->text(), c.kept);
    // The label shows the stored text after the cut, not the text that was given.
    EXPECT_EQ(label->text, c.kept);
  }

  // Lowering the limit cuts the text at once, and says so.
  field->set_characterLimit(0);
  field->set_text("abcdef");
  // Forgets the notifications from the table and from "abcdef", leaving just the one caused by
  // lowering the limit.
  changes.clear();
  field->set_characterLimit(3);
  EXPECT_EQ(field->text(), "abc");
  EXPECT_THAT(changes, ElementsAre("abc"));
  // A negative limit is stored as 0, that is, no limit.
  field->set_characterLimit(-4);
  EXPECT_EQ(field->characterLimit(), 0);
}

TEST_F(WidgetsTest, InputFieldEditEndsOnDeselect) {
  // Focus follows the selection held by the EventSystem, so one must exist before Select is
  // called.
  auto es = GameObject::Create("EventSystem")->AddComponent<EventSystem>();
  auto field =
      MakeRect(canvas, "field", {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 40})->AddComponent<InputField>();
  std::vector<std::string> ended;
  field->onEndEdit.AddListener([&](const std::string& t) { ended.push_back(t); });
  field->contentType = InputField::ContentType::Password;
  auto label = MakeRect(field->gameObject(), "Text", {0, 0}, {1, 1}, {0, 0})->AddComponent<Text>();
  field->textComponent = label;

  field->Select();
  EXPECT_TRUE(field->isFocused());
  field->set_text("s\u00e9cret");
  // The mask has one asterisk per character: six here, although the accented letter takes two
  // bytes in UTF-8. The listener below still receives the real text.
  EXPECT_EQ(label->text, "******");
  // Selecting an empty handle deselects the field, which ends the edit and fires onEndEdit once.
  es->SetSelectedGameObject({});
  EXPECT_FALSE(field->isFocused());
  EXPECT_THAT(ended, ElementsAre("s\u00e9cret"));
  field->DeactivateInputField();  // no edit under way: nothing
  EXPECT_EQ(ended.size(), 1u);
}

TEST_F(WidgetsTest, InputFieldIsTypedIntoWhileEditing) {
  auto es = GameObject::Create("EventSystem")->AddComponent<EventSystem>();
  auto field =
      MakeRect(canvas, "field", {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 40})->AddComponent<InputField>();
  std::vector<std::string> ended, changes;
  field->onEndEdit.AddListener([&](const std::string& t) { ended.push_back(t); });
  field->onValueChanged.AddListener([&](const std::string& t) { changes.push_back(t); });
  field->set_characterLimit(4);
  field->set_text("ab");
  changes.clear();
  // Queues a batch of keys and runs a single frame, so the field has to work through the whole
  // batch in order within that frame.
  const auto keys = [&](std::initializer_list<KeyEvent> events) {
    for (const auto& e : events) KeyEvents::Push(e);
    loop.RunFrame(0.02f);
  };
  keys({KeyEvent::Char(u'x')});  // not editing: the key is not the field's
  EXPECT_EQ(field->text(), "ab");
  // Empties the queue so that the 'x' cannot be typed once the edit starts.
  KeyEvents::Clear();

  field->Select();
  // The edit begins with the whole text selected; typing replaces it, and
  // the limit stops the rest.
  keys({KeyEvent::Char(u'1'), KeyEvent::Char(u'2'), KeyEvent::Key(KeyCode::Home),
        KeyEvent::Char(u'\n'), KeyEvent::Char(u'3'), KeyEvent::Char(u'4'), KeyEvent::Char(u'5')});
  // '1' replaces the selected "ab", '2' gives "12", and Home puts the caret at the front. The line
  // break is dropped, '3' gives "312" and '4' gives "3412". '5' would exceed the limit of 4, so it
  // changes nothing and is not reported.
  EXPECT_EQ(field->text(), "3412");
  EXPECT_THAT(changes, ElementsAre("1", "12", "312", "3412"));
  // The caret stands after "34", so Backspace removes the '4' and leaves "312". Return ends the
  // edit in the middle of the batch, and the 'z' behind it is ignored.
  keys({KeyEvent::Key(KeyCode::Backspace), KeyEvent::Key(KeyCode::Return), KeyEvent::Char(u'z')});
  EXPECT_THAT(ended, ElementsAre("312"));
  EXPECT_EQ(field->text(), "312");  // keys after the end are not typed

  // Escape ends the edit with the text it began with.
  field->ActivateInputField();
  // End drops the initial selection so that '9' is appended, giving "3129". Escape then restores
  // "312" and still fires onEndEdit, hence the second entry.
  keys({KeyEvent::Key(KeyCode::End), KeyEvent::Char(u'9'), KeyEvent::Key(KeyCode::Escape)});
  EXPECT_EQ(field->text(), "312");
  EXPECT_THAT(ended, ElementsAre("312", "312"));
  es->SetSelectedGameObject({});
}

TEST_F(WidgetsTest, DropdownValueStaysAmongTheOptions) {
  auto caption = MakeRect(canvas, "caption", {0, 0}, {1, 1}, {0, 0})->AddComponent<Text>();
  auto dropdown =
      MakeRect(canvas, "dropdown", {0.5f, 0.5f}, {0.5f, 0.5f}, {160, 30})->AddComponent<Dropdown>();
  dropdown->captionText = caption;
  std::vector<int> seen;
  dropdown->onValueChanged.AddListener([&](int v) { seen.push_back(v); });

  dropdown->set_value(2);  // no options yet: ignored
  EXPECT_EQ(dropdown->value(), 0);
  dropdown->AddOptions(std::vector<std::string>{"Low", "Mid", "High"});
  EXPECT_EQ(caption->text, "Low");
  // Too large an index is clamped to the last option, 2; the -1 further down is clamped to 0 in
  // the same way.
  dropdown->set_value(7);
  EXPECT_EQ(dropdown->value(), 2);
  EXPECT_EQ(caption->text, "High");
  dropdown->set_value(-1);
  dropdown->set_value(0);  // unchanged
  EXPECT_THAT(seen, ElementsAre(2, 0));

  dropdown->set_value(2);
  // The old index 2 no longer exists among the new options, so the value falls back to 0.
  // Listeners are not told: the last entry in seen is the 2 set just before.
  dropdown->set_options({{"Only", {}, {}}});
  EXPECT_EQ(dropdown->value(), 0);
  dropdown->ClearOptions();
  EXPECT_EQ(caption->text, "");
  EXPECT_THAT(seen, ElementsAre(2, 0, 2));
}

TEST_F(WidgetsTest, ButtonClicksOnlyWhileItCanInteract) {
  auto go = MakeRect(canvas, "button", {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 40});
  auto button = go->AddComponent<Button>();
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });
  PointerEventData left(nullptr);
  PointerEventData right(nullptr);
  right.button = PointerEventData::InputButton::Right;

  // Both buttons are tried, but only the left one counts as a click.
  button->OnPointerClick(left);
  button->OnPointerClick(right);
  EXPECT_EQ(clicks, 1);

  // The group sits on the parent canvas, and the button's own interactable flag is never touched;
  // being blocked from above is enough to put it in the Disabled state.
  auto group = canvas->AddComponent<CanvasGroup>();
  group->interactable = false;
  button->OnPointerClick(left);
  EXPECT_EQ(button->currentSelectionState(), Selectable::SelectionState::Disabled);
  // The group is released again so that the inactive object is the sole reason for the next click
  // to be ignored.
  group->interactable = true;
  go->SetActive(false);
  button->OnPointerClick(left);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(button->colors, ColorBlock::defaultColorBlock());
  EXPECT_NEAR(button->colors.pressedColor.r, 0.784f, 1e-3f);
}

TEST_F(WidgetsTest, ButtonTintsItsGraphicWithTheStatesColour) {
  auto go = MakeRect(canvas, "button", {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 40});
  auto image = go->AddComponent<Image>();
  auto button = go->AddComponent<Button>();
  button->targetGraphic = image;
  button->colors.colorMultiplier = 2.0f;
  auto es = GameObject::Create("EventSystem")->AddComponent<EventSystem>();
  const ColorBlock& c = button->colors;
  // The state's tint is read from the canvas renderer, and each expected colour is the state's
  // colour times the multiplier of 2.
  auto tint = [&] { return image->canvasRenderer().GetColor(); };

  // The button is anchored at the middle of the canvas, and this point lies on it.
  es->SimulatePointerMove({640, 360});
  EXPECT_EQ(tint(), c.highlightedColor * 2.0f);
  es->SimulatePointerDown({640, 360});
  EXPECT_EQ(tint(), c.pressedColor * 2.0f);
  // The pointer is still over the button, yet selected wins over highlighted after the release.
  es->SimulatePointerUp({640, 360});
  EXPECT_EQ(tint(), c.selectedColor * 2.0f) << "the press selected it";
  button->set_interactable(false);
  EXPECT_EQ(tint(), c.disabledColor * 2.0f);

  // Sprite swap shows the state's sprite on the image.
  button->set_interactable(true);
  auto pressed = Object::Create<Sprite>("pressed");
  button->transition = Selectable::Transition::SpriteSwap;
  button->spriteState.pressedSprite = pressed;
  es->SimulatePointerDown({640, 360});
  EXPECT_EQ(image->activeSprite(), pressed);
  // No sprite is set for the state after the release, so the override is cleared and the image
  // goes back to its own sprite.
  es->SimulatePointerUp({640, 360});
  EXPECT_FALSE(image->overrideSprite);
}

TEST_F(WidgetsTest, ScrollbarSnapsToItsSteps) {
  auto bar_go = MakeRect(canvas, "bar", {0.5f, 0.5f}, {0.5f, 0.5f}, {20, 200});
  auto handle = MakeRect(bar_go, "Handle", {0, 0}, {1, 1}, {0, 0});
  auto bar = bar_go->AddComponent<Scrollbar>();
  bar->direction = Scrollbar::Direction::BottomToTop;
  bar->handleRect = handle->GetComponent<RectTransform>();
  bar->set_size(0.5f);
  bar->set_value(0.5f);
  // The handle covers size = 0.5 of the bar and travels over the remaining 0.5, so its lower edge
  // is 0.5 * (1 - 0.5) = 0.25 and its upper edge 0.75.
  ExpectNear(handle->GetComponent<RectTransform>()->anchorMin(), {0, 0.25f});
  ExpectNear(handle->GetComponent<RectTransform>()->anchorMax(), {1, 0.75f});
  // Three steps leave the stops 0, 0.5 and 1. 0.7 * 2 = 1.4 rounds to stop 1, which is 0.5; 0.8 *
  // 2 = 1.6 rounds to stop 2, which is 1.
  bar->set_numberOfSteps(3);
  bar->set_value(0.7f);
  EXPECT_FLOAT_EQ(bar->value(), 0.5f);
  bar->set_value(0.8f);
  EXPECT_FLOAT_EQ(bar->value(), 1.0f);
  bar->set_value(-2.0f);
  EXPECT_FLOAT_EQ(bar->value(), 0.0f);
}

// A vertical list: a 200 x 100 view over 200 x 500 content hanging from its
// top edge.
struct ScrollFixture {
  Handle<ScrollRect> scroll;
  // The same transform as scroll->content, kept at hand for checking positions.
  Handle<RectTransform> content;
};

// Builds the view with inertia off and movement clamped, so the content stays exactly where a call
// or a drag puts it. Its pivot is its top edge: y = 0 shows the top, a larger y lifts it to show
// what is below, and 500 - 100 = 400 is the end.
ScrollFixture MakeScrollView(const Handle<GameObject>& canvas) {
  auto view = MakeRect(canvas, "view", {0, 0}, {0, 0}, {200, 100}, {0, 0},
                       {0, 0});  // screen (0,0)-(200,100)
  auto content = MakeRect(view, "content", {0, 1}, {1, 1}, {0, 500}, {0, 0}, {0, 1});
  auto scroll = view->AddComponent<ScrollRect>();
  scroll->content = content->GetComponent<RectTransform>();
  scroll->horizontal = false;
  scroll->movementType = ScrollRect::MovementType::Clamped;
  scroll->inertia = false;
  return {scroll, scroll->content};
}

TEST_F(WidgetsTest, ScrollRectNormalizedPosition) {
  auto [scroll, content] = MakeScrollView(canvas);
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.0f);  // at the top
  // 1 is the top and 0 the bottom, so y is 400 * (1 - position): 400 for 0, and 300 for 0.25.
  scroll->set_verticalNormalizedPosition(0.0f);
  ExpectNear(content->anchoredPosition(), {0, 400});
  scroll->set_verticalNormalizedPosition(0.25f);
  ExpectNear(content->anchoredPosition(), {0, 300});
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.25f, 1e-5f);
  // Content no larger than the view reads 0 or 1.
  content->set_sizeDelta({0, 80});
  // The content is still exactly as wide as the view, so there is no horizontal distance to divide
  // by and the reading is 0.
  EXPECT_FLOAT_EQ(scroll->horizontalNormalizedPosition(), 0.0f);
}

TEST_F(WidgetsTest, DraggingTheScrollBarsHandleScrollsTheView) {
  auto [scroll, content] = MakeScrollView(canvas);
  // A 20 x 200 bar at screen x 300-320, y 0-200.
  auto bar_go = MakeRect(canvas, "bar", {0, 0}, {0, 0}, {20, 200}, {300, 0}, {0, 0});
  auto handle = MakeRect(bar_go, "Handle", {0, 0}, {1, 1}, {0, 0});
  // Gives the handle a graphic, so that the simulated pointer has something to hit.
  handle->AddComponent<Image>();
  auto bar = bar_go->AddComponent<Scrollbar>();
  bar->direction = Scrollbar::Direction::BottomToTop;
  bar->handleRect = handle->GetComponent<RectTransform>();
  scroll->verticalScrollbar = bar;
  // The view links up with its bar during a frame; only then do the bar's value and size mirror
  // the content.
  loop.RunFrame(0.02f);
  EXPECT_FLOAT_EQ(bar->value(), 1.0f) << "the view shows its top";
  EXPECT_NEAR(bar->size(), 0.2f, 1e-5f);  // 100 of 500

  // From bar to view no frame is needed: the content moves within this call.
  bar->set_value(0.0f);
  ExpectNear(content->anchoredPosition(), {0, 400});

  // The handle sits at y 0-40; grabbed 10 above its centre and dragged up 80.
  auto es = GameObject::Create("EventSystem")->AddComponent<EventSystem>();
  // The handle is 0.2 * 200 = 40 high, leaving 160 to travel, so moving up 80 gives 0.5. The grab
  // offset of 10 is kept; centring the handle on the pointer would give 90 / 160 instead.
  es->SimulatePointerDown({310, 30});
  es->SimulatePointerMove({310, 110});
  EXPECT_NEAR(bar->value(), 0.5f, 1e-5f);
  ExpectNear(content->anchoredPosition(), {0, 200});
  es->SimulatePointerUp({310, 110});

  // A bar taken away no longer moves the view.
  scroll->verticalScrollbar = nullptr;
  // The view lets go of the old bar during this frame. The bar then goes from 0.5 to 1, a real
  // change that would bring the content to 0 if the two were still linked.
  loop.RunFrame(0.02f);
  bar->set_value(1.0f);
  ExpectNear(content->anchoredPosition(), {0, 200});
}

TEST_F(WidgetsTest, ScrollRectDragIsClampedAndReportedOncePerFrame) {
  auto [scroll, content] = MakeScrollView(canvas);
  // A frame before listening settles the new view, so that its setup is not counted as a report.
  loop.RunFrame(0.02f);
  std::vector<Vector2> reports;
  scroll->onValueChanged.AddListener([&](Vector2 p) { reports.push_back(p); });

  PointerEventData drag(nullptr);
  drag.position = {100, 50};
  scroll->OnBeginDrag(drag);
  drag.position = {130, 150};  // up by 100: the content follows, x is locked
  scroll->OnDrag(drag);
  ExpectNear(content->anchoredPosition(), {0, 100});
  drag.position = {100, 950};  // far past the end: held at the end
  scroll->OnDrag(drag);
  ExpectNear(content->anchoredPosition(), {0, 400});
  scroll->OnEndDrag(drag);
  EXPECT_THAT(reports, IsEmpty());

  loop.RunFrame(0.02f);
  // Two drags came before this frame but just one report follows, carrying the final position, 0
  // for the bottom. The assertion is fatal because reports[0] is read next.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NEAR(reports[0].y, 0.0f, 1e-5f);
  loop.RunFrame(0.02f);
  EXPECT_EQ(reports.size(), 1u);  // nothing moved since
}

TEST_F(WidgetsTest, ScrollRectInertiaSlowsDown) {
  auto [scroll, content] = MakeScrollView(canvas);
  scroll->inertia = true;
  // Without limits the content cannot be stopped by an edge, so the slowdown comes from inertia
  // alone.
  scroll->movementType = ScrollRect::MovementType::Unrestricted;
  scroll->velocity = {0, 100};
  loop.RunFrame(0.5f);
  const float first = content->anchoredPosition().y;
  EXPECT_GT(first, 0.0f);
  EXPECT_LT(scroll->velocity.y, 100.0f);
  // The velocity left over would carry the content on through the next frame; stopping leaves it
  // where the first frame put it.
  scroll->StopMovement();
  loop.RunFrame(0.5f);
  EXPECT_FLOAT_EQ(content->anchoredPosition().y, first);
}

}  // namespace
}  // namespace engine

/*
 * Builds a small chat view, drives ChatList mostly through Lua and checks the cells it lays out,
 * keeps and reports. A typical test calls Init, then ShowList, and may then move the content with
 * PullTo, which also runs a frame so that the list reacts. Results are read from the list's
 * accessors and from the log the script callbacks fill through record, where arguments are joined
 * by "|" and calls by ";". The simulated mouse button outlives a single step, so the load tests
 * press, pull and release in that order.
 */
#include "ui/lists/chat_list.h"

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/object/template.h"
#include "engine/object/transform.h"
#include "engine/runtime/input.h"
#include "testing/ui_elements.h"
#include "testing/ui_script_test.h"

namespace Korvane {
namespace {

using engine::GameObject;
using engine::Handle;
using engine::LogType;
using engine::RectTransform;

// A 300 x 200 chat view "Chat" whose content holds a 300 x 60 cell; the
// measuring label is 200 wide at font size 20, so a line holds 20 ASCII
// characters and is 20 high. Scripts see the list as `chat`.
class ChatListTest : public testing::UiScriptTest {
 protected:
  // Builds the scene before the script runs, because the script's callbacks and the tests reach
  // the list through the global `chat`. Init is left to each test, since the callbacks, the self
  // table and the gap differ between them.
  void SetUp() override {
    UiScriptTest::SetUp();
    auto canvas = testing::MakeCanvas();
    view = testing::MakeRect(canvas, "Chat", {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 200});
    scroll = view->AddComponent<engine::ScrollRect>();
    // Unrestricted movement without inertia keeps the scroll view from moving the content on its
    // own, so a position set by PullTo changes only if the list changes it.
    scroll->movementType = engine::ScrollRect::MovementType::Unrestricted;
    scroll->inertia = false;
    scroll->horizontal = false;
    // Anchored and pivoted at the view's top edge: y 0 shows the start, a positive y scrolls
    // towards later messages and a negative y pulls the content down past its start.
    content = testing::MakeRect(view, "Content", {0, 1}, {1, 1}, {0, 0}, {0, 0}, {0, 1});
    scroll->content = content->GetComponent<RectTransform>();
    cell = testing::MakeRect(content, "Cell", {0, 1}, {0, 1}, {300, 60}, {0, 0}, {0, 1});
    auto talk = testing::MakeRect(view, "Talk", {0, 1}, {0, 1}, {200, 40});
    auto label =
        testing::MakeRect(talk, "Text", {0, 1}, {0, 1}, {200, 40})->AddComponent<engine::Text>();
    label->fontSize = 20;
    spinner = testing::MakeRect(view, "Loading", {0, 1}, {0, 1}, {20, 20});
    chat = view->AddComponent<ChatList>();
    chat->TalkImage = talk;
    chat->loadAnim = spinner;
    state.Set("chat", chat);
    Run(R"lua(
      panel = {name = 'panel'}
      function onCell(self, c, i, kind) record(self.name, c.name, i, kind) end
      function onLoad(self) record('load', self.name) end
    )lua");
    // Taken after the script has defined its table and callbacks, so the references these need are
    // already part of the baseline.
    base = state.LiveReferences();
  }

  // Some tests end with the mouse button still down; without the reset that state would reach the
  // next test.
  void TearDown() override {
    engine::Input::Reset();
    UiScriptTest::TearDown();
  }

  float ContentY() { return content->GetComponent<RectTransform>()->anchoredPosition().y; }
  // Sets the position directly instead of simulating a drag, then runs a frame in which the list
  // can recycle cells, arm a load or limit the pull.
  void PullTo(float y) {
    content->GetComponent<RectTransform>()->set_anchoredPosition({0, y});
    Frame();
  }

  Handle<GameObject> view, content, cell, spinner;
  Handle<engine::ScrollRect> scroll;
  Handle<ChatList> chat;
};

// Covers the way from text to cell: a message's height is the 60 of the cell plus what its text
// needs beyond one line of 20. Sixty characters fill 3 lines, so the second cell is 60 + 40 = 100
// high. The trailing "|" adds no fourth message.
TEST_F(ChatListTest, MessagesAreMeasuredStackedWithTheirGapAndHandedToTheScript) {
  Run("chat.SpaceBetween = 10 chat:Init(onCell, onLoad, panel)");
  EXPECT_FLOAT_EQ(chat->textHeight(), 20);
  EXPECT_EQ(chat->cellTemplate()->name(), "copyCell");
  EXPECT_FALSE(chat->cellTemplate()->activeSelf());
  EXPECT_EQ(chat->cellTemplate()->transform().parent(), &view->transform());
  EXPECT_FALSE(spinner->activeSelf());

  // 1, 3 and 1 lines.
  Run("chat:ShowList('hi|' .. string.rep('a', 60) .. '|yo|')");
  ASSERT_EQ(chat->listNum(), 3);
  const float heights[] = {60, 100, 60};
  // Each top lies one gap below the end of the message before: -10, then -(10 + 60 + 10) = -80,
  // then -(80 + 100 + 10) = -190. The list ends with the last cell, at 190 + 60 = 250, with no gap
  // after it.
  const float tops[] = {-10, -80, -190};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(chat->cellSizes()[i].y, heights[i]);
    EXPECT_FLOAT_EQ(chat->cellSizes()[i].x, 300);
    ASSERT_TRUE(chat->cells()[i]);
    EXPECT_EQ(chat->cells()[i]->name(), std::to_string(i));
    EXPECT_FLOAT_EQ(chat->cells()[i]->transform().localPosition().y, tops[i]);
    EXPECT_FLOAT_EQ(chat->cells()[i]->GetComponent<RectTransform>()->sizeDelta().y, heights[i]);
  }
  EXPECT_FLOAT_EQ(chat->listHeight(), 250);
  EXPECT_FLOAT_EQ(content->GetComponent<RectTransform>()->sizeDelta().y, 250);
  EXPECT_EQ(Log(), "panel|0|1|0;panel|1|2|0;panel|2|3|0");

  ClearLog();
  // The second argument adds to the height, 60 + 5 = 65. With the gap that fills only 75 of the
  // view's 200, so the height is raised to the view's.
  Run("chat:ShowList({'x'}, 5)");
  EXPECT_FLOAT_EQ(chat->cellSizes()[0].y, 65);
  EXPECT_FLOAT_EQ(chat->listHeight(), 200) << "never shorter than the view";
  EXPECT_EQ(chat->pool().size(), 2u) << "the earlier cells went back, one was reused";
  EXPECT_EQ(Log(), "panel|0|1|0");
}

// Messages starting with "@1|" get one height whatever their text: 200 characters and none both
// give 177, which includes the extra 7 passed to ShowList.
TEST_F(ChatListTest, FixedHeightMessagesEmptyTextsAndTheNewestAtTheBottom) {
  Run("chat:Init(onCell, panel)");
  Run("chat:ShowList({'@1|' .. string.rep('w', 200), '@1|'}, 7)");
  EXPECT_FLOAT_EQ(chat->cellSizes()[0].y, 177);
  EXPECT_FLOAT_EQ(chat->cellSizes()[1].y, 177);

  Run("chat:ShowList('')");
  EXPECT_EQ(chat->listNum(), 0) << "an empty text shows no message";
  for (const auto& c : chat->cells()) EXPECT_FALSE(c);

  ClearLog();
  Run(R"lua(
    chat.isAlwaysDown = true
    local t = {}
    for i = 1, 10 do t[i] = 'm' .. i end
    chat:ShowList(t)
  )lua");
  EXPECT_FLOAT_EQ(chat->listHeight(), 600);
  // Ten messages of 60 without a gap make 600; less the view's 200, the content has to stand at
  // 400 to show its end.
  EXPECT_NEAR(ContentY(), 400, 0.01) << "the content's end at the view's bottom";
  ASSERT_TRUE(chat->cells()[9]) << "the newest message is shown";
  EXPECT_NE(Log().find("panel|9|10|0"), std::string::npos);
}

// Follows the load through its states: arming at a pull of 80, holding while the button is down,
// one call on release, and no further arming until the next ShowList.
TEST_F(ChatListTest, PullingDownArmsOneLoadThatRunsWhenTheFingerLetsGo) {
  Run("chat:Init(onCell, onLoad, panel) chat:ShowList('a|b|c')");
  ClearLog();
  engine::Input::SimulateMouseButtonDown(0);
  PullTo(-79);
  EXPECT_FALSE(chat->loadArmed());
  PullTo(-80);
  EXPECT_TRUE(chat->loadArmed());
  EXPECT_TRUE(spinner->activeSelf());
  PullTo(-120);
  EXPECT_FLOAT_EQ(ContentY(), -90) << "held 10 past the range";
  // 350 is 10 degrees back from 0, a tenth of a second's turn at that speed.
  EXPECT_NEAR(spinner->transform().localEulerAngles().z, 350, 0.01) << "turned back 100 deg/s";
  EXPECT_EQ(Log(), "") << "nothing loads while the finger is down";

  engine::Input::SimulateMouseButtonUp(0);
  Frame();
  EXPECT_EQ(Log(), "load|panel");
  EXPECT_FALSE(spinner->activeSelf());
  Frames(2);
  EXPECT_EQ(Log(), "load|panel") << "once";

  engine::Input::SimulateMouseButtonDown(0);
  // Well past the 80 that armed the first pull, so only the load already made can be what keeps
  // this one from arming.
  PullTo(-100);
  EXPECT_FALSE(chat->loadArmed()) << "a second pull before the next ShowList";
  engine::Input::SimulateMouseButtonUp(0);
  Frames(2);
  EXPECT_EQ(Log(), "load|panel");

  Run("chat:ShowList('a|b')");
  engine::Input::SimulateMouseButtonDown(0);
  PullTo(-85);
  EXPECT_TRUE(chat->loadArmed()) << "ShowList re-arms it";
}

// Checks that both ends of the list give up their cells: after a jump to 600 the first messages
// hold none, and just the newly shown ones reach the callback.
TEST_F(ChatListTest, ScrollingRecyclesCellsFarFromTheView) {
  Run("chat:Init(onCell, panel) local t = {} for i = 1, 20 do t[i] = 'm' end chat:ShowList(t)");
  // Messages 60 high from 0 down: y 0 keeps cells for tops down to -260.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(static_cast<bool>(chat->cells()[i]), i <= 4) << i;
  ClearLog();
  PullTo(600);
  for (int i = 0; i < 20; ++i) {
    // The message's top relative to the view's top, positive above it. Message 9 is at 60, just
    // one cell height above the view, and is kept; message 13 is at -180 and is kept; message 14
    // is at -240, below the view's end at -200, and is not.
    const float d = 600.0f - 60.0f * static_cast<float>(i);
    EXPECT_EQ(static_cast<bool>(chat->cells()[i]), d >= -200 && d <= 60) << i;
  }
  EXPECT_EQ(Log(), "panel|9|10|0;panel|10|11|0;panel|11|12|0;panel|12|13|0;panel|13|14|0");
}

// With nil as the self table the cell callback's first argument is the cell itself. A pull still
// arms, but the release only disarms it and onLoad is not called.
TEST_F(ChatListTest, WithoutASelfTableTheCellCallbackGetsNoTableAndNoLoadRuns) {
  chat->loadAnim = {};
  Run(R"lua(
    chat:Init(function(c, i, kind) record(c.name, i, kind) end, onLoad, nil)
    chat:ShowList('only')
  )lua");
  EXPECT_EQ(Log(), "0|1|0");
  engine::Input::SimulateMouseButtonDown(0);
  PullTo(-100);
  EXPECT_TRUE(chat->loadArmed());
  EXPECT_EQ(capture.Count(LogType::Error, "there is no loadAnim"), 1)
      << "a missing indicator is logged and the pull goes on";
  engine::Input::SimulateMouseButtonUp(0);
  Frames(2);
  EXPECT_FALSE(chat->loadArmed());
  EXPECT_EQ(Log(), "0|1|0");
  // After DisposeAll the list must hold no Lua references, although Init gave it two functions.
  Run("chat:DisposeAll()");
  EXPECT_EQ(Held(), 0);
}

TEST_F(ChatListTest, InitBeforeTheObjectWasActiveLogsAnErrorAndGoesOn) {
  auto go = testing::MakeRect({}, "Sleeping", {0, 0}, {1, 1}, {300, 200});
  // Deactivated before ChatList is added, so the component has not been active by the time Init
  // runs. One error is logged, and ShowList still delivers its message.
  go->SetActive(false);
  auto sleeping = go->AddComponent<engine::ScrollRect>();
  auto inner = testing::MakeRect(go, "Content", {0, 1}, {1, 1}, {0, 0}, {0, 0}, {0, 1});
  sleeping->content = inner->GetComponent<RectTransform>();
  testing::MakeRect(inner, "Cell", {0, 1}, {0, 1}, {300, 60});
  auto other = go->AddComponent<ChatList>();
  other->TalkImage = chat->TalkImage;
  state.Set("other", other);
  Run("other:Init(onCell, panel) other:ShowList('x')");
  EXPECT_EQ(capture.Count(LogType::Error, "This GameObject(Sleeping) is not activated"), 1);
  EXPECT_EQ(Log(), "panel|0|1|0");
  // The fixture's own list has not had Init in this test, which makes it the subject for the
  // call-order error.
  EXPECT_NE(ErrorOf("chat:ShowList('x')").find("ChatList.ShowList: call Init first"),
            std::string::npos);
  chat->TalkImage = {};
  EXPECT_NE(ErrorOf("chat:Init(onCell, panel)").find("ChatList.Init: TalkImage has no child"),
            std::string::npos);
}

// Func is given only a function, a cell and a kind; it supplies the self table from Init and the
// message number itself. The cell named "1" is message 2, and the 3 is passed through as the kind.
// An object that is not one of the cells is refused.
TEST_F(ChatListTest, FuncCallsAnyFunctionAsTheCellCallbackIsCalled) {
  Run("chat:Init(onCell, panel) chat:ShowList('a|b')");
  ClearLog();
  state.Set("second", chat->cells()[1]);
  Run("chat:Func(function(self, c, i, kind) record('func', self.name, c.name, i, kind) end, "
      "second, 3)");
  EXPECT_EQ(Log(), "func|panel|1|2|3");
  EXPECT_NE(ErrorOf("chat:Func(onCell, chat.gameObject, 0)").find("is not a message's cell"),
            std::string::npos);
}

// The ChatList entry names "Measure" and "Spinner" before the children that carry those names
// appear in the JSON, so the references can be resolved only once the whole tree is built.
TEST_F(ChatListTest, ATemplateSetsTheSettingsAndFindsItsObjects) {
  const auto node = nlohmann::json::parse(R"({
    "name": "Talk",
    "components": [
      {"type": "RectTransform", "fields": {"sizeDelta": [300, 200]}},
      {"type": "ScrollRect", "fields": {"content": "Content"}},
      {"type": "ChatList", "fields": {"SpaceBetween": 6, "range": 50, "isAlwaysDown": true,
                                      "TalkImage": "Measure", "loadAnim": "Spinner"}}],
    "children": [
      {"name": "Content", "components": [{"type": "RectTransform"}],
       "children": [{"name": "Cell", "components": [{"type": "RectTransform",
                                                     "fields": {"sizeDelta": [300, 40]}}]}]},
      {"name": "Measure", "children": [{"name": "Text", "components": [{"type": "Text"}]}]},
      {"name": "Spinner", "components": [{"type": "RectTransform"}]}]})");
  auto talk = engine::BuildTemplateObject(node, "Assets/UI/Talk.prefab.json");
  ASSERT_TRUE(talk);
  Frame();
  auto list = talk->GetComponent<ChatList>();
  EXPECT_FLOAT_EQ(list->SpaceBetween, 6);
  EXPECT_FLOAT_EQ(list->range, 50);
  EXPECT_TRUE(list->isAlwaysDown);
  EXPECT_EQ(list->TalkImage, talk->transform().Find("Measure")->gameObject());
  EXPECT_EQ(list->loadAnim, talk->transform().Find("Spinner")->gameObject());
  state.Set("talk", list);
  Run("talk:Init(onCell, panel) talk:ShowList('a|b')");
  EXPECT_FLOAT_EQ(list->cellPositions()[1].y, -52) << "6 + 40 + 6";
}

}  // namespace
}  // namespace Korvane

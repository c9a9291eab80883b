/*
 * Drives the console through its widgets and checks the cells, the labels, the detail view and the
 * session file. The fixture builds the scene by hand, hands the controls to the console and runs
 * one frame so that it starts; a test then logs through Debug and invokes the FPS button to list
 * what was logged so far. The clock stands still, which keeps the time stamps in the expected
 * strings constant. The later tests build the console from JSON, copy it, or give it a path that
 * leads nowhere, to check how controls are found by name.
 */
#include "ui/device_console.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "core/log_file.h"
#include "core/socket_log.h"
#include "engine/runtime/application.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "testing/temp_dir.h"
#include "engine/object/instantiate.h"
#include "engine/object/template.h"
#include "engine/object/transform.h"
#include "engine/ui/toolkit.h"
#include "testing/ui_elements.h"

namespace Korvane {
namespace {

using engine::GameObject;
using engine::Handle;
using engine::RectTransform;
using testing::MakeCanvas;
using testing::MakeRect;

// Ends an entry in the session file. It is spelled out here rather than taken from the console, so
// a change to the file format shows up as a failing test.
const std::string kSep = "\r\n-------------------------------------------------------------------\r\n";

// A console panel as a scene would build it: the open button outside the
// panel, and inside it the buttons, toggles, the entry list (a 400 x 300
// scroll view with 400 x 30 cells) and the detail view (300 units wide).
class DeviceConsolePanelTest : public ::testing::Test {
 protected:
  // The data folder and the clock come first, because the console takes its file's location and
  // name from them when it starts. The controls are assigned before the one frame at the end,
  // since start-up wires what it finds in these fields.
  void SetUp() override {
    engine::Application::SetPersistentDataPath(dir.str());
    LogClock::Set([] { return LogTime{2024, 5, 6, 9, 7, 3}; });

    auto canvas = MakeCanvas();
    auto root = MakeRect(canvas, "DeviceConsole", {0, 0}, {1, 1}, {0, 0});
    view = root->AddComponent<DeviceConsole>();
    view->FPS = MakeRect(canvas, "FPS", {0, 0}, {0, 0}, {80, 40})->AddComponent<engine::Button>();
    // A handler that was there before the console started. Start-up has to remove it, so
    // stale_calls must stay 0 when the button is invoked.
    stale_listener = view->FPS->onClick.AddListener([this] { ++stale_calls; });

    auto panel = MakeRect(root, "Panel", {0, 0}, {1, 1}, {0, 0});
    view->consolePanel = panel;
    view->btnExit = MakeRect(panel, "Exit", {0, 0}, {0, 0}, {80, 40})->AddComponent<engine::Button>();
    view->btnClear = MakeRect(panel, "Clear", {0, 0}, {0, 0}, {80, 40})->AddComponent<engine::Button>();
    view->btnInfo = MakeRect(panel, "Info", {0, 0}, {0, 0}, {80, 40})->AddComponent<engine::Toggle>();
    view->btnError = MakeRect(panel, "Error", {0, 0}, {0, 0}, {80, 40})->AddComponent<engine::Toggle>();
    view->btnWarning = MakeRect(panel, "Warning", {0, 0}, {0, 0}, {80, 40})->AddComponent<engine::Toggle>();

    auto list_view = MakeRect(panel, "List", {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 300});
    auto scroll = list_view->AddComponent<engine::ScrollRect>();
    // Anchored along the top edge with its pivot in the top left corner, so rows are laid out
    // downwards from the top of the view.
    content = MakeRect(list_view, "Content", {0, 1}, {1, 1}, {0, 0}, {0, 0}, {0, 1});
    scroll->content = content->GetComponent<RectTransform>();
    auto cell = MakeRect(content, "Cell", {0, 1}, {0, 1}, {400, 30});
    // The button receives the clicks on a row. The children "select" and "Text" are looked up by
    // these exact names, by the console for the mark and the label and by ShownCells below.
    cell->AddComponent<engine::Button>();
    MakeRect(cell, "select", {0, 0}, {1, 1}, {0, 0});
    MakeRect(cell, "Text", {0, 0}, {1, 1}, {0, 0})->AddComponent<engine::Text>();
    list_view->AddComponent<BaseLoopList>();
    view->panel = list_view;

    auto detail = MakeRect(panel, "Detail", {0, 1}, {0, 1}, {300, 100});
    view->detailContent = detail->GetComponent<RectTransform>();
    // This text is for measuring: row height and text width are read from it, so the heights
    // expected below (20 for one row, 60 for three) depend on its font size.
    auto measuring = MakeRect(detail, "Text", {0, 0}, {1, 1}, {0, 0})->AddComponent<engine::Text>();
    measuring->fontSize = 20;
    measuring->horizontalOverflow = engine::HorizontalWrapMode::Overflow;
    view->detailText = MakeRect(detail, "Shown", {0, 0}, {1, 1}, {0, 0})->AddComponent<engine::Text>();
    // Text that start-up has to wipe; without it the check for an empty detail view would pass
    // even if nothing was cleared.
    view->detailText->text = "placeholder";

    loop.RunFrame(0.02f);
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a console that
    // could not open its file.
    ASSERT_FALSE(view->path().empty());
  }
  // The clock is shared by the whole process, so the fixed time would otherwise carry over into
  // later tests.
  void TearDown() override { LogClock::Set(nullptr); }

  // The shown cells in list order: name, label text and whether selected.
  struct Shown {
    std::string name;
    std::string text;
    bool selected;
  };
  // Reads the state back from the cell objects, not from the console's own lists, so it sees what
  // was really put on screen. Rows without an object are skipped. Each remaining cell must have
  // its "Text" and "select" children, because the results of Find are used unchecked.
  std::vector<Shown> ShownCells() const {
    std::vector<Shown> out;
    for (const auto& info : view->list->cellInfos()) {
      if (!info.obj) continue;
      auto label = info.obj->transform().Find("Text")->gameObject()->GetComponent<engine::Text>();
      out.push_back({info.obj->name(), label->text, info.obj->transform().Find("select")->gameObject()->activeSelf()});
    }
    return out;
  }
  // A cell is named after its zero-based row, so "0" is the first entry. The handle is empty when
  // no cell carries the name, and callers that use the result directly rely on the row being
  // shown.
  Handle<GameObject> CellNamed(const std::string& name) const {
    for (const auto& info : view->list->cellInfos())
      if (info.obj && info.obj->name() == name) return info.obj;
    return {};
  }

  // Declared first and therefore destroyed last, after the loop and the handles.
  testing::TempDir dir;
  engine::EngineLoop loop;
  Handle<DeviceConsole> view;
  Handle<GameObject> content;
  int stale_listener = 0;
  int stale_calls = 0;
};

// Checks the state after SetUp's single frame, before anything is clicked.
TEST_F(DeviceConsolePanelTest, StartsClosedWithEverythingWired) {
  EXPECT_FALSE(view->consolePanel->activeSelf());
  EXPECT_EQ(view->detailText->text, "");
  EXPECT_TRUE(view->btnInfo->isOn() && view->btnError->isOn() && view->btnWarning->isOn());
  ASSERT_TRUE(view->list);
  ASSERT_TRUE(view->oneRowText);
  EXPECT_EQ(view->oneRowText->text, "一行");
  // One row of the measuring text at font size 20; the height of the detail view is a multiple of
  // this.
  EXPECT_EQ(view->oneRowHeight, 20.0f);
  // Taken from the width of the Detail rectangle, 300 in SetUp.
  EXPECT_EQ(view->maxTextWidth, 300.0f);
  // Rows count from 0, so -1 stands for no selection.
  EXPECT_EQ(view->selectedIndex, -1);
  EXPECT_TRUE(view->GetComponent<SocketLog>()) << "the console started";
  // Exactly one handler remains: the stale one is gone and the console's own has been added.
  EXPECT_EQ(view->FPS->onClick.GetListenerCount(), 1) << "earlier click handlers are removed";
  view->FPS->onClick.Invoke();
  EXPECT_EQ(stale_calls, 0);
}

TEST_F(DeviceConsolePanelTest, OpeningListsTheEntriesInTheirColours) {
  // The entries are logged before the button is invoked, because the list is filled from the file
  // at that moment.
  engine::Debug::Write(engine::LogType::Error, "boom", "at Foo()");
  engine::Debug::LogWarning("careful");
  engine::Debug::Log("plain");
  view->FPS->onClick.Invoke();

  EXPECT_TRUE(view->consolePanel->activeSelf());
  EXPECT_TRUE(DeviceConsole::isShowForceUpdateText);
  const auto shown = ShownCells();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].name, "0");
  // The label is the file entry without its leading "0_log=", which is why it starts with a space.
  // An error carries its stack after a line break, while the warning and the plain message below
  // are a single line.
  EXPECT_EQ(shown[0].text, " 2024-05-06 09:07:03:73 boom\r\nat Foo()");
  EXPECT_EQ(shown[1].text, " 2024-05-06 09:07:03:73 careful");
  EXPECT_EQ(shown[2].text, " 2024-05-06 09:07:03:73 plain");
  for (const auto& s : shown) EXPECT_FALSE(s.selected);
  // Looks the cell up by name for each call and reads the label's colour. An empty handle from
  // CellNamed would be dereferenced here, which the size check above rules out.
  auto colour = [&](const std::string& name) {
    return CellNamed(name)->transform().Find("Text")->gameObject()->GetComponent<engine::Text>()->color;
  };
  EXPECT_EQ(colour("0"), engine::Color(1, 0, 0, 1));
  EXPECT_EQ(colour("1"), engine::Color(1, 235.0f / 255.0f, 4.0f / 255.0f, 1));
  EXPECT_EQ(colour("2"), engine::Color(1, 1, 1, 1));

  view->btnExit->onClick.Invoke();
  EXPECT_FALSE(view->consolePanel->activeSelf());
  // The flag is static and outlives this console, so closing has to reset it as well as hide the
  // panel.
  EXPECT_FALSE(DeviceConsole::isShowForceUpdateText);
}

TEST_F(DeviceConsolePanelTest, TogglesFilterTheList) {
  engine::Debug::LogError("e");
  engine::Debug::LogWarning("w");
  engine::Debug::Log("l");
  view->FPS->onClick.Invoke();
  // Changing the toggle notifies the console, which filters the entries it has already loaded. The
  // list shrinks from three rows to two without being opened again.
  view->btnWarning->set_isOn(false);
  auto shown = ShownCells();
  ASSERT_EQ(shown.size(), 2u);
  // An error with an empty stack still gets the line break that would precede one, hence the
  // "\r\n" straight after the message.
  EXPECT_NE(shown[0].text.find(" e\r\n"), std::string::npos);
  EXPECT_NE(shown[1].text.find(" l"), std::string::npos);
  view->btnInfo->set_isOn(false);
  // Warnings are still off, so with plain messages hidden too the error alone is left.
  ASSERT_EQ(ShownCells().size(), 1u);
  view->btnWarning->set_isOn(true);
  // The warning is back beside the error; the plain message stays hidden because its toggle is
  // still off.
  EXPECT_EQ(ShownCells().size(), 2u);
}

TEST_F(DeviceConsolePanelTest, ClickingACellShowsItsEntryInTheDetailView) {
  engine::Debug::Log("short");
  // Forty digits after a 24-character stamp make the 64 characters that the height below is worked
  // out from.
  engine::Debug::LogWarning("0123456789012345678901234567890123456789");
  view->FPS->onClick.Invoke();
  // The second row, holding the warning. The assertion stops the test before an empty handle is
  // used.
  auto second = CellNamed("1");
  ASSERT_TRUE(second);
  second->GetComponent<engine::Button>()->onClick.Invoke();

  EXPECT_EQ(view->selectedIndex, 1);
  EXPECT_EQ(view->lastCell, second);
  // The detail view shows the same text as the row's label, in the same colour.
  EXPECT_EQ(view->detailText->text, " 2024-05-06 09:07:03:73 0123456789012345678901234567890123456789");
  EXPECT_EQ(view->detailText->color, engine::Color(1, 235.0f / 255.0f, 4.0f / 255.0f, 1));
  const engine::Rect area = view->detailContent->rect();
  // The width stays at that of the area; a long entry makes the view taller, not wider.
  EXPECT_EQ(area.width, 300.0f);
  // 64 characters of 10 units each: 640 units on a 300-unit area, three lines.
  EXPECT_EQ(area.height, 60.0f);
  auto shown = ShownCells();
  EXPECT_FALSE(shown[0].selected);
  EXPECT_TRUE(shown[1].selected);

  // Selecting another row has to take the mark off the previous one, so exactly one of the two
  // cells is marked afterwards.
  CellNamed("0")->GetComponent<engine::Button>()->onClick.Invoke();
  shown = ShownCells();
  EXPECT_TRUE(shown[0].selected);
  EXPECT_FALSE(shown[1].selected);
  EXPECT_EQ(view->detailText->color, engine::Color(1, 1, 1, 1));

  // Reopening reuses the cells and keeps one click handler on each, and the
  // selection mark follows the selected position.
  view->FPS->onClick.Invoke();
  // Opening fills the same cell objects again. A second handler added at that point would run the
  // click twice.
  EXPECT_EQ(CellNamed("0")->GetComponent<engine::Button>()->onClick.GetListenerCount(), 1);
  shown = ShownCells();
  EXPECT_TRUE(shown[0].selected);
  EXPECT_FALSE(shown[1].selected);
}

TEST_F(DeviceConsolePanelTest, ClearingEmptiesTheListTheDetailAndTheFile) {
  engine::Debug::Log("one");
  view->FPS->onClick.Invoke();
  CellNamed("0")->GetComponent<engine::Button>()->onClick.Invoke();
  // Makes sure there is something to clear, so the empty text expected below means that clearing
  // worked.
  ASSERT_NE(view->detailText->text, "");
  view->btnClear->onClick.Invoke();
  EXPECT_TRUE(ShownCells().empty());
  // An empty list has no first row, which the list reports as -1.
  EXPECT_EQ(view->list->startIndex(), -1);
  EXPECT_EQ(view->detailText->text, "");
  // ReadLogFile yields an optional, and an absent value does not equal an empty string. The check
  // therefore also proves that the file still exists.
  EXPECT_EQ(ReadLogFile(view->path()), "");

  engine::Debug::Log("two");
  view->FPS->onClick.Invoke();
  EXPECT_EQ(ShownCells().size(), 1u);
  // The new entry stands at the very start of the file, with nothing left over from before the
  // clearing.
  EXPECT_EQ(ReadLogFile(view->path()), "3_log= 2024-05-06 09:07:03:73 two" + kSep);
}

// A scene built from a template names the controls by paths.
TEST(DeviceConsoleTemplate, ASceneWiresTheControlsByPath) {
  testing::TempDir dir;
  engine::EngineLoop loop;
  // Comes before the template is built, so that the UI type names in the JSON can be turned into
  // components.
  engine::RegisterUiComponents();
  engine::Application::SetPersistentDataPath(dir.str());
  // Paths start at the object that carries the console: "../FPS" goes up to the canvas and down to
  // a sibling, while "Panel/Exit" goes down through its own children. The console is described
  // before its children, yet its paths have to reach them.
  const auto node = nlohmann::json::parse(R"({
    "name": "Canvas", "components": [{"type": "Canvas"}],
    "children": [
      {"name": "FPS", "components": [{"type": "RectTransform"}, {"type": "Button"}]},
      {"name": "DeviceConsole",
       "components": [{"type": "RectTransform"},
                      {"type": "Korvane.DeviceConsole",
                       "fields": {"FPS": "../FPS", "btnExit": "Panel/Exit", "btnClear": "Panel/Clear",
                                  "btnInfo": "Panel/Info", "btnError": "Panel/Error", "btnWarning": "Panel/Warning",
                                  "panel": "Panel/List", "consolePanel": "Panel",
                                  "detailText": "Panel/Detail/Shown", "detailContent": "Panel/Detail"}}],
       "children": [
         {"name": "Panel", "components": [{"type": "RectTransform"}],
          "children": [
            {"name": "Exit", "components": [{"type": "Button"}]},
            {"name": "Clear", "components": [{"type": "Button"}]},
            {"name": "Info", "components": [{"type": "Toggle"}]},
            {"name": "Error", "components": [{"type": "Toggle"}]},
            {"name": "Warning", "components": [{"type": "Toggle"}]},
            {"name": "List",
             "components": [{"type": "RectTransform", "fields": {"sizeDelta": [400, 300]}},
                            {"type": "ScrollRect", "fields": {"content": "Content"}},
                            {"type": "Korvane.BaseLoopList"}],
             "children": [
               {"name": "Content",
                "components": [{"type": "RectTransform",
                                "fields": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0, 1],
                                           "sizeDelta": [0, 0]}}],
                "children": [
                  {"name": "Cell",
                   "components": [{"type": "RectTransform",
                                   "fields": {"anchorMin": [0, 1], "anchorMax": [0, 1], "sizeDelta": [400, 30]}},
                                  {"type": "Button"}],
                   "children": [{"name": "select", "components": [{"type": "RectTransform"}]},
                                {"name": "Text", "components": [{"type": "Text"}]}]}]}]},
            {"name": "Detail", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [300, 100]}}],
             "children": [{"name": "Text", "components": [{"type": "Text"}]},
                          {"name": "Shown", "components": [{"type": "Text"}]}]}]}]}]})");
  // Created before the build, so that warnings raised while the controls are being wired are
  // counted too.
  engine::LogCapture capture;
  auto canvas = engine::BuildTemplateObject(node, "Assets/Scenes/Console.scene.json");
  ASSERT_TRUE(canvas);
  loop.RunFrame(0.02f);
  // The message is evaluated just when the check fails, and then at least one entry was captured,
  // so front() has something to return.
  EXPECT_EQ(capture.Count(engine::LogType::Warning), 0) << capture.Entries().front().message;
  auto view = canvas->GetComponentInChildren<DeviceConsole>(true);
  ASSERT_TRUE(view);
  EXPECT_TRUE(view->FPS && view->btnExit && view->btnClear && view->btnInfo && view->btnError && view->btnWarning);
  EXPECT_TRUE(view->panel && view->detailText && view->detailContent && view->list && view->oneRowText);
  EXPECT_FALSE(view->consolePanel->activeSelf());

  engine::Debug::Log("from the scene");
  view->FPS->onClick.Invoke();
  EXPECT_TRUE(view->consolePanel->activeSelf());
  // One entry gives a last index of 0. The assertion also guards the access to the first cell
  // below.
  ASSERT_EQ(view->list->endIndex(), 0);
  auto cell = view->list->cellInfos()[0].obj;
  EXPECT_NE(cell->transform().Find("Text")->gameObject()->GetComponent<engine::Text>()->text.find("from the scene"),
            std::string::npos);
}

// A copy of a console points at the copy's own controls: those the original
// had already found, and those it was still waiting to find because it
// never woke.
TEST(DeviceConsoleTemplate, ACopyWiresItsOwnControls) {
  testing::TempDir dir;
  engine::EngineLoop loop;
  engine::RegisterUiComponents();
  engine::Application::SetPersistentDataPath(dir.str());
  const auto node = nlohmann::json::parse(R"({
    "name": "Console", "components": [{"type": "RectTransform"},
      {"type": "Korvane.DeviceConsole",
       "fields": {"FPS": "Open", "consolePanel": "Panel", "btnExit": "Panel/Exit",
                  "detailText": "Panel/Shown"}}],
    "children": [
      {"name": "Open", "components": [{"type": "RectTransform"}, {"type": "Button"}]},
      {"name": "Panel", "components": [{"type": "RectTransform"}],
       "children": [{"name": "Exit", "components": [{"type": "Button"}]},
                    {"name": "Shown", "components": [{"type": "Text"}]}]}]})");
  // In the first turn the original has already turned its paths into handles, and those must be
  // moved over to the copy. In the second it still holds bare paths, and the copy must take them
  // along and resolve them itself.
  for (const bool woke : {true, false}) {
    SCOPED_TRACE(woke ? "copy of a woken console" : "copy of a console that never woke");
    nlohmann::json built = node;
    // An inactive object does not wake when it is built, so its paths stay unresolved.
    built["active"] = woke;
    auto original = engine::BuildTemplateObject(built, "Assets/Prefabs/Console.prefab.json");
    ASSERT_TRUE(original);
    auto console = original->GetComponent<DeviceConsole>();
    ASSERT_TRUE(console);
    // Confirms that the original really is in the intended state: handles and no paths once woken,
    // paths and no handle before that.
    EXPECT_EQ(static_cast<bool>(console->FPS), woke);
    EXPECT_EQ(console->FieldPaths().empty(), woke);

    auto copy = engine::Instantiate(*original);
    ASSERT_TRUE(copy);
    // A copy of an inactive object is inactive too, so the second case needs this to wake. The
    // frame that follows then starts it.
    copy->SetActive(true);
    loop.RunFrame(0.02f);
    auto copied = copy->GetComponent<DeviceConsole>();
    ASSERT_TRUE(copied);
    ASSERT_TRUE(copied->FPS && copied->consolePanel && copied->btnExit && copied->detailText);
    // Compared with the object found under the copy itself; a handle still pointing into the
    // original would be set as well, but would fail here.
    EXPECT_TRUE(copied->FPS->gameObject() == copy->transform().Find("Open")->gameObject());
    EXPECT_TRUE(copied->consolePanel == copy->transform().Find("Panel")->gameObject());
    EXPECT_TRUE(copied->btnExit->gameObject() == copy->transform().Find("Panel/Exit")->gameObject());
    EXPECT_FALSE(copied->consolePanel->activeSelf()) << "the copy started closed";

    copied->FPS->onClick.Invoke();
    EXPECT_TRUE(copied->consolePanel->activeSelf());
    copied->btnExit->onClick.Invoke();
    EXPECT_FALSE(copied->consolePanel->activeSelf());
    // Removes both at once, so the next turn does not share the scene with consoles from this one.
    engine::Object::DestroyImmediate(copy);
    engine::Object::DestroyImmediate(original);
  }
}

TEST(DeviceConsoleTemplate, APathThatFindsNothingIsNamed) {
  testing::TempDir dir;
  engine::EngineLoop loop;
  engine::Application::SetPersistentDataPath(dir.str());
  engine::LogCapture capture;
  auto go = GameObject::Create("Console");
  // Kept inactive so that the path is in place before the console wakes and resolves it.
  go->SetActive(false);
  auto view = go->AddComponent<DeviceConsole>();
  view->SetFieldPath("FPS", "Missing/Button");
  go->SetActive(true);
  loop.RunFrame(0.02f);
  EXPECT_FALSE(view->FPS);
  // The warning names the field and the path, and comes once. The missing control does not stop
  // the console from starting.
  EXPECT_EQ(capture.Count(engine::LogType::Warning, "DeviceConsole.FPS: nothing fitting at \"Missing/Button\""), 1);
}

}  // namespace
}  // namespace Korvane

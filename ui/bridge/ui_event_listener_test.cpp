/*
 * Tests both event listeners from the script side: Lua code adds handlers, the simulated pointer
 * raises events, and the handlers write what they received to a log that is compared as text. The
 * fixture puts both listeners on the same target object and gives scripts a function that makes
 * recording handlers. Several tests also count Lua references, to show that handlers are released.
 */
#include "ui/bridge/ui_event_listener.h"

#include <gtest/gtest.h>

#include "engine/ui/toolkit.h"
#include "testing/ui_elements.h"
#include "testing/ui_script_test.h"

namespace Korvane {
namespace {

using engine::GameObject;
using engine::Handle;
using engine::LogType;

class ListenerTest : public testing::UiPointerScriptTest {
 protected:
  void SetUp() override {
    UiPointerScriptTest::SetUp();
    listener = target->AddComponent<UIEventListener>();
    panel = target->AddComponent<PanelEventListener>();
    state.Set("l", listener);
    state.Set("p", panel);
    Run(R"lua(
      t = {name = 't'}
      function on(tag)
        return function(self, go, data)
          record(tag, self and self.name, go and go.name, data and 'data' or 'nodata')
        end
      end
    )lua");
    // Taken last, after the set-up has made its own references, so that Held() counts only what
    // the handlers add.
    base = state.LiveReferences();
  }

  Handle<UIEventListener> listener;
  Handle<PanelEventListener> panel;
};

// The down handler was added last but is logged first: order of adding matters only within one
// kind.
TEST_F(ListenerTest, OneFunctionAddedTwiceRunsTwiceInOrder) {
  Run("f = on('click') l:AddClickListener(f, t) l:AddClickListener(f, t) "
      "l:AddDownListener(on('down'), t)");
  es->SimulateClick({640, 360});
  EXPECT_EQ(Log(), "down|t|Target|data;click|t|Target|data;click|t|Target|data");
}

// Up reports the dragged object, so the tap logs nil and the drag logs Target. The two moves give
// a single begin.
TEST_F(ListenerTest, UpGetsTheDraggedObjectOnlyAfterADrag) {
  Run("l:AddUpListener(on('up'), t) l:AddBeginDragListener(on('begin'), t)");
  es->SimulateClick({640, 360});
  EXPECT_EQ(Log(), "up|t|nil|data") << "a tap drags nothing";
  ClearLog();
  es->SimulatePointerDown({640, 360});
  es->SimulatePointerMove({660, 360});
  es->SimulatePointerMove({690, 360});
  es->SimulatePointerUp({690, 360});
  EXPECT_EQ(Log(), "begin|t|Target|data;up|t|Target|data");
}

TEST_F(ListenerTest, ClearClickReleasesEverythingAndLaterAddsWork) {
  Run("l:AddClickListener(on('click'), t) l:AddExitListener(on('exit'))");
  // The click handler holds a function and a table, the exit handler only a function: 2 + 1 = 3.
  EXPECT_EQ(Held(), 3);
  Run("l:ClearClick()");
  EXPECT_EQ(Held(), 0);
  es->SimulateClick({640, 360});
  EXPECT_EQ(Log(), "");
  Run("l:AddClickListener(on('again'), t)");
  es->SimulateClick({640, 360});
  EXPECT_EQ(Log(), "again|t|Target|data");
  engine::Object::DestroyImmediate(target);
  EXPECT_EQ(Held(), 0) << "the component's end releases its handlers";
}

TEST_F(ListenerTest, AMissingFunctionIsLoggedAndASelectionWithoutPointerDataPassesNil) {
  Run("l:AddSelectListener(nil, t)");
  EXPECT_EQ(capture.Count(LogType::Error, "luafunc is null"), 1);
  // Select has a list although its only add failed; Deselect, never added to, has none. The
  // rejected table is not held either.
  ASSERT_TRUE(listener->List(UIEventListener::Kind::Select)) << "the list is made anyway";
  EXPECT_FALSE(listener->List(UIEventListener::Kind::Deselect));
  EXPECT_EQ(Held(), 0);
  Run("l:AddSelectListener(on('select'), t)");
  es->SetSelectedGameObject(target);
  EXPECT_EQ(Log(), "select|t|Target|nodata");
  // A string is refused by the binding itself, with an error that names the method.
  EXPECT_NE(ErrorOf("l:AddClickListener('f')").find("AddClickListener"), std::string::npos);
  EXPECT_NE(ErrorOf("l:OnPointerClick(nil)").find("OnPointerClick"), std::string::npos);
}

// One drag is logged for each of the two moves. The unset begin and end handlers are skipped, and
// the delegate that is created but never assigned logs nothing.
TEST_F(ListenerTest, PanelListenerWithOnlyADragHandlerCallsItOnEveryStep) {
  Run(R"lua(
    p.dragHandler = Korvane.VoidDragDelegate.New(on('drag'), t)
    p.endDragHandler = nil
    Korvane.VoidDragDelegate.New(function(go, data) record('plain', go.name) end)
  )lua");
  es->SimulatePointerDown({640, 360});
  es->SimulatePointerMove({660, 360});
  es->SimulatePointerMove({690, 360});
  es->SimulatePointerUp({690, 360});
  EXPECT_EQ(Log(), "drag|t|Target|data;drag|t|Target|data");
  ClearLog();
  // Made without a table, this delegate gets the object first. The event data is new and empty, so
  // Target can only come from the listener's own object.
  Run(R"lua(
    p.beginDragHandler = Korvane.VoidDragDelegate.New(function(go, data) record('plain', go.name) end)
    p:OnBeginDrag(engine.EventSystems.PointerEventData.New())
    p:OnScroll(engine.EventSystems.PointerEventData.New())
  )lua");
  EXPECT_EQ(Log(), "plain|Target");
  EXPECT_EQ(capture.Count(LogType::Log, "OnScroll"), 1);
}

}  // namespace
}  // namespace Korvane

/*
 * Drives the script buttons and the drag bar with simulated input and compares what the script
 * callbacks recorded. Functions made by on(tag) write one text per call, and Log() gives them
 * joined by semicolons, so a single comparison covers the calls, their order and their arguments.
 * Time moves just when a test runs frames, which makes held times exact. Held() is compared
 * against expected numbers of script references, so a release that is left out shows as a wrong
 * count.
 */
#include "ui/bridge/lua_button.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/graphics/camera.h"
#include "engine/runtime/application.h"
#include "engine/ui/canvas.h"
#include "render/tween/tween_controller.h"
#include "script_host/game_app.h"
#include "testing/near.h"
#include "testing/ui_elements.h"
#include "testing/ui_script_test.h"
#include "ui/bridge/lua_drag_component.h"
#include "ui/bridge/novice_guide_component.h"

namespace Korvane {
namespace {

using engine::GameObject;
using engine::Handle;
using engine::LogType;
using engine::Vector3;

// A recorded text is the tag, the self table's name and then the arguments, with bars between.
// Numbers are written with one decimal, tables by their name, and objects by their name or as
// "data" when they have none, as with event data.
class ButtonTest : public testing::UiPointerScriptTest {
 protected:
  void SetUp() override {
    UiPointerScriptTest::SetUp();
    Run(R"lua(
      t = {name = 't'}; d1 = {name = 'd1'}; d2 = {name = 'd2'}
      function on(tag)
        return function(self, ...)
          local parts = {tag, self and self.name}
          for i = 1, select('#', ...) do
            local v = select(i, ...)
            if type(v) == 'number' then v = string.format('%.1f', v)
            elseif type(v) == 'table' then v = v.name
            elseif type(v) == 'userdata' then
              local ok, n = pcall(function() return v.name end)
              v = ok and n or 'data'
            end
            parts[#parts + 1] = tostring(v)
          end
          record(table.concat(parts, '|'))
        end
      end
    )lua");
    // Taken after the script setup, so what that setup holds is not counted as held by a button.
    base = state.LiveReferences();
  }

  // Moves to the right in steps of 40: from 640 to 720 there are moves at 680 and 720, then the
  // release. With to_x less than 40 past from_x there is no move at all.
  void Drag(float from_x, float to_x) {
    es->SimulatePointerDown({from_x, 360});
    for (float x = from_x + 40; x <= to_x; x += 40) es->SimulatePointerMove({x, 360});
    es->SimulatePointerUp({to_x, 360});
  }
};

TEST_F(ButtonTest, AHeldButtonGoesDownLongPressUpAndClick) {
  auto button = target->AddComponent<LuaButton>();
  // Must be in place before AddEvent, which reads the audio id when the click function is given.
  target->AddComponent<BtnAudioComponent>()->audioID = 9;
  state.Set("b", button);
  Run("b:AddEvent(t, d1, on('click'), on('long'), on('down'), on('up'))");
  es->SimulatePointerDown({640, 360});
  // Nine frames of 0.1 s stop at 0.9 s, short of the default duration of 1 s; the single frame
  // after them reaches it.
  Frames(9, 0.1f);
  EXPECT_EQ(Log(), "down|t|d1");
  Frame(0.1f);
  EXPECT_EQ(Log(), "down|t|d1;long|t|d1") << "the long press comes at 1 s";
  Frames(5, 0.1f);
  es->SimulatePointerUp({640, 360});
  // The held time is 1.5, the full 15 frames since the press and not the 5 since the long press.
  // The click still comes, after the up.
  EXPECT_EQ(Log(), "down|t|d1;long|t|d1;up|t|1.5|d1;click|t|d1;sound|9");
  EXPECT_EQ(button->curState, LuaButton::ButtonState::NORMAL);
}

TEST_F(ButtonTest, ALongPressThenADragStepsAndEndsWithoutBeginning) {
  auto button = target->AddComponent<LuaButton>();
  state.Set("b", button);
  Run("b:AddDragEvent(t, d1, on('begin'), on('drag'), on('end'))");
  es->SimulatePointerDown({640, 360});
  // Eleven frames make 1.1 s, past the long press, so the moves that follow find LONG_PRESS and
  // the begin function is skipped.
  Frames(11, 0.1f);
  ASSERT_EQ(button->curState, LuaButton::ButtonState::LONG_PRESS);
  es->SimulatePointerMove({680, 360});
  es->SimulatePointerMove({700, 360});
  es->SimulatePointerUp({700, 360});
  EXPECT_EQ(Log(), "drag|t|d1|680.0|360.0|data;drag|t|d1|700.0|360.0|data;end|t|d1|data");
  ClearLog();
  Drag(640, 720);  // a plain drag begins
  EXPECT_EQ(Log().substr(0, 15), "begin|t|d1|data");
}

TEST_F(ButtonTest, AddEventWithOnlyAClickKeepsTheRestAndTakesTheNewData) {
  auto button = target->AddComponent<LuaButton>();
  state.Set("b", button);
  Run("b:AddEvent(t, d1, on('click'), on('long'), on('down'), on('up'))");
  // One self table, one data table and four functions make 6.
  EXPECT_EQ(Held(), 6);
  Run("b:AddEvent(nil, d2, on('click2'))");
  // The new click and d2 take the places of the old click and d1, and the missing self keeps t, so
  // the count doesn't change.
  EXPECT_EQ(Held(), 6) << "the old click and the old data are released";
  es->SimulateClick({640, 360});
  // No frame runs between press and release, so the held time is 0.0. The target has no
  // BtnAudioComponent here, and the sound id is -1.
  EXPECT_EQ(Log(), "down|t|d2;up|t|0.0|d2;click2|t|d2;sound|-1");
  Run("b:AddDropEvent(t, nil, on('drop'))");
  engine::Object::DestroyImmediate(target);
  EXPECT_EQ(Held(), 0) << "the end of life releases every reference";
}

TEST_F(ButtonTest, TheDragBarMovesThePanelInCanvasUnitsAndSnapsBack) {
  // The bar sits two levels below the panel it moves, with UI in between; mPanel is checked
  // against this panel further down.
  auto panel = testing::MakeRect(canvas, "Panel", {0, 0}, {1, 1}, {0, 0});
  auto ui = testing::MakeRect(panel, "UI", {0, 0}, {1, 1}, {0, 0});
  auto bar = testing::MakeRect(ui, "Bar", {0, 0}, {0, 1}, {20, 0});
  auto uiRoot = GameObject::Create("UIRoot");
  uiRoot->AddComponent<engine::CanvasScaler>()->referenceResolution = {1280, 720};
  GameApp::SetUIRootProvider([uiRoot] { return uiRoot; });
  engine::Screen::SetResolution(1920, 1080);
  auto camera = GameObject::Create("Camera");
  camera->set_tag("MainCamera");
  camera->AddComponent<engine::Camera>();
  auto drag = bar->AddComponent<LuaDragComponent>();
  // The component picks up its widths during this frame. The provider and the resolution are put
  // back straight after it, and the checks below still expect 1280 and 1920.
  Frame();
  GameApp::SetUIRootProvider({});
  engine::Screen::SetResolution(1280, 720);
  ASSERT_EQ(drag->mPanel, panel->GetComponent<engine::RectTransform>());
  EXPECT_FLOAT_EQ(drag->mResolutionX, 1280) << "the UI root's reference width";
  EXPECT_FLOAT_EQ(drag->mPixelX, 1920) << "the main camera's pixel width";
  state.Set("drag", drag);
  Run(R"lua(
    keep = true
    drag:AddDragCallback(function(pos, pixelX) record('begin', pos.x, pixelX) return true end,
                         function(pos, resolutionX) record('end', pos.x, resolutionX) return keep end)
    drag:AddDragCallback(nil, function() end)
  )lua");
  // The call with a nil begin is refused with an error, and the first pair stays in use, as the
  // recorded texts at the end show.
  EXPECT_EQ(capture.Count(LogType::Error, "beginDrag is null or endDrag is null"), 1);
  engine::PointerEventData data;
  auto at = [&](float x) -> engine::PointerEventData& {
    data.position = {x, 0};
    return data;
  };
  EXPECT_TRUE(drag->OnBeginDragFunc(at(100)));
  drag->OnDrag(at(196));
  // Pixels become canvas units by 1280 / 1920: a move from 100 to 196 is 96 px, or 64 units.
  EXPECT_NEAR(panel->transform().localPosition().x, 64, 1e-3) << "96 px of 1920 on a 1280 width";
  drag->OnEndDrag(at(196));
  EXPECT_NEAR(panel->transform().localPosition().x, 64, 1e-3);
  panel->transform().set_localPosition({0, 5, 0});
  drag->OnBeginDragFunc(at(500));
  drag->OnDrag(at(400));
  EXPECT_EQ(panel->transform().localPosition(), Vector3(0, 5, 0)) << "no step left of 0";
  panel->transform().set_localPosition({30, 5, 0});
  drag->OnDrag(at(310));
  // From 400 to 310 is 90 px, or 60 units, more than the 30 the panel has left, so it stops at 0
  // instead of going to -30.
  EXPECT_EQ(panel->transform().localPosition(), Vector3(0, 5, 0)) << "stops at x 0";
  Run("keep = false");
  drag->OnEndDrag(at(310));
  // The panel goes to the origin and not to where the drag began: its y was 5 and becomes 0.
  EXPECT_EQ(panel->transform().localPosition(), Vector3(0, 0, 0)) << "endDrag false snaps back";
  EXPECT_FALSE(drag->mActive);
  // The begin function gets the pointer's position and the end function the panel's: the first end
  // reports 64 although the pointer is at 196.
  EXPECT_EQ(Log(), "begin|100|1920;end|64|1280;begin|500|1920;end|0|1280");
  engine::Object::DestroyImmediate(bar);
  EXPECT_EQ(Held(), 0);
}

TEST_F(ButtonTest, TheNormalButtonScalesDownWhileHeldAndBackOnRelease) {
  target->GetComponent<engine::RectTransform>()->set_anchoredPosition({30, 40});
  auto button = target->AddComponent<LuaNormalButton>();
  // Start runs in this frame and adds the controller; before it there is no tween to look at.
  Frame();
  auto tween = target->GetComponent<Tween::TweenController>();
  ASSERT_TRUE(tween);
  EXPECT_FLOAT_EQ(tween->time, 0.05f);
  // The target was moved by (30, 40) from the middle of the screen at (640, 360), so the press has
  // to follow it to (670, 400).
  es->SimulatePointerDown({670, 400});
  EXPECT_EQ(tween->fromPos, Vector3(30, 40, 0));
  // Half of the 0.05 s tween, so the scale is halfway between 1 and 0.9.
  Frame(0.025f);
  EXPECT_NEAR(target->transform().localScale().x, 0.95f, 1e-3) << "halfway";
  Frames(3, 0.025f);
  EXPECT_NEAR(target->transform().localScale().x, 0.9f, 1e-4);
  EXPECT_EQ(target->GetComponent<engine::RectTransform>()->anchoredPosition(),
            engine::Vector2(30, 40));
  EXPECT_TRUE(tween->objAttributeList().empty()) << "the record ended";
  es->SimulatePointerUp({670, 400});
  EXPECT_EQ(target->transform().localScale(), Vector3(1, 1, 1));
}

TEST_F(ButtonTest, PointerButtonReportsItsObjectsAndNothingAfterDisposeAll) {
  auto button = target->AddComponent<LuaPointerButton>();
  state.Set("p", button);
  // The second call gives no self, so the click still receives t from the first.
  Run("p:AddPointerClick(t, on('down'), on('up')) p:AddClick(nil, on('click'))");
  EXPECT_EQ(capture.Count(LogType::Log, "is not activated"), 0);
  es->SimulateClick({640, 360});
  EXPECT_EQ(Log(), "down|t|Target;up|t|Target|Target;click|t|Target");
  Run("p:DisposeAll()");
  EXPECT_EQ(Held(), 0);
  ClearLog();
  es->SimulateClick({640, 360});
  EXPECT_EQ(Log(), "");

  auto a = GameObject::Create("A");
  auto b = testing::MakeRect(a, "B", {0, 0}, {1, 1}, {0, 0});
  // Done before the component is added, so the button under A never wakes and the message is
  // logged.
  a->SetActive(false);
  auto c = testing::MakeRect(b, "C", {0, 0}, {1, 1}, {0, 0});
  auto idle = c->AddComponent<LuaPointerButton>();
  state.Set("idle", idle);
  Run("idle:AddClick(t, on('click'))");
  // The path has room for four ancestors, and C has two; the missing ones leave the two leading
  // slashes.
  EXPECT_EQ(capture.Count(LogType::Log, "This GameObject(//A/B/C) is not activated"), 1);
  // The table t and the click function.
  EXPECT_EQ(Held(), 2) << "it still registers";
  // A string in place of a function is refused with an error that names the method.
  EXPECT_NE(ErrorOf("idle:AddClick(t, 'x')").find("AddClick"), std::string::npos);
}

}  // namespace
}  // namespace Korvane

/*
 * Tests the drag forwarder with simulated pointer input and the side bar with direct calls. The
 * fixture creates the engine loop first, then the event system and canvas that need it. The
 * recording window turns each callback into a line of text, so order, count and positions can be
 * compared together.
 */
#include "editor/ui/ui_base.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/engine_loop.h"
#include "engine/ui/toolkit.h"
#include "testing/ui_elements.h"

namespace com::korvane::tools {
namespace {

using Korvane::testing::MakeCanvas;
using Korvane::testing::MakeRect;
using ::testing::ElementsAre;

// Writes coordinates without decimals, so a position reads as in "drag (670, 360, 0)".
class RecordingWindow final : public UIBase {
  ENGINE_TYPE(RecordingWindow, "Tests.RecordingWindow")
  std::vector<std::string> calls;
  void OnDragBegin(engine::Vector3 p) override { calls.push_back("begin " + p.ToString(0)); }
  void OnDrag(engine::Vector3 p) override { calls.push_back("drag " + p.ToString(0)); }
  void OnDragEnd(engine::Vector3 p) override { calls.push_back("end " + p.ToString(0)); }
};

class EditorWindowTest : public ::testing::Test {
 protected:
  engine::EngineLoop loop;
  engine::Handle<engine::EventSystem> es =
      engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
  engine::Handle<engine::GameObject> canvas = MakeCanvas();
};

TEST_F(EditorWindowTest, DragForwarderCallsBeginOnceDragPerMoveAndEndOnce) {
  auto window_go = MakeRect(canvas, "Window", {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 200});
  auto window = window_go->AddComponent<RecordingWindow>();
  auto bar = MakeRect(window_go, "Bar", {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 40});
  bar->AddComponent<engine::Image>();
  // The forwarder sits on the bar but its target is the parent window, which is what receives the
  // calls.
  bar->AddComponent<UIDrag>()->target = window;

  // One press, two moves and one release, so exactly one begin, two drags and one end are
  // expected.
  es->SimulatePointerDown({640, 360});
  es->SimulatePointerMove({670, 360});
  es->SimulatePointerMove({690, 370});
  es->SimulatePointerUp({690, 370});
  ASSERT_GE(window->calls.size(), 3u);
  // Only the prefix is compared, which leaves the position reported at the start of the drag open.
  EXPECT_EQ(window->calls.front().rfind("begin", 0), 0u);
  EXPECT_EQ(window->calls.back(), "end (690, 370, 0)");
  int drags = 0;
  // rfind with position 0 matches only at the start of the text, and the bool adds 1 for each
  // match.
  for (const auto& c : window->calls) drags += c.rfind("drag", 0) == 0;
  EXPECT_EQ(drags, 2);
  EXPECT_THAT(std::vector<std::string>(window->calls.begin() + 1, window->calls.end() - 1),
              ElementsAre("drag (670, 360, 0)", "drag (690, 370, 0)"));
}

TEST_F(EditorWindowTest, SideBarTogglesShowsAndHides) {
  auto bar_go = MakeRect(canvas, "ItemBar", {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 400}, {500, 0});
  auto button = MakeRect(bar_go, "btnRecover", {0.5f, 0.5f}, {0.5f, 0.5f}, {40, 40});
  button->AddComponent<engine::Button>();
  // Unequal scales on x and y show that only the x axis is mirrored for the default Left
  // direction.
  button->transform().set_localScale({2, 3, 1});
  auto bar = bar_go->AddComponent<UIRecover>();
  const engine::Vector3 home = bar_go->transform().localPosition();

  // The bar is 200 wide, so the first click moves it 200 to the left and the second brings it
  // back.
  bar->OnClickRecover();
  EXPECT_FLOAT_EQ(bar_go->transform().localPosition().x, home.x - 200);
  EXPECT_EQ(button->transform().localScale(), engine::Vector3(2, 3, 1));
  bar->OnClickRecover();
  EXPECT_EQ(bar_go->transform().localPosition(), home);
  EXPECT_EQ(button->transform().localScale(), engine::Vector3(-2, 3, 1));

  // Hide on a collapsed bar only deactivates it; Show on an expanded one
  // only activates it.
  bar->OnClickRecover();
  const engine::Vector3 collapsed = bar_go->transform().localPosition();
  bar->Hide();
  EXPECT_FALSE(bar_go->activeSelf());
  EXPECT_EQ(bar_go->transform().localPosition(), collapsed);
  bar->Show();
  EXPECT_TRUE(bar_go->activeSelf());
  EXPECT_EQ(bar_go->transform().localPosition(), home);
  bar->Hide();
  EXPECT_EQ(bar_go->transform().localPosition(), collapsed);
  // The flag is cleared by hand while the bar stands at its collapsed position. Show then takes it
  // for expanded and only activates it, so the position must not change.
  bar->isRecover = false;
  bar->Show();
  EXPECT_TRUE(bar_go->activeSelf());
  EXPECT_EQ(bar_go->transform().localPosition(), collapsed);
}

}  // namespace
}  // namespace com::korvane::tools

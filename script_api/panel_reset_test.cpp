// The panel reset as the client's start-up connects it: the UI components'
// script references below a panel are released.

#include <gtest/gtest.h>

#include <string>

#include "script_api/lua_helper.h"
#include "script_api/script_api.h"
#include "testing/ui_elements.h"
#include "testing/ui_script_test.h"
#include "ui/lists/chat_list.h"
#include "ui/bridge/lua_button.h"
#include "ui/lists/ui_loop_list.h"
#include "ui/bridge/ui_tab_util.h"

namespace Korvane {
namespace {

// Fills a panel with script-driven components, lets a Lua script hand them tables and functions,
// and checks that one reset of the panel lets go of them. ConnectScriptApi has to run first,
// because LuaHelper reaches the components through the dispose actions set there. Held() is read
// before and after the reset, so the final zero cannot come from a script that stored nothing.
class PanelResetTest : public testing::UiScriptTest {};

TEST_F(PanelResetTest, TheResetReleasesPointerButtonsAndTabBarsBelowThePanel) {
  ConnectScriptApi();
  auto panel = testing::MakeRect({}, "Panel", {0, 0}, {1, 1}, {0, 0});
  auto bar = testing::MakeRect(panel, "Bar", {0, 0}, {1, 1}, {0, 0});
  testing::MakeRect(bar, "Tab1", {0, 0}, {1, 1}, {0, 0});
  auto item = testing::MakeRect(bar, "Item", {0, 0}, {1, 1}, {0, 0});
  state.Set("tabs", bar->AddComponent<UITabUtil>());
  state.Set("pointer", item->AddComponent<LuaPointerButton>());
  Run(R"lua(
    local t = {}
    tabs:Init(function() end, t)
    pointer:AddPointerClick(t, function() end, function() end)
    pointer:AddClick(t, function() end)
  )lua");
  // Six fits the four functions plus the table t twice, once for the tab bar and once for the
  // button, although the script passes t three times.
  EXPECT_EQ(Held(), 6);
  LuaHelper::ResetAllBehaviour(panel);
  EXPECT_EQ(Held(), 0);
}

// A scroll view under `parent` whose content holds one 100 x 50 cell.
engine::Handle<engine::GameObject> MakeScrollView(const engine::Handle<engine::GameObject>& parent,
                                                  const std::string& name) {
  // The view is 200 high and a cell 50, so the three cells of ShowList(3) take 150 and fit without
  // scrolling.
  auto view = testing::MakeRect(parent, name, {0, 0}, {0, 0}, {100, 200});
  auto scroll = view->AddComponent<engine::ScrollRect>();
  auto content = testing::MakeRect(view, "Content", {0, 1}, {1, 1}, {0, 0}, {0, 0}, {0, 1});
  scroll->content = content->GetComponent<engine::RectTransform>();
  testing::MakeRect(content, "Cell", {0, 1}, {0, 1}, {100, 50});
  return view;
}

TEST_F(PanelResetTest, TheResetReleasesTheListsAndChatListsBelowThePanel) {
  ConnectScriptApi();
  auto panel = testing::MakeRect({}, "Panel", {0, 0}, {1, 1}, {0, 0});
  auto box = testing::MakeRect(panel, "Box", {0, 0}, {1, 1}, {0, 0});
  auto list = MakeScrollView(box, "List")->AddComponent<UILoopList>();
  auto chat = MakeScrollView(panel, "Chat")->AddComponent<ChatList>();
  auto talk = testing::MakeRect(panel, "Talk", {0, 0}, {0, 0}, {100, 20});
  testing::MakeRect(talk, "Text", {0, 0}, {0, 0}, {100, 20})->AddComponent<engine::Text>();
  chat->TalkImage = talk;
  // Never used: the reset creates its list and finds nothing to release.
  auto unused = MakeScrollView(panel, "Unused")->AddComponent<UILoopList>();
  state.Set("list", list);
  state.Set("chat", chat);
  Run(R"lua(
    local t = {}
    list:Init(function() end, function() end, t)
    list:SetMovementEndCallBackFunc(function() end)
    list:ShowList(3)
    chat:Init(function() end, function() end, t)
    chat:ShowList('a|b')
  )lua");
  // list:Init and chat:Init account for three references each and the movement callback for one: 3
  // + 1 + 3 = 7. The ShowList calls add none.
  EXPECT_EQ(Held(), 7);
  LuaHelper::ResetAllBehaviour(panel);
  EXPECT_EQ(Held(), 0);
  // The zero above cannot show that the reset got as far as this component, which held nothing
  // before; its newly made list does.
  EXPECT_TRUE(unused->heldList());
}

}  // namespace
}  // namespace Korvane

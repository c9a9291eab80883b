// The panel reset as the client's start-up connects it: the UI components'
// script references below a panel are released.

#include <gtest/gtest.h>

#include "script_api/lua_helper.h"
#include "script_api/script_api.h"
#include "testing/ui_elements.h"
#include "testing/ui_script_test.h"
#include "ui/lua_button.h"
#include "ui/ui_tab_util.h"

namespace Korvane {
namespace {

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
  EXPECT_EQ(Held(), 6);
  LuaHelper::ResetAllBehaviour(panel);
  EXPECT_EQ(Held(), 0);
}

}  // namespace
}  // namespace Korvane

/*
 * Exercises UITabUtil on a bar of four tabs, mostly through script snippets. SetUp attaches the
 * component but does not call Init, so each test starts it with the arguments it needs. Clicks are
 * simulated by invoking a button's onClick, and the results are read from the recorded log, the
 * markers, the tab positions and the count of held references.
 */
#include "ui/bridge/ui_tab_util.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/ui_elements.h"
#include "testing/ui_script_test.h"
#include "ui/bridge/novice_guide_component.h"

namespace Korvane {
namespace {

using engine::GameObject;
using engine::Handle;
using engine::LogType;

// Tabs "Tab1" to "Tab4" at x 0, 100, 200, 300, each with a marker
// "selected", plus an inactive child between them.
class TabTest : public testing::UiScriptTest {
 protected:
  void SetUp() override {
    UiScriptTest::SetUp();
    bar = testing::MakeRect({}, "Bar", {0, 0}, {1, 1}, {0, 0});
    for (int i = 1; i <= 4; ++i) {
      auto tab =
          testing::MakeRect(bar, "Tab" + std::to_string(i), {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 40});
      tab->transform().set_localPosition({100.0f * (i - 1), 0, 0});
      testing::MakeRect(tab, "selected", {0, 0}, {1, 1}, {0, 0});
      // The ids run from 11 to 14, so a sound in the log identifies its tab.
      tab->AddComponent<BtnAudioComponent>()->audioID = 10 + i;
      tabs.push_back(tab);
      // Placed between Tab2 and Tab3, so counting it as a tab would shift the numbers of the last
      // two.
      if (i == 2) testing::MakeRect(bar, "Hidden", {0, 0}, {1, 1}, {0, 0})->SetActive(false);
    }
    util = bar->AddComponent<UITabUtil>();
    state.Set("tabs", util);
    Run("t = {name = 't'} function onTab(self, n) record('tab', self.name, n) end");
    // Read last, so that references created by the setup belong to the starting count.
    base = state.LiveReferences();
  }

  bool Marked(int i) {
    return tabs[i - 1]->transform().Find("selected")->gameObject()->activeSelf();
  }
  float X(int i) { return tabs[i - 1]->transform().localPosition().x; }

  Handle<GameObject> bar;
  std::vector<Handle<GameObject>> tabs;
  Handle<UITabUtil> util;
};

TEST_F(TabTest, ClickingTheSecondTabMarksItAndTellsTheScriptAfterTheSound) {
  Run("tabs:Init(onTab, t)");
  ASSERT_EQ(util->_tabList.size(), 4u) << "the inactive child is not a tab";
  tabs[1]->GetComponent<engine::Button>()->onClick.Invoke();
  // The order matters: the listener posts the sound, here 10 + 2, before Select reaches the
  // script.
  EXPECT_EQ(Log(), "sound|12;tab|t|2");
  EXPECT_FALSE(Marked(1));
  EXPECT_TRUE(Marked(2));
  EXPECT_FALSE(Marked(3));
  EXPECT_FALSE(Marked(4));
  ClearLog();
  // A second Init on the same bar, now with a plain function and no table, checks that nothing of
  // the first call survives.
  Run("tabs:Init(function(n) record('plain', n) end) tabs:SelectOne(4)");
  EXPECT_EQ(Log(), "plain|4") << "no sound, no table";
  EXPECT_EQ(Held(), 1) << "the earlier function and table are released";
  Run("tabs:DisposeAll()");
  tabs[0]->GetComponent<engine::Button>()->onClick.Invoke();
  // The log was not cleared, so the earlier entry comes first and the click adds just its sound.
  EXPECT_EQ(Log(), "plain|4;sound|11") << "the listener stays and calls nothing";
  EXPECT_EQ(Held(), 0);
}

TEST_F(TabTest, HiddenTabsCloseRanksAndDisplayAllRestoresThem) {
  Run("tabs:Init(onTab, t) tabs:SetOneVisible(2, false)");
  EXPECT_FALSE(tabs[1]->activeSelf());
  EXPECT_FLOAT_EQ(X(3), 100);
  EXPECT_FLOAT_EQ(X(4), 200);
  Run("tabs:HiddenAll()");
  EXPECT_FALSE(tabs[0]->activeSelf());
  Run("tabs:DisplayAll()");
  // Tab 3 must return to 200, its home, and not stay at the 100 it had while tab 2 was hidden.
  for (int i = 1; i <= 4; ++i) {
    EXPECT_TRUE(tabs[i - 1]->activeSelf());
    EXPECT_FLOAT_EQ(X(i), 100.0f * (i - 1));
  }
}

TEST_F(TabTest, AddclickFalseLeavesTheClicksToTheScript) {
  Run("t.addclick = false tabs:Init(onTab, t)");
  EXPECT_FALSE(tabs[0]->GetComponent<engine::Button>()) << "no button, no listener";
  // With no button to compare, this selection goes through the fallback index, 2 for tab 3.
  Run("tabs:SelectOne(3)");
  EXPECT_EQ(Log(), "tab|t|3");
  EXPECT_TRUE(Marked(3));
  EXPECT_FALSE(Marked(1));
}

TEST_F(TabTest, BadNumbersAndANeverActiveBarAreReported) {
  Run("tabs:Init(onTab, t)");
  // 0 and 5 lie just outside the range at either end; the third call checks that the other
  // operation puts its own name in the error.
  for (const char* call :
       {"tabs:SelectOne(0)", "tabs:SelectOne(5)", "tabs:SetOneVisible(9, true)"}) {
    const std::string error = ErrorOf(call);
    EXPECT_NE(error.find(std::string(call).find("Select") != std::string::npos ? "SelectOne"
                                                                               : "SetOneVisible"),
              std::string::npos)
        << error;
    EXPECT_NE(error.find("outside 1 to 4"), std::string::npos) << error;
  }
  EXPECT_NE(ErrorOf("tabs:SelectOne('x')").find("SelectOne"), std::string::npos);
  auto idle = GameObject::Create("Idle");
  // Switched off before the component is added, so Awake has not run when Init looks at awoken_.
  idle->SetActive(false);
  auto idleTabs = idle->AddComponent<UITabUtil>();
  idleTabs->Init({}, {});
  EXPECT_EQ(capture.Count(LogType::Error, "This GameObject(Idle) is not activated"), 1);
  EXPECT_TRUE(idleTabs->_tabList.empty());
}

}  // namespace
}  // namespace Korvane

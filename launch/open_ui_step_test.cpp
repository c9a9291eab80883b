// The panel step on a later pass of the launcher: a launch panel that is
// already open is kept, and the black panel and the native splash still go.

#include <gtest/gtest.h>

#include <memory>

#include "launch/launcher_test_support.h"
#include "launch/steps/early_steps.h"
#include "platform/sdk/platform_activity.h"

namespace Korvane::testing {
namespace {

using Core::Launch::Runtime::LauncherOperation;
using Core::Launch::Runtime::OpenUI;

TEST_F(LaunchTest, ALaunchPanelFoundOpenStillEndsTheBlackPanelAndTheSplash) {
  auto activity = std::make_shared<LocalPlatformActivity>();
  PlatformActivity::SetCurrent(activity);
  ASSERT_NO_FATAL_FAILURE(MakePackage());
  Launcher::Instance()->Init();
  Frames(3);
  auto& ui = UiManager::Instance();
  auto launchPanel = ui.GetUI(UIDefine::eLaunchPanel);
  ASSERT_TRUE(launchPanel);
  EXPECT_EQ(activity->CallCount("HideSplash"), 1);

  struct Case {
    const char* what;
    bool blackOpen;
  };
  for (const Case& c : {Case{"black panel open", true}, Case{"black panel closed", false}}) {
    if (c.blackOpen) {
      ASSERT_TRUE(ui.OpenUI(UIDefine::eBlackPanel)) << c.what;
    }
    activity->ClearCalls();
    log.Clear();
    OpenUI step;
    EXPECT_EQ(step.Init(false), LauncherOperation::NextStep) << c.what;
    EXPECT_FALSE(ui.GetUI(UIDefine::eBlackPanel)) << c.what;
    EXPECT_EQ(activity->CallCount("HideSplash"), 1) << c.what;
    EXPECT_EQ(Count("Open LaunchPanel"), 0) << c.what;
    EXPECT_TRUE(ui.GetUI(UIDefine::eLaunchPanel) == launchPanel) << c.what << ": the same panel";
  }
}

}  // namespace
}  // namespace Korvane::testing

// The safe-area adaptation as the launcher runs it: the environment step
// loads the device table and builds the UI root, and the launch panel's
// binding fits its background and sets up the root's scaler for the screen.

#include <gtest/gtest.h>

#include "engine/ui/toolkit.h"
#include "launch/launcher_test_support.h"
#include "launch/ui_component.h"

namespace Korvane::testing {
namespace {

using Core::Launch::Runtime::UIDefine;
using Core::Launch::Runtime::UiManager;

class SafeScreenLaunchTest : public LaunchTest {
 protected:
  // The client registers the UI types before it launches (app/vantor), so
  // the UI root's template sets its scaler up.
  SafeScreenLaunchTest() { engine::RegisterUiComponents(); }

  void Launch() {
    ASSERT_NO_FATAL_FAILURE(MakePackage());
    Launcher::Instance()->Init();
    Frames(3);
    ASSERT_TRUE(UiManager::Instance().UIRoot);
    scaler = UiManager::Instance().UIRoot->GetComponent<engine::CanvasScaler>();
    ASSERT_TRUE(scaler);
    auto panel = UiManager::Instance().GetUI(UIDefine::eLaunchPanel);
    ASSERT_TRUE(panel);
    engine::Transform* bg_tf = panel->transform().Find("RawImage");
    ASSERT_NE(bg_tf, nullptr);
    bg = bg_tf->gameObject()->GetComponent<engine::RectTransform>();
  }

  engine::Handle<engine::CanvasScaler> scaler;
  engine::Handle<engine::RectTransform> bg;
};

TEST_F(SafeScreenLaunchTest, ANotchedScreenSetsUpTheRootAndTheLaunchPanel) {
  engine::Screen::SetResolution(2436, 1125);
  engine::Screen::SetSafeArea(engine::Rect(132, 63, 2172, 1062));
  ASSERT_NO_FATAL_FAILURE(Launch());
  EXPECT_TRUE(UISafeScreen::haveSet);
  EXPECT_EQ(scaler->referenceResolution, engine::Vector2(1559, 720));
  EXPECT_EQ(scaler->matchWidthOrHeight, 0.0f);
  EXPECT_NEAR(UISafeScreen::runtimeSafeScreen.anchorMin.x, 0.05f, 1e-6f);
  EXPECT_NEAR(UISafeScreen::runtimeSafeScreen.anchorMax.x, 0.95f, 1e-6f);
  EXPECT_EQ(bg->sizeDelta(), engine::Vector2(0, 877));
  EXPECT_EQ(bg->anchorMin(), engine::Vector2(0, 0.5f));
}

TEST_F(SafeScreenLaunchTest, AFourByThreeScreenMatchesTheHeight) {
  engine::Screen::SetResolution(1024, 768);
  ASSERT_NO_FATAL_FAILURE(Launch());
  EXPECT_EQ(scaler->referenceResolution, engine::Vector2(1280, 960));
  EXPECT_EQ(scaler->matchWidthOrHeight, 1.0f);
  EXPECT_EQ(bg->sizeDelta(), engine::Vector2(1707, 0));
  EXPECT_EQ(bg->anchorMax(), engine::Vector2(0.5f, 1));
}

TEST_F(SafeScreenLaunchTest, TheDesignScreenKeepsTheRootAsConfigured) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  EXPECT_FALSE(UISafeScreen::haveSet);
  EXPECT_EQ(scaler->referenceResolution, engine::Vector2(1280, 720));
  EXPECT_EQ(bg->anchorMax(), engine::Vector2(1, 1));
  EXPECT_EQ(bg->sizeDelta(), engine::Vector2(0, 0));
}

TEST_F(SafeScreenLaunchTest, TheDeviceTableOfThePackageOverridesThePlatformsSafeArea) {
  auto values = engine::SystemInfo::Get();
  values.deviceModel = "VANTOR notch phone";  // the demo table's row, letter case aside
  engine::SystemInfo::Set(values);
  engine::Screen::SetResolution(2436, 1125);
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_TRUE(UISafeScreen::m_SafeAreaConfig);
  EXPECT_EQ(UISafeScreen::safeAreaRect, engine::Rect(80, 0, 2436 - 160, 1125));
  EXPECT_NEAR(UISafeScreen::runtimeSafeScreen.anchorMin.x, 80.0f / 2436.0f, 1e-6f);
}

}  // namespace
}  // namespace Korvane::testing

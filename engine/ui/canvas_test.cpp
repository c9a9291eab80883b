/*
 * Checks canvas scaling, sorting and root lookup, and how canvas groups switch interaction off.
 * Each test builds a small object tree beside a live engine loop, changes public fields or calls
 * setters, and reads the result straight back without stepping a frame, so the expected values
 * rest on getters that compute on demand. The scaler test runs one canvas through a table of
 * screens; the others set up a single situation and change it step by step.
 */
#include "engine/ui/canvas.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/runtime/application.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "testing/ui_elements.h"

namespace engine {
namespace {

using namespace Korvane::testing;

class CanvasTest : public ::testing::Test {
 protected:
  EngineLoop loop;
};

// One screen and scaler set-up with the factor it must give; name labels a failure through
// SCOPED_TRACE.
struct ScalerCase {
  const char* name;
  CanvasScaler::ScaleMode mode;
  CanvasScaler::ScreenMatchMode match_mode;
  int screen_w, screen_h;
  Vector2 reference;
  float match;
  float expected;
};

TEST_F(CanvasTest, ScalerFactorFollowsTheScreen) {
  using Mode = CanvasScaler::ScaleMode;
  using Match = CanvasScaler::ScreenMatchMode;
  // Where both axes scale alike, as with 1920x1080 over 1280x720, the factor must be 1.5 whatever
  // the match weight, here 0.3. The 2436x1125 rows separate the axes: 1.903 by width, 1.5625 by
  // height and about 1.724 halfway. On 1024x768 the ratios are 0.8 and 1.067, so Expand and Shrink
  // must differ. The last row has a zero reference width and checks the fallback to 1.
  const ScalerCase cases[] = {
      {"constant pixel size",
       Mode::ConstantPixelSize,
       Match::MatchWidthOrHeight,
       1920,
       1080,
       {1280, 720},
       0,
       2.0f},
      {"reference screen",
       Mode::ScaleWithScreenSize,
       Match::MatchWidthOrHeight,
       1280,
       720,
       {1280, 720},
       0,
       1.0f},
      {"same aspect, larger",
       Mode::ScaleWithScreenSize,
       Match::MatchWidthOrHeight,
       1920,
       1080,
       {1280, 720},
       0.3f,
       1.5f},
      {"wide screen, match width",
       Mode::ScaleWithScreenSize,
       Match::MatchWidthOrHeight,
       2436,
       1125,
       {1280, 720},
       0,
       2436.0f / 1280.0f},
      {"wide screen, match height",
       Mode::ScaleWithScreenSize,
       Match::MatchWidthOrHeight,
       2436,
       1125,
       {1280, 720},
       1,
       1125.0f / 720.0f},
      {"wide screen, halfway (geometric mean)",
       Mode::ScaleWithScreenSize,
       Match::MatchWidthOrHeight,
       2436,
       1125,
       {1280, 720},
       0.5f,
       std::sqrt(2436.0f / 1280.0f * 1125.0f / 720.0f)},
      {"expand takes the smaller ratio",
       Mode::ScaleWithScreenSize,
       Match::Expand,
       1024,
       768,
       {1280, 720},
       0,
       0.8f},
      {"shrink takes the larger ratio",
       Mode::ScaleWithScreenSize,
       Match::Shrink,
       1024,
       768,
       {1280, 720},
       0,
       768.0f / 720.0f},
      {"empty reference resolution",
       Mode::ScaleWithScreenSize,
       Match::MatchWidthOrHeight,
       1280,
       720,
       {0, 720},
       0,
       1.0f},
  };
  auto go = MakeCanvas();
  auto canvas = go->GetComponent<Canvas>();
  auto scaler = go->AddComponent<CanvasScaler>();
  // Only the constant pixel row should show this 2; the other rows prove it is ignored in their
  // mode.
  scaler->scaleFactor = 2.0f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen::SetResolution(c.screen_w, c.screen_h);
    scaler->uiScaleMode = c.mode;
    scaler->screenMatchMode = c.match_mode;
    scaler->referenceResolution = c.reference;
    scaler->matchWidthOrHeight = c.match;
    EXPECT_NEAR(scaler->ComputeScaleFactor(), c.expected, 1e-4f);
    EXPECT_NEAR(canvas->scaleFactor(), c.expected, 1e-4f);
  }
  // A switched-off scaler leaves the canvas's own factor.
  scaler->set_enabled(false);
  EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1.0f);
}

TEST_F(CanvasTest, PhysicalSizeUsesTheScreenDpi) {
  auto go = MakeCanvas();
  auto scaler = go->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = CanvasScaler::ScaleMode::ConstantPhysicalSize;
  scaler->physicalUnit = CanvasScaler::Unit::Inches;
  Screen::set_dpi(320);
  // One unit is an inch, so the factor is the dpi itself.
  EXPECT_FLOAT_EQ(scaler->ComputeScaleFactor(), 320.0f);
  scaler->physicalUnit = CanvasScaler::Unit::Points;
  EXPECT_FLOAT_EQ(scaler->ComputeScaleFactor(), 320.0f / 72.0f);
}

TEST_F(CanvasTest, NestedCanvasesSortByTheirOwnOrderOnlyWhenOverriding) {
  auto root = MakeCanvas("Root", 5);
  auto panel = GameObject::Create("Panel");
  panel->transform().SetParent(&root->transform(), false);
  auto nested = panel->AddComponent<Canvas>();
  nested->sortingOrder = 40;
  auto inner = GameObject::Create("Inner");
  inner->transform().SetParent(&panel->transform(), false);
  auto innermost = inner->AddComponent<Canvas>();

  auto root_canvas = root->GetComponent<Canvas>();
  EXPECT_TRUE(root_canvas->isRootCanvas());
  EXPECT_FALSE(nested->isRootCanvas());
  EXPECT_EQ(&innermost->rootCanvas(), root_canvas.Get());
  EXPECT_EQ(nested->parentCanvas(), root_canvas.Get());
  // Neither nested canvas overrides sorting yet, so the walk passes both and ends at the root; the
  // order of 40 plays no part.
  EXPECT_EQ(&innermost->sortingCanvas(), root_canvas.Get());

  nested->overrideSorting = true;
  EXPECT_EQ(&nested->sortingCanvas(), nested.Get());
  // Innermost still does not override, so it now stops at its nearest overriding ancestor.
  EXPECT_EQ(&innermost->sortingCanvas(), nested.Get());

  // A nested canvas is laid out as an element, not sized to the screen.
  EXPECT_EQ(panel->GetComponent<RectTransform>()->drivingCanvas(), nullptr);
  EXPECT_FLOAT_EQ(panel->GetComponent<RectTransform>()->rect().width, 100.0f);
}

TEST_F(CanvasTest, ScaleFactorRefusesNonPositiveValues) {
  auto canvas = MakeCanvas()->GetComponent<Canvas>();
  LogCapture log;
  canvas->set_scaleFactor(0.0f);
  // NaN must be refused as well; a plain factor <= 0 test would let it through.
  canvas->set_scaleFactor(std::nanf(""));
  EXPECT_EQ(log.Count(LogType::Error, "scaleFactor"), 2);
  EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1.0f);
  canvas->set_scaleFactor(2.0f);
  EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2.0f);
  // 640 canvas units at 2 pixels each cover a screen 1280 pixels wide.
  EXPECT_FLOAT_EQ(canvas->GetComponent<RectTransform>()->rect().width, 640.0f);
}

TEST_F(CanvasTest, CanvasGroupsAllowInteractionUpToAnIgnoringGroup) {
  auto top = GameObject::Create("top");
  auto middle = GameObject::Create("middle");
  auto leaf = GameObject::Create("leaf");
  middle->transform().SetParent(&top->transform(), false);
  leaf->transform().SetParent(&middle->transform(), false);
  EXPECT_TRUE(CanvasGroupsAllowInteraction(*leaf));

  auto blocking = top->AddComponent<CanvasGroup>();
  blocking->interactable = false;
  EXPECT_FALSE(CanvasGroupsAllowInteraction(*leaf));

  auto ignoring = middle->AddComponent<CanvasGroup>();
  ignoring->ignoreParentGroups = true;
  EXPECT_TRUE(CanvasGroupsAllowInteraction(*leaf));
  // The walk only goes up, so the ignoring group below top does not shield top itself.
  EXPECT_FALSE(CanvasGroupsAllowInteraction(*top));

  ignoring->set_enabled(false);
  // A disabled group is skipped along with its ignoreParentGroups, so the block from top counts
  // again.
  EXPECT_FALSE(CanvasGroupsAllowInteraction(*leaf));
}

}  // namespace
}  // namespace engine

/*
 * Checks the layout groups, the size fitter, text measurement and deferred rebuilds by comparing
 * the rectangles that elements end up with against hand-worked numbers. A typical test builds a
 * panel under the fixture's canvas, adds a group and children, forces a rebuild and only then
 * reads ScreenRect or the preferred sizes. Two tests run frames of the engine loop instead, to
 * show that layout also happens without a forced call. The children's own sizes mostly differ from
 * the expected ones, so a layout that did nothing would fail.
 */
#include "engine/ui/layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/engine_loop.h"
#include "testing/near.h"
#include "testing/ui_elements.h"

namespace engine {
namespace {

using namespace Korvane::testing;

class LayoutTest : public ::testing::Test {
 protected:
  // A 300 x 400 panel whose lower-left corner is at the screen's origin.
  Handle<GameObject> Panel() {
    // Anchors, position and pivot are all zero, so positions inside the panel can be compared with
    // ScreenRect directly.
    return MakeRect(canvas, "panel", {0, 0}, {0, 0}, {300, 400}, {0, 0}, {0, 0});
  }

  // Adds a centred child. A negative preferred_height means no LayoutElement is added, while 0
  // does add one, so tests that fetch the LayoutElement later must pass a height.
  Handle<GameObject> Child(const Handle<GameObject>& parent, const std::string& name, Vector2 size,
                           float preferred_height = -1.0f) {
    auto go = MakeRect(parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, size);
    if (preferred_height >= 0.0f)
      go->AddComponent<LayoutElement>()->set_preferredHeight(preferred_height);
    return go;
  }

  // Members are constructed in this order, so the loop exists before MakeCanvas runs and is
  // destroyed after the canvas handle.
  EngineLoop loop;
  Handle<GameObject> canvas = MakeCanvas();
};

TEST_F(LayoutTest, VerticalGroupStacksFromTheTopWithPaddingAndSpacing) {
  auto panel = Panel();
  auto group = panel->AddComponent<VerticalLayoutGroup>();
  // The order is left, right, top, bottom: x starts at 10, the width loses 10 + 20, and the first
  // child begins 30 below the top.
  group->padding = {10, 20, 30, 40};
  group->spacing = 5;
  // With expansion on, the height left over would be shared out and the children would not stay at
  // 60 and 100.
  group->childForceExpandHeight = false;
  auto a = Child(panel, "a", {50, 50}, 60);
  auto b = Child(panel, "b", {50, 50}, 100);
  LayoutRebuilder::ForceRebuildLayoutImmediate(panel->GetComponent<RectTransform>());

  // Width: the inner width (300 - 30); height: the preferred heights.
  ExpectNear(ScreenRect(a), Rect(10, 400 - 30 - 60, 270, 60));
  ExpectNear(ScreenRect(b), Rect(10, 400 - 30 - 60 - 5 - 100, 270, 100));
  EXPECT_FLOAT_EQ(group->preferredHeight(), 30 + 60 + 5 + 100 + 40);
  EXPECT_FLOAT_EQ(group->preferredWidth(), 10 + 0 + 20);  // the children want no width
}

// The preferred widths are 100 and 0, which leaves 200 of the panel's 300. The flexible weights 1
// and 2 split that into 66.7 and 133.3, so the children end at 166.7 and 133.3 and fill the panel
// exactly.
TEST_F(LayoutTest, ForcedExpansionSharesTheSurplus) {
  auto panel = Panel();
  auto group = panel->AddComponent<HorizontalLayoutGroup>();
  auto fixed = Child(panel, "fixed", {50, 50});
  fixed->AddComponent<LayoutElement>()->set_preferredWidth(100);
  auto stretchy = Child(panel, "stretchy", {50, 50});
  stretchy->AddComponent<LayoutElement>()->set_flexibleWidth(2);
  group->childForceExpandWidth = true;  // both get flexible at least 1
  LayoutRebuilder::ForceRebuildLayoutImmediate(panel->GetComponent<RectTransform>());
  // Surplus 200 shared 1 : 2 on top of the preferred widths.
  EXPECT_NEAR(ScreenRect(fixed).width, 100 + 200.0f / 3.0f, 1e-3f);
  EXPECT_NEAR(ScreenRect(stretchy).width, 400.0f / 3.0f, 1e-3f);
  // Across the stacking direction the child fills the panel's whole height instead of keeping its
  // own 50.
  EXPECT_FLOAT_EQ(ScreenRect(fixed).height, 400);
}

// With control and expansion off on both axes, the group only positions. Each child is centred on
// its own width: (300 - 100) / 2 = 100 for a and (300 - 60) / 2 = 120 for b.
TEST_F(LayoutTest, UncontrolledChildrenKeepTheirSizeAndFollowTheAlignment) {
  auto panel = Panel();
  auto group = panel->AddComponent<VerticalLayoutGroup>();
  group->childControlWidth = false;
  group->childControlHeight = false;
  group->childForceExpandWidth = false;
  group->childForceExpandHeight = false;
  group->childAlignment = TextAnchor::MiddleCenter;
  auto a = Child(panel, "a", {100, 40});
  auto b = Child(panel, "b", {60, 60});
  LayoutRebuilder::ForceRebuildLayoutImmediate(panel->GetComponent<RectTransform>());
  // The 100-high block is centred in 400: from 150 to 250 (screen y 250 down to 150).
  ExpectNear(ScreenRect(a), Rect(100, 210, 100, 40));
  ExpectNear(ScreenRect(b), Rect(120, 150, 60, 60));
}

TEST_F(LayoutTest, IgnoredAndInactiveChildrenAreLeftOut) {
  auto panel = Panel();
  auto group = panel->AddComponent<VerticalLayoutGroup>();
  group->childForceExpandHeight = false;
  auto ignored = Child(panel, "ignored", {10, 10}, 50);
  // The LayoutElement exists because Child was given a preferred height.
  ignored->GetComponent<LayoutElement>()->ignoreLayout = true;
  auto inactive = Child(panel, "inactive", {10, 10}, 50);
  inactive->SetActive(false);
  auto placed = Child(panel, "placed", {10, 10}, 50);
  LayoutRebuilder::ForceRebuildLayoutImmediate(panel->GetComponent<RectTransform>());
  // Only "placed" counts, so it sits at the very top (400 - 50 = 350), with no room kept for the
  // two children before it.
  EXPECT_EQ(group->rectChildren().size(), 1u);
  ExpectNear(ScreenRect(placed), Rect(0, 350, 300, 50));
  ExpectNear(ScreenRect(ignored), Rect(145, 195, 10, 10));  // untouched, centred
}

TEST_F(LayoutTest, FitterSizesAGroupToItsChildren) {
  // The anchors span the canvas's full width with a size delta of 0, so the width follows the
  // canvas (1280) while the fitter handles only the height.
  auto list = MakeRect(canvas, "list", {0, 1}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 1});
  auto group = list->AddComponent<VerticalLayoutGroup>();
  group->spacing = 10;
  group->childForceExpandHeight = false;
  auto fitter = list->AddComponent<ContentSizeFitter>();
  fitter->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  for (int i = 0; i < 3; ++i) Child(list, "row" + std::to_string(i), {10, 10}, 40);
  LayoutRebuilder::ForceRebuildLayoutImmediate(list->GetComponent<RectTransform>());
  EXPECT_FLOAT_EQ(list->GetComponent<RectTransform>()->rect().height, 3 * 40 + 2 * 10);
  EXPECT_FLOAT_EQ(list->GetComponent<RectTransform>()->rect().width, 1280);

  // The rows state a preferred height but no minimum, so only the two gaps of 10 remain. The
  // second forced rebuild is needed before the new mode shows in the rectangle.
  fitter->verticalFit = ContentSizeFitter::FitMode::MinSize;
  LayoutRebuilder::ForceRebuildLayoutImmediate(list->GetComponent<RectTransform>());
  EXPECT_FLOAT_EQ(list->GetComponent<RectTransform>()->rect().height, 2 * 10);
}

// At font size 20 a Latin character or space advances 10, half the size, and each of the two
// Chinese characters advances the full 20.
TEST_F(LayoutTest, TextWantsAFixedAdvancePerCharacter) {
  auto label =
      MakeRect(canvas, "label", {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 30})->AddComponent<Text>();
  label->fontSize = 20;
  label->text = "Hello";  // 5 x 10
  EXPECT_FLOAT_EQ(label->preferredWidth(), 50);
  label->text = "<color=#ff0000>Hi</color> \u4f60\u597d";  // tags take no room; 3 x 10 + 2 x 20
  EXPECT_FLOAT_EQ(label->preferredWidth(), 70);
  EXPECT_FLOAT_EQ(label->preferredHeight(), 20);
  // Without rich text the tags are measured as ordinary characters, so the text gets wider.
  label->supportRichText = false;
  EXPECT_GT(label->preferredWidth(), 70);

  // Wrapping at the element's width of 100: 25 characters of 10 make 3 lines.
  label->text = std::string(25, 'x');
  // Ten characters fit on a line, so 25 break into 10, 10 and 5. Each line is 20 x 1.5 = 30 high.
  label->lineSpacing = 1.5f;
  EXPECT_FLOAT_EQ(label->preferredHeight(), 3 * 30);
  label->horizontalOverflow = HorizontalWrapMode::Overflow;
  EXPECT_FLOAT_EQ(label->preferredHeight(), 30);
  // The widest line, "bb", decides the width. The trailing newline opens an empty third line that
  // still counts towards the height.
  label->text = "a\nbb\n";
  EXPECT_FLOAT_EQ(label->preferredWidth(), 20);
  EXPECT_FLOAT_EQ(label->preferredHeight(), 3 * 30);
}

// No rebuild is forced here: changing the text must be enough for the next frame to resize the
// element. At font size 10 each letter advances 5, so 4 letters give 20 and 8 give 40.
TEST_F(LayoutTest, FitterFollowsItsTextEachFrame) {
  auto go = MakeRect(canvas, "label", {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 10});
  auto label = go->AddComponent<Text>();
  label->fontSize = 10;
  auto fitter = go->AddComponent<ContentSizeFitter>();
  fitter->horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
  label->text = "abcd";
  loop.RunFrame(0.02f);
  EXPECT_FLOAT_EQ(go->GetComponent<RectTransform>()->rect().width, 20);
  label->text = "abcdefgh";
  loop.RunFrame(0.02f);
  EXPECT_FLOAT_EQ(go->GetComponent<RectTransform>()->rect().width, 40);
}

// One start corner and axis, with the screen positions that three cells should get.
struct GridCase {
  const char* name;
  GridLayoutGroup::Corner corner;
  GridLayoutGroup::Axis axis;
  std::vector<Vector2> lower_left;  // of each child, in order
};

// Cells of 50 with gaps of 10 step by 60. Three cells in two columns make a 110 x 110 block at the
// panel's upper left, spanning x 0 to 110 and y 290 to 400. The start corner is a corner of that
// block, not of the panel, so filling from the lower right begins at (60, 290).
TEST_F(LayoutTest, GridFillsFromItsStartCorner) {
  const GridCase cases[] = {
      {"rows from the upper left",
       GridLayoutGroup::Corner::UpperLeft,
       GridLayoutGroup::Axis::Horizontal,
       {{0, 350}, {60, 350}, {0, 290}}},
      {"columns from the upper left",
       GridLayoutGroup::Corner::UpperLeft,
       GridLayoutGroup::Axis::Vertical,
       {{0, 350}, {0, 290}, {60, 350}}},
      {"rows from the lower right",
       GridLayoutGroup::Corner::LowerRight,
       GridLayoutGroup::Axis::Horizontal,
       {{60, 290}, {0, 290}, {60, 350}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto panel = Panel();
    auto grid = panel->AddComponent<GridLayoutGroup>();
    grid->cellSize = {50, 50};
    grid->spacing = {10, 10};
    grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid->constraintCount = 2;
    grid->startCorner = c.corner;
    grid->startAxis = c.axis;
    std::vector<Handle<GameObject>> cells;
    for (int i = 0; i < 3; ++i) cells.push_back(Child(panel, "cell" + std::to_string(i), {5, 5}));
    LayoutRebuilder::ForceRebuildLayoutImmediate(panel->GetComponent<RectTransform>());
    for (size_t i = 0; i < cells.size(); ++i)
      ExpectNear(ScreenRect(cells[i]), Rect(c.lower_left[i], {50, 50}));
    EXPECT_FLOAT_EQ(grid->preferredWidth(), 110);
    EXPECT_FLOAT_EQ(grid->preferredHeight(), 110);
    // The cases share one canvas, so each panel is removed before the next is built.
    Object::DestroyImmediate(panel);
  }
}

TEST_F(LayoutTest, MarkedLayoutsAreRebuiltByTheNextCanvasUpdate) {
  auto outer = MakeRect({}, "outer", {0, 0}, {0, 0}, {100, 100});  // outside any canvas
  outer->AddComponent<VerticalLayoutGroup>()->childForceExpandHeight = false;
  auto inner = Child(outer, "inner", {10, 10}, 30);
  // Marking only queues the work, so the height is still 10 on the next line. The mark is put on
  // the child, though the new height of 30 is given by the group on its parent.
  LayoutRebuilder::MarkLayoutForRebuild(*inner->GetComponent<RectTransform>());
  EXPECT_FLOAT_EQ(ScreenRect(inner).height, 10);
  loop.RunFrame(0.02f);
  EXPECT_FLOAT_EQ(ScreenRect(inner).height, 30);
}

}  // namespace
}  // namespace engine

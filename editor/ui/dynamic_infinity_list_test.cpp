/*
 * Runs a virtual list inside a stepped engine loop and compares its layout, pooled cells and
 * scroll offset with values worked out by hand. The fixture builds a scroll view, its content and
 * an inactive cell template. A test then calls Init, sets a data provider and steps frames.
 * Rectangles and content height change as soon as the provider is set, while cells are bound in
 * the next frame, so Shown is read after Frame.
 */
#include "editor/ui/dynamic_infinity_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/engine_loop.h"
#include "engine/ui/toolkit.h"
#include "testing/ui_elements.h"

namespace com::korvane::tools {
namespace {

using Korvane::testing::MakeCanvas;
using Korvane::testing::MakeRect;

// Draws an int entry into its own text and counts its redraws.
class NumberCell final : public DynamicInfinityItem {
  ENGINE_TYPE(NumberCell, "Tests.NumberCell")
  std::string drawn;
  int draws = 0;
  void OnRenderer() override {
    // The pointer form of any_cast gives null for another type, so the old text stays while the
    // draw is still counted.
    if (const int* v = std::any_cast<int>(&mData)) drawn = std::to_string(*v);
    ++draws;
  }
};

// Returns an empty string if nothing was thrown. Exceptions not derived from std::runtime_error
// pass through and fail the test.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

// A scroll view 200 x 100 whose content holds cells 50 x 30 with gaps of 10,
// two to a row.
class VirtualListTest : public ::testing::Test {
 protected:
  VirtualListTest() {
    engine::RegisterUiComponents();
    view = MakeRect(canvas, "Scroll", {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100});
    scroll = view->AddComponent<engine::ScrollRect>();
    // Free movement without inertia leaves the content where a test or a locate puts it, so
    // offsets can be compared exactly.
    scroll->movementType = engine::ScrollRect::MovementType::Unrestricted;
    scroll->inertia = false;
    // The content hangs from the top edge by its top left corner: rows lie at negative y, and
    // scrolling down raises its anchored y.
    content = MakeRect(view, "Content", {0, 1}, {1, 1}, {0, 0}, {0, 0}, {0, 1});
    scroll->content = content->GetComponent<engine::RectTransform>();
    cellTemplate = MakeRect(canvas, "Cell", {0, 1}, {0, 1}, {50, 30}, {0, 0}, {0, 1});
    cellTemplate->AddComponent<NumberCell>();
    cellTemplate->SetActive(false);
    list = content->AddComponent<DynamicInfinityListRenderer>();
    // With the gaps, columns are 60 apart and rows 40; the expected positions below build on these
    // two steps.
    list->CellSize = {50, 30};
    list->SpacingSize = {10, 10};
    list->ColumnCount = 2;
    list->RenderGO = cellTemplate;
  }

  void Init() {
    list->InitRendererList([this](DynamicInfinityItem& c) { selected.push_back(c.DRect()->Index); },
                           nullptr);
  }
  // A frame lasts 0.02 s, so a locate of 0.1 s spans five of them.
  void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) loop.RunFrame(0.02f);
  }
  float ContentY() const { return list->mRectTransformContainer->anchoredPosition().y; }
  // Entry index to the cell showing it.
  std::map<int, NumberCell*> Shown() const {
    // Also checks that a pooled cell is active exactly when it has a rectangle. Two cells with the
    // same index would collapse into one map entry.
    std::map<int, NumberCell*> out;
    for (const auto& c : list->mList_items)
      if (c && c->DRect()) {
        EXPECT_TRUE(c->gameObject()->activeSelf());
        out[c->DRect()->Index] = dynamic_cast<NumberCell*>(c.Get());
      } else if (c) {
        EXPECT_FALSE(c->gameObject()->activeSelf());
      }
    return out;
  }
  static std::vector<int> Numbers(int n) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(i);
    return v;
  }

  // Declared first, so it is built before the canvas and destroyed after the handles below.
  engine::EngineLoop loop;
  engine::Handle<engine::GameObject> canvas = MakeCanvas();
  engine::Handle<engine::GameObject> view, content, cellTemplate;
  engine::Handle<engine::ScrollRect> scroll;
  engine::Handle<DynamicInfinityListRenderer> list;
  std::vector<int> selected;
};

TEST_F(VirtualListTest, SetUpMakesOneRowMoreThanTheWindowShows) {
  // 100 / 40 is 2.5, rounded up to 3 rows; the spare row makes 4, times 2 columns gives 8 cells.
  Init();
  // 2 x (ceil(100 / 40) + 1).
  EXPECT_EQ(list->mRendererCount, 8);
  ASSERT_EQ(list->mList_items.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    const auto& cell = list->mList_items[static_cast<std::size_t>(i)];
    EXPECT_EQ(cell->gameObject()->name(), std::to_string(i));
    EXPECT_EQ(cell->transform().parent(), &content->transform());
    EXPECT_FALSE(cell->gameObject()->activeSelf());
  }
  EXPECT_EQ(list->mMaskSize, engine::Vector2(200, 100));
  // Before there is data, the content is as high as the pool's four rows.
  EXPECT_FLOAT_EQ(list->mRectTransformContainer->rect().height, 4 * 40);
  EXPECT_TRUE(list->mHasInited);
  // A second set-up does nothing.
  Init();
  EXPECT_EQ(content->transform().childCount(), 8);
}

TEST_F(VirtualListTest, EntriesLieOnTheGridAndVisibleOnesGetCells) {
  Init();
  list->SetDataProvider(Numbers(5));
  // Five entries in two columns fill 3 rows, 3 x 40 = 120. That is more than the window's 100, so
  // vertical scrolling is on.
  EXPECT_FLOAT_EQ(list->mRectTransformContainer->rect().height, 120);
  EXPECT_TRUE(scroll->vertical);
  // Entry 3 is in row 1, column 1. Its rectangle's y is the lower edge, -40 - 30 = -70, while the
  // cell below is placed by its top, at -40.
  const DynamicRect& r3 = list->mDict_dRect.at(3);
  EXPECT_EQ(r3.ToString(), "index:3,x:60,y:-70,w:50,h:30");
  EXPECT_TRUE(Shown().empty());

  Frame();
  auto shown = Shown();
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown[3]->drawn, "3");
  EXPECT_EQ(shown[3]->GetComponent<engine::RectTransform>()->anchoredPosition(),
            engine::Vector2(60, -40));
  EXPECT_EQ(shown[4]->GetComponent<engine::RectTransform>()->anchoredPosition(),
            engine::Vector2(0, -80));
  EXPECT_EQ(shown[3]->GetData<int>(), 3);
  EXPECT_THROW(shown[3]->GetData<std::string>(), std::bad_any_cast);
  // Cells that keep their rectangle are not drawn again.
  Frame(3);
  EXPECT_EQ(shown[3]->draws, 1);
  shown[3]->Select();
  EXPECT_EQ(selected, std::vector<int>{3});
}

TEST_F(VirtualListTest, EmptyListShowsNothingAndDoesNotScroll) {
  Init();
  list->SetDataProvider(std::vector<int>{});
  Frame(2);
  EXPECT_TRUE(list->mDict_dRect.empty());
  EXPECT_FLOAT_EQ(list->mRectTransformContainer->rect().height, 0);
  EXPECT_TRUE(Shown().empty());
  EXPECT_FALSE(scroll->vertical);
}

TEST_F(VirtualListTest, ScrollingHandsFreedCellsToEntriesComingIn) {
  Init();
  list->SetDataProvider(Numbers(20));
  Frame();
  ASSERT_EQ(Shown().size(), 6u);  // rows 0 to 2 reach into the window
  // Remembers the object in each pool slot, to show later that scrolling rebinds cells and neither
  // creates nor reorders them.
  std::vector<engine::GameObject*> pool;
  for (const auto& c : list->mList_items) pool.push_back(c->gameObject().Get());

  // The window now spans 80 to 180. Row 1 ends at 70 and is out; rows 2 to 4 start at 80, 120 and
  // 160, which gives entries 4 to 9.
  list->mRectTransformContainer->set_anchoredPosition({0, 80});
  Frame();
  auto shown = Shown();
  std::vector<int> indices;
  for (const auto& [i, c] : shown) indices.push_back(i);
  EXPECT_EQ(indices, (std::vector<int>{4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(shown[8]->drawn, "8");
  EXPECT_EQ(shown[8]->GetComponent<engine::RectTransform>()->anchoredPosition(),
            engine::Vector2(0, -160));
  EXPECT_EQ(content->transform().childCount(), 8);
  for (std::size_t i = 0; i < pool.size(); ++i)
    EXPECT_EQ(list->mList_items[i]->gameObject().Get(), pool[i]);
}

TEST_F(VirtualListTest, ListThatGrowsOrShrinksShowsTheChangeOnlyAfterARefresh) {
  Init();
  auto numbers = std::make_shared<std::vector<int>>(Numbers(3));
  list->SetDataProvider(MakeDataProvider(numbers));
  Frame();
  ASSERT_EQ(Shown().size(), 3u);

  // The provider shares this vector, yet the list keeps its three rectangles until it is
  // refreshed.
  numbers->push_back(3);
  numbers->push_back(4);
  Frame();
  EXPECT_EQ(Shown().size(), 3u);
  list->RefreshDataProvider();
  Frame();
  EXPECT_EQ(Shown().size(), 5u);

  // Shrunk to one entry: the cells of the gone entries keep their contents.
  numbers->assign({7});
  Frame();
  auto shown = Shown();
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown[0]->drawn, "0");
  EXPECT_EQ(shown[4]->drawn, "4");
  EXPECT_EQ(shown[4]->draws, 1);
  // Entry 0 keeps its place on the grid but must still be redrawn, from 0 to 7.
  list->RefreshDataProvider();
  Frame();
  shown = Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->drawn, "7");
}

TEST_F(VirtualListTest, LocateScrollsTheEntrysRowToTheTop) {
  Init();
  list->SetDataProvider(Numbers(20));
  Frame();
  // Entry 10 lies in row 5: 5 x 40.
  list->LocateRenderItemAtIndex(10, 0);
  EXPECT_FLOAT_EQ(ContentY(), 0);
  // Even a locate of zero duration moves the content only in the next frame, where its coroutine
  // also ends.
  Frame();
  EXPECT_FLOAT_EQ(ContentY(), 200);
  EXPECT_FALSE(list->m_Coroutine.IsRunning());
  // Near the end the index is clamped to count + 2 - pool: 14, row 7.
  list->LocateRenderItemAtIndex(19, 0);
  // 20 + 2 - 8 = 14, and row 7 starts at 7 x 40 = 280.
  Frame();
  EXPECT_FLOAT_EQ(ContentY(), 280);

  // An eased move: linear in the time passed.
  list->LocateRenderItemAtIndex(0, 0.1f);
  // Two frames are 0.04 s of 0.1 s, so 60 % of the way is left: 168. Four more frames pass the
  // end, and the move must stop at exactly 0.
  Frame(2);
  EXPECT_NEAR(ContentY(), 280 * 0.6f, 1e-3);
  Frame(4);
  EXPECT_FLOAT_EQ(ContentY(), 0);

  // A new locate stops the scroll still running.
  list->LocateRenderItemAtIndex(10, 1.0f);
  Frame();
  list->LocateRenderItemAtIndex(0, 0);
  // 60 frames are 1.2 s, longer than the first scroll's full second, so if it were still running
  // it would have pulled the content away from 0.
  Frame(60);
  EXPECT_FLOAT_EQ(ContentY(), 0);

  // Looks the entry up by value: 4 is in row 2, at 80.
  list->LocateRenderItemAtTarget(std::any(4), 0);
  Frame();
  EXPECT_FLOAT_EQ(ContentY(), 80);
}

TEST_F(VirtualListTest, LocatingTheLastEntryOfAShortListScrollsToTheTop) {
  Init();
  list->SetDataProvider(Numbers(3));
  // Starts away from the top so that the final 0 proves a move. The clamp gives 3 + 2 - 8 = -3,
  // which must be raised to 0.
  list->mRectTransformContainer->set_anchoredPosition({0, 40});
  list->LocateRenderItemAtIndex(2, 0);
  Frame();
  EXPECT_FLOAT_EQ(ContentY(), 0);
}

// The failed set-ups must leave no children and no initialised flag, or the good Init further down
// would not build its eight cells.
TEST_F(VirtualListTest, ErrorsReachTheCallerAndLeaveTheListAsItWas) {
  EXPECT_EQ(ErrorOf([&] { list->RefreshDataProvider(); }),
            "dataProviders 为空！请先使用SetDataProvider ");
  list->ColumnCount = 0;
  EXPECT_EQ(ErrorOf([&] { Init(); }), "ColumnCount must be at least 1, not 0");
  EXPECT_FALSE(list->mHasInited);
  EXPECT_EQ(content->transform().childCount(), 0);
  list->ColumnCount = 2;
  list->CellSize = {50, 0};
  // A row step of 0 would make the number of visible rows a division by zero.
  list->SpacingSize = {10, 0};
  EXPECT_EQ(ErrorOf([&] { Init(); }), "CellSize.y + SpacingSize.y must be above 0, not 0");
  list->CellSize = {50, 30};
  list->SpacingSize = {10, 10};
  auto plain = MakeRect(canvas, "Plain", {0, 1}, {0, 1}, {50, 30});
  list->RenderGO = plain;
  EXPECT_EQ(ErrorOf([&] { Init(); }), "Render must extend DynamicInfinityItem");
  EXPECT_EQ(content->transform().childCount(), 0);
  list->RenderGO = cellTemplate;
  Init();
  EXPECT_EQ(list->mRendererCount, 8);

  list->SetDataProvider(Numbers(5));
  EXPECT_EQ(ErrorOf([&] { list->LocateRenderItemAtIndex(5, 0); }), "Locate Index Error 5");
  EXPECT_EQ(ErrorOf([&] { list->LocateRenderItemAtIndex(-1, 0); }), "Locate Index Error -1");
  // A value that is not found becomes index -1. An entry of another type counts as not found too,
  // instead of raising bad_any_cast.
  EXPECT_EQ(ErrorOf([&] { list->LocateRenderItemAtTarget(std::any(9), 0); }),
            "Locate Index Error -1");
  EXPECT_EQ(ErrorOf([&] { list->LocateRenderItemAtTarget(std::any(std::string("3")), 0); }),
            "Locate Index Error -1");
}

TEST(DynamicRectTest, TouchingEdgesDoNotOverlap) {
  // Covers x 0 to 50 and y -30 to 0. The first two rectangles only share the edges x = 50 and y =
  // -30; the third reaches one unit inside.
  const DynamicRect a(0, -30, 50, 30, 0);
  EXPECT_FALSE(a.Overlaps(DynamicRect(50, -30, 50, 30, 1)));
  EXPECT_FALSE(a.Overlaps(engine::Rect(0, -70, 50, 40)));
  EXPECT_TRUE(a.Overlaps(engine::Rect(49, -1, 10, 10)));
  EXPECT_EQ(DynamicRect(60, -70, 50, 30, 3).ToString(), "index:3,x:60,y:-70,w:50,h:30");
  EXPECT_EQ(DynamicRect(0.5f, -1.25f, 2, 3, 1).ToString(), "index:1,x:0.5,y:-1.25,w:2,h:3");
}

}  // namespace
}  // namespace com::korvane::tools

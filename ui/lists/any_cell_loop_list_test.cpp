/*
 * Checks AnyCellLoopList end to end: scripts run through the bindings, cells are filled by a Lua
 * callback, and the results are read back as cell tops, content height, pool sizes and a log of
 * callback calls. The fixture builds one scroll view, and the tests change the global `heights`
 * before showing or updating items, so the expected positions are sums of those numbers against a
 * view 120 high. Scrolling is simulated by moving the content and running a frame.
 */
#include "ui/lists/any_cell_loop_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/object/transform.h"
#include "testing/ui_elements.h"
#include "testing/ui_script_test.h"

namespace Korvane {
namespace {

using engine::GameObject;
using engine::Handle;
using engine::RectTransform;

// A 300 x 120 scroll view "List" whose content holds the cell template and
// two sub-cell templates, "Icon" and "Badge". The script's callback gives
// cell i the height heights[i] (40 when unset). Scripts see the list as
// `list`.
class AnyCellLoopListTest : public testing::UiScriptTest {
 protected:
  void SetUp() override {
    UiScriptTest::SetUp();
    auto canvas = testing::MakeCanvas();
    view = testing::MakeRect(canvas, "List", {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 120});
    auto scroll = view->AddComponent<engine::ScrollRect>();
    // Unrestricted movement without inertia leaves the content where ScrollTo puts it, so a test's
    // scroll position is exact.
    scroll->movementType = engine::ScrollRect::MovementType::Unrestricted;
    scroll->inertia = false;
    scroll->horizontal = false;
    content = testing::MakeRect(view, "Content", {0, 1}, {1, 1}, {0, 0}, {0, 0}, {0, 1});
    scroll->content = content->GetComponent<RectTransform>();
    // The order of these three children matters: the list takes the first as its cell template,
    // which makes "Icon" kind 1 and "Badge" kind 2.
    testing::MakeRect(content, "Cell", {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 50});
    testing::MakeRect(content, "Icon", {0, 0}, {0, 0}, {20, 20});
    testing::MakeRect(content, "Badge", {0, 0}, {0, 0}, {10, 10});
    list = view->AddComponent<AnyCellLoopList>();
    state.Set("list", list);
    Run(R"lua(
      panel = {name = 'panel'}
      heights = {}
      function onCell(self, c, i)
        record(self.name, c.name, i)
        c:GetComponent(typeof(engine.RectTransform)).sizeDelta = {x = 300, y = heights[i] or 40}
      end
    )lua");
    base = state.LiveReferences();
  }

  // Item i must be shown, since CellOf gives an empty handle for the others and it is dereferenced
  // here.
  float Top(int i) { return list->CellOf(i)->GetComponent<RectTransform>()->anchoredPosition().y; }
  float ContentHeight() { return content->GetComponent<RectTransform>()->sizeDelta().y; }
  // Only moves the content; the frame that follows lets the scroll view report the move, and that
  // is what starts the recycling.
  void ScrollTo(float y) {
    content->GetComponent<RectTransform>()->set_anchoredPosition({0, y});
    Frame();
  }

  Handle<GameObject> view, content;
  Handle<AnyCellLoopList> list;
};

TEST_F(AnyCellLoopListTest, CellsStackAtTheHeightsTheScriptGivesAndOneMoreThanFits) {
  Run("list:Init(onCell, panel)");
  EXPECT_EQ(list->cellTemplate()->name(), "Cell");
  ASSERT_EQ(list->subCellTemplates().size(), 2u);
  EXPECT_EQ(list->subCellTemplates()[1]->name(), "Badge");
  EXPECT_EQ(list->cellTemplate()->transform().parent(), &view->transform());
  EXPECT_EQ(list->cellTemplate()->transform().localScale(), engine::Vector3::zero);

  // Item 0 ends at 100 and item 1 at 150, past the 120 of the view, so item 2 is the one extra
  // cell. The content is 100 + 50 + 80 = 230.
  Run("heights = {100, 50, 80} list:ShowList(3)");
  EXPECT_EQ(Log(), "panel|0|1;panel|1|2;panel|2|3");
  EXPECT_FLOAT_EQ(Top(0), 0);
  EXPECT_FLOAT_EQ(Top(1), -100);
  EXPECT_FLOAT_EQ(Top(2), -150);
  EXPECT_EQ(list->endIndex(), 2);
  EXPECT_FLOAT_EQ(ContentHeight(), 230);

  // The shown items still end at 230, and the two below them add 2 * 80.
  Run("list:ShowList(5)");
  EXPECT_EQ(list->endIndex(), 2);
  EXPECT_FLOAT_EQ(ContentHeight(), 390) << "two more items estimated at the last one's 80";

  ClearLog();
  Run("heights = {} list:ShowList(10000)");
  EXPECT_EQ(Log(), "panel|0|1;panel|1|2;panel|2|3;panel|3|4;panel|4|5")
      << "three 40-unit cells fill the view exactly, the fourth passes it, one more";
  // All 10000 items count as 40 high although only five were filled.
  EXPECT_FLOAT_EQ(ContentHeight(), 400000);
}

TEST_F(AnyCellLoopListTest, AChangedHeightMovesTheLaterShownCellsAndNoChangeMovesNothing) {
  Run("heights = {100, 50, 80} list:Init(onCell, panel) list:ShowList(3)");
  Run("heights[2] = 70 list:UpdateList()");
  EXPECT_FLOAT_EQ(Top(1), -100);
  EXPECT_FLOAT_EQ(Top(2), -170) << "20 further down";
  EXPECT_FLOAT_EQ(list->cellsHeight()[1].y, 70);

  list->Refresh(1);
  EXPECT_FLOAT_EQ(Top(2), -170) << "an unchanged cell moves nothing";
  EXPECT_FLOAT_EQ(ContentHeight(), 230);

  // The height changes behind the callback's back, from 70 to 60. Refresh has to read it from the
  // cell, and item 2 moves up by the difference, from -170 to -160.
  list->CellOf(1)->GetComponent<RectTransform>()->set_sizeDelta({300, 60});
  list->Refresh(1);
  EXPECT_FLOAT_EQ(Top(2), -160);
  EXPECT_FLOAT_EQ(ContentHeight(), 220);
}

TEST_F(AnyCellLoopListTest, ScrollingRecyclesAtTheEdgesAfterMoreThanOneUnit) {
  Run("heights = {} for i = 1, 10 do heights[i] = 50 end list:Init(onCell, panel)");
  Run("list:ShowList(10)");
  // With 50-unit cells, item 2 is the first to pass 120, ending at 150, and item 3 is the extra
  // one.
  EXPECT_EQ(list->endIndex(), 3);
  ClearLog();
  ScrollTo(0.5f);
  ScrollTo(0.9f);
  EXPECT_EQ(Log(), "") << "less than one unit";
  EXPECT_TRUE(list->CellOf(0));

  // At 60 item 0, which ends at 50, is above the view. Its place is taken by item 4 at -4 * 50, so
  // one callback is logged.
  ScrollTo(60);
  EXPECT_EQ(Log(), "panel|4|5");
  EXPECT_FALSE(list->CellOf(0));
  EXPECT_EQ(list->startIndex(), 1);
  EXPECT_EQ(list->endIndex(), 4);
  EXPECT_FLOAT_EQ(Top(4), -200);
  EXPECT_FLOAT_EQ(ContentHeight(), 500);

  ClearLog();
  ScrollTo(0);
  EXPECT_EQ(Log(), "panel|0|1");
  EXPECT_EQ(list->startIndex(), 0);
  // Back at 0 the view ends at 120, so item 4 at -200 lies outside and its cell is given up.
  EXPECT_FALSE(list->CellOf(4));
}

TEST_F(AnyCellLoopListTest, SubCellsGoBackToTheirPoolWithTheirCellAndAreReused) {
  Run(R"lua(
    list:Init(function(self, c, i)
      subs = {list:GetSubCell(c, 1), list:GetSubCell(c, 1), list:GetSubCell(c, 2)}
      for _, s in ipairs(subs) do s.transform:SetParent(c.transform, false) end
    end, panel)
    list:ShowList(1)
    first = subs
  )lua");
  EXPECT_EQ(list->subCellPoolSize(1), 0u);
  // Showing no items is the way to send the cell and its three sub-cells back without destroying
  // the list.
  Run("list:ShowList(0)");
  EXPECT_EQ(list->subCellPoolSize(1), 2u);
  EXPECT_EQ(list->subCellPoolSize(2), 1u);
  EXPECT_EQ(list->poolSize(), 1u);
  EXPECT_FLOAT_EQ(ContentHeight(), 0);
  EXPECT_TRUE(Eval<bool>("first[1].transform.parent == list.transform"))
      << "back under the list's own object";
  Run("list:ShowList(1)");
  // Kind 1 has two pooled sub-cells and either may come first, while kind 2 has one, which
  // therefore must be the same object.
  EXPECT_TRUE(Eval<bool>("(subs[1] == first[2] or subs[1] == first[1]) and subs[3] == first[3]"))
      << "taken from the pools, not cloned";
  EXPECT_EQ(list->subCellPoolSize(1), 0u);
}

TEST_F(AnyCellLoopListTest, AddedItemsStackBelowTheLastMeasuredItem) {
  Run("heights = {100, 50} list:Init(onCell, panel) list:ShowList(0) list:AddToList(3)");
  EXPECT_FLOAT_EQ(Top(0), 0);
  EXPECT_FLOAT_EQ(Top(1), -100);
  EXPECT_FLOAT_EQ(Top(2), -150);
  // The third height is unset and falls back to 40, giving 100 + 50 + 40.
  EXPECT_FLOAT_EQ(ContentHeight(), 190);

  Run("heights = {} for i = 1, 12 do heights[i] = 50 end list:ShowList(10)");
  EXPECT_EQ(list->endIndex(), 3);
  Run("list:AddToList(2)");
  // Items 4 to 9 were never measured, so item 10 goes directly under item 3, which ends at 4 * 50
  // = 200. Items 10 and 11 then bring the content to 300.
  EXPECT_FLOAT_EQ(Top(10), -200) << "under item 3, not at the top";
  EXPECT_FLOAT_EQ(Top(11), -250);
  EXPECT_EQ(list->dataCount(), 12);
  EXPECT_EQ(list->endIndex(), 11);
  EXPECT_FLOAT_EQ(ContentHeight(), 300);
}

TEST_F(AnyCellLoopListTest, BadCallsFailNamingTheOperation) {
  const struct {
    const char* code;
    const char* message;
  } cases[] = {
      {"list:ShowList(2)", "AnyCellLoopList.ShowList: the list has no cell callback"},
      {"list:Init(onCell, panel) list:ShowList(-1)", "AnyCellLoopList.ShowList: negative count"},
      {"list:AddToList(-3)", "AnyCellLoopList.AddToList: negative count"},
      {"list:ShowList(2) list:Refresh(5)", "AnyCellLoopList.Refresh: item 5 is not shown"},
      {"list:GetSubCell(list.gameObject, 3)", "AnyCellLoopList.GetSubCell: no sub-cell type 3"},
      {"list:GetSubCell(list.gameObject, 0)", "AnyCellLoopList.GetSubCell: no sub-cell type 0"},
      {"list:DisposeAll() list:Init(function(self, c) list:ShowList(1) end, nil) list:ShowList(2)",
       "AnyCellLoopList.ShowList: called from a cell callback"},
  };
  // The cases share one list and run in order: the first needs a list without a callback, and the
  // following ones use the callback the second case sets.
  for (const auto& c : cases) {
    EXPECT_NE(ErrorOf(c.code).find(c.message), std::string::npos) << c.code;
  }
  Run("list:DisposeAll()");
  EXPECT_EQ(Held(), 0);
}

}  // namespace
}  // namespace Korvane

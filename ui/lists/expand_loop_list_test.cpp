/*
 * Checks the grouped list in a real scroll view with headers, cells and Lua callbacks. The script
 * appends every cell and header report to `calls` and every tap to `clicks`, and the tests compare
 * these texts with positions and sizes read from the components. Numbers in scripts count from 1
 * and object names from 0, so "0-2:1:3:true" is the object 0-2 reported as group 1, cell 3.
 * Settings such as m_IsExpand are changed on the component before the ShowList they are meant to
 * affect.
 */
#include "ui/lists/expand_loop_list.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/object/transform.h"
#include "engine/runtime/engine_loop.h"
#include "engine/ui/toolkit.h"
#include "script_host/bind.h"
#include "testing/lua_state.h"
#include "testing/near.h"
#include "testing/ui_elements.h"
#include "ui/bind.h"
#include "ui/lists/ui_scroll_rect.h"

namespace Korvane {
namespace {

using engine::GameObject;
using engine::Handle;
using engine::RectTransform;
using engine::Vector2;
using testing::ExpectNear;
using testing::MakeCanvas;
using testing::MakeRect;

// A 200 x 300 vertical view; 100 x 40 cells in 2 lanes, 200 x 30 headers
// with a background, spacing 10. The script records every callback.
class GroupListTest : public testing::LuaTest {
 protected:
  // The objects called "Content", "Cell" and "Button" are in place before the list's Init runs;
  // the header template is found by the name "Button", as m_ExpandButton isn't set.
  void SetUp() override {
    state.Bind({&BindEngine, &BindUi});
    view = MakeRect(MakeCanvas(), "List", {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 300});
    scroll = view->AddComponent<UIScrollRect>();
    scroll->horizontal = false;
    scroll->movementType = engine::ScrollRect::MovementType::Unrestricted;
    content = MakeRect(view, "Content", {0, 1}, {1, 1}, {0, 0}, {0, 0}, {0, 1});
    scroll->content = content->GetComponent<RectTransform>();
    auto cell = MakeRect(content, "Cell", {0, 1}, {0, 1}, {100, 40});
    cell->AddComponent<engine::Image>();
    cell->AddComponent<engine::Button>();
    header = MakeRect(content, "Button", {0, 1}, {0, 1}, {200, 30}, {0, 0}, {0, 1});
    header->AddComponent<engine::Image>();
    header->AddComponent<engine::Button>();
    MakeRect(header, "background", {0, 1}, {0, 1}, {200, 30});
    list = view->AddComponent<ExpandLoopList>();
    list->m_Row = 2;
    list->m_Spacing = 10;
    state.Set("list", list);
    Run(R"(
      panel = {}
      calls = {}
      clicks = {}
      list:Init(function(self, header, cell, group, number, expanded)
        calls[#calls + 1] = string.format("%s:%d:%d:%s:%s", cell and cell.name or "nil", group, number,
                                          tostring(expanded), header.name)
      end, function(self, header, cell, group, number, expanded)
        clicks[#clicks + 1] = string.format("cell %d %d", group, number)
      end, function(self, group, expanded, header)
        clicks[#clicks + 1] = string.format("header %d %s %s", group, tostring(expanded), header.name)
      end, panel))");
  }
  // Returns the reports made since the last call and empties the table, so each comparison covers
  // one step.
  std::string Calls() {
    const std::string out = Eval<std::string>("table.concat(calls, ' ')");
    Run("calls = {}");
    return out;
  }
  float Length() { return list->contentLength(); }
  // Taps the header by invoking its button's event, so the listener the list attached is tested
  // too, not just OnClickExpand.
  void ClickHeader(int group) {
    auto h = list->expandInfos()[static_cast<size_t>(group - 1)].button;
    ASSERT_TRUE(h);
    h->GetComponent<engine::Button>()->onClick.Invoke();
  }

  // Declared before the handles, so it is destroyed after them.
  engine::EngineLoop loop;
  Handle<GameObject> view;
  Handle<UIScrollRect> scroll;
  Handle<GameObject> content;
  Handle<GameObject> header;
  Handle<ExpandLoopList> list;
};

// Group 2 has no cells and gets no header, yet group 3 is placed by its own index: two headers and
// three gaps put it at -90, not at the -50 of a second header.
TEST_F(GroupListTest, AnEmptyGroupWithoutHeaderKeepsItsPlace) {
  list->m_IsShowExpand = false;
  Run("list:ShowList('3|0|5')");
  const auto& groups = list->expandInfos();
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_TRUE(groups[0].button);
  EXPECT_FALSE(groups[1].button);
  ASSERT_TRUE(groups[2].button);
  EXPECT_EQ(groups[2].button->name(), "2");
  ExpectNear(groups[0].button->GetComponent<RectTransform>()->anchoredPosition(), {0, -10});
  ExpectNear(groups[2].button->GetComponent<RectTransform>()->anchoredPosition(),
             {0, -(2 * 30 + 3 * 10)});
  EXPECT_FLOAT_EQ(Length(), 2 * (10 + 30));
  EXPECT_EQ(Calls(), "nil:1:-1:false:0 nil:3:-1:false:2") << "a header alone gets nil and -1";
}

// Two groups follow two groups, so the expanded second one stays expanded though its count changes
// from 3 to 1. A third group then makes the list start afresh, with all collapsed.
TEST_F(GroupListTest, TheSameGroupCountKeepsStatesAnotherResetsThem) {
  Run("list:ShowList('2|3')");
  Run("list:ExpandButton(2)");
  Run("list:ShowList('4|1')");
  EXPECT_FALSE(list->expandInfos()[0].isExpand);
  EXPECT_TRUE(list->expandInfos()[1].isExpand);
  Run("list:ShowList('4|1|1')");
  for (const auto& g : list->expandInfos()) EXPECT_FALSE(g.isExpand);
}

// Five cells in 2 lanes take 3 lines of 40 + 10, so expanding adds 150 to the header's 40 and
// collapsing takes it away again. All the cells lie within the 300 high view and are reported in
// order before the header.
TEST_F(GroupListTest, CollapsingFiveCellsInTwoLanesShrinksByThreeLines) {
  list->m_IsExpand = true;
  Run("list:ShowList('5')");
  EXPECT_FLOAT_EQ(Length(), 40 + 3 * 50);
  EXPECT_EQ(
      Calls(),
      "0-0:1:1:true:0 0-1:1:2:true:0 0-2:1:3:true:0 0-3:1:4:true:0 0-4:1:5:true:0 nil:1:-1:true:0");
  auto bg = header->transform().Find("background");
  ASSERT_NE(bg, nullptr);
  const auto& cells = list->expandInfos()[0].cellInfos;
  ExpectNear(cells[3].pos, {100 + 2 * 10, -(40 + 2 * 10 + 40 + 0)});
  // Kept from before the collapse, which clears the cell's handle, so that the returned object can
  // still be examined.
  const Handle<GameObject> first = cells[0].obj;
  ASSERT_TRUE(first);
  // The cell's tap is made before the header's, while the cell still belongs to the group.
  first->GetComponent<engine::Button>()->onClick.Invoke();

  ClickHeader(1);
  EXPECT_FLOAT_EQ(Length(), 40);
  EXPECT_EQ(Eval<std::string>("table.concat(clicks, ',')"), "cell 1 1,header 1 false 0");
  for (const auto& c : list->expandInfos()[0].cellInfos) EXPECT_FALSE(c.obj);
  EXPECT_EQ(first->transform().localScale(), engine::Vector3::zero) << "back in the pool";
  // The background was enlarged for the cells and must be back at the 200 x 30 it was built with.
  EXPECT_EQ(list->expandInfos()[0]
                .button->transform()
                .Find("background")
                ->gameObject()
                ->GetComponent<RectTransform>()
                ->sizeDelta(),
            Vector2(200, 30));
}

// Group 1 with cell 1 is treated as the plain start, so the group stays collapsed. Cell 3 expands
// it: with 2 lanes it is the first cell of the second line, at 40 for the header and its gap, 40
// for one line and 20 for two gaps. The jump isn't limited, since the content of 180 is shorter
// than the view yet moves to 100.
TEST_F(GroupListTest, RefreshListShowsOrExpandsAndJumpsToACell) {
  Run("list:RefreshList('4|4', 1, 1)");
  EXPECT_FALSE(list->expandInfos()[0].isExpand);
  EXPECT_FLOAT_EQ(scroll->content->anchoredPosition().y, 0);
  Run("list:RefreshList('4|4', 1, 3)");
  EXPECT_TRUE(list->expandInfos()[0].isExpand);
  EXPECT_FLOAT_EQ(Length(), 2 * 40 + 2 * 50);
  EXPECT_FLOAT_EQ(scroll->content->anchoredPosition().y, 40 + 2 * 10 + 40);
  // Drops the reports of both RefreshList calls above, so the one found next can only come from
  // RefreshList(1).
  Calls();
  Run("list:RefreshList(1)");
  EXPECT_NE(Calls().find("0-2:1:3:true"), std::string::npos);
}

// Eight cells make 4 lines, 200 per group, and with four headers of 40 the content is 960 long.
// Header 3 lies at 2 * 30 + 3 * 10 + 8 * 50 = 490 and can reach the top. Header 4 lies at 730,
// beyond the limit of 960 - 300 = 660, so the content stops there.
TEST_F(GroupListTest, ScrollInViewRangeBringsTheGroupsHeaderToTheTop) {
  list->m_IsExpand = true;
  Run("list:ShowList('8|8|8|8')");
  Run("list:ScrollInViewRange(3)");
  const float header_y =
      list->expandInfos()[2].button->GetComponent<RectTransform>()->anchoredPosition().y;
  EXPECT_FLOAT_EQ(scroll->content->anchoredPosition().y, -header_y);
  Run("list:ScrollInViewRange(4)");
  EXPECT_FLOAT_EQ(scroll->content->anchoredPosition().y, Length() - 300)
      << "clamped to the content";
  Run("list:ScrollInViewRange(1)");
  EXPECT_FLOAT_EQ(scroll->content->anchoredPosition().y, 0);
}

// The second Init comes while the template object itself serves a group. Were it pooled again, the
// next ShowList could hand it out twice, so the four headers must have four different instance
// ids.
TEST_F(GroupListTest, ASecondInitNeverGivesOneHeaderToTwoGroups) {
  Run("list:ShowList('1|1|1')");
  Run("list:Init(function() end, nil, panel)");
  Run("list:ShowList('1|1|1|1')");
  std::set<int> seen;
  for (const auto& g : list->expandInfos()) {
    ASSERT_TRUE(g.button);
    EXPECT_TRUE(seen.insert(g.button.InstanceId()).second)
        << "header " << g.button->name() << " twice";
  }
}

TEST_F(GroupListTest, BadInputIsAnErrorNamingTheOperation) {
  // One text for each way to fail: no digits, nothing at all, an empty part between bars, a
  // negative count, and a number followed by more characters.
  for (const char* text : {"3|x", "", "1||2", "-1", "2|3.5"})
    EXPECT_NE(ErrorOf(std::string("list:ShowList('") + text + "')").find("ShowList"),
              std::string::npos)
        << text;
  Run("list:ShowList('1|2|3')");
  EXPECT_NE(ErrorOf("list:OnClickExpand(4)").find("OnClickExpand"), std::string::npos);
  EXPECT_NE(ErrorOf("list:ExpandButton(0)").find("ExpandButton"), std::string::npos);

  header->transform().SetParent(nullptr, false);
  auto bare = MakeRect(MakeCanvas("Other"), "List", {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 300});
  auto s = bare->AddComponent<engine::ScrollRect>();
  auto c = MakeRect(bare, "Content", {0, 1}, {1, 1}, {0, 0}, {0, 0}, {0, 1});
  s->content = c->GetComponent<RectTransform>();
  MakeRect(c, "Cell", {0, 1}, {0, 1}, {100, 40});
  // This list has neither m_ExpandButton nor a child "Button". Its Init still succeeds; the error
  // comes from ShowList, the first call that needs a header.
  state.Set("bare", bare->AddComponent<ExpandLoopList>());
  Run("bare:Init(function() end, nil, {})");
  EXPECT_NE(ErrorOf("bare:ShowList('2')").find("header template"), std::string::npos);
}

}  // namespace
}  // namespace Korvane

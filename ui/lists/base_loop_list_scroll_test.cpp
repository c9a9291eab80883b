// The recycling list moving with its scroll view: steps, jumps, counts,
// movement end, and the script forms of its callbacks.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/object/transform.h"
#include "engine/runtime/engine_loop.h"
#include "engine/ui/toolkit.h"
#include "script_host/bind.h"
#include "testing/lua_state.h"
#include "testing/near.h"
#include "testing/ui_elements.h"
#include "ui/lists/base_loop_list.h"
#include "ui/bind.h"
#include "ui/lists/ui_scroll_rect.h"
#include "ui/lists/ui_utils.h"

namespace Korvane {
namespace {

using engine::GameObject;
using engine::Handle;
using engine::RectTransform;
using engine::Vector2;
using testing::ExpectNear;
using testing::MakeCanvas;
using testing::MakeRect;

// A 200 x 300 vertical UIScrollRect over 200 x 50 cells, with a script
// state whose `filled` table records every cell callback as
// {index, refresh, cell name}.
class LoopListScrollTest : public testing::LuaTest {
 protected:
  // Builds the view, binds the script callback and stops before ShowList, so each test can still
  // change lanes or spacing before the first layout.
  void SetUp() override {
    state.Bind({&BindEngine, &BindUi});
    auto canvas = MakeCanvas();
    view = MakeRect(canvas, "List", {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 300});
    scroll = view->AddComponent<UIScrollRect>();
    scroll->horizontal = false;
    // Unrestricted movement keeps the scroll view from pulling the content back, so tests can hold
    // positions before the start or past the end.
    scroll->movementType = engine::ScrollRect::MovementType::Unrestricted;
    // The content is anchored and pivoted at the view's top, so y = 0 shows the first item and a
    // growing y moves the content up towards later ones.
    content = MakeRect(view, "Content", {0, 1}, {1, 1}, {0, 0}, {0, 0}, {0, 1});
    scroll->content = content->GetComponent<RectTransform>();
    // As the content's first child this object becomes the template, since no m_CellGameObject is
    // set.
    MakeRect(content, "Cell", {0, 1}, {0, 1}, {200, 50});
    list = view->AddComponent<BaseLoopList>();
    state.Set("list", list);
    // The nil in the middle selects the form with a click function. The callback compares refresh
    // with true, so a missing flag is recorded as false rather than leaving a hole in the table.
    Run(R"(
      panel = {}
      filled = {}
      list:Init(function(self, cell, index, refresh)
        assert(self == panel, "self first")
        filled[#filled + 1] = {index, refresh == true, cell.name}
      end, nil, panel))");
  }

  // The item numbers (from 1) the script saw since the last call, in order,
  // and whether each came in the refresh form.
  std::vector<std::pair<int, bool>> Filled() {
    // Reading drains the record: the script table is emptied at the end, so a test that wants only
    // the fills of its next action calls this first and drops the result. Each entry is also
    // checked for its name, so item 7 must come in a cell named "6".
    std::vector<std::pair<int, bool>> out;
    const int n = Eval<int>("#filled");
    for (int i = 1; i <= n; ++i) {
      const std::string at = "filled[" + std::to_string(i) + "]";
      EXPECT_EQ(Eval<std::string>(at + "[3]"), std::to_string(Eval<int>(at + "[1]") - 1))
          << "named from 0";
      out.emplace_back(Eval<int>(at + "[1]"), Eval<bool>(at + "[2]"));
    }
    Run("filled = {}");
    return out;
  }
  std::vector<int> Indexes() {
    std::vector<int> out;
    for (auto [index, refresh] : Filled()) out.push_back(index);
    return out;
  }

  // Sets the position directly, without a drag, then runs one frame so that the scroll view
  // notices the change and notifies the list. Without the frame the list would still show the old
  // window.
  void MoveTo(float y) {
    RectTransform& rt = *content->GetComponent<RectTransform>();
    rt.set_anchoredPosition({rt.anchoredPosition().x, y});
    loop.RunFrame(0.02f);
  }
  float ContentY() { return content->GetComponent<RectTransform>()->anchoredPosition().y; }

  // Each item in the window holds one cell named by it, no cell serves two
  // items or lies in the pool too, and cells are held only inside the window
  // and at its edges.
  void ExpectConsistent(const std::string& when) {
    SCOPED_TRACE(when);
    const auto& infos = list->cellInfos();
    std::set<int> seen;
    // The pooled cells go into the set first, so one set catches both faults: a cell that is also
    // in the pool and a cell held by two items each make the later insert fail.
    for (const auto& c : list->pool()) seen.insert(c.InstanceId());
    const int start = list->startIndex();
    const int end = list->endIndex();
    if (infos.empty()) {
      EXPECT_EQ(start, -1);
      EXPECT_EQ(end, -1);
    }
    for (int i = 0; i < static_cast<int>(infos.size()); ++i) {
      const Handle<GameObject>& cell = infos[static_cast<size_t>(i)].obj;
      const bool inside = i >= start && i <= end;
      if (inside) {
        // A fatal assertion in a helper leaves only the helper, not the calling test. Callers that
        // loop have to ask HasFatalFailure themselves.
        ASSERT_TRUE(cell) << "item " << i << " in the window " << start << ".." << end
                          << " has no cell";
      }
      if (!cell) continue;
      EXPECT_TRUE(inside) << "item " << i << " outside " << start << ".." << end << " holds a cell";
      EXPECT_EQ(cell->name(), std::to_string(i));
      EXPECT_TRUE(seen.insert(cell.InstanceId()).second)
          << "cell of item " << i << " is held twice";
    }
  }

  // Declared before the handles, so it is destroyed after them.
  engine::EngineLoop loop;
  Handle<GameObject> view;
  Handle<UIScrollRect> scroll;
  Handle<GameObject> content;
  Handle<BaseLoopList> list;
};

// With no items the window is -1 to -1, yet the content still takes the view's height of 300. The
// move of 120 is far above the one-unit threshold, so it shows that an empty list survives a real
// scroll step.
TEST_F(LoopListScrollTest, AnEmptyListShowsNothingAndIgnoresScrolling) {
  Run("list:ShowList(0)");
  EXPECT_EQ(list->startIndex(), -1);
  EXPECT_EQ(list->endIndex(), -1);
  EXPECT_EQ(content->GetComponent<RectTransform>()->sizeDelta().y, 300.0f);
  MoveTo(120);
  EXPECT_TRUE(Filled().empty());
  ExpectConsistent("after a move");
}

TEST_F(LoopListScrollTest, TwoLanesPutTheTenthItemOnLineFour) {
  list->m_Row = 2;
  list->m_Spacing = 10;
  Run("list:ShowList(10)");
  ExpectNear(list->cellInfos()[0].pos, {0, 0});
  ExpectNear(list->cellInfos()[1].pos, {210, 0});
  ExpectNear(list->cellInfos()[9].pos, {210, -4 * 60});
  EXPECT_FLOAT_EQ(list->contentHeight(), 5 * 60.0f);
  EXPECT_FLOAT_EQ(content->GetComponent<RectTransform>()->sizeDelta().y, 300.0f)
      << "raised to the view";
}

// The view holds 300 / 50 = 6 cells, so ShowList fills items 1 to 6 in the refresh form.
TEST_F(LoopListScrollTest, MovesOfOneUnitOrLessAccumulateUntilTheyRunAStep) {
  Run("list:ShowList(20)");
  EXPECT_EQ(Filled(), (std::vector<std::pair<int, bool>>{
                          {1, true}, {2, true}, {3, true}, {4, true}, {5, true}, {6, true}}));
  MoveTo(1.0f);
  EXPECT_TRUE(Filled().empty()) << "exactly 1.0 runs no step";
  // The distance counts from the position of the last step, not of the last event: 1.5 - 0 exceeds
  // one unit, while 1.5 - 1.0 would not. The view now reaches 301.5, which brings in the seventh
  // item.
  MoveTo(1.5f);
  EXPECT_EQ(Filled(), (std::vector<std::pair<int, bool>>{{7, false}}))
      << "the cell at the lower edge, scroll form";
  EXPECT_EQ(list->endIndex(), 6);
  ExpectConsistent("after the step");
}

// Drives the list through real drag events, then inertia, then one large jump back, checking the
// cells along the way.
TEST_F(LoopListScrollTest, DragAndInertiaRecycleAndAFastMoveBackFillsDownToTheFirstItem) {
  Run("list:ShowList(100)");
  Filled();
  engine::PointerEventData drag(nullptr);
  drag.position = {100, 100};
  scroll->OnBeginDrag(drag);
  for (int i = 1; i <= 10; ++i) {
    // The pointer rises 40 units per event, less than one cell, and a frame follows each event so
    // the recycling runs in small steps. Ten events carry the content to about 400.
    drag.position = {100, 100 + 40.0f * static_cast<float>(i)};
    scroll->OnDrag(drag);
    loop.RunFrame(0.02f);
    ExpectConsistent("dragging");
  }
  scroll->OnEndDrag(drag);
  const float released = ContentY();
  EXPECT_NEAR(released, 400.0f, 1.0f);
  for (int i = 0; i < 20; ++i) loop.RunFrame(0.02f);
  EXPECT_GT(ContentY(), released) << "inertia carried the content on";
  ExpectConsistent("after inertia");
  EXPECT_GT(list->startIndex(), 7);
  const auto cells = content->transform().childCount();
  // A 300-unit view over 50-unit cells touches at most seven lines, so a limit of eight children
  // proves that scrolled-out cells are reused instead of new ones being cloned.
  EXPECT_LE(cells, 8) << "the window and its edges, no more";

  // Leftover inertia would otherwise move the content again during the frame that MoveTo runs.
  scroll->StopMovement();
  Filled();
  MoveTo(0);
  std::vector<int> back = Indexes();
  ASSERT_FALSE(back.empty());
  // A backward step fills from the higher items to the lower, so the first item comes last in the
  // record.
  EXPECT_EQ(back.back(), 1) << "filled downwards to the first item";
  EXPECT_EQ(list->startIndex(), 0);
  ExpectConsistent("back at the top");
}

TEST_F(LoopListScrollTest, WithTheLastItemShownAForwardStepRecyclesNothing) {
  Run("list:ShowList(10)");
  MoveTo(200);
  ExpectConsistent("at the end");
  ASSERT_EQ(list->endIndex(), 9);
  const auto pooled = list->pool().size();
  const int start = list->startIndex();
  MoveTo(260);  // past the end, as an elastic pull does
  EXPECT_EQ(list->pool().size(), pooled);
  EXPECT_EQ(list->startIndex(), start);
}

// The window holds items 1 to 6 of 8. Numbers 0, -3 and 9 lie outside the count, and 8 is valid
// but has no cell, so none of them may call back; 1 has a cell and is refilled with refresh off.
TEST_F(LoopListScrollTest, UpdateCellRefillsOneShownItemInTheScrollForm) {
  Run("list:ShowList(8)");
  Filled();
  struct Case {
    int index;
    std::vector<std::pair<int, bool>> expected;
  };
  for (const Case& c : std::vector<Case>{{0, {}}, {9, {}}, {-3, {}}, {1, {{1, false}}}, {8, {}}}) {
    Run("list:UpdateCell(" + std::to_string(c.index) + ")");
    EXPECT_EQ(Filled(), c.expected) << "UpdateCell(" << c.index << ")";
  }
}

// Each jump starts from where the one before ended, so the order of the cases decides which edge
// the item meets.
TEST_F(LoopListScrollTest, JumpsPlaceTheItemsLineAndRefill) {
  Run("list:ShowList(20)");
  Filled();
  Run("list:ScrollInViewRange(3)");
  EXPECT_EQ(ContentY(), 0.0f) << "a visible item leaves the position";
  EXPECT_EQ(Filled(), (std::vector<std::pair<int, bool>>{
                          {1, true}, {2, true}, {3, true}, {4, true}, {5, true}, {6, true}}));

  struct Case {
    int index;
    float y;
  };
  // Items 15 and 19 lie beyond the view and land on its far edge: 15 * 50 - 300 + 50 = 500. Item 2
  // is then before the view at 700, so it lands on the near edge at 2 * 50 = 100.
  for (const Case& c :
       std::vector<Case>{{15, 15 * 50 - 300 + 50}, {19, 1000 - 300}, {2, 100}, {0, 0}}) {
    Run("list:ScrollInViewRange(" + std::to_string(c.index) + ")");
    EXPECT_FLOAT_EQ(ContentY(), c.y) << "ScrollInViewRange(" << c.index << ")";
    ExpectConsistent("after a jump");
  }

  MoveTo(400);
  Filled();
  Run("list:ForcedRefresh(2)");
  // The result is -150, before the content's origin. ScrollInViewRange would have put the same
  // item at 100.
  EXPECT_FLOAT_EQ(ContentY(), 100 - 300 + 50) << "the line at the far edge, unclamped";
  ExpectConsistent("after ForcedRefresh");
  for (auto [index, refresh] : Filled()) EXPECT_TRUE(refresh);
}

TEST_F(LoopListScrollTest, ResetCountKeepsThePositionUnlessTheListFits) {
  Run("list:ShowList(20)");
  MoveTo(220);
  Run("list:ResetCount(30)");
  EXPECT_FLOAT_EQ(ContentY(), 220.0f);
  EXPECT_EQ(list->startIndex(), 4);
  ExpectConsistent("more items");
  Run("list:ResetCount(5)");
  EXPECT_FLOAT_EQ(ContentY(), 0.0f);
  EXPECT_EQ(list->startIndex(), 0);
  EXPECT_EQ(list->endIndex(), 4);
  ExpectConsistent("fewer than a view");
}

// The script function gets the panel, the last index of the window, that item's cell and the cell
// before it.
TEST_F(LoopListScrollTest, ADragReleasedWithoutMomentumReportsTheEndAtOnce) {
  Run(R"(
    ended = nil
    list:SetMovementEndCallBackFunc(function(self, endIndex, cell, before)
      ended = {self == panel, endIndex, cell.name, before and before.name or "none"}
    end))");
  Run("list:ShowList(30)");
  engine::PointerEventData drag(nullptr);
  drag.position = {100, 100};
  scroll->OnBeginDrag(drag);
  drag.position = {100, 200};
  scroll->OnDrag(drag);
  loop.RunFrame(0.02f);
  // The frame after the drag can leave a velocity, so it is cleared before the release. With no
  // momentum the end must be reported inside OnEndDrag, which is why no frame runs before the
  // checks.
  scroll->velocity = Vector2(0, 0);
  scroll->OnEndDrag(drag);
  ASSERT_TRUE(Eval<bool>("ended ~= nil"));
  EXPECT_TRUE(Eval<bool>("ended[1]"));
  EXPECT_EQ(Eval<int>("ended[2]"), list->endIndex()) << "from 0";
  EXPECT_EQ(Eval<std::string>("ended[3]"), std::to_string(list->endIndex()));
  EXPECT_EQ(Eval<std::string>("ended[4]"), std::to_string(list->endIndex() - 1));
  EXPECT_FALSE(scroll->movementEndArmed());
}

TEST_F(LoopListScrollTest, ACallbackThatReshowsTheSameListGetsAnErrorAndTheListStaysWhole) {
  // The raw string needs its own delimiter, because the script contains a closing parenthesis
  // followed by a quote, which would end the plain form. pcall keeps each refusal inside the
  // callback, so the outer fill goes on to the next cell.
  Run(R"lua(
    errors = {}
    list:Init(function(self, cell, index)
      for _, op in ipairs({"ShowList(3)", "ResetCount(3)", "ScrollInViewRange(5)", "ForcedRefresh(5)"}) do
        local ok, err = pcall(loadstring("list:" .. op))
        errors[#errors + 1] = ok and "ran" or err
      end
    end, nil, panel))lua");
  Run("list:ShowList(10)");
  // Six visible cells each try four operations, which makes 24 entries. The first four belong to
  // the first cell, in the order of the script's list.
  ASSERT_EQ(Eval<int>("#errors"), 24);
  for (auto [i, op] : std::vector<std::pair<int, std::string>>{
           {1, "ShowList"}, {2, "ResetCount"}, {3, "ScrollInViewRange"}, {4, "ForcedRefresh"}})
    EXPECT_NE(Eval<std::string>("errors[" + std::to_string(i) + "]").find(op), std::string::npos)
        << op;
  ExpectConsistent("after the refused calls");
  // The window still belongs to the list of ten; a ShowList(3) that got through would have ended
  // it at 2.
  EXPECT_EQ(list->endIndex(), 5);

  EXPECT_NE(ErrorOf("list:ShowList(-1)").find("ShowList"), std::string::npos);
  EXPECT_NE(ErrorOf("list:ResetCount(-2)").find("ResetCount"), std::string::npos);
}

// The nil call must pass without an error. Afterwards the template's scale switches between one
// and zero while activeSelf stays true, so hiding does not deactivate the object.
TEST_F(LoopListScrollTest, UIUtilsHidesByScale) {
  Run("Korvane.UIUtils.SetActive(list.m_CellGameObject, true) Korvane.UIUtils.SetActive(nil, "
      "false)");
  Run("list:ShowList(0)");
  auto templ = content->transform().GetChild(0).gameObject();
  Run("Korvane.UIUtils.SetActive(list.m_CellGameObject, true)");
  EXPECT_EQ(templ->transform().localScale(), engine::Vector3::one);
  Run("Korvane.UIUtils.SetActive(list.m_CellGameObject, false)");
  EXPECT_EQ(templ->transform().localScale(), engine::Vector3::zero);
  EXPECT_TRUE(templ->activeSelf());
}

// Random scrolls, jumps and count changes, checked after every operation.
TEST_F(LoopListScrollTest, RandomScrollsJumpsAndCountsKeepOneCellPerItem) {
  for (int lanes : {1, 3}) {
    list->m_Row = lanes;
    // A fixed seed makes a failure repeatable, and adding the lane count gives each layout its own
    // sequence.
    std::mt19937 rng(20261227u + static_cast<unsigned>(lanes));
    std::uniform_int_distribution<int> op(0, 5);
    Run("list:ShowList(40)");
    for (int step = 0; step < 400; ++step) {
      // The limits are worked out anew on each step because ResetCount changes them. Forty items
      // in three lanes make 14 lines, or 700 units, so positions run from -20 to 420, slightly
      // past both ends.
      const int count = list->maxCount();
      const float max = std::max(0.0f, list->contentHeight() - 300.0f);
      std::uniform_real_distribution<float> pos(-20.0f, max + 20.0f);
      std::uniform_real_distribution<float> nudge(-120.0f, 120.0f);
      // With a count of 0 the upper bound would be -1, an invalid range, so it is held at 0 and
      // the jump then asks an empty list for item 0.
      std::uniform_int_distribution<int> item(0, std::max(0, count - 1));
      std::uniform_int_distribution<int> counts(0, 90);
      switch (op(rng)) {
        case 0:
          MoveTo(pos(rng));
          break;
        case 1:
        // Two of the six draws share this branch, so nudges of up to 120 units come twice as often
        // as each other operation.
        case 2:
          MoveTo(std::clamp(ContentY() + nudge(rng), -20.0f, max + 20.0f));
          break;
        case 3:
          Run("list:ScrollInViewRange(" + std::to_string(item(rng)) + ")");
          break;
        case 4:
          Run("list:ResetCount(" + std::to_string(counts(rng)) + ")");
          break;
        case 5:
          Run("list:ForcedRefresh(" + std::to_string(item(rng)) + ")");
          break;
      }
      ExpectConsistent("lanes " + std::to_string(lanes) + ", step " + std::to_string(step));
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace Korvane

namespace Korvane {
namespace {

// Uses a plain ScrollRect instead of a UIScrollRect, with 50-unit cells in a 300-unit view. Later
// items lie to the right, so the content moves towards negative x to show them.
TEST_F(LoopListScrollTest, AHorizontalListRecyclesAndJumpsTowardsNegativeX) {
  auto other = MakeRect(MakeCanvas("Row"), "List", {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 100});
  auto s = other->AddComponent<engine::ScrollRect>();
  auto c = MakeRect(other, "Content", {0, 0}, {0, 1}, {0, 0}, {0, 0}, {0, 1});
  s->content = c->GetComponent<RectTransform>();
  MakeRect(c, "Cell", {0, 1}, {0, 1}, {50, 100});
  auto row = other->AddComponent<BaseLoopList>();
  row->m_IsVertical = false;
  state.Set("row", row);
  Run("seen = {} row:Init(function(cell, index) seen[#seen + 1] = index end)");
  Run("row:ShowList(20)");
  EXPECT_EQ(Eval<std::string>("table.concat(seen, ',')"), "1,2,3,4,5,6")
      << "a lone function gets (cell, index)";
  EXPECT_FLOAT_EQ(c->GetComponent<RectTransform>()->sizeDelta().x, 1000);
  Run("seen = {}");
  c->GetComponent<RectTransform>()->set_anchoredPosition({-75, 0});
  loop.RunFrame(0.02f);
  EXPECT_EQ(row->startIndex(), 1);
  // At -75 the view covers 75 to 375, which is items 1 to 7 counted from 0. Items 6 and 7 are new
  // and reach the callback as 7 and 8.
  EXPECT_EQ(Eval<std::string>("table.concat(seen, ',')"), "7,8");
  Run("row:ScrollInViewRange(15)");
  // Item 15 ends at 15 * 50 + 50 = 800, and bringing that edge to the view's right side at 300
  // needs x = -500.
  EXPECT_FLOAT_EQ(c->GetComponent<RectTransform>()->anchoredPosition().x, 300 - (15 * 50 + 50));
  Run("row:ForcedRefresh(19)");
  EXPECT_FLOAT_EQ(c->GetComponent<RectTransform>()->anchoredPosition().x, 300 - (19 * 50 + 50));
  EXPECT_EQ(row->endIndex(), 19);
}

// Releasing the callbacks leaves the cells in place: UpdateList runs without calling the script,
// and after the new Init UpdateCell(2) finds its cell without another ShowList. The single entry
// also shows that binding alone refills nothing.
TEST_F(LoopListScrollTest, DisposeAllReleasesTheCellCallbackAndTheFourArgumentInitBindsAgain) {
  Run("list:ShowList(3)");
  Run("list:DisposeAll()");
  Run("filled = {} list:UpdateList()");
  EXPECT_TRUE(Filled().empty()) << "the cell callback was released";
  Run(R"(
    list:DisposeAll()
    list:Init(function(self, cell, index) filled[#filled + 1] = {index, false, cell.name} end, nil,
              function() end, panel)
    list:UpdateCell(2))");
  EXPECT_EQ(Filled(), (std::vector<std::pair<int, bool>>{{2, false}}));
}

}  // namespace
}  // namespace Korvane

namespace Korvane {
namespace {

// The drag events go to the list rather than to the scroll view, so the content can move only if
// the list passes them on. Inertia is off, and 120 is well inside the scroll range of 30 * 50 -
// 300 = 1200.
TEST(LoopListDrags, ScrollBarsShowOnlyWhileADragRunsAndParentDragsReachTheScrollView) {
  engine::EngineLoop loop;
  auto view = MakeRect(MakeCanvas(), "List", {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 300});
  auto scroll = view->AddComponent<UIScrollRect>();
  scroll->horizontal = false;
  scroll->inertia = false;
  auto content = MakeRect(view, "Content", {0, 1}, {1, 1}, {0, 0}, {0, 0}, {0, 1});
  scroll->content = content->GetComponent<RectTransform>();
  MakeRect(content, "Cell", {0, 1}, {0, 1}, {200, 50});
  auto bar_go = MakeRect(view, "Bar", {1, 0}, {1, 1}, {10, 0});
  auto bar = bar_go->AddComponent<engine::Scrollbar>();
  scroll->verticalScrollbar = bar;
  auto list = view->AddComponent<BaseLoopList>();
  list->m_IsOpenParentDrag = true;
  list->Init([](const Handle<GameObject>&, int) {});
  list->ShowList(30);
  EXPECT_EQ(bar_go->transform().localScale(), engine::Vector3::zero);

  engine::PointerEventData drag(nullptr);
  drag.position = {100, 100};
  list->OnBeginDrag(drag);
  EXPECT_EQ(bar_go->transform().localScale(), engine::Vector3::one);
  drag.position = {100, 220};
  list->OnDrag(drag);
  EXPECT_NEAR(content->GetComponent<RectTransform>()->anchoredPosition().y, 120.0f, 0.5f)
      << "the list's drag moved its scroll view";
  list->OnEndDrag(drag);
  EXPECT_EQ(bar_go->transform().localScale(), engine::Vector3::zero);
}

}  // namespace
}  // namespace Korvane

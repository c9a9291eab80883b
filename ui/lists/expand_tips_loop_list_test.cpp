// The tips list and the paged list, driven by real scripts.

#include <gtest/gtest.h>

#include <string>

#include "engine/object/transform.h"
#include "engine/runtime/engine_loop.h"
#include "engine/ui/toolkit.h"
#include "script_host/bind.h"
#include "script_host/notification_center.h"
#include "testing/lua_state.h"
#include "testing/near.h"
#include "testing/ui_elements.h"
#include "ui/bind.h"
#include "ui/bridge/novice_guide_component.h"
#include "ui/lists/expand_tips_loop_list.h"
#include "ui/lists/flip_page_loop_list.h"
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

class LoopListKindsTest : public testing::LuaTest {
 protected:
  void SetUp() override { state.Bind({&BindEngine, &BindScriptHost, &BindUi}); }

  // A scroll view of the given size over cells of the given size.
  template <class List>
  Handle<List> MakeList(Vector2 view_size, Vector2 cell_size, bool vertical) {
    // The view hangs under a new canvas, and the list component is added last, once the scroll
    // rect and the content are in place. The list is also published to scripts as the global
    // "list", so a test can drive it from either side.
    view = MakeRect(MakeCanvas(), "List", {0.5f, 0.5f}, {0.5f, 0.5f}, view_size);
    scroll = view->AddComponent<UIScrollRect>();
    scroll->horizontal = !vertical;
    scroll->vertical = vertical;
    scroll->inertia = false;
    // Without inertia or limits on movement, the content stays where a test or the list puts it,
    // and no spring or leftover speed alters the positions being checked.
    scroll->movementType = engine::ScrollRect::MovementType::Unrestricted;
    // The content stretches across the view on the axis that does not scroll and has no length of
    // its own on the other. Its pivot is the top left corner, so item offsets count from there.
    content = vertical ? MakeRect(view, "Content", {0, 1}, {1, 1}, {0, 0}, {0, 0}, {0, 1})
                       : MakeRect(view, "Content", {0, 0}, {0, 1}, {0, 0}, {0, 0}, {0, 1});
    scroll->content = content->GetComponent<RectTransform>();
    MakeRect(content, "Cell", {0, 1}, {0, 1}, cell_size);
    auto list = view->AddComponent<List>();
    list->m_IsVertical = vertical;
    state.Set("list", list);
    return list;
  }
  Vector2 PosOf(const Handle<GameObject>& go) {
    return go->GetComponent<RectTransform>()->anchoredPosition();
  }

  // Declared before the handles, so it exists before SetUp makes any object and is destroyed after
  // the handles are gone.
  engine::EngineLoop loop;
  Handle<GameObject> view;
  Handle<UIScrollRect> scroll;
  Handle<GameObject> content;
};

// ---- tips ----

class TipsListTest : public LoopListKindsTest {
 protected:
  // The sizes give round numbers for the checks: one column of cells 50 high with spacing 10 puts
  // a line every 60, and ten items make 600. The tips object is assigned before Init runs, because
  // Init throws without it.
  void SetUp() override {
    LoopListKindsTest::SetUp();
    list = MakeList<ExpandTipsLoopList>({200, 300}, {200, 50}, true);
    // Centred and only 100 wide on purpose: Init has to pin the tips to the top left and widen
    // them to 200, while the height of 80 stays.
    tips = MakeRect(content, "Tips", {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 80});
    list->m_ExpandTips = tips;
    list->m_Spacing = 10;
    list->m_TipsSpacing = 5;
    state.Set("tips", tips);
    // The click callback decides through the global "open" whether the tips stay active, so a test
    // switches between opening and closing by setting that one variable. The tapped indices are
    // collected in "taps".
    Run(R"(
      panel = {}
      taps = {}
      open = true
      list:Init(function(self, cell, index) end, function(self, cell, index)
        taps[#taps + 1] = index
        tips:SetActive(open)
      end, panel))");
    list->ShowList(10);
  }
  // Goes through the button rather than calling OnClickCell, so the listener added in GetPoolsObj
  // is tested too. The index counts from 0, while the script hears it from 1. A failed ASSERT
  // leaves only this helper, and the test itself runs on.
  void Tap(int index) {
    const Handle<GameObject> cell = list->cellInfos()[static_cast<size_t>(index)].obj;
    ASSERT_TRUE(cell);
    auto button = cell->GetComponent<engine::Button>();
    ASSERT_TRUE(button) << "a cell's click handler is attached when it is taken";
    button->onClick.Invoke();
  }

  Handle<ExpandTipsLoopList> list;
  Handle<GameObject> tips;
};

TEST_F(TipsListTest, ATapOpensTheTipsBelowTheLineAndPushesTheLaterLinesDown) {
  EXPECT_FLOAT_EQ(list->tipsWidth(), 200.0f) << "as wide as the content";
  EXPECT_FALSE(tips->activeSelf());
  list->m_IsLock = true;
  Tap(3);
  EXPECT_EQ(Eval<int>("taps[1]"), 4) << "from 1";
  ASSERT_TRUE(list->isExpand());
  // Item 3 is on the fourth line, so the tips start at 5 + 4 * 60 = 245 below the top of the
  // content.
  ExpectNear(PosOf(tips), {0, -(5 + 4 * (10 + 50))});
  // The tips' height plus a gap on either side, less the cell spacing that is already there: 80.
  // Item 3 stays at -190, while item 4 goes from -250 to -330.
  const float t = 80 + 2 * 5 - 10;
  for (int i = 0; i < 6; ++i) {
    const float shift = i >= 4 ? t : 0.0f;
    ExpectNear(list->cellInfos()[static_cast<size_t>(i)].pos,
               {10, -(i * 50.0f + (i + 1) * 10.0f + shift)});
  }
  // The ten lines take 600, and the open tips add their height and one tips spacing, which makes
  // 685.
  EXPECT_FLOAT_EQ(content->GetComponent<RectTransform>()->sizeDelta().y, 600 + 80 + 5);
  EXPECT_FALSE(scroll->enabled()) << "locked while open";
}

TEST_F(TipsListTest, HidingInTheCallbackClosesTheGapOnTheSameTapAndShowListCloses) {
  list->m_IsLock = true;
  Tap(1);
  ASSERT_TRUE(list->isExpand());
  Run("open = false");
  // The callback now hides the tips, and the list reads that state after the call, so this same
  // tap closes the gap. Positions are worked out afresh on each tap, so no shift from the first
  // one is left over.
  Tap(1);
  EXPECT_FALSE(list->isExpand());
  for (int i = 0; i < 6; ++i)
    ExpectNear(list->cellInfos()[static_cast<size_t>(i)].pos, {10, -(i * 50.0f + (i + 1) * 10.0f)});
  EXPECT_FLOAT_EQ(content->GetComponent<RectTransform>()->sizeDelta().y, 600);
  // The lock holds only while the tips are open, so m_IsLock may stay set and the list scrolls
  // again after closing.
  EXPECT_TRUE(scroll->enabled());

  Run("open = true");
  Tap(2);
  ASSERT_TRUE(list->isExpand());
  Run("list:ShowList(4)");
  EXPECT_FALSE(list->isExpand());
  EXPECT_FALSE(tips->activeSelf());
}

// A cell whose object carries a tutorial hook tells the tutorial of the tap
// after the list has handled it; a hook of id 0 and a cell without one say
// nothing.
TEST_F(TipsListTest, ATapOnAHookedCellStartsTheNextGuideAfterTheList) {
  // Each guide entry also records the last tap known at that moment. "7 after tap 3" can therefore
  // appear only if the list's own callback had already stored 3 when the notification arrived.
  Run(R"(
    guides = {}
    guide = {}
    Korvane.NotificationCenter.Instance:RegisterObserver("startNextGuide", function(self, id)
      guides[#guides + 1] = id .. " after tap " .. taps[#taps]
    end, guide)
  )");
  // The hook is added after the cell got its listener. This works because the listener looks for
  // the component at the time of the click.
  auto hook_of = [&](int index, int id) {
    auto hook =
        list->cellInfos()[static_cast<size_t>(index)].obj->AddComponent<NoviceGuideComponent>();
    hook->componentId = id;
  };
  hook_of(2, 7);
  hook_of(4, 0);
  Tap(2);
  Tap(1);
  Tap(4);
  EXPECT_EQ(Eval<std::string>("table.concat(taps, ', ')"), "3, 2, 5");
  EXPECT_EQ(Eval<std::string>("table.concat(guides, ', ')"), "7 after tap 3");
  // The notification centre is shared and outlives the test, so the observer, a function of this
  // test's Lua state, must not stay registered.
  NotificationCenter::Instance().ClearObservers();
}

TEST_F(TipsListTest, AClickOnACellNotNamedByAnItemIsAScriptErrorNamingTheCall) {
  struct Case {
    const char* name;
    const char* error;  // empty: the tap goes through
  };
  // With ten items, 9 is the last valid index and 10 the first one beyond. 1000000000 still fits
  // an int and is refused as out of range, while 99999999999 does not fit and is refused as not
  // being an index at all.
  const Case cases[] = {
      {"1000000000", "ExpandTipsLoopList.OnClickCell: item index 1000000000 is beyond the 10 items"},
      {"10", "ExpandTipsLoopList.OnClickCell: item index 10 is beyond the 10 items"},
      {"-3", "ExpandTipsLoopList.OnClickCell: item index -3 is beyond the 10 items"},
      {"99999999999", "ExpandTipsLoopList.OnClickCell: the cell \"99999999999\" is not named"},
      {"abc", "ExpandTipsLoopList.OnClickCell: the cell \"abc\" is not named by an item index"},
      {"3x", "ExpandTipsLoopList.OnClickCell: the cell \"3x\" is not named"},
      {"", "ExpandTipsLoopList.OnClickCell: the cell \"\" is not named"},
      {"9", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state.Set("name", std::string(c.name));
    // The object passed in is new and not one of the list's cells; its name alone decides the
    // outcome. Calling from the script turns the C++ exception into a script error whose text can
    // be checked.
    const std::string error = ErrorOf("list:OnClickCell(engine.GameObject.New(name))");
    if (*c.error == '\0') {
      EXPECT_EQ(error, "");
      EXPECT_EQ(Eval<int>("taps[#taps]"), 10);
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
  EXPECT_EQ(Eval<int>("#taps"), 1) << "no refused click reached the script";
}

// Built on the plain fixture, since the tips fixture assigns the tips object in its SetUp.
TEST_F(LoopListKindsTest, ATipsListWithoutTipsObjectIsAnError) {
  MakeList<ExpandTipsLoopList>({200, 300}, {200, 50}, true);
  EXPECT_NE(ErrorOf("list:Init(function() end, nil, {})").find("m_ExpandTips"), std::string::npos);
}

// ---- pages ----

class PagedListTest : public LoopListKindsTest {
 protected:
  // View and cell have the same size, so one page fills the view.
  void SetUp() override {
    LoopListKindsTest::SetUp();
    list = MakeList<FlipPageLoopList>({200, 100}, {200, 100}, false);
    Run(R"(
      panel = {}
      pages = {}
      list:Init(function() end, function(self, page)
        assert(self == panel)
        pages[#pages + 1] = page
      end, panel))");
  }
  // Plays a whole drag: the begin call stops the glide, the position stands for where the finger
  // let go, and the end call picks the page from it.
  void ReleaseAt(float n) {
    engine::PointerEventData drag(nullptr);
    list->OnBeginDrag(drag);
    scroll->set_horizontalNormalizedPosition(n);
    list->OnEndDrag(drag);
  }
  std::string Pages() { return Eval<std::string>("table.concat(pages, ',')"); }

  Handle<FlipPageLoopList> list;
};

TEST_F(PagedListTest, PagesSnapOneOnOrToTheNearest) {
  Run("list:ShowList(5)");
  EXPECT_EQ(list->pageValues(), (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1}));
  EXPECT_EQ(Pages(), "1") << "ShowList reports the current page";

  struct Case {
    bool max_range;
    float released_at;
    int from_page;
    int to_page;
  };
  // Without m_IsMaxRange only the direction counts: 0.4 is below page 3 at 0.5, so page 2 follows,
  // and exactly 0.5 stays. With it the nearest page wins, and 0.375, halfway between 0.25 and 0.5,
  // goes to the lower one.
  for (const Case& c : std::vector<Case>{{false, 0.3f, 1, 2},
                                         {true, 0.3f, 1, 2},
                                         {true, 0.6f, 1, 3},
                                         {false, 0.4f, 3, 2},
                                         {false, 0.6f, 3, 4},
                                         {false, 0.5f, 3, 3},
                                         {true, 0.375f, 1, 2}}) {
    list->m_IsMaxRange = c.max_range;
    Run("list:SetToPageIndex(" + std::to_string(c.from_page) + ")");
    ReleaseAt(c.released_at);
    EXPECT_EQ(list->nowIndex() + 1, c.to_page)
        << c.released_at << (c.max_range ? " nearest" : " one on");
    EXPECT_FLOAT_EQ(list->targetPos(), list->pageValues()[static_cast<size_t>(c.to_page - 1)]);
  }

  // The content glides to the page.
  for (int i = 0; i < 200; ++i) loop.RunFrame(0.02f);
  // At speed 5 a frame of 0.02 seconds covers a tenth of the remaining way, so after 200 frames
  // practically nothing is left between the last case's 0.375 and its page at 0.25.
  EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 0.25f, 1e-3f);
}

TEST_F(PagedListTest, OnlyANewPageIsReportedAndAOnePageListIgnoresDragEnds) {
  Run("list:ShowList(5)");
  Run("pages = {}");
  ReleaseAt(0.3f);
  // The position equals that of page 2, which is already current and reported, so nothing is
  // added.
  ReleaseAt(0.25f);
  EXPECT_EQ(Pages(), "2") << "page 2 once";
  // ShowList keeps the current page but forgets which one was last reported. Its own report is
  // dropped by emptying "pages" right after it.
  Run("list:ShowList(5) pages = {}");
  ReleaseAt(0.25f);
  EXPECT_EQ(Pages(), "2") << "the first drag end after ShowList reports";

  Run("list:ShowList(1) pages = {}");
  EXPECT_EQ(list->pageValues(), (std::vector<float>{0}));
  EXPECT_EQ(list->nowIndex(), 0) << "a page that no longer exists becomes the last";
  ReleaseAt(0.7f);
  EXPECT_EQ(Pages(), "");
}

TEST_F(PagedListTest, IconsSitAroundTheMiddleAndFollowThePage) {
  // The list's m_ObjNavigation field stays unset, so the parent has to be found by this name among
  // the view's children.
  auto nav = MakeRect(view, "m_ObjNavigation", {0.5f, 0}, {0.5f, 0}, {100, 20});
  list->m_IsOpenNavIcon = true;
  Run("list:ShowList(4)");
  ASSERT_EQ(list->icons().size(), 4u);
  for (int k = 0; k < 4; ++k) {
    const auto& icon = list->icons()[static_cast<size_t>(k)];
    EXPECT_EQ(icon->gameObject()->name(), "icon" + std::to_string(k));
    EXPECT_EQ(icon->transform().parent(), &nav->transform());
    // Four icons start at -4 / 2 = -2 steps of 5, which gives -10, -5, 0 and 5.
    EXPECT_FLOAT_EQ(icon->transform().localPosition().x, (k - 2) * 5.0f);
  }
  EXPECT_EQ(ErrorOf("list:SetToPageIndex(5)").find("SetToPageIndex") != std::string::npos, true);
  EXPECT_NE(ErrorOf("list:SetToPageIndex(0)").find("SetToPageIndex"), std::string::npos);

  // Moved out of the view, the parent can no longer be found by name, and ShowList must fail.
  nav->transform().SetParent(nullptr, false);
  EXPECT_NE(ErrorOf("list:ShowList(3)").find("navigation parent"), std::string::npos);
}

}  // namespace
}  // namespace Korvane

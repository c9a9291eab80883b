/*
 * Drives UILoopList, a front component that creates one of four list kinds on first need and
 * forwards script calls to the list it holds. The fixture builds a scroll view with one cell and a
 * Lua callback that records the cells it is given. Tests set fields on the front, trigger creation
 * through Init, ShowList or LoopList, then inspect the held list, the record, the captured log
 * messages and the count of script references. Settings have to be in place before the creating
 * call, because they are copied into the list only then.
 */
#include "ui/lists/ui_loop_list.h"

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/object/template.h"
#include "engine/object/transform.h"
#include "testing/ui_elements.h"
#include "testing/ui_script_test.h"
#include "ui/lists/expand_loop_list.h"
#include "ui/lists/expand_tips_loop_list.h"
#include "ui/lists/flip_page_loop_list.h"

namespace Korvane {
namespace {

using engine::GameObject;
using engine::Handle;
using engine::LogType;
using engine::RectTransform;

// A 200 x 300 scroll view "List" whose content holds one 200 x 50 cell,
// with a UILoopList that scripts see as `front`.
class UILoopListTest : public testing::UiScriptTest {
 protected:
  void SetUp() override {
    UiScriptTest::SetUp();
    canvas = testing::MakeCanvas();
    view = testing::MakeRect(canvas, "List", {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 300});
    auto scroll = view->AddComponent<engine::ScrollRect>();
    content = testing::MakeRect(view, "Content", {0, 1}, {1, 1}, {0, 0}, {0, 0}, {0, 1});
    scroll->content = content->GetComponent<RectTransform>();
    cell = testing::MakeRect(content, "Cell", {0, 1}, {0, 1}, {100, 50});
    front = view->AddComponent<UILoopList>();
    state.Set("front", front);
    // Each callback leaves one record of owner name, cell name and item index. Cell names count
    // from 0 and indexes from 1, so the first item reads "panel|0|1".
    Run("panel = {name = 'panel'} function onCell(self, c, i, r) record(self.name, c.name, i) end");
    // Read last, so that the references made by this setup are already part of the baseline and
    // tests see only what a list adds.
    base = state.LiveReferences();
  }

  Handle<GameObject> canvas, view, content, cell;
  Handle<UILoopList> front;
};

// Follows one plain list through its whole life: settings copied by Init, a later change on the
// front that must not reach it, cells shown, and the script references given back by DisposeAll.
TEST_F(UILoopListTest, ANormalListIsCreatedOnFirstUseWithTheCommonSettingsCopiedOnce) {
  Run(R"lua(
    front.m_Row = 2
    front.m_Spacing = 4
    front.m_IsActiveMode = true
    front.cellWillChange = false
    front.m_ForcedRefreshOffset = {x = 3, y = 7}
    front.m_IsCloseLowPerformanceMode = true
    front:Init(onCell, panel)
  )lua");
  ASSERT_TRUE(front->heldList());
  Handle<BaseLoopList> list = front->heldList();
  EXPECT_EQ(std::string(list->TypeName()), "Korvane.BaseLoopList");
  EXPECT_EQ(list->m_Row, 2);
  EXPECT_FLOAT_EQ(list->m_Spacing, 4);
  EXPECT_TRUE(list->m_IsActiveMode);
  EXPECT_FLOAT_EQ(list->ForcedRefreshOffset.y, 7);
  EXPECT_FALSE(list->m_IsCloseLowPerformanceMode) << "only the paged kind takes it";
  EXPECT_EQ(front->m_CellGameObject, cell) << "the template the list took comes back";

  // The list already exists here, so changing the row count on the front must leave its two lanes
  // alone. Five items then take three lines of 50 units plus spacing, well within the 300-unit
  // view, so all five reach the callback.
  Run("front.m_Row = 1 front:ShowList(5)");
  EXPECT_EQ(list->m_Row, 2) << "later settings do not reach the list";
  EXPECT_EQ(Log(), "panel|0|1;panel|1|2;panel|2|3;panel|3|4;panel|4|5");
  // The second item starts after one 100-unit cell and the spacing of 4, hence 104; with a single
  // lane it would lie below the first item instead.
  EXPECT_EQ(list->cellInfos()[1].pos.x, 104.0f) << "two lanes";
  EXPECT_EQ(view->GetComponents<BaseLoopList>().size(), 1u) << "one list, made once";
  EXPECT_EQ(Eval<int>("front.LoopList.m_Row"), 2);

  // Disposing has to give back the callback and the panel table that Init received; otherwise the
  // reference count stays above the baseline.
  Run("front:DisposeAll()");
  EXPECT_EQ(Held(), 0);
  EXPECT_EQ(capture.Count(LogType::Warning, "is not activated"), 0);
}

// Init is left out, so ShowList has to create and configure the list by itself, and the cells must
// appear although no script callback was given.
TEST_F(UILoopListTest, ShowListAsTheFirstCallMakesThePlainListAndShowsTheItems) {
  Run("front.m_Spacing = 10 front:ShowList(5)");
  ASSERT_TRUE(front->heldList());
  Handle<BaseLoopList> list = front->heldList();
  EXPECT_EQ(std::string(list->TypeName()), "Korvane.BaseLoopList");
  EXPECT_FLOAT_EQ(list->m_Spacing, 10);
  EXPECT_EQ(list->maxCount(), 5);
  // Each line takes 50 units of cell plus 10 of spacing, so five lines fill the 300-unit view
  // exactly and the last shown index is 4.
  EXPECT_EQ(list->endIndex(), 4) << "five 60-unit lines in a 300-unit view";
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(list->cellInfos()[i].obj) << i;
    EXPECT_EQ(list->cellInfos()[i].obj->name(), std::to_string(i));
  }
}

// Every front gets the same settings, whatever its kind. The checks then tell which of them the
// created component took over: the low performance flag is true on each front but must arrive only
// in the Flip list.
TEST_F(UILoopListTest, EachKindGetsItsOwnComponentAndSettings) {
  struct Case {
    ListType kind;
    const char* type;
    bool lowPerformance;
  };
  for (const Case& c : {Case{ListType::Normal, "Korvane.BaseLoopList", false},
                        Case{ListType::ExpandTips, "Korvane.ExpandTipsLoopList", false},
                        Case{ListType::ExpandList, "Korvane.ExpandLoopList", false},
                        Case{ListType::Flip, "Korvane.FlipPageLoopList", true}}) {
    SCOPED_TRACE(c.type);
    // Each case uses a fresh object, because a front makes its list once and would keep the first
    // kind. The object has no scroll view or cell, so creating a list must work without them.
    auto go = testing::MakeRect(canvas, "Other", {0, 0}, {1, 1}, {0, 0});
    auto other = go->AddComponent<UILoopList>();
    other->m_ListType = c.kind;
    other->m_IsCloseLowPerformanceMode = true;
    other->m_IsLock = false;
    other->m_TipsSpacing = 6;
    other->m_BackgroundMargin = 9;
    other->m_OnePageCount = 3;
    other->m_SlideSpeed = 2;
    // Reading LoopList is enough to create the list, so the fields above have to be set first.
    Handle<BaseLoopList> list = other->LoopList();
    ASSERT_TRUE(list);
    EXPECT_EQ(std::string(list->TypeName()), c.type);
    EXPECT_EQ(list->m_IsCloseLowPerformanceMode, c.lowPerformance);
    // The casts give null for a list of another type, which skips the settings that do not apply
    // to this case.
    if (auto tips = list.As<ExpandTipsLoopList>()) {
      EXPECT_FALSE(tips->m_IsLock);
      EXPECT_FLOAT_EQ(tips->m_TipsSpacing, 6);
    }
    if (auto groups = list.As<ExpandLoopList>()) {
      EXPECT_FLOAT_EQ(groups->m_BackgroundMargin, 9);
    }
    if (auto pages = list.As<FlipPageLoopList>()) {
      EXPECT_EQ(pages->m_OnePageCount, 3);
      EXPECT_FLOAT_EQ(pages->m_SlideSpeed, 2);
    }
  }
}

// Covers calls the front has to refuse: group operations before any list exists, the same
// operations once a plain list is held, and negative counts. The error text must name the
// operation, so that a script author can find the failing call.
TEST_F(UILoopListTest, CallsThatNeedAGroupListOrAHeldListFailNamingTheOperation) {
  EXPECT_NE(ErrorOf("front:SetOriginalPos()").find("UILoopList.SetOriginalPos"), std::string::npos);
  EXPECT_NE(ErrorOf("front:ExpandButton(1)").find("UILoopList.ExpandButton"), std::string::npos);
  // From here a plain list is held, so the calls below fail because of its kind and not because it
  // is absent.
  Run("front:ShowList(3)");
  EXPECT_NE(ErrorOf("front:ExpandButton(1)").find("UILoopList.ExpandButton"), std::string::npos);
  EXPECT_NE(ErrorOf("front:ContractButton(1)").find("UILoopList.ContractButton"),
            std::string::npos);
  EXPECT_NE(ErrorOf("front:ShowList(-1)").find("negative count"), std::string::npos);
  EXPECT_NE(ErrorOf("front:ResetCount(-2)").find("negative count"), std::string::npos);

  // Drag events, unlike the group operations, are accepted by a plain list; they are sent in the
  // order of a real drag.
  Run(R"lua(
    local data = engine.EventSystems.PointerEventData.New()
    front:OnBeginDrag(data) front:OnDrag(data) front:OnEndDrag(data)
  )lua");
  EXPECT_TRUE(front->heldList()->m_IsOpenParentDrag);
}

// The cast makes an enum value that matches none of the four kinds. ListInit must report it and
// return false, and each forwarded call must raise an error with its own name instead of reaching
// a null list.
TEST_F(UILoopListTest, AKindOutsideTheFourCreatesNothingAndEveryForwardedCallFails) {
  front->m_ListType = static_cast<ListType>(7);
  EXPECT_FALSE(front->ListInit());
  // Counted before the forwarded calls, so this one message comes from ListInit alone.
  EXPECT_EQ(capture.Count(LogType::Error, "no list kind 7"), 1);
  for (const char* op : {"ShowList", "Init", "UpdateList", "DisposeAll"}) {
    // ShowList needs a count and Init a callback with its owner; the other two take no arguments.
    const std::string call = std::string("front:") + op +
                             (std::string(op) == "ShowList" ? "(2)"
                              : std::string(op) == "Init"   ? "(onCell, panel)"
                                                            : "()");
    EXPECT_NE(ErrorOf(call).find(std::string("UILoopList.") + op + ": there is no list of kind 7"),
              std::string::npos)
        << op;
  }
  EXPECT_TRUE(view->GetComponents<BaseLoopList>().empty());
  // The refused Init was handed a callback and a table, and must not have kept either.
  EXPECT_EQ(Held(), 0);
}

// The object is switched off before UILoopList is added, so the component is first used while its
// object is inactive. Two calls are made but one warning is expected, and the two 100-unit cells
// are still shown.
TEST_F(UILoopListTest, AListUsedBeforeItsObjectWasActiveWarnsAndWorks) {
  auto go = testing::MakeRect(canvas, "Sleeping", {0, 0}, {1, 1}, {200, 300});
  go->SetActive(false);
  auto scroll = go->AddComponent<engine::ScrollRect>();
  auto inner = testing::MakeRect(go, "Content", {0, 1}, {1, 1}, {0, 0}, {0, 0}, {0, 1});
  scroll->content = inner->GetComponent<RectTransform>();
  testing::MakeRect(inner, "Cell", {0, 1}, {0, 1}, {100, 100});
  state.Set("sleeping", go->AddComponent<UILoopList>());
  Run("sleeping:Init(onCell, panel) sleeping:ShowList(2)");
  EXPECT_EQ(capture.Count(LogType::Warning, "This GameObject(Sleeping) is not activated"), 1);
  EXPECT_EQ(Log(), "panel|0|1;panel|1|2");
}

// Builds a Flip list purely from template data, covering enum names, numbers, vectors and object
// paths. The path "Missing" leads nowhere on purpose: it must give a warning without stopping the
// rest of the object from being built.
TEST_F(UILoopListTest, ATemplateSetsTheKindTheSettingsAndTheObjectsByPath) {
  const auto node = nlohmann::json::parse(R"({
    "name": "Paged",
    "components": [
      {"type": "RectTransform", "fields": {"sizeDelta": [200, 100]}},
      {"type": "ScrollRect", "fields": {"content": "Content"}},
      {"type": "UILoopList", "fields": {"m_ListType": "Flip", "m_Row": 2, "m_Spacing": 3.5,
                                        "m_IsVertical": false, "m_OnePageCount": 4,
                                        "m_ForcedRefreshOffset": [1, 2],
                                        "m_CellGameObject": "Content/Page",
                                        "m_PointingEndArrow": "Missing"}}],
    "children": [
      {"name": "Content", "components": [{"type": "RectTransform"}],
       "children": [{"name": "Page", "components": [{"type": "RectTransform"}]}]}]})");
  auto paged = engine::BuildTemplateObject(node, "Assets/UI/Paged.prefab.json");
  ASSERT_TRUE(paged);
  Frame();
  // This local hides the fixture's member of the same name, so the checks below concern the
  // templated object.
  auto front = paged->GetComponent<UILoopList>();
  EXPECT_EQ(front->m_ListType, ListType::Flip);
  EXPECT_EQ(front->m_Row, 2);
  EXPECT_FLOAT_EQ(front->m_Spacing, 3.5f);
  EXPECT_FALSE(front->m_IsVertical);
  EXPECT_FLOAT_EQ(front->m_ForcedRefreshOffset.y, 2);
  // The path starts at the templated object itself, so "Content/Page" is its grandchild.
  EXPECT_EQ(front->m_CellGameObject, paged->transform().Find("Content/Page")->gameObject());
  EXPECT_EQ(capture.Count(LogType::Warning, "m_PointingEndArrow: no engine.GameObject at \"Missing\""), 1);
  auto pages = front->LoopList().As<FlipPageLoopList>();
  ASSERT_TRUE(pages);
  EXPECT_EQ(pages->m_OnePageCount, 4);
  EXPECT_EQ(pages->m_CellGameObject, front->m_CellGameObject);
}

}  // namespace
}  // namespace Korvane

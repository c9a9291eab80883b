/*
 * Runs a recycling scroll list inside a small scene: the fixture builds a scroll view with a cell
 * template, initialises the list and records each filled cell with its index. The tests call
 * ShowList and compare that record with the list's range, the cells' placement and the content's
 * size. The record grows across calls, so a test that shows the list twice either clears it or
 * reckons with the earlier entries. Later tests cover what clones copy, a template kept out of
 * use, and a drag handed to another panel through Lua.
 */
#include "ui/lists/base_loop_list.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "binding/state.h"
#include "engine/object/transform.h"
#include "engine/runtime/engine_loop.h"
#include "engine/ui/toolkit.h"
#include "script_host/bind.h"
#include "testing/near.h"
#include "testing/ui_elements.h"
#include "ui/bind.h"
#include "ui/bridge/lua_drag_component.h"
#include "ui/bridge/novice_guide_component.h"
#include "ui/images/text_effects.h"

namespace Korvane {
namespace {

using engine::GameObject;
using engine::Handle;
using engine::RectTransform;
using engine::Vector2;
using testing::ExpectNear;
using testing::MakeCanvas;
using testing::MakeRect;

// A 200 x 300 scroll view whose content holds one 200 x 50 cell template
// with a selection mark, a label and a button.
class BaseLoopListTest : public ::testing::Test {
 protected:
  // Init runs last, when the content and its template are in place. No list setting is made before
  // it, so a test whose flags must act during Init has to build a list of its own.
  void SetUp() override {
    auto canvas = MakeCanvas();
    view = MakeRect(canvas, "List", {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 300});
    auto scroll = view->AddComponent<engine::ScrollRect>();
    content = MakeRect(view, "Content", {0, 1}, {1, 1}, {0, 0}, {0, 0}, {0, 1});
    scroll->content = content->GetComponent<RectTransform>();
    cell = MakeRect(content, "Cell", {0, 1}, {0, 1}, {200, 50});
    auto background = cell->AddComponent<engine::Image>();
    auto button = cell->AddComponent<engine::Button>();
    button->targetGraphic = background;
    MakeRect(cell, "select", {0, 0}, {1, 1}, {0, 0})->SetActive(false);
    auto label = MakeRect(cell, "Text", {0, 0}, {1, 1}, {0, 0})->AddComponent<engine::Text>();
    label->fontSize = 22;
    list = view->AddComponent<BaseLoopList>();
    list->Init([this](const Handle<GameObject>& c, int index) { filled.emplace_back(c, index); });
  }

  // Keeps the order of the callbacks, so comparing with a plain list checks the filling order as
  // well as the set of indexes.
  std::vector<int> Indexes() const {
    std::vector<int> out;
    for (const auto& [c, index] : filled) out.push_back(index);
    return out;
  }

  // Declared first so that the engine loop is constructed before the handles and destroyed after
  // them.
  engine::EngineLoop loop;
  Handle<GameObject> view;
  Handle<GameObject> content;
  Handle<GameObject> cell;
  Handle<BaseLoopList> list;
  std::vector<std::pair<Handle<GameObject>, int>> filled;
};

TEST_F(BaseLoopListTest, ShowListFillsTheVisibleCellsFromPositionOne) {
  list->ShowList(10);
  // The callback counts positions from 1, while startIndex, endIndex and the cell names count from
  // 0: positions 1 to 6 are the range 0 to 5.
  EXPECT_EQ(Indexes(), (std::vector<int>{1, 2, 3, 4, 5, 6}))
      << "six 50-unit cells fit a 300-unit view";
  EXPECT_EQ(list->startIndex(), 0);
  EXPECT_EQ(list->endIndex(), 5);
  EXPECT_EQ(filled.front().first, cell) << "the template is the first cell used";
  for (const auto& [c, index] : filled) {
    EXPECT_EQ(c->name(), std::to_string(index - 1));
    EXPECT_EQ(c->transform().parent(), &content->transform());
    EXPECT_EQ(c->transform().localScale(), engine::Vector3::one);
    ExpectNear(c->GetComponent<RectTransform>()->anchoredPosition(),
               Vector2(0.0f, -50.0f * static_cast<float>(index - 1)));
  }
  // The content is sized for the whole list and not just for the cells made: 10 cells of 50 units
  // give 500.
  EXPECT_EQ(content->GetComponent<RectTransform>()->sizeDelta().y, 500.0f);
}

TEST_F(BaseLoopListTest, CountZeroShowsNoCell) {
  list->ShowList(0);
  EXPECT_TRUE(filled.empty());
  EXPECT_EQ(list->startIndex(), -1);
  EXPECT_EQ(list->endIndex(), -1);
  EXPECT_EQ(content->GetComponent<RectTransform>()->sizeDelta().y, 300.0f) << "as long as the view";
  EXPECT_EQ(cell->transform().localScale(), engine::Vector3::zero)
      << "the template waits in the pool";

  // The record was empty until here, so the loop below checks exactly the four cells that the
  // second call must put away.
  list->ShowList(4);
  list->ShowList(0);
  for (const auto& [c, index] : filled)
    EXPECT_EQ(c->transform().localScale(), engine::Vector3::zero);
}

TEST_F(BaseLoopListTest, ASecondShowListReusesTheCells) {
  list->ShowList(10);
  // Cells are told apart by instance id, because their names are rewritten with the position they
  // show and would match even for new objects.
  std::set<int> first;
  for (const auto& [c, index] : filled) first.insert(c.InstanceId());
  filled.clear();

  list->ShowList(3);
  ASSERT_EQ(Indexes(), (std::vector<int>{1, 2, 3}));
  for (const auto& [c, index] : filled) {
    EXPECT_TRUE(first.contains(c.InstanceId())) << "a new cell was made for " << index;
    EXPECT_EQ(c->name(), std::to_string(index - 1));
  }
  // Pooled cells stay children of the content, so the child count reveals any extra clone: six
  // were made for the first list and six must remain.
  EXPECT_EQ(content->transform().childCount(), 6) << "three shown, three pooled, nothing more";
  filled.clear();
  list->ShowList(6);
  EXPECT_EQ(Indexes(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(content->transform().childCount(), 6);
}

TEST_F(BaseLoopListTest, LanesShareALine) {
  // Two lanes of 200-unit cells with a gap of 10 put the second lane at x = 210. Index 9 is in the
  // second lane of the fifth line, so y = -4 * (50 + 10) = -240. That line ends at 290, inside the
  // 300-unit view, so all ten cells are filled.
  list->m_Row = 2;
  list->m_Spacing = 10;
  list->ShowList(10);
  ASSERT_EQ(list->cellInfos().size(), 10u);
  ExpectNear(list->cellInfos()[0].pos, {0, 0});
  ExpectNear(list->cellInfos()[1].pos, {210, 0});
  ExpectNear(list->cellInfos()[9].pos, {210, -240});
  EXPECT_EQ(content->GetComponent<RectTransform>()->sizeDelta().y, 300.0f);
  EXPECT_EQ(Indexes(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(BaseLoopListTest, ClonesCarryTheTemplatesPartsAndTheirOwnReferences) {
  list->ShowList(2);
  ASSERT_EQ(filled.size(), 2u);
  // The first cell filled is the template itself, so two cells are the least that yields a clone,
  // and it comes second.
  const Handle<GameObject> clone = filled[1].first;
  ASSERT_NE(clone, cell);
  auto* select = clone->transform().Find("select");
  auto* label = clone->transform().Find("Text");
  ASSERT_NE(select, nullptr);
  ASSERT_NE(label, nullptr);
  EXPECT_FALSE(select->gameObject()->activeSelf());
  ASSERT_TRUE(label->gameObject()->GetComponent<engine::Text>());
  EXPECT_EQ(label->gameObject()->GetComponent<engine::Text>()->fontSize, 22);
  auto button = clone->GetComponent<engine::Button>();
  ASSERT_TRUE(button);
  EXPECT_EQ(button->targetGraphic, clone->GetComponent<engine::Image>()) << "points into the copy";
  EXPECT_EQ(clone->GetComponent<RectTransform>()->rect().height, 50.0f);
}

TEST_F(BaseLoopListTest, ClonesKeepTheValuesOfTheProjectsOwnComponents) {
  // The components are added after Init but before ShowList, because the clone is made during
  // ShowList and copies the template as it is then.
  auto audio = cell->AddComponent<BtnAudioComponent>();
  audio->audioID = 7;
  auto guide = cell->AddComponent<NoviceGuideComponent>();
  guide->componentId = 0;  // announces nothing when the copy wakes
  guide->guideId = 31;
  guide->isOpenGuide = true;
  guide->isRemoveGuideObj = false;
  // This one sits on a child object, so the test covers components below the cell's root as well
  // as those on it.
  auto outline = cell->transform().Find("Text")->gameObject()->AddComponent<OutlineEx>();
  outline->shadowType = ShadowType::OutLine;
  outline->OutlineWidth = 3;
  list->ShowList(2);
  ASSERT_EQ(filled.size(), 2u);
  const Handle<GameObject> clone = filled[1].first;
  ASSERT_NE(clone, cell);
  ASSERT_TRUE(clone->GetComponent<BtnAudioComponent>());
  EXPECT_EQ(clone->GetComponent<BtnAudioComponent>()->audioID, 7);
  EXPECT_EQ(BtnAudioComponent::AudioIdOf(clone), 7) << "the click sound of a copied cell";
  auto copied_guide = clone->GetComponent<NoviceGuideComponent>();
  ASSERT_TRUE(copied_guide);
  EXPECT_EQ(copied_guide->guideId, 31);
  EXPECT_TRUE(copied_guide->isOpenGuide);
  EXPECT_FALSE(copied_guide->isRemoveGuideObj);
  auto copied_outline = clone->transform().Find("Text")->gameObject()->GetComponent<OutlineEx>();
  ASSERT_TRUE(copied_outline);
  EXPECT_EQ(copied_outline->shadowType, ShadowType::OutLine);
  EXPECT_EQ(copied_outline->OutlineWidth, 3);
}

TEST_F(BaseLoopListTest, AChangingTemplateIsNeverHandedOut) {
  auto other = MakeRect(MakeCanvas("Other"), "List", {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100});
  auto scroll = other->AddComponent<engine::ScrollRect>();
  auto other_content = MakeRect(other, "Content", {0, 1}, {1, 1}, {0, 0}, {0, 0}, {0, 1});
  scroll->content = other_content->GetComponent<RectTransform>();
  auto templ = MakeRect(other_content, "Cell", {0, 1}, {0, 1}, {200, 50});
  auto changing = other->AddComponent<BaseLoopList>();
  // Both flags are set before Init because the template is already expected to be moved out of the
  // content and scaled to zero when Init returns.
  changing->cellWillChange = true;
  changing->m_IsActiveMode = true;
  std::vector<Handle<GameObject>> cells;
  changing->Init([&cells](const Handle<GameObject>& c, int) { cells.push_back(c); });
  EXPECT_EQ(templ->transform().parent(), &other->transform());
  EXPECT_EQ(templ->transform().localScale(), engine::Vector3::zero);

  changing->ShowList(5);
  // The view is 100 units high, so two 50-unit cells fill it, and both must be clones.
  ASSERT_EQ(cells.size(), 2u);
  for (const auto& c : cells) EXPECT_NE(c, templ);
  changing->ShowList(1);
  ASSERT_EQ(cells.size(), 3u);
  // The third entry repeats one of the first two, and either is allowed. Whichever of them was not
  // reused is the cell that must now be switched off.
  const Handle<GameObject> pooled = cells[2] == cells[1] ? cells[0] : cells[1];
  EXPECT_TRUE(cells[2] == cells[0] || cells[2] == cells[1]) << "taken from the pool";
  EXPECT_TRUE(cells[2]->activeSelf());
  EXPECT_FALSE(pooled->activeSelf()) << "in active mode pooled cells are switched off";
}

TEST_F(BaseLoopListTest, ADragTakenByTheDragPanelStopsTheListsScrollingUntilItEnds) {
  auto scroll = view->GetComponent<engine::ScrollRect>();
  auto moved = MakeRect(MakeCanvas("Side"), "Panel", {0, 0}, {1, 1}, {0, 0});
  auto bar =
      MakeRect(MakeRect(moved, "UI", {0, 0}, {1, 1}, {0, 0}), "Bar", {0, 0}, {0, 1}, {20, 0});
  auto drag = bar->AddComponent<LuaDragComponent>();
  drag->mPanel = moved->GetComponent<RectTransform>();
  // With both values at 100 the pointer's steps move the panel one for one, which the expected 45
  // below relies on.
  drag->mPixelX = 100;
  drag->mResolutionX = 100;
  Lua::State state;
  state.Bind({&BindEngine, &BindUi});
  state.Set("list", list);
  state.Set("drag", drag);
  // The begin callback returns the global `take` as it stands at that moment, so the test switches
  // between an accepted and a refused drag by setting it. `seen` logs the calls in order.
  state.DoString(R"lua(
    take = true
    seen = {}
    list.DragPanel = drag
    drag:AddDragCallback(function(pos) seen[#seen + 1] = ('begin %.0f'):format(pos.x) return take end,
                         function(pos) seen[#seen + 1] = ('end %.0f'):format(pos.x) return true end)
  )lua",
                 "=test");
  // The result is read as a string, which is why the expressions below wrap their values in
  // tostring or table.concat.
  auto eval = [&state](const char* expression) {
    return state.Load(std::string("return ") + expression, "=test").Call<std::string>();
  };
  ASSERT_EQ(list->DragPanel, drag);
  list->ShowList(10);

  engine::PointerEventData data(nullptr);
  // Changes and returns the one shared event, so a whole gesture runs on the same object.
  auto at = [&data](float x) -> engine::PointerEventData& {
    data.position = {x, 100};
    return data;
  };
  list->OnBeginDrag(at(100));
  EXPECT_EQ(eval("tostring(list.mTransmit)"), "true");
  EXPECT_FALSE(scroll->vertical) << "the list's axis stops scrolling";
  EXPECT_TRUE(scroll->horizontal) << "the other axis is left alone";
  list->OnDrag(at(130));
  list->OnDrag(at(145));
  // The steps from 100 to 130 and from 130 to 145 add up to 30 + 15 = 45. The end callback reports
  // that same 45, while the begin callback reports the pointer's 100.
  EXPECT_NEAR(moved->transform().localPosition().x, 45.0f, 1e-3f) << "the steps reached the panel";
  list->OnEndDrag(at(145));
  EXPECT_TRUE(scroll->vertical);
  EXPECT_FALSE(list->mTransmit);
  EXPECT_EQ(eval("table.concat(seen, ';')"), "begin 100;end 45");

  // The log is emptied so that it holds this gesture alone. The panel is not moved back, so a
  // refused drag must leave it at 45.
  state.DoString("take = false seen = {}", "=test");
  list->OnBeginDrag(at(200));
  EXPECT_FALSE(list->mTransmit);
  EXPECT_TRUE(scroll->vertical) << "a refused drag leaves the list scrolling";
  list->OnDrag(at(260));
  list->OnEndDrag(at(260));
  EXPECT_NEAR(moved->transform().localPosition().x, 45.0f, 1e-3f);
  EXPECT_EQ(eval("table.concat(seen, ';')"), "begin 200") << "a refused drag never ends there";

  state.DoString("take = true", "=test");
  list->OnBeginDrag(at(300));
  // Without this check the last two expectations could pass on a drag that was never taken. The
  // bar is then destroyed at once, so the next drag step already meets a dead panel.
  ASSERT_FALSE(scroll->vertical);
  engine::Object::DestroyImmediate(bar);
  list->OnDrag(at(320));
  list->OnEndDrag(at(320));
  EXPECT_TRUE(scroll->vertical) << "a panel gone mid-drag still gives the scrolling back";
  EXPECT_FALSE(list->mTransmit);
}

}  // namespace
}  // namespace Korvane

/*
 * Copies a panel with engine::Instantiate and checks that the list and scroll components on the
 * copy keep their settings while their object references lead into the copy. Each test builds a
 * small scroll view under a shared canvas, sets fields on the original, copies it and reads the
 * same fields back. Expected objects are looked up by path under the copy's root, which tells a
 * remapped reference from one that still leads to the original. Two of the tests initialise a list
 * before copying, to cover state that exists only after set-up.
 */
#include "ui/lists/list_copiers.h"

#include <gtest/gtest.h>

#include "engine/object/instantiate.h"
#include "engine/object/transform.h"
#include "testing/ui_elements.h"
#include "testing/ui_script_test.h"
#include "ui/lists/any_cell_loop_list.h"
#include "ui/lists/chat_list.h"
#include "ui/lists/flip_page_loop_list.h"
#include "ui/lists/scroll_components.h"
#include "ui/lists/ui_loop_list.h"

namespace Korvane {
namespace {

using engine::GameObject;
using engine::Handle;
using engine::RectTransform;
using engine::Transform;

// The copy rules come from the UI binder, as in the client.
class ListCopiersTest : public testing::UiScriptTest {
 protected:
  // The base fixture has to be ready before the canvas is made, and MakeList in turn needs the
  // canvas as parent.
  void SetUp() override {
    UiScriptTest::SetUp();
    canvas = testing::MakeCanvas();
  }

  // A 200 x 300 scroll view of kind View whose content holds a 100 x 50 cell.
  template <class View>
  Handle<GameObject> MakeList(const std::string& name) {
    auto go = testing::MakeRect(canvas, name, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 300});
    auto scroll = go->AddComponent<View>();
    auto content = testing::MakeRect(go, "Content", {0, 1}, {1, 1}, {0, 0}, {0, 0}, {0, 1});
    // The helper wires content by hand. This reference is one the tests expect to be remapped, and
    // horizontal is turned off so that a plain setting of the scroll view can be checked too.
    scroll->content = content->GetComponent<RectTransform>();
    scroll->horizontal = false;
    testing::MakeRect(content, "Cell", {0, 1}, {0, 1}, {100, 50});
    return go;
  }

  // Looks up a path relative to root and gives an empty handle when nothing is there. Used with
  // the copy as root, it names the object a remapped reference should reach.
  static Handle<GameObject> At(const Handle<GameObject>& root, const char* path) {
    Transform* t = root->transform().Find(path);
    return t != nullptr ? t->gameObject() : Handle<GameObject>();
  }

  Handle<GameObject> canvas;
};

// Covers the front end and the list it holds: plain values, references to a cell, an arrow and a
// transform, and then the held list itself.
TEST_F(ListCopiersTest, ACopiedLoopListKeepsItsSettingsAndPointsAtItsOwnCells) {
  auto view = MakeList<engine::ScrollRect>("List");
  auto nav = testing::MakeRect(view, "Nav", {0, 0}, {0, 0}, {10, 10});
  auto arrow = testing::MakeRect(view, "Arrow", {0, 0}, {0, 0}, {10, 10});
  auto front = view->AddComponent<UILoopList>();
  front->m_ListType = ListType::Flip;
  front->m_Row = 3;
  front->m_IsVertical = false;
  front->m_Spacing = 6;
  front->m_ForcedRefreshOffset = {2, 9};
  front->m_OnePageCount = 4;
  front->m_SlideSpeed = 8;
  front->m_CellGameObject = At(view, "Content/Cell");
  front->m_PointingEndArrow = arrow;
  // This setting refers to a Transform and not to a GameObject, so the test covers remapping of
  // component references as well.
  front->m_ObjNavigation = engine::HandleOf(&nav->transform());
  // Makes the list before the copy is taken. Without this call there would be no held list for the
  // copy rule to carry over, and the checks on heldList below would have nothing to test.
  ASSERT_TRUE(front->ListInit());

  auto copy = engine::Instantiate(*view, &canvas->transform());
  ASSERT_TRUE(copy);
  auto copied = copy->GetComponent<UILoopList>();
  ASSERT_TRUE(copied);
  EXPECT_EQ(copied->m_ListType, ListType::Flip);
  EXPECT_EQ(copied->m_Row, 3);
  EXPECT_FALSE(copied->m_IsVertical);
  EXPECT_FLOAT_EQ(copied->m_Spacing, 6);
  EXPECT_FLOAT_EQ(copied->m_ForcedRefreshOffset.y, 9);
  EXPECT_EQ(copied->m_OnePageCount, 4);
  EXPECT_FLOAT_EQ(copied->m_SlideSpeed, 8);
  EXPECT_EQ(copied->m_CellGameObject, At(copy, "Content/Cell"));
  // The cells of both panels share the name and path, so the comparison with the original shows
  // that the reference really changed.
  EXPECT_NE(copied->m_CellGameObject, front->m_CellGameObject);
  EXPECT_EQ(copied->m_PointingEndArrow, At(copy, "Arrow"));
  ASSERT_TRUE(copied->m_ObjNavigation);
  EXPECT_EQ(copied->m_ObjNavigation->gameObject(), At(copy, "Nav"));

  // The list made before the copy is the copy's own, with its settings.
  auto pages = copied->heldList().As<FlipPageLoopList>();
  ASSERT_TRUE(pages);
  EXPECT_EQ(pages->gameObject(), copy);
  EXPECT_EQ(pages->m_OnePageCount, 4);
  EXPECT_EQ(pages->m_Row, 3);
  EXPECT_EQ(pages->m_CellGameObject, At(copy, "Content/Cell"));
  // A count of two would mean that the copy received the original's list and then made another
  // one.
  EXPECT_EQ(copy->GetComponents<BaseLoopList>().size(), 1u);
  // ListInit on the copy has to return the list it already holds.
  EXPECT_EQ(copied->ListInit(), copied->heldList()) << "no second list is made";

  // The scroll view under the list points at the copy's content.
  auto scroll = copy->GetComponent<engine::ScrollRect>();
  ASSERT_TRUE(scroll->content);
  EXPECT_EQ(scroll->content->gameObject(), At(copy, "Content"));
  EXPECT_FALSE(scroll->horizontal);
}

// Puts several helpers on one object and copies them together. The scale limits, position limits,
// drag settings and columnCount are set away from their defaults, so a field that the rules miss
// would come back as its default and fail.
TEST_F(ListCopiersTest, ScrollHelpersAndOtherListsKeepTheirSettingsInACopy) {
  auto view = MakeList<TechScrollRect>("Map");
  auto tech = view->GetComponent<TechScrollRect>();
  tech->minScale = 0.5f;
  tech->maxScale = 3;
  tech->SetBounds(-10, 10, -20, 20);
  tech->SetDragLimit(true);
  auto grid = view->AddComponent<MyGridLayout>();
  grid->columnCount = 4;
  grid->spacing = {3, 5};
  auto drag = view->AddComponent<DragComponent>();
  drag->dragRange = 0.25f;
  // Written directly instead of being measured. The check below expects 3 because the value
  // travels with the copy, while Start would replace it with the measured count.
  drag->allPageCount = 3;
  drag->direciton = DragComponent::Direction::Vertical;
  auto center = view->AddComponent<CenterOnChild>();
  center->scrollRect = tech;
  auto chat = view->AddComponent<ChatList>();
  chat->CellGameObject = At(view, "Content/Cell");
  chat->SpaceBetween = 12;
  chat->isAlwaysDown = true;

  auto copy = engine::Instantiate(*view, &canvas->transform());
  ASSERT_TRUE(copy);
  auto t = copy->GetComponent<TechScrollRect>();
  EXPECT_FLOAT_EQ(t->minScale, 0.5f);
  EXPECT_FLOAT_EQ(t->maxScale, 3);
  EXPECT_FLOAT_EQ(t->minY, -20);
  EXPECT_FLOAT_EQ(t->maxX, 10);
  EXPECT_TRUE(t->dragLimit);
  // The scroll view's own settings come with it.
  ASSERT_TRUE(t->content);
  EXPECT_EQ(t->content->gameObject(), At(copy, "Content"));
  EXPECT_FALSE(t->horizontal);

  auto g = copy->GetComponent<MyGridLayout>();
  EXPECT_EQ(g->columnCount, 4);
  EXPECT_FLOAT_EQ(g->spacing.y, 5);
  auto d = copy->GetComponent<DragComponent>();
  EXPECT_FLOAT_EQ(d->dragRange, 0.25f);
  EXPECT_EQ(d->allPageCount, 3);
  EXPECT_EQ(d->direciton, DragComponent::Direction::Vertical);
  // The field is a handle to the base scroll view, so the copy's TechScrollRect handle is
  // converted before the two are compared.
  EXPECT_EQ(copy->GetComponent<CenterOnChild>()->scrollRect, Handle<engine::ScrollRect>(t));
  auto c = copy->GetComponent<ChatList>();
  EXPECT_EQ(c->CellGameObject, At(copy, "Content/Cell"));
  EXPECT_FLOAT_EQ(c->SpaceBetween, 12);
  EXPECT_TRUE(c->isAlwaysDown);
}

// Set-up moves the templates out of Content, so this test copies a list in that later state and
// then sets up the copy again.
TEST_F(ListCopiersTest, AnAnyCellListSetUpBeforeTheCopyKeepsItsTemplatesInTheCopy) {
  auto view = MakeList<engine::ScrollRect>("Feed");
  testing::MakeRect(At(view, "Content"), "SubCell", {0, 1}, {0, 1}, {100, 20});
  auto list = view->AddComponent<AnyCellLoopList>();
  Run("function fill(self, cell, i) end");
  state.Set("list", list);
  // Uses the two-argument script form: a cell function and a self table. fill does nothing because
  // the test looks at which objects are made, not at what they show.
  Run("list:Init(fill, {})");
  ASSERT_TRUE(list->cellTemplate());
  ASSERT_EQ(list->subCellTemplates().size(), 1u);

  auto copy = engine::Instantiate(*view, &canvas->transform());
  ASSERT_TRUE(copy);
  auto copied = copy->GetComponent<AnyCellLoopList>();
  ASSERT_TRUE(copied->cellTemplate());
  EXPECT_EQ(copied->cellTemplate()->name(), "Cell");
  // The template's parent is the root of the copy and not its Content, which is where set-up left
  // it on the original.
  EXPECT_EQ(copied->cellTemplate()->transform().parent(), &copy->transform());
  ASSERT_EQ(copied->subCellTemplates().size(), 1u);
  EXPECT_EQ(copied->subCellTemplates()[0]->transform().parent(), &copy->transform());

  // The copy fills from its own templates.
  state.Set("copied", copied);
  Run("copied:Init(fill, {}) copied:ShowList(2)");
  EXPECT_EQ(copied->dataCount(), 2);
  ASSERT_TRUE(copied->CellOf(0));
  // Shown cells belong under the copy's own Content, in contrast to the templates checked above.
  EXPECT_EQ(copied->CellOf(0)->transform().parent(), copy->transform().Find("Content"));
  EXPECT_TRUE(copied->GetSubCell(copied->CellOf(0), 1));
  // ShowList ran on the copy alone, so a cell here would mean that the two lists share state.
  EXPECT_FALSE(list->CellOf(0)) << "the original shows nothing";
}

}  // namespace
}  // namespace Korvane

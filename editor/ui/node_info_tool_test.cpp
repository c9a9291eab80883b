/*
 * Checks three editor pieces without a full editor running: the node list tool, the map node event
 * and the drag window. The first and third tests build their objects under a test canvas while an
 * EngineLoop is alive, then call the handlers directly instead of going through the event bus. The
 * middle test needs no engine, as it looks at a plain value type.
 */
#include "editor/ui/node_info_tool.h"

#include <gtest/gtest.h>

#include "editor/ui/drag_window.h"
#include "editor/ui/editor_events.h"
#include "engine/runtime/engine_loop.h"
#include "engine/ui/toolkit.h"
#include "testing/ui_elements.h"

namespace com::korvane::tools {
namespace {

using Korvane::testing::MakeCanvas;
using Korvane::testing::MakeRect;

TEST(NodeInfoToolTest, PayloadsOtherThanANodeListEventAreIgnored) {
  engine::EngineLoop loop;
  auto canvas = MakeCanvas();
  auto go = MakeRect(canvas, "Tool", {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100});
  auto content = MakeRect(go, "Content", {0, 1}, {1, 1}, {0, 100}, {0, 0}, {0, 1});
  auto cell = MakeRect(go, "Cell", {0, 1}, {0, 1}, {200, 30});
  cell->SetActive(false);
  auto tool = go->AddComponent<NodeInfoTool>();
  tool->content = content->GetComponent<engine::RectTransform>();
  tool->cellTem = cell->GetComponent<engine::RectTransform>();

  // Three payloads that carry no record: an event of another type, the right type with a null
  // record, and a null pointer.
  UIEvent other("NodeInfo");
  UINodeListEvent none(nullptr);
  for (IEvent* e :
       {static_cast<IEvent*>(&other), static_cast<IEvent*>(&none), static_cast<IEvent*>(nullptr)}) {
    tool->OnAddNode(e);
    tool->OnDelNode(e);
  }
  // Nothing was added, so the content also keeps the height of 100 it was made with.
  EXPECT_TRUE(tool->cells.empty());
  EXPECT_EQ(content->transform().childCount(), 0);
  EXPECT_FLOAT_EQ(tool->content->rect().height, 100);
}

TEST(EditorEventsTest, NodeEventTakesTypeBeforeTrigger) {
  // The numbers 2 and 3 differ so that swapped constructor arguments would fail the test.
  const MapNodeEvent e(4, "Gate", 2, 3);
  EXPECT_EQ(e.id, 4);
  EXPECT_EQ(e.name, "Gate");
  EXPECT_EQ(e.nodeType, 2);
  EXPECT_EQ(e.triggerType, 3);
}

TEST(DragWindowTest, BindsOnlyANodeAndForwardsItsOwnDrags) {
  engine::EngineLoop loop;
  auto canvas = MakeCanvas();
  auto go = MakeRect(canvas, "DragWindow", {0.5f, 0.5f}, {0.5f, 0.5f}, {60, 60});
  auto drag = go->AddComponent<UIDrag>();
  auto window = go->AddComponent<DragWindow>();
  // A forwarder on the window's object without target forwards to it.
  EXPECT_EQ(drag->target.Get(), window.Get());

  // Init takes its node out of the std::any by type, so the int 42 below unbinds the earlier node
  // instead of leaving it in place.
  window->Init(std::any(std::make_shared<MapNode>()));
  EXPECT_TRUE(window->node);
  EXPECT_TRUE(window->rect);
  window->Init(std::any(42));
  EXPECT_FALSE(window->node);
  // No camera hub to convert the pointer: the drag does nothing.
  window->Init(std::any(std::make_shared<MapNode>()));
  window->OnDrag({10, 10, 0});
  EXPECT_EQ(window->rect->anchoredPosition(), engine::Vector2(0, 0));
  window->Dispose();
  EXPECT_FALSE(window->node);
}

}  // namespace
}  // namespace com::korvane::tools

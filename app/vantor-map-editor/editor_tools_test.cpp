// The drag window and the node-id list through the real tool.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/map_editor.h"
#include "testing/temp_dir.h"

namespace {

using Korvane::testing::CountEvents;
using Korvane::testing::EditorRun;
using nlohmann::json;

class EditorToolsTest : public ::testing::Test {
 protected:
  EditorRun Editor(const std::string& commands) {
    return Korvane::testing::RunMapEditor(dir.path() / "commands.txt", commands);
  }
  Korvane::testing::TempDir dir;
};

const char* kDoc = "load Assets/Documents/doc20x10.json\nframe 2\n";

// The pointer at screen x 640, 700 and 760 lies over grid columns 16, 17 and
// 18 of the middle row; (1280, 720) lies beyond the grid.
TEST_F(EditorToolsTest, DragWindowCarriesItsNodeCellByCell) {
  const std::string w = "Launcher/Canvas/UIRoot/DragWindow(Clone)";
  EditorRun r = Editor(std::string(kDoc) + "node create a 1 0 0 0 7 10\ndragwindow open 1\n" +
                       "drag " + w + " 640 360 700 360\nshow nodes\n" + "drag " + w +
                       " 700 360 760 360\nshow nodes\ndragwindow dump\n" + "drag " + w +
                       " 760 360 1280 720\nshow nodes\n"
                       // Opened without a node it only follows the pointer.
                       "dragwindow open none\ndrag " +
                       w + " 700 360 640 360 3\nshow nodes\ndragwindow dump\n" +
                       "dragwindow open 9\ndragwindow frob\n");
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 6u) << r.text;
  auto node = [&](int i) { return r.dumps[static_cast<std::size_t>(i)]["nodes"][0]; };
  EXPECT_EQ(node(0)["x"], 17);
  EXPECT_TRUE(node(0)["hasBase"].get<bool>());
  EXPECT_EQ(node(1)["x"], 18);
  EXPECT_EQ(node(1)["y"], 7);
  EXPECT_TRUE(node(1)["hasBase"].get<bool>());
  EXPECT_EQ(r.dumps[2]["node"], 1);
  EXPECT_FALSE(node(3)["hasBase"].get<bool>());
  EXPECT_FALSE(node(4)["hasBase"].get<bool>());
  EXPECT_EQ(node(4)["x"], 18);
  EXPECT_TRUE(r.dumps[5]["node"].is_null());
  // Without a node the window still followed the pointer, back to x 640.
  EXPECT_FLOAT_EQ(r.dumps[5]["anchoredPosition"][0].get<float>() -
                      r.dumps[2]["anchoredPosition"][0].get<float>(),
                  -120.0f);
  EXPECT_TRUE(r.Logged("! dragwindow: no node 9")) << r.text;
  EXPECT_TRUE(r.Logged("! dragwindow: no dragwindow step frob")) << r.text;
}

// A base cell belongs to one node: dragging over another node's cell passes
// it over, and the dragged node takes the next free cell after it.
TEST_F(EditorToolsTest, DragWindowPassesOverAnotherNodesCell) {
  const std::string w = "Launcher/Canvas/UIRoot/DragWindow(Clone)";
  EditorRun r =
      Editor(std::string(kDoc) +
             "node create a 1 0 0 0 7 10\nnode create b 1 0 0 0 8 17\n"
             "dragwindow open 1\ndrag " +
             w + " 640 360 700 360\nshow nodes\ndrag " + w + " 700 360 760 360\nshow nodes\n");
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 2u) << r.text;
  auto node = [&](int dump, int id) {
    for (const auto& n : r.dumps[static_cast<std::size_t>(dump)]["nodes"])
      if (n["tmplId"] == id) return n;
    return json();
  };
  EXPECT_EQ(node(0, 1)["x"], 10);  // column 17 is b's
  EXPECT_EQ(node(0, 2)["x"], 17);
  EXPECT_TRUE(node(0, 2)["hasBase"].get<bool>());
  EXPECT_EQ(node(1, 1)["x"], 18);
  EXPECT_EQ(node(1, 2)["x"], 17);
  EXPECT_TRUE(node(1, 2)["hasBase"].get<bool>());
}

TEST_F(EditorToolsTest, NodeIdListAddsRemovesAndKeepsDeletedRecords) {
  const std::string tool = "Launcher/Canvas/UIRoot/NodeInfoWindow(Clone)/Tool";
  const std::string parked = "Launcher/Canvas/UIHide/NodeInfoWindow(Clone)/Tool";
  EditorRun r = Editor(
      std::string(kDoc) +
      "node create a 1 0 0 0 7 10\nsend UI_OPEN ui NodeInfoWindow\nframe\nnodeinfo dump " + tool +
      "\nnode create b 1 0 0 0 1 2\nnode create c 1 0 0 0 1 3\nnode create d 1 0 0 0 1 4\n"
      "nodeinfo add " +
      tool + " 2\nnodeinfo add " + tool + " 3\nnodeinfo dump " + tool + "\nnodeinfo add " + tool +
      " 4\nnodeinfo add " + tool + " 1\nnodeinfo dump " + tool + "\nnodeinfo del " + tool +
      " 4\nnodeinfo del " + tool + " 4\nnodeinfo del " + tool + " 3\nframe\nnodeinfo dump " + tool +
      // A moved node's cell shows the move; a deleted node's cell keeps its record.
      "\nnode move 2 3 3\nnode del 1\nframe\nnodeinfo dump " + tool +
      "\nevents clear\nnodeinfo click " + tool + " 1\ndump events\nevents clear\nnodeinfo click " +
      parked + " 2\ndump events\n" + "nodeinfo add " + parked + " 77\nnodeinfo click " + parked +
      " 77\n");
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 7u) << r.text;
  EXPECT_EQ(r.dumps[0]["cells"].size(), 1u);
  EXPECT_EQ(r.dumps[0]["cells"][0]["text"], "10,7: a");
  EXPECT_EQ(r.dumps[0]["height"], 100);
  // 3 cells of 30 fit in 100; 4 make it 120; the duplicate id is refused.
  EXPECT_EQ(r.dumps[1]["height"], 100);
  EXPECT_EQ(r.dumps[2]["cells"].size(), 4u);
  EXPECT_EQ(r.dumps[2]["children"], 4);
  EXPECT_EQ(r.dumps[2]["height"], 120);
  // Removing never shrinks it.
  EXPECT_EQ(r.dumps[3]["cells"].size(), 2u);
  EXPECT_EQ(r.dumps[3]["children"], 2);
  EXPECT_EQ(r.dumps[3]["height"], 120);
  ASSERT_EQ(r.dumps[4]["cells"].size(), 2u);
  EXPECT_EQ(r.dumps[4]["cells"][0]["text"], "10,7: a");
  EXPECT_EQ(r.dumps[4]["cells"][1]["text"], "3,3: b");
  EXPECT_EQ(CountEvents(r.dumps[5], "ALTER_MAP_NODE"), 0);
  EXPECT_EQ(CountEvents(r.dumps[6], "ALTER_MAP_NODE"), 1);
  EXPECT_TRUE(r.Logged("! nodeinfo: no node 77")) << r.text;
}

}  // namespace

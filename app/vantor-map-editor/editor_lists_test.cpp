// The editor's lists through the real tool: a test window holding a node
// list, an area list with its buttons, a trigger list and plain lists of
// unlock conditions and clouds.

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "testing/map_editor.h"
#include "testing/temp_dir.h"

namespace {

using Korvane::testing::CountEvents;
using Korvane::testing::EditorRun;
using nlohmann::json;

// Runs command scripts through the map editor and checks what its lists draw, select and report.
// Each test joins its commands into one string, runs it once, and reads the results by position:
// `r.dumps[i]` is the i-th result the script printed, so adding or moving a dumping command shifts
// the later indices. Refused steps show up as log lines starting with "! ", not as a failing exit
// status. The tests share the setup script and the window's two paths, since the window changes
// parent once an entry is clicked.
const std::string kWindow = "Launcher/Canvas/UIRoot/ListTestWindow(Clone)";
// Moving the camera (what selecting an entry does) parks every window.
const std::string kParked = "Launcher/Canvas/UIHide/ListTestWindow(Clone)";

class EditorListsTest : public ::testing::Test {
 protected:
  EditorRun Editor(const std::string& commands) {
    return Korvane::testing::RunMapEditor(dir.path() / "commands.txt", commands);
  }
  // Takes the texts of the active cells in entry order. The map sorts them by index, so the order
  // of the cells in the dump does not matter, and inactive pool cells are left out.
  static std::vector<std::string> Texts(const json& list) {
    std::vector<std::string> out;
    std::map<int, std::string> byIndex;
    for (const auto& c : list["cells"])
      if (c["active"].get<bool>()) byIndex[c["index"].get<int>()] = c["text"];
    for (const auto& [i, t] : byIndex) out.push_back(t);
    return out;
  }
  Korvane::testing::TempDir dir;
};

// The last two numbers of `node create` are row, then column, while the lists print column first:
// Gate at 7 10 reads "(10,7)". Gate alone gets a trigger, and `node area` adds row 7, column 11 to
// it.
const char* kNodes =
    "load Assets/Documents/doc20x10.json\nframe 2\n"
    "node create a 1 0 0 0 1 1\nnode create b 1 0 0 0 1 2\nnode create c 1 0 0 0 1 3\n"
    "node create Gate 1 3 0 0 7 10\nnode area 4 7 11\n"
    "send UI_OPEN ui ListTestWindow\nframe\n";

TEST_F(EditorListsTest, NodeListDrawsRecordsAndSelectsNodes) {
  const std::string list = kWindow + "/NodeList";
  const std::string parked = kParked + "/NodeList";
  EditorRun r = Editor(std::string(kNodes) + "list dump " + list + "\nlist show " + list +
                       "\nframe\nlist dump " + list + "\nevents clear\nlist click " + list +
                       " 3\ndump events\n"
                       // The nodes go with a level load, their records stay listed.
                       "load Assets/Documents/doc20x10.json\nframe 2\ndump cameras\n"
                       "events clear\nlist click " +
                       parked +
                       " 3\ndump events\ndump cameras\n"
                       // A node made later shows at once.
                       "node create d 1 0 0 0 2 2\nframe\nlist dump " +
                       parked + "\n");
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 7u) << r.text;
  // Before `list show` the list has its six pooled cells but no entries.
  EXPECT_EQ(r.dumps[0]["count"], 0);
  EXPECT_EQ(r.dumps[0]["pool"], 6);
  EXPECT_EQ(Texts(r.dumps[1]), (std::vector<std::string>{"1, a, (1,1)", "2, b, (2,1)",
                                                         "3, c, (3,1)", "4, Gate, (10,7)"}));
  // The first click finds a live node and sends the event. The click after the reload finds only
  // the record, so no event is sent.
  EXPECT_EQ(CountEvents(r.dumps[2], "ALTER_MAP_NODE"), 1);
  EXPECT_EQ(CountEvents(r.dumps[4], "ALTER_MAP_NODE"), 0);
  // Cameras are dumped on both sides of the second click: the record alone is enough to move the
  // view to its cell.
  EXPECT_NE(r.dumps[3]["pers"]["position"], r.dumps[5]["pers"]["position"]);
  EXPECT_FALSE(r.Logged("! ")) << r.text;
  // The new node is numbered 1 again, and the four stale records are gone from the list.
  EXPECT_EQ(Texts(r.dumps[6]), (std::vector<std::string>{"1, d, (2,2)"}));
}

TEST_F(EditorListsTest, AreaListAddsSelectsAndDeletes) {
  const std::string list = kWindow + "/AreaList";
  const std::string parked = kParked + "/AreaList";
  EditorRun r = Editor(
      std::string(kNodes) + "list show " + list + "\nclick " + list + "/btnAdd\nclick " + list +
      "/btnAdd\narea name 2 south\nlist refresh " + list + "\nframe\nlist dump " + list +
      // Delete with nothing selected does nothing.
      "\nclick " + list + "/btnDel\nframe\nlist dump " + list + "\nevents clear\nlist click " +
      list + " 0\ndump events\nlist dump " + parked + "\nclick " + parked +
      "/btnDel\nframe\nlist dump " + parked +
      // Still disabled: a second delete removes nothing.
      "\nclick " + parked + "/btnDel\nframe\nlist dump " + parked + "\nshow areas\n");
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 7u) << r.text;
  EXPECT_EQ(Texts(r.dumps[0]), (std::vector<std::string>{"1:", "2:south"}));
  EXPECT_FALSE(r.dumps[0]["delEnabled"].get<bool>());
  // Both areas survive a delete click made while the button is disabled.
  EXPECT_EQ(Texts(r.dumps[1]), (std::vector<std::string>{"1:", "2:south"}));
  EXPECT_EQ(CountEvents(r.dumps[2], "SELECT_MAP_AREA"), 1);
  EXPECT_TRUE(r.dumps[3]["delEnabled"].get<bool>());
  EXPECT_EQ(Texts(r.dumps[4]), (std::vector<std::string>{"2:south"}));
  EXPECT_FALSE(r.dumps[4]["delEnabled"].get<bool>());
  EXPECT_EQ(Texts(r.dumps[5]), (std::vector<std::string>{"2:south"}));
  ASSERT_EQ(r.dumps[6]["areas"].size(), 1u) << r.dumps[6];
  // The remaining area keeps id 2; deleting area 1 does not renumber it.
  EXPECT_EQ(r.dumps[6]["areas"][0]["id"], 2);
  // The missing-area message must not appear either, so the second delete click never got as far
  // as looking for an area.
  EXPECT_FALSE(r.Logged("找不到要删除的区域")) << r.text;
}

TEST_F(EditorListsTest, TriggerListShowsTheNodesTriggerCells) {
  const std::string list = kWindow + "/TriggerList";
  EditorRun r =
      Editor(std::string(kNodes) + "list trigger " + list + " 4\nframe\nlist dump " + list +
             "\nlist trigger " + list + " 1\nframe\nlist dump " + list + "\nlist trigger " + list +
             " none\nframe\nlist dump " + list + "\nlist trigger " + list + " 77\n");
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 3u) << r.text;
  // Gate's own cell comes first, then the one added by `node area`.
  EXPECT_EQ(Texts(r.dumps[0]), (std::vector<std::string>{"(10,7)", "(11,7)"}));
  EXPECT_FALSE(r.dumps[0]["isEmpty"].get<bool>());
  // Dump 1 is a node without a trigger, dump 2 is no node at all. Both follow a list of two cells,
  // so leftover cells would show here.
  for (int i : {1, 2}) {
    EXPECT_TRUE(r.dumps[i]["isEmpty"].get<bool>());
    EXPECT_EQ(r.dumps[i]["count"], 0);
    EXPECT_TRUE(Texts(r.dumps[i]).empty());
  }
  EXPECT_TRUE(r.Logged("! list: no node 77")) << r.text;
}

TEST_F(EditorListsTest, PlainListsByCommandsAndTheirErrors) {
  const std::string cond = kWindow + "/Conditions";
  const std::string clouds = kWindow + "/Clouds";
  EditorRun r = Editor(std::string(kNodes) + "list init " + cond + "\nlist set " + cond +
                       " ids 11 12 13 99\nframe\nlist dump " + cond + "\nlist add " + cond +
                       " 12 13\nframe\nlist dump " + cond + "\nlist refresh " + cond +
                       "\nframe\nlist dump " + cond + "\nlist click " + cond +
                       " 1\n"
                       "list locate " +
                       cond + " 9\nlist locate " + cond + " 5\nframe\nlist dump " + cond +
                       "\nlist init " + kWindow + "/Bad\nlist refresh " + kWindow +
                       "/Bad\n"
                       "area create\narea cloud 1 3 0 0 0 0 0 0 1 1 1\nlist init " +
                       clouds + "\nlist set " + clouds + " clouds 1\nframe\nlist dump " + clouds +
                       "\nlist set " + clouds + " clouds 5\nlist drop " + clouds +
                       " 1\nlist frobnicate " + clouds + "\n");
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 6u) << r.text;
  // 50 x 30 cells with gaps of 10, two to a row, in a window 100 high.
  EXPECT_EQ(r.dumps[0]["pool"], 8);
  // Id 99 has no name to show, yet it keeps its place as an empty cell.
  EXPECT_EQ(Texts(r.dumps[0]), (std::vector<std::string>{"key", "boss", "level", ""}));
  // Four entries make two rows of 30 + 10, so 80.
  EXPECT_EQ(r.dumps[0]["height"], 80);
  // Added ids are not drawn until `list refresh`: still four texts here, six in the next dump.
  EXPECT_EQ(Texts(r.dumps[1]).size(), 4u);
  EXPECT_EQ(Texts(r.dumps[2]).size(), 6u);
  // Six entries make three rows, 3 x 40 = 120, which is more than the window's 100.
  EXPECT_EQ(r.dumps[2]["height"], 120);
  EXPECT_TRUE(r.dumps[2]["vertical"].get<bool>());
  EXPECT_EQ(r.dumps[3], json({{"selected", 1}}));
  // With six entries the last valid index is 5, so 9 is refused.
  EXPECT_TRUE(r.Logged("! list: Locate Index Error 9")) << r.text;
  // Entry 5 is clamped to 6 + 2 - 8 = 0: the top.
  EXPECT_EQ(r.dumps[4]["anchoredPosition"], json::array({0, 0}));
  EXPECT_TRUE(r.Logged("! list: ColumnCount must be at least 1, not 0")) << r.text;
  // The failed `list init` leaves Bad without data, so refreshing it is refused as well.
  EXPECT_TRUE(r.Logged("! list: dataProviders 为空！请先使用SetDataProvider")) << r.text;
  EXPECT_EQ(Texts(r.dumps[5]), (std::vector<std::string>{"3"}));
  EXPECT_TRUE(r.Logged("! list: no area 5")) << r.text;
  // `list drop` works on ids given by `list set ... ids`; this list was filled from an area's
  // clouds.
  EXPECT_TRUE(r.Logged("! list: the list holds no ids given by list set")) << r.text;
  EXPECT_TRUE(r.Logged("! list: no list step frobnicate")) << r.text;
}

}  // namespace

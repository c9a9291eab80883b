// The map editor's context menus and trigger panel through the real tool:
// the radial menu's layout and entries, the node menu's actions and drag,
// the trigger panel bound to a node, and actions that find no node.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/files.h"
#include "testing/map_editor.h"
#include "testing/temp_dir.h"

namespace {

using Korvane::testing::EditorRun;
using nlohmann::json;

const char* const kRadial = "Launcher/Canvas/UIRoot/MapMenuPanel(Clone)";
const char* const kNodeMenu = "Launcher/Canvas/UIRoot/MapNodeMenu(Clone)";
const char* const kPanel = "Launcher/Canvas/MapTriggerEditorPanel";

// A level with three nodes on row 7: 1 at column 16 (no trigger, no
// object), 2 at column 18 (the trigger table's first row, id 3), 3 at
// column 20 (a 3D sound object, 11-7).
const char* const kNodes =
    "load Assets/Documents/doc20x10.json\nframe 2\n"
    "node create plain 1 0 0 0 7 16\nnode create talk 1 3 0 0 7 18\n"
    "node create bell 1 0 11 7 7 20\n";

class MapMenusTest : public ::testing::Test {
 protected:
  EditorRun Editor(const std::string& commands, const std::filesystem::path& project =
                                                    Korvane::testing::MapEditorTestProject()) {
    return Korvane::testing::RunMapEditor(dir.path() / "commands.txt", commands, {}, project);
  }

  static std::vector<std::string> Names(const json& events) {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e["event"]);
    return out;
  }
  static json NodeById(const json& nodes, int id) {
    for (const auto& n : nodes["nodes"])
      if (n["tmplId"] == id) return n;
    return nullptr;
  }

  Korvane::testing::TempDir dir;
};

TEST_F(MapMenusTest, RadialMenuLaysOutSixEntriesOnceOnAnArc) {
  EditorRun r = Editor(std::string(kNodes) +
                       "menu radial 10 20\nframe\nmenu show\n"
                       "send UI_CLOSE ui MapMenuPanel\nmenu radial 30 40\nframe 2\nmenu show\n"
                       "dump object " +
                       kRadial + "\n");
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 3u) << r.text;
  const json& items = r.dumps[0]["radial"]["items"];
  ASSERT_EQ(items.size(), 6u);
  const double pos[6][2] = {{-140, 0},     {-107.246, 89.99}, {-24.311, 137.873},
                            {70, 121.244}, {131.557, 47.883}, {131.557, -47.883}};
  const char* texts[6] = {"新增路点",   "删除路点",   "编辑路点",
                          "新增交互物", "编辑交互物", "删除交互物"};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const json& item = items[i];
    EXPECT_EQ(item["object"], std::to_string(i));
    EXPECT_EQ(item["index"], i);
    EXPECT_EQ(item["text"], texts[i]);
    EXPECT_NEAR(item["localPosition"][0].get<double>(), pos[i][0], 5e-4);
    EXPECT_NEAR(item["localPosition"][1].get<double>(), pos[i][1], 5e-4);
    EXPECT_EQ(item["localPosition"][2], 0.0);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(item["localScale"][a].get<double>(), 0.8, 1e-6);
    EXPECT_TRUE(item["active"].get<bool>());
  }
  // Reopened, the same menu is placed again without a second layout; the
  // entry template stays hidden beside the six entries.
  EXPECT_EQ(r.dumps[1]["radial"]["items"].size(), 6u);
  EXPECT_TRUE(r.dumps[1]["radial"]["shown"].get<bool>());
  const json& tree = r.dumps[2];
  EXPECT_EQ(tree["anchoredPosition"], json({30.0, 40.0}));
  ASSERT_EQ(tree["children"].size(), 2u);
  EXPECT_EQ(tree["children"][0]["children"].size(), 6u);
  EXPECT_EQ(tree["children"][1]["name"], "Item");
  EXPECT_FALSE(tree["children"][1]["active"].get<bool>());
}

TEST_F(MapMenusTest, RadialEntriesSendTheirEventThenClose) {
  struct Case {
    std::string choose;  // a click on an entry, or a direct choice
    std::vector<std::string> events;
  };
  const std::string entry = std::string("click ") + kRadial + "/Items/";
  const std::vector<Case> cases = {
      {entry + "0/btnMenu", {"UI_CLOSE"}},
      {entry + "1/btnMenu", {"UI_CLOSE"}},
      // The node manager hears the edit event and opens the node window
      // (absent here) before the recorder, which listens last, hears it.
      {entry + "2/btnMenu", {"UI_OPEN", "MENU_ALTER_MAP_NODE", "UI_CLOSE"}},
      {entry + "3/btnMenu", {"MENU_NEW_MAP_OBJECT", "UI_CLOSE"}},
      {entry + "4/btnMenu", {"MENU_ALTER_MAP_OBJECT", "UI_CLOSE"}},
      {entry + "5/btnMenu", {"MENU_DEL_MAP_OBJECT", "UI_CLOSE"}},
      {"menu item 7", {"UI_CLOSE"}},
      {"menu item -1", {"UI_CLOSE"}},
  };
  std::string commands = std::string(kNodes) + "menu radial 0 0\nframe\n";
  for (const Case& c : cases)
    commands += "menu radial 0 0\nevents clear\n" + c.choose + "\ndump events\nmenu show\n";
  EditorRun r = Editor(commands);
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 2 * cases.size()) << r.text;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].choose);
    const json& events = r.dumps[2 * i];
    EXPECT_EQ(Names(events), cases[i].events);
    EXPECT_EQ(events.back()["payload"]["name"], "MapMenuPanel");
    if (cases[i].events.size() == 3) {
      EXPECT_EQ(events[0]["payload"]["name"], "AlterMapNodeWindow");
    }
    EXPECT_FALSE(r.dumps[2 * i + 1]["radial"]["shown"].get<bool>());
  }
}

TEST_F(MapMenusTest, NodeMenuActsOnTheNodeOfItsCell) {
  const std::string menu = kNodeMenu;
  EditorRun r = Editor(std::string(kNodes) + "menu node 7 20 5 6\nmenu show\nevents clear\n" +
                       // Delete object: the record keeps type 0 and id -1, the menu stays.
                       "click " + menu + "/btnDelObject\nclick " + menu + "/btnRotate\nclick " +
                       menu + "/btnRotate\nshow nodes\nmenu show\n" +
                       // Edit node opens the node window on this node; the menu stays.
                       "click " + menu + "/btnAlter\ndump events\nmenu show\n" +
                       // The trigger area of a node without trigger: nothing happens.
                       "click " + menu + "/btnAlterTrigger\nmenu show\ndump hub\n" +
                       // With a trigger: the node becomes the current node, trigger mode, closed.
                       "menu node 7 18\nclick " + menu + "/btnAlterTrigger\nmenu show\ndump hub\n" +
                       // Confirm closes; delete node deletes and closes.
                       "menu node 7 16\nclick " + menu + "/btnConfirm\nmenu show\n" +
                       "menu node 7 16\nclick " + menu +
                       "/btnDelNode\nmenu show\nshow nodes\ndump cell 7 16\n");
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 13u) << r.text;
  EXPECT_EQ(r.dumps[0]["nodeMenu"]["cell"], json({7, 20}));
  EXPECT_EQ(r.dumps[0]["nodeMenu"]["node"], 3);
  EXPECT_EQ(r.dumps[0]["nodeMenu"]["anchoredPosition"], json({5.0, 6.0}));
  const json bell = NodeById(r.dumps[1], 3);
  EXPECT_EQ(bell["objectType"], 0);
  EXPECT_EQ(bell["objectId"], -1);
  EXPECT_FALSE(bell.contains("object"));
  EXPECT_TRUE(bell["flag"].get<bool>());
  EXPECT_EQ(bell["forward"], 20);
  EXPECT_TRUE(r.dumps[2]["nodeMenu"]["shown"].get<bool>());
  ASSERT_EQ(Names(r.dumps[3]), std::vector<std::string>{"UI_OPEN"});
  EXPECT_EQ(r.dumps[3][0]["payload"]["name"], "AlterMapNodeWindow");
  EXPECT_EQ(r.dumps[3][0]["payload"]["node"], 3);
  EXPECT_TRUE(r.dumps[4]["nodeMenu"]["shown"].get<bool>());
  EXPECT_TRUE(r.dumps[5]["nodeMenu"]["shown"].get<bool>());
  EXPECT_TRUE(r.dumps[5]["curNode"].is_null());
  EXPECT_EQ(r.dumps[6]["modeState"], "eNormal");
  EXPECT_FALSE(r.dumps[7]["nodeMenu"]["shown"].get<bool>());
  EXPECT_EQ(r.dumps[7]["curNode"], 2);
  EXPECT_EQ(r.dumps[8]["modeState"], "eTrigger");
  EXPECT_FALSE(r.dumps[9]["nodeMenu"]["shown"].get<bool>());
  EXPECT_FALSE(r.dumps[10]["nodeMenu"]["shown"].get<bool>());
  EXPECT_TRUE(NodeById(r.dumps[11], 1).is_null());
  EXPECT_EQ(r.dumps[11]["nodes"].size(), 2u);
  EXPECT_EQ(r.dumps[12]["name"], "16-7");
}

TEST_F(MapMenusTest, DraggingTheNodeMenuDragsItsNodeOverTheGrid) {
  // Screen (800, 420) lies over the grid at grid-local (12.276, 6.085),
  // (1280, 720) past its far corner.
  EditorRun r =
      Editor(std::string(kNodes) + "node height 3 0.5\nmenu node 7 20\ndrag " + kNodeMenu +
             " 100 100 800 420 3\nshow nodes\ndump cellat 12.276 6.085\ndrag " + kNodeMenu +
             " 640 360 1280 720 4\nshow nodes\nmenu show\n");
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 4u) << r.text;
  const json over = NodeById(r.dumps[0], 3);
  const json& cell = r.dumps[1]["cell"];
  EXPECT_TRUE(over["hasBase"].get<bool>());
  EXPECT_TRUE(over["baseNamesNode"].get<bool>());
  EXPECT_EQ(over["x"], cell["col"]);
  EXPECT_EQ(over["y"], cell["row"]);
  EXPECT_NE(over["x"], 20);
  // The menu's drag keeps the node's height (no terrain lookup).
  EXPECT_NEAR(over["offsetY"].get<double>(), 0.5, 1e-6);
  const json past = NodeById(r.dumps[2], 3);
  EXPECT_FALSE(past["hasBase"].get<bool>());
  EXPECT_NEAR(past["offsetY"].get<double>(), 0.5, 1e-6);
  EXPECT_TRUE(r.dumps[3]["nodeMenu"]["shown"].get<bool>());
}

// Screen (640, 360) lies over cell 16-7, which holds node 1: node 2 dragged
// there stays on its own cell and node 1 keeps its cell.
TEST_F(MapMenusTest, DraggingTheNodeMenuOntoAnotherNodePassesItsCellOver) {
  EditorRun r = Editor(std::string(kNodes) + "menu node 7 18\ndrag " + kNodeMenu +
                       " 700 360 640 360 1\nshow nodes\n");
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 1u) << r.text;
  const json first = NodeById(r.dumps[0], 1);
  const json second = NodeById(r.dumps[0], 2);
  EXPECT_EQ(first["x"], 16);
  EXPECT_TRUE(first["baseNamesNode"].get<bool>());
  EXPECT_EQ(second["x"], 18);
  EXPECT_EQ(second["y"], 7);
  EXPECT_TRUE(second["baseNamesNode"].get<bool>());
}

TEST_F(MapMenusTest, TriggerPanelBindsChoosesAndConfirms) {
  const std::string dd = std::string("choose ") + kPanel + "/ddTriggerId ";
  const std::string click = std::string("click ") + kPanel + "/";
  EditorRun r = Editor(
      std::string(kNodes) +
      // The first row's trigger selects entry 1 and stays as it was.
      "node area 2 7 19\nmenu trigger 7 18\nmenu show\nshow nodes\n" +
      // Entry 0 removes the trigger.
      dd + "0\nshow nodes\n" +
      // Without trigger: entry 0; entry 2 covers the base cell with row 2's trigger.
      "menu trigger 7 16\nmenu show\n" + dd + "2\nshow nodes\n" +
      // Area editing and confirm.
      "hub mode interactive\n" + click + "btnTriggerArea\ndump hub\nmenu show\nevents clear\n" +
      click + "btnConfirm\ndump events\ndump hub\nmenu show\n" +
      // Removal empties the list until the next binding.
      click + "btnDelTrigger\nmenu show\nshow nodes\n" + dd + "1\nshow nodes\n" +
      "menu trigger 7 16\nmenu show\n");
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 14u) << r.text;
  const json& bound = r.dumps[0]["triggerPanel"];
  EXPECT_EQ(bound["node"], 2);
  EXPECT_EQ(bound["nodeId"], "2");
  EXPECT_EQ(bound["nodeName"], "talk");
  EXPECT_EQ(bound["options"].size(), 3u);
  EXPECT_EQ(bound["options"][0], "");
  EXPECT_EQ(bound["value"], 1);
  const json talk = NodeById(r.dumps[1], 2);
  EXPECT_EQ(talk["triggerId"], 3);
  EXPECT_EQ(talk["trigger"]["area"], json({{18, 7}, {19, 7}}));
  EXPECT_FALSE(NodeById(r.dumps[2], 2).contains("trigger"));
  EXPECT_EQ(NodeById(r.dumps[2], 2)["triggerId"], -1);

  EXPECT_EQ(r.dumps[3]["triggerPanel"]["node"], 1);
  EXPECT_EQ(r.dumps[3]["triggerPanel"]["value"], 0);
  const json plain = NodeById(r.dumps[4], 1);
  EXPECT_EQ(plain["trigger"]["id"], 4);
  EXPECT_EQ(plain["trigger"]["area"], json({{16, 7}}));

  EXPECT_EQ(r.dumps[5]["modeState"], "eTrigger");
  EXPECT_EQ(r.dumps[6]["curNode"], 1);
  const json& confirmed = r.dumps[7];
  // The main panel hears it and opens the node panel, which closes the drag
  // window: only the one ALTER_MAP_NODE comes from the trigger panel.
  ASSERT_EQ(Korvane::testing::CountEvents(confirmed, "ALTER_MAP_NODE"), 1);
  for (const auto& e : confirmed) {
    if (e["event"] == "ALTER_MAP_NODE") {
      EXPECT_EQ(e["payload"]["node"], 1);
    }
  }
  EXPECT_EQ(r.dumps[8]["modeState"], "eInteractive");
  EXPECT_EQ(r.dumps[9]["curNode"], 1);  // confirm leaves the node current

  EXPECT_EQ(r.dumps[10]["triggerPanel"]["options"].size(), 0u);
  EXPECT_EQ(r.dumps[10]["triggerPanel"]["value"], 0);
  EXPECT_EQ(NodeById(r.dumps[11], 1)["triggerId"], 0);
  EXPECT_FALSE(NodeById(r.dumps[11], 1).contains("trigger"));
  EXPECT_FALSE(NodeById(r.dumps[12], 1).contains("trigger"));
  EXPECT_EQ(r.dumps[13]["triggerPanel"]["options"].size(), 3u);
}

TEST_F(MapMenusTest, TriggerAreaClickedOnTheGridWhileThePanelStays) {
  // A left click at screen (800, 420) picks the cell at grid-local
  // (12.276, 6.085); the camera's click parks every window, not the panel.
  const std::string click = std::string("click ") + kPanel + "/";
  EditorRun r = Editor(std::string(kNodes) + "menu radial 0 0\nframe\nmenu trigger 7 18\n" + click +
                       "btnTriggerArea\nevents clear\nmouse 800 420\npress left\nframe\n"
                       "release left\nframe\ndump events\ndump cellat 12.276 6.085\nshow nodes\n"
                       "menu show\n" +
                       click + "btnConfirm\ndump hub\n");
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 5u) << r.text;
  EXPECT_EQ(Names(r.dumps[0]), (std::vector<std::string>{"UI_CLOSE_ALL", "Map_Trigger_Update"}));
  const json& cell = r.dumps[1]["cell"];
  EXPECT_EQ(NodeById(r.dumps[2], 2)["trigger"]["area"],
            json({{18, 7}, {cell["col"], cell["row"]}}));
  const json& shown = r.dumps[3];
  EXPECT_FALSE(shown.contains("radial"));  // parked and forgotten by the close-all
  EXPECT_TRUE(shown["triggerPanel"]["active"].get<bool>());
  EXPECT_EQ(shown["triggerPanel"]["node"], 2);
  EXPECT_EQ(shown["curNode"], 2);
  EXPECT_EQ(r.dumps[4]["modeState"], "eInteractive");
}

TEST_F(MapMenusTest, ActionsWithoutANodeChangeNothing) {
  const std::string menu = std::string("click ") + kNodeMenu + "/";
  const std::string panel = std::string("click ") + kPanel + "/";
  EditorRun r =
      Editor(std::string(kNodes) + "menu item 2\nmenu trigger 7 10\nmenu node 99 99\n" +
             // A trigger id the table does not list is shown as entry 0 and kept.
             "node trigger 1 9\nnode area 1 7 15\nmenu trigger 7 16\nmenu show\nshow nodes\n" +
             // The panel's area editing on a node without trigger.
             "menu trigger 7 20\n" + panel + "btnTriggerArea\nmenu show\ndump hub\n" +
             // The node menu on a cell without node, and on a node deleted since.
             "events clear\nmenu node 7 10\n" + menu + "btnDelObject\n" + menu + "btnRotate\n" +
             menu + "btnAlter\n" + menu + "btnAlterTrigger\n" + menu + "btnDelNode\n" +
             "menu node 7 20\nnode del 3\n" + menu + "btnRotate\n" + menu + "btnDelObject\n" +
             "drag " + kNodeMenu + " 100 100 640 360 2\n" +
             // The trigger panel bound to the node deleted since.
             "menu trigger 7 18\nnode del 2\nchoose " + kPanel + "/ddTriggerId 2\n" + panel +
             "btnConfirm\n" + panel + "btnDelTrigger\n" + panel + "btnTriggerArea\n" +
             "dump events\nshow nodes\nmenu show\nmenu trigger off\nmenu show\n");
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 8u) << r.text;
  EXPECT_TRUE(r.Logged("! menu: the radial menu was never opened"));
  EXPECT_TRUE(r.Logged("! menu: no node stands on row 7, column 10"));
  EXPECT_TRUE(r.Logged("! menu: no cell at row 99, column 99"));

  EXPECT_EQ(r.dumps[0]["triggerPanel"]["value"], 0);
  const json plain = NodeById(r.dumps[1], 1);
  EXPECT_EQ(plain["triggerId"], 9);
  EXPECT_EQ(plain["trigger"]["area"], json({{15, 7}, {16, 7}}));

  EXPECT_TRUE(r.dumps[2]["curNode"].is_null());
  EXPECT_EQ(r.dumps[3]["modeState"], "eNormal");

  // Sent: the two openings and the node list updates of the two deletions
  // by command; the menus' own actions only logged.
  const std::vector<std::string> names = Names(r.dumps[4]);
  EXPECT_EQ(std::count(names.begin(), names.end(), "UI_OPEN"), 2);
  EXPECT_EQ(std::count(names.begin(), names.end(), "UI_NODE_LIST_UPDATE"), 2);
  EXPECT_EQ(names.size(), 4u);
  EXPECT_EQ(r.Count("needs a node on the cell; nothing was changed"), 7);
  EXPECT_EQ(r.Count("needs a bound node; nothing was changed"), 4);
  const json& nodes = r.dumps[5];
  ASSERT_EQ(nodes["nodes"].size(), 1u);
  EXPECT_EQ(nodes["nodes"][0]["tmplId"], 1);
  EXPECT_EQ(nodes["nodes"][0]["triggerId"], 9);
  EXPECT_EQ(nodes["nodes"][0]["forward"], 0);
  EXPECT_TRUE(r.dumps[6]["curNode"].is_null());
  EXPECT_TRUE(r.dumps[6]["triggerPanel"]["active"].get<bool>());
  EXPECT_FALSE(r.dumps[7]["triggerPanel"]["active"].get<bool>());
}

TEST_F(MapMenusTest, TemplatesWithoutTheirControlsAreReported) {
  namespace fs = std::filesystem;
  const fs::path project = dir.path() / "project";
  fs::copy(Korvane::testing::MapEditorTestProject(), project, fs::copy_options::recursive);
  const fs::path prefabs = project / "Assets/Tools/AdventureMapEditor/Prefabs";
  for (const char* name : {"MapNodeMenu", "MapMenuPanel"}) {
    const fs::path file = prefabs / (std::string(name) + ".prefab");
    json tpl = json::parse(Korvane::testing::ReadFile(file));
    for (auto& c : tpl["components"])
      if (c.contains("fields")) {
        c["fields"].erase("btnRotate");
        c["fields"].erase("goMapMenuItem");
      }
    Korvane::testing::WriteFile(file, tpl.dump());
  }
  EditorRun r =
      Editor(std::string(kNodes) + "menu node 7 20\nmenu radial 0 0\nframe\nmenu show\nclick " +
                 kNodeMenu + "/btnRotate\nshow nodes\n",
             project);
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 2u) << r.text;
  EXPECT_TRUE(r.Logged("MapNodeMenu: the template sets no btnRotate"));
  EXPECT_TRUE(r.Logged("MapMenuPanel: the template sets no goMapMenuItem"));
  EXPECT_EQ(r.dumps[0]["radial"]["items"].size(), 0u);
  EXPECT_EQ(NodeById(r.dumps[1], 3)["forward"], 0);
}

}  // namespace

// The editor's main, node and area panels in its start scene, driven through
// their widgets by the headless tool's commands.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/files.h"
#include "testing/map_editor.h"
#include "testing/temp_dir.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

using Korvane::testing::CountEvents;
using Korvane::testing::EditorRun;
using Korvane::testing::NodeById;

const std::string kMain = "Launcher/Canvas/AdventureMapEditorPanel/";
const std::string kMode = kMain + "MenusBar/mode";
const std::string kRadius = kMain + "WalkableToolBar/radiusField";
const std::string kNode = "Launcher/Canvas/ItemBar/MapNodeEditorPanel/";
const std::string kArea = "Launcher/Canvas/ItemBar/MapAreaEditorPanel/";
const char* kLoad = "load Assets/Documents/doc20x10.json\nframe 2\n";

std::string Click(int x, int y) {
  return "mouse " + std::to_string(x) + " " + std::to_string(y) + "\npress left\nframe\n" +
         "release left\nframe\n";
}

std::string Mode(int m) { return "choose " + kMode + " " + std::to_string(m) + "\n"; }

class EditorPanelsTest : public ::testing::Test {
 protected:
  EditorRun Editor(const std::string& commands,
                   const fs::path& project = Korvane::testing::MapEditorTestProject()) {
    return Korvane::testing::RunMapEditor(
        dir.path() / "commands.txt", commands,
        {"--documents", (dir.path() / "docs").string(), "--export", (dir.path() / "out").string()},
        project);
  }

  Korvane::testing::TempDir dir;
};

TEST_F(EditorPanelsTest, ModesShowTheirLayersAndBars) {
  EditorRun r =
      Editor(std::string(kLoad) + "panels\n" + Mode(1) + "text " + kRadius + " 3\npanels\n" +
             "text " + kRadius + " abc\npanels\ndump hub\n" + Mode(2) +
             "panels\ndump object AreaLayer\ndump object GridLayer\nevents clear\n" + Mode(3) +
             "panels\ndump object GridLayer\ndump object AreaLayer\ndump hub\ndump events\n" +
             Click(640, 300) + "panels\nclick " + kNode + "btnConfirm\nclick " + kNode +
             "btnMove\ndump windows\ndragwindow dump\nevents clear\n" + Mode(0) +
             "panels\ndump events\ndump windows\n");
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 16u) << r.text;
  const json& start = r.dumps[0];
  EXPECT_EQ(start["mode"]["options"].size(), 4u);
  EXPECT_EQ(start["mode"]["options"][3], "编辑交互物");
  EXPECT_EQ(start["view"]["options"], json({"游戏视图", "顶视图"}));
  EXPECT_EQ(start["sceneName"], "edit20x10");
  EXPECT_EQ(start["meshFileID"], "1-small");
  EXPECT_FALSE(start["walkableToolBar"].get<bool>());

  // 3 is past the maximum: the radius, the slider and the field show 1.
  EXPECT_EQ(r.dumps[1]["radius"], 1.0);
  EXPECT_EQ(r.dumps[1]["radiusField"], "1");
  EXPECT_EQ(r.dumps[1]["radiusSlider"], 1.0);
  EXPECT_TRUE(r.dumps[1]["walkableToolBar"].get<bool>());
  EXPECT_TRUE(r.Logged("请输入数字"));
  EXPECT_EQ(r.dumps[2]["radius"], 1.0);
  EXPECT_EQ(r.dumps[3]["brushRadius"], 1.0);

  // The area mode: the area layer and the tool bar, no walk grid.
  EXPECT_TRUE(r.dumps[4]["walkableToolBar"].get<bool>());
  EXPECT_TRUE(r.dumps[5]["active"].get<bool>());
  EXPECT_TRUE(r.Logged("! dump: no active object at GridLayer"));
  // The interactive mode after it reverses that.
  EXPECT_FALSE(r.dumps[6]["walkableToolBar"].get<bool>());
  EXPECT_TRUE(r.dumps[6]["nodePanel"]["active"].get<bool>());
  EXPECT_TRUE(r.dumps[7]["active"].get<bool>());
  EXPECT_TRUE(r.Logged("! dump: no active object at AreaLayer"));
  EXPECT_EQ(r.dumps[8]["modeState"], "eInteractive");
  ASSERT_GE(r.dumps[9].size(), 1u);
  EXPECT_EQ(r.dumps[9][0]["event"], "Editor_Mode_Change");
  EXPECT_EQ(r.dumps[9][0]["payload"]["state"], 3);

  // A click on a free cell opens the node panel on the item bar; leaving the
  // interactive mode hides the bar and closes the drag window.
  EXPECT_TRUE(r.dumps[10]["itemsBar"].get<bool>());
  EXPECT_EQ(r.dumps[10]["nodePanel"]["mode"], "Create");
  // The move button opened the drag window on the node.
  ASSERT_EQ(r.dumps[11]["shown"].size(), 1u);
  EXPECT_EQ(r.dumps[11]["shown"][0]["name"], "DragWindow(Clone)");
  EXPECT_EQ(r.dumps[12]["node"], 1);
  EXPECT_FALSE(r.dumps[13]["itemsBar"].get<bool>());
  bool closed = false;
  for (const auto& e : r.dumps[14])
    closed = closed || (e["event"] == "UI_CLOSE" && e["payload"]["name"] == "DragWindow");
  EXPECT_TRUE(closed);
  EXPECT_EQ(r.dumps[15]["shown"].size(), 0u);
  ASSERT_EQ(r.dumps[15]["parked"].size(), 1u);
  EXPECT_EQ(r.dumps[15]["parked"][0]["name"], "DragWindow(Clone)");
}

TEST_F(EditorPanelsTest, ShowTogglesWhileNodesAreHidden) {
  const std::string tog = kMain + "MenusBar/";
  EditorRun r =
      Editor(std::string(kLoad) + "node create Tower 1 3 7 3 6 16\n" + "toggle " + tog +
             "togModel off\nshow nodes\n" + "toggle " + tog + "togNodes off\npanels\n" + "toggle " +
             tog + "togModel on\ntoggle " + tog + "togTrigger off\n" + "panels\nshow nodes\n" +
             "toggle " + tog + "togNodes on\npanels\nshow nodes\n" + "dump object NodeLayer\n");
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 7u) << r.text;
  EXPECT_FALSE(r.dumps[0]["nodes"][0]["objectShown"].get<bool>());
  // Nodes off unticks both toggles and keeps the two flags.
  const json& hidden = r.dumps[1];
  EXPECT_FALSE(hidden["togModel"].get<bool>());
  EXPECT_FALSE(hidden["togTrigger"].get<bool>());
  EXPECT_FALSE(hidden["showModel"].get<bool>());
  EXPECT_TRUE(hidden["showTrigger"].get<bool>());
  // While nodes are hidden the model and trigger toggles change nothing.
  EXPECT_FALSE(r.dumps[2]["showModel"].get<bool>());
  EXPECT_TRUE(r.dumps[2]["showTrigger"].get<bool>());
  EXPECT_FALSE(r.dumps[3]["nodes"][0]["objectShown"].get<bool>());
  EXPECT_TRUE(r.dumps[3]["nodes"][0]["trigger"]["visible"].get<bool>());
  // Nodes on again: the toggles as they were before.
  const json& shown = r.dumps[4];
  EXPECT_TRUE(shown["showNodes"].get<bool>());
  EXPECT_FALSE(shown["togModel"].get<bool>());
  EXPECT_TRUE(shown["togTrigger"].get<bool>());
  EXPECT_FALSE(r.dumps[5]["nodes"][0]["objectShown"].get<bool>());
  EXPECT_TRUE(r.dumps[5]["nodes"][0]["trigger"]["visible"].get<bool>());
  EXPECT_TRUE(r.dumps[6]["active"].get<bool>());
}

TEST_F(EditorPanelsTest, NodePanelCreatesAltersAndDeletes) {
  const std::string confirm = "click " + kNode + "btnConfirm\n";
  EditorRun r =
      Editor(std::string(kLoad) + Mode(3) + Click(640, 300) + "panels\n" +
             // Typed height and scale are not applied by a create.
             "text " + kNode + "iptNodePosY 5\ntext " + kNode + "iptNodeScale 2\nchoose " + kNode +
             "ddObjectType 7\n" + confirm + "panels\nshow nodes\n" +
             // A second node with the table's first trigger.
             Click(700, 300) + "choose " + kNode + "ddTriggerType 1\n" + confirm + "show nodes\n" +
             // Entry 0 removes it again.
             "choose " + kNode + "ddTriggerType 0\n" + confirm + "show nodes\n" +
             // An emptied name comes back.
             "text " + kNode + "iptNodeName\npanels\n" +
             // Leaving the interactive mode applies the fields.
             "text " + kNode + "iptNodeName Gate\ntext " + kNode + "iptNodeScale 1.5\n" + Mode(2) +
             "show nodes\n" + Mode(3) +
             // A new cell shape on the first node: footprint and close cells follow.
             Click(640, 300) + "choose " + kNode + "ddNodeType 1\n" + confirm + "show nodes\n" +
             // Deleting the second node returns to create mode on its cell.
             Click(700, 300) + "panels\nclick " + kNode + "btnDelNode\npanels\nshow nodes\n" +
             // The node list opens the node panel on its entry; the trigger list
             // follows the confirmed trigger.
             "frame\nlist click " + kMain + "MapNodeList/Scroll/Content 0\npanels\nlist dump " +
             kNode + "MapTriggerList\nchoose " + kNode + "ddTriggerType 1\n" + confirm +
             "list dump " + kNode + "MapTriggerList\n");
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 14u) << r.text;
  const json& create = r.dumps[0]["nodePanel"];
  EXPECT_EQ(create["mode"], "Create");
  EXPECT_EQ(create["nodeId"], 1);
  EXPECT_EQ(create["iptNodeName"], "Node-1");
  EXPECT_EQ(create["iptNodePosY"], "0");
  EXPECT_EQ(create["iptNodeScale"], "1");
  EXPECT_FALSE(create["btnDelNode"].get<bool>());
  ASSERT_TRUE(create["grid"].is_array());

  const json& created = r.dumps[1]["nodePanel"];
  EXPECT_EQ(created["mode"], "Alter");
  EXPECT_EQ(created["node"], 1);
  const json& first = NodeById(r.dumps[2], 1);
  EXPECT_EQ(created["iptNodeScale"], "1");
  EXPECT_NEAR(std::stod(created["iptNodePosY"].get<std::string>()), first["offsetY"].get<double>(),
              1e-6);
  EXPECT_NE(created["iptNodePosY"], "5");
  EXPECT_EQ(first["scale"], 1.0);
  EXPECT_EQ(first["objectType"], 7);
  EXPECT_EQ(first["objectId"], 3);
  EXPECT_LE(first["triggerId"].get<int>(), 0);
  EXPECT_FALSE(first.contains("trigger"));
  EXPECT_TRUE(created["btnDelObj"].get<bool>());
  EXPECT_EQ(first["x"], create["grid"][1]);
  EXPECT_EQ(first["y"], create["grid"][0]);

  EXPECT_EQ(NodeById(r.dumps[3], 2)["triggerId"], 3);
  EXPECT_TRUE(NodeById(r.dumps[3], 2).contains("trigger"));
  EXPECT_FALSE(NodeById(r.dumps[4], 2).contains("trigger"));

  EXPECT_EQ(r.dumps[5]["nodePanel"]["iptNodeName"], "Node-2");
  EXPECT_EQ(r.dumps[5]["nodePanel"]["nodeName"], "Node-2");
  EXPECT_TRUE(r.Logged("# Trace: 路点名称不能为空!!!"));

  EXPECT_EQ(NodeById(r.dumps[6], 2)["name"], "Gate");
  EXPECT_EQ(NodeById(r.dumps[6], 2)["objectName"], "Gate");
  EXPECT_EQ(NodeById(r.dumps[6], 2)["scale"], 1.5);

  const json& before = NodeById(r.dumps[2], 1);
  const json& after = NodeById(r.dumps[7], 1);
  EXPECT_EQ(after["gridType"], 2);
  EXPECT_EQ(before["footprint"].size(), 1u);
  EXPECT_EQ(after["footprint"].size(), 2u);
  EXPECT_NE(after["object"]["close"], before["object"]["close"]);
  EXPECT_GT(after["warn"].size(), before["warn"].size());

  EXPECT_EQ(r.dumps[8]["nodePanel"]["mode"], "Alter");
  const json& deleted = r.dumps[9]["nodePanel"];
  EXPECT_EQ(deleted["mode"], "Create");
  EXPECT_EQ(deleted["grid"], r.dumps[8]["nodePanel"]["grid"]);
  EXPECT_EQ(deleted["nodeId"], r.dumps[10]["NodeCount"]);
  EXPECT_EQ(deleted["iptNodeId"], std::to_string(r.dumps[10]["NodeCount"].get<int>()));
  EXPECT_EQ(r.dumps[10]["nodes"].size(), 1u);

  EXPECT_EQ(r.dumps[11]["nodePanel"]["mode"], "Alter");
  EXPECT_EQ(r.dumps[11]["nodePanel"]["node"], 1);
  EXPECT_TRUE(r.dumps[12]["isEmpty"].get<bool>());
  EXPECT_FALSE(r.dumps[13]["isEmpty"].get<bool>());
}

TEST_F(EditorPanelsTest, AreaPanelEditsTheAreaAsTyped) {
  const std::string list = kMain + "MapAreaList/";
  const std::string conditions = kArea + "Conditions/Scroll/Content";
  EditorRun r = Editor(
      // Typing without an area changes nothing and sends nothing.
      "events clear\ntext " + kArea + "iptAreaName lost\nclick " + kArea +
      "btnAddCondition\nclick " + kArea + "btnDelCondition\nclick " + kArea +
      "btnGoToBorn\ntoggle " + kArea + "togDefaultUnlockArea off\ndump events\n" + kLoad + Mode(2) +
      "click " + list + "btnAdd\npanels\nevents clear\nkeys " + kArea +
      "iptAreaName abc\ndump events\n" +
      // The same condition twice is kept once.
      "choose " + kArea + "ddConditions 1\nclick " + kArea + "btnAddCondition\nclick " + kArea +
      "btnAddCondition\nshow areas\nchoose " + kArea + "ddConditions 2\nclick " + kArea +
      "btnAddCondition\n" +
      // Select, delete, delete again.
      "frame\nlist click " + conditions + " 0\npanels\nclick " + kArea +
      "btnDelCondition\nshow areas\n" + "panels\nclick " + kArea + "btnDelCondition\nshow areas\n" +
      // "-": refused; "-5": taken.
      "text " + kArea + "iptBornX 3\ntext " + kArea + "iptBornX\nkeys " + kArea +
      "iptBornX -\nshow areas\nkeys " + kArea + "iptBornX 5\nshow areas\n" +
      // Directions that are not numbers are refused.
      "text " + kArea + "iptBornDir abc\ntext " + kArea + "iptBornDir NaN\nshow areas\ntext " +
      kArea + "iptBornDir 1.5\nshow areas\n" +
      // Go to born (4, 7).
      "text " + kArea + "iptBornX 4\ntext " + kArea + "iptBornY 7\nclick " + kArea +
      "btnGoToBorn\ndump cameras\ndump cell 7 4\n");
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 14u) << r.text;
  EXPECT_EQ(CountEvents(r.dumps[0], "UPDATE_MAP_AREA_LIST"), 0);
  EXPECT_FALSE(r.Logged("! click")) << r.text;
  EXPECT_FALSE(r.Logged("! toggle")) << r.text;
  const json& bound = r.dumps[1]["areaPanel"];
  EXPECT_EQ(bound["area"], 1);
  EXPECT_EQ(bound["iptAreaId"], "1");
  EXPECT_TRUE(bound["togDefaultUnlockArea"].get<bool>());
  EXPECT_EQ(bound["ddConditions"]["options"].size(), 3u);
  EXPECT_TRUE(r.dumps[1]["itemsBar"].get<bool>());
  EXPECT_EQ(CountEvents(r.dumps[2], "UPDATE_MAP_AREA_LIST"), 3);

  EXPECT_EQ(r.dumps[3]["areas"][0]["name"], "abc");
  EXPECT_EQ(r.dumps[3]["areas"][0]["conditions"], json({12}));
  EXPECT_EQ(r.Count("# Trace: 条件已存在!!!!!"), 1);
  EXPECT_EQ(r.dumps[4]["areaPanel"]["curConditionId"], 12);
  EXPECT_EQ(r.dumps[5]["areas"][0]["conditions"], json({13}));
  EXPECT_EQ(r.dumps[6]["areaPanel"]["curConditionId"], -1);
  EXPECT_EQ(r.dumps[7]["areas"][0]["conditions"], json({13}));
  // Once without an area, once after the delete.
  EXPECT_EQ(r.Count("# Trace: 先选择要删除的条件"), 2);

  EXPECT_EQ(r.dumps[8]["areas"][0]["born"][0], 3);
  EXPECT_EQ(r.dumps[9]["areas"][0]["born"][0], -5);
  EXPECT_EQ(r.dumps[10]["areas"][0]["dir"], 0.0);
  EXPECT_EQ(r.dumps[11]["areas"][0]["dir"], 1.5);

  // The view's centre is moved onto the cell at row 7, column 4.
  const json& cell = r.dumps[13];
  ASSERT_EQ(cell["row"], 7);
  ASSERT_EQ(cell["col"], 4);
  EXPECT_TRUE(r.dumps[12]["pers"].is_object());
  const std::string jump = "hub jump " + std::to_string(cell["position"][0].get<double>()) + " " +
                           std::to_string(cell["position"][1].get<double>()) + " " +
                           std::to_string(cell["position"][2].get<double>()) + "\n";
  EditorRun j = Editor(std::string(kLoad) + "dump cameras\n" + jump + "dump cameras\n");
  ASSERT_EQ(j.dumps.size(), 2u) << j.text;
  EXPECT_NE(j.dumps[0]["pers"]["position"], j.dumps[1]["pers"]["position"]);
  for (int i : {0, 2})
    EXPECT_NEAR(r.dumps[12]["pers"]["position"][i].get<double>(),
                j.dumps[1]["pers"]["position"][i].get<double>(), 1e-3);
}

TEST_F(EditorPanelsTest, DefaultUnlockToggle) {
  const std::string list = kMain + "MapAreaList/";
  EditorRun r =
      Editor(std::string(kLoad) + Mode(2) + "click " + list + "btnAdd\ntoggle " + kArea +
             "togDefaultUnlockArea off\nshow areas\nclick " + list +
             "btnAdd\npanels\nshow areas\nframe\nlist click " + list +
             "Scroll/Content 0\npanels\ntoggle " + kArea + "togDefaultUnlockArea on\nshow areas\n");
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 5u) << r.text;
  EXPECT_EQ(r.dumps[0]["defaultUnlockArea"], 0);
  // A new area with no default becomes it, and its panel shows so.
  EXPECT_EQ(r.dumps[1]["areaPanel"]["area"], 2);
  EXPECT_TRUE(r.dumps[1]["areaPanel"]["togDefaultUnlockArea"].get<bool>());
  EXPECT_EQ(r.dumps[2]["defaultUnlockArea"], 2);
  EXPECT_EQ(r.dumps[3]["areaPanel"]["area"], 1);
  EXPECT_FALSE(r.dumps[3]["areaPanel"]["togDefaultUnlockArea"].get<bool>());
  EXPECT_EQ(r.dumps[4]["defaultUnlockArea"], 1);
}

TEST_F(EditorPanelsTest, BadInputIsRefusedAndNothingIsOverwritten) {
  const std::string confirm = "click " + kNode + "btnConfirm\n";
  // A saved node whose cell shape, trigger and object have no rows.
  EditorRun made =
      Editor("new 5 0 missing\nframe 2\nnode create Gate 1 3 7 3 6 16\nsave missing\n");
  ASSERT_EQ(made.status, 0) << made.text;
  const fs::path file = dir.path() / "docs/missing.map.json";
  json doc = json::parse(Korvane::testing::ReadFile(file));
  doc["nodes"][0]["gridType"] = 99;
  doc["nodes"][0]["triggerId"] = 77;
  doc["nodes"][0]["objectId"] = 999;
  Korvane::testing::WriteFile(file, doc.dump());

  EditorRun r =
      Editor("open missing\nframe 2\n" + Mode(3) + Click(640, 300) + "panels\n" + Mode(2) +
             "show nodes\n" + Mode(3) + Click(640, 300) + "choose " + kNode + "ddTriggerType 2\n" +
             confirm + "show nodes\n" +
             // Unparsable height, then scale: the steps before stay applied.
             "text " + kNode + "iptNodePosY abc\ntext " + kNode + "iptNodeName Renamed\n" +
             confirm + "show nodes\ntext " + kNode + "iptNodePosY 1,5x\ntext " + kNode +
             "iptNodePosY 1\ntext " + kNode + "iptNodeScale x\n" + confirm + "show nodes\n" +
             // Node buttons in create mode (no node) do nothing.
             Click(700, 300) + "click " + kNode + "btnRotate\nclick " + kNode +
             "btnDelNode\nclick " + kNode + "btnDelObj\nclick " + kNode + "btnTriggerArea\nclick " +
             kNode + "btnMove\nshow nodes\n" +
             // A node deleted elsewhere while the panel edits it.
             Click(640, 300) + "node del 1\n" + confirm + "panels\n" + "show areas\n");
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 8u) << r.text;
  EXPECT_FALSE(r.Logged("! ")) << r.text;
  const json& shown = r.dumps[0]["nodePanel"];
  EXPECT_EQ(shown["mode"], "Alter");
  EXPECT_EQ(shown["ddNodeType"]["value"], 0);
  EXPECT_EQ(shown["ddTriggerType"]["value"], 0);
  EXPECT_EQ(shown["ddObjectType"]["value"], 7);
  EXPECT_EQ(shown["ddObjectId"]["value"], 0);
  // The mode change's confirm keeps the record's values.
  const json& kept = NodeById(r.dumps[1], 1);
  EXPECT_EQ(kept["gridType"], 99);
  EXPECT_EQ(kept["triggerId"], 77);
  EXPECT_EQ(kept["objectType"], 7);
  EXPECT_EQ(kept["objectId"], 999);
  // A chosen entry is taken; the rest stays.
  const json& chosen = NodeById(r.dumps[2], 1);
  EXPECT_EQ(chosen["triggerId"], 4);
  EXPECT_EQ(chosen["gridType"], 99);
  EXPECT_EQ(chosen["objectId"], 999);

  EXPECT_TRUE(r.Logged("the height \"abc\" is not a number"));
  const json& stopped = NodeById(r.dumps[3], 1);
  EXPECT_EQ(stopped["name"], "Renamed");
  EXPECT_EQ(stopped["recordOffsetY"], kept["recordOffsetY"]);
  EXPECT_TRUE(r.Logged("the scale \"x\" is not a number"));
  const json& scaled = NodeById(r.dumps[4], 1);
  EXPECT_EQ(scaled["recordOffsetY"], 1.0);
  EXPECT_EQ(scaled["scale"], 1.0);

  ASSERT_EQ(r.dumps[5]["nodes"].size(), 1u);
  EXPECT_TRUE(r.Logged("# Trace: 请先选择触发器!!!!"));
  EXPECT_EQ(r.dumps[5]["nodes"][0]["forward"], 0);
  EXPECT_EQ(r.dumps[5]["nodes"][0]["objectType"], 7);

  EXPECT_TRUE(r.Logged("the node being edited no longer exists"));
  EXPECT_EQ(r.dumps[6]["nodePanel"]["mode"], "Create");
  EXPECT_TRUE(r.dumps[6]["nodePanel"]["node"].is_null());
  EXPECT_EQ(r.dumps[7]["areas"].size(), 0u);

  // An empty unlock table: adding a condition adds nothing.
  const fs::path copy = dir.path() / "project";
  fs::copy(Korvane::testing::MapEditorTestProject(), copy, fs::copy_options::recursive);
  Korvane::testing::WriteFile(
      copy / "LuaProj/LuaScripts/config/dataConfig/tpl_adventure_unlock.lua",
      "config.dataConfig.tpl_adventure_unlock = {\n  __title = { tmplId = 1, name = 2, "
      "description = 3, logicType = 4, paramsList = 5 },\n  __container = {\n  },\n}\n");
  EditorRun e =
      Editor(std::string(kLoad) + Mode(2) + "click " + kMain + "MapAreaList/btnAdd\nclick " +
                 kArea + "btnAddCondition\npanels\nshow areas\n",
             copy);
  ASSERT_EQ(e.status, 0) << e.text;
  ASSERT_EQ(e.dumps.size(), 2u) << e.text;
  EXPECT_EQ(e.dumps[0]["areaPanel"]["ddConditions"]["options"].size(), 0u);
  EXPECT_EQ(e.dumps[1]["areas"][0]["conditions"], json::array());
  EXPECT_TRUE(e.Logged("# Trace: 没有可添加的解锁条件"));
}

// One command file makes a document through the panels and the dialogs,
// paints paths and two areas, places two nodes with objects and trigger
// areas, exports and saves; a second run imports the saved document and
// exports it again. Both exports equal the checked-in files, which differ
// only in the document's name.
TEST_F(EditorPanelsTest, AWholeEditExportsTheGoldenFiles) {
  const std::string ui = "Launcher/Canvas/UIRoot/";
  const std::string newDoc = ui + "NewMapDatawindow(Clone)/";
  const std::string list = kMain + "MapAreaList/";
  std::string edit = "click " + kMain + "btnNew\nchoose " + newDoc + "ddScene 0\ntext " + newDoc +
                     "iptFileId 7\ntext " + newDoc + "iptFileName whole\nclick " + newDoc +
                     "btnConfirm\nframe 2\n";
  // Walkable paths with the smallest brush.
  edit += Mode(1) + "slide " + kMain + "WalkableToolBar/radiusSlider 0\n" + Click(640, 300) +
          Click(700, 300) + Click(580, 300) + Click(640, 360);
  // Two areas, each with its cells, conditions and born cell.
  edit += Mode(2) + "click " + list + "btnAdd\nkeys " + kArea + "iptAreaName North\nkeys " + kArea +
          "iptAreaDesc the north\ntext " + kArea + "iptBornX 16\ntext " + kArea +
          "iptBornY 6\ntext " + kArea + "iptBornDir 90\nchoose " + kArea +
          "ddConditions 0\nclick " + kArea + "btnAddCondition\n" + Click(640, 300) +
          Click(700, 300);
  edit += "click " + list + "btnAdd\nkeys " + kArea + "iptAreaName South\ntext " + kArea +
          "iptBornX 15\ntext " + kArea + "iptBornY 8\nchoose " + kArea + "ddConditions 1\nclick " +
          kArea + "btnAddCondition\nchoose " + kArea + "ddConditions 2\nclick " + kArea +
          "btnAddCondition\n" + Click(580, 300) + Click(640, 360);
  // A tower with the first trigger over two cells, and a two-cell gate
  // with the second trigger, turned twice.
  edit += Mode(3) + Click(640, 300) + "choose " + kNode + "ddObjectType 7\nchoose " + kNode +
          "ddObjectId 1\nchoose " + kNode + "ddTriggerType 1\nclick " + kNode +
          "btnConfirm\nclick " + kNode + "btnTriggerArea\n" + Click(700, 300) + "click " + kNode +
          "btnConfirm\n";
  edit += Click(580, 360) + "choose " + kNode + "ddNodeType 1\nchoose " + kNode +
          "ddTriggerType 2\ntext " + kNode + "iptNodeName Gate\nclick " + kNode +
          "btnConfirm\nclick " + kNode + "btnRotate\nclick " + kNode + "btnRotate\n";
  edit += "click " + kMain + "btnExport\nclick " + kMain + "btnSaveAs\ntext " + ui +
          "SaveMapDataWindow(Clone)/iptFileName whole\nclick " + ui +
          "SaveMapDataWindow(Clone)/btnConfirm\nquit\nshow nodes\n";

  const fs::path golden = fs::path(VANTOR_SOURCE_DIR) / "app/vantor-map-editor/testdata/whole_edit";
  const fs::path out = dir.path() / "out";
  // The document is named "7-whole" until Save As renames it "whole".
  auto expectGolden = [&](const EditorRun& run, const std::string& stem) {
    for (const char* ext : {".lua", ".json"}) {
      const std::string name = stem + ext;
      ASSERT_TRUE(fs::exists(out / name)) << run.text;
      EXPECT_EQ(Korvane::testing::ReadFile(out / name), Korvane::testing::ReadFile(golden / name))
          << name;
    }
  };

  EditorRun first = Editor(edit);
  ASSERT_EQ(first.status, 0) << first.text;
  EXPECT_FALSE(first.Logged("! ")) << first.text;
  EXPECT_TRUE(first.dumps.empty());  // nothing runs after quit
  EXPECT_TRUE(fs::exists(dir.path() / "docs/whole.map.json"));
  expectGolden(first, "7-whole");

  fs::remove_all(out);
  const std::string load = ui + "LoadMapDataWindow(Clone)/";
  EditorRun second =
      Editor("click " + kMain + "btnImport\ntext " + load + "iptFileName whole\nclick " + load +
             "btnConfirm\nframe 2\npanels\nshow nodes\nclick " + kMain + "btnExport\n");
  ASSERT_EQ(second.status, 0) << second.text;
  EXPECT_FALSE(second.Logged("! ")) << second.text;
  ASSERT_EQ(second.dumps.size(), 2u) << second.text;
  EXPECT_EQ(second.dumps[0]["meshFileID"], "whole");
  ASSERT_EQ(second.dumps[1]["nodes"].size(), 2u);
  EXPECT_EQ(NodeById(second.dumps[1], 2)["name"], "Gate");
  expectGolden(second, "whole");
}

}  // namespace

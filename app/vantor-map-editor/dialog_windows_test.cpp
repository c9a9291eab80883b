// The editor's dialog windows through the real tool: opened on the bus (or
// with their argument by the dialog command), filled and confirmed through
// their widgets by object path, their effects seen in the model's dumps.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/files.h"
#include "testing/map_editor.h"
#include "testing/temp_dir.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;
using Korvane::testing::EditorRun;

// The widget at a field of a shown window.
std::string W(const std::string& window, const std::string& field) {
  // For example, W("LoadMapDataWindow", "btnConfirm") gives
  // "Launcher/Canvas/UIRoot/LoadMapDataWindow(Clone)/btnConfirm". The scripts below open a window
  // before they address its widgets this way.
  return "Launcher/Canvas/UIRoot/" + window + "(Clone)/" + field;
}

// These names serve twice: as the argument of the open and show commands, and as the part of the
// object path that W puts before "(Clone)".
const std::string kNewDoc = "NewMapDatawindow";
const std::string kLoad = "LoadMapDataWindow";
const std::string kSave = "SaveMapDataWindow";
const std::string kNewNode = "NewMapNodeWindow";
const std::string kAlter = "AlterMapNodeWindow";

// A test builds one command script, runs the editor on it to the end and then checks the result.
// The dumps come back in the order of the show and dump commands, so adding or removing such a
// command shifts the indices used in the checks after it.
class DialogWindowsTest : public ::testing::Test {
 protected:
  fs::path Docs() const { return dir.path() / "docs"; }

  // The counter gives each run its own command file, run0.txt, then run1.txt. The documents folder
  // stays the same for the whole test, so a run finds what StoreDocument wrote there earlier.
  EditorRun Tool(const std::string& commands,
                 const fs::path& project = Korvane::testing::MapEditorTestProject()) {
    return Korvane::testing::RunMapEditor(dir.path() / ("run" + std::to_string(runs++) + ".txt"),
                                          commands, {"--documents", Docs().string()}, project);
  }

  // A stored document over the 20 x 10 test level holding these nodes.
  void StoreDocument(const std::string& name, const json& nodes) {
    Korvane::testing::StoreTestLevelDocument(Docs(), name, {{"nodes", nodes}});
  }

  // The arguments are row first, but the document stores the column as x and the row as y: Node(1,
  // "gate", 3, 4) has x 4 and y 3.
  static json Node(int id, const std::string& name, int row, int col, json more = json::object()) {
    json n = {{"tmplId", id}, {"name", name}, {"x", col}, {"y", row}, {"gridType", 1}};
    // Written last, so a member of more replaces a default of the same name, as a gridType of 99
    // does in a test below.
    for (const auto& [k, v] : more.items()) n[k] = v;
    return n;
  }

  // The result refers into the given JSON, which must outlive it. A missing id throws, which fails
  // the test with the id in the message instead of comparing against an empty value.
  static const json& NodeOf(const json& nodes, int id) {
    for (const auto& n : nodes["nodes"])
      if (n["tmplId"] == id) return n;
    throw std::runtime_error("no node " + std::to_string(id));
  }

  // Comparing these ids before and after a command tells whether the child objects were kept or
  // built anew, which their number alone would not show.
  static json ChildIds(const json& object) {
    json ids = json::array();
    for (const auto& c : object["children"]) ids.push_back(c["id"]);
    return ids;
  }

  static int Events(const json& events, const std::string& name) {
    int n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const auto& e : events) n += e["event"] == name;
    return n;
  }

  Korvane::testing::TempDir dir;
  int runs = 0;
};

// Confirm is clicked three times: with an emptied id, with an emptied file name, and with both
// filled. The first two must leave the window open, and the third must build the document and
// close it.
TEST_F(DialogWindowsTest, NewDocumentChecksItsIdAndNameThenBuildsFromTheChosenScene) {
  // The events are cleared just before the first confirm, so the dump after it shows what that
  // click caused and not the opening of the window. The quoted pair in a text command stands for
  // an empty text.
  EditorRun r = Tool(
      "send UI_OPEN ui " + kNewDoc + "\ndialog show " + kNewDoc +
      "\n"
      // A text that is not a whole number empties the field and blocks confirm.
      "text " +
      W(kNewDoc, "iptFileId") + " 3x\ndialog show " + kNewDoc + "\nevents clear\nclick " +
      W(kNewDoc, "btnConfirm") + "\ndialog show " + kNewDoc + "\ndump events\n" +
      // An empty file name blocks it too.
      "text " + W(kNewDoc, "iptFileId") + " 3\ntext " + W(kNewDoc, "iptFileName") +
      " \"\"\nclick " + W(kNewDoc, "btnConfirm") + "\ndialog show " + kNewDoc +
      "\n"
      // Id 3, a name and scene entry 2.
      "text " +
      W(kNewDoc, "iptFileName") + " forest\nchoose " + W(kNewDoc, "ddScene") + " 2\nclick " +
      W(kNewDoc, "btnConfirm") + "\nframe 3\nshow doc\ndump events\ndialog show " + kNewDoc + "\n");
  ASSERT_EQ(r.status, 0) << r.text;
  // Fatal, because the checks below index the dumps by position and would read past the end if one
  // were missing.
  ASSERT_EQ(r.dumps.size(), 8u) << r.text;

  const json& opened = r.dumps[0];
  EXPECT_EQ(opened["ddScene"]["options"],
            json({"1-edit20x10", "2-edit40x20", "3-nocam", "4-edit20x10", "5-flatcam"}));
  EXPECT_EQ(opened["ddScene"]["value"], 0);
  EXPECT_EQ(opened["iptFileId"]["text"], "1");
  // The proposed file name equals the first scene option, which is the selected one.
  EXPECT_EQ(opened["fileName"], "1-edit20x10");
  EXPECT_EQ(opened["iptFileName"]["text"], "1-edit20x10");

  // The rejected text "3x" is dropped as a whole: the field is empty and the id is 0, not 3.
  EXPECT_EQ(r.dumps[1]["iptFileId"]["text"], "");
  EXPECT_EQ(r.dumps[1]["fileId"], 0);
  // The first trace asks for a whole number when the text is entered. The second asks for the
  // scene's index number when confirm is clicked.
  EXPECT_TRUE(r.Logged("# Trace: 请输入整数数字!"));
  EXPECT_TRUE(r.Logged("# Trace: 请输入场景数据索引编号!"));
  EXPECT_TRUE(r.dumps[2]["shown"].get<bool>());
  // The refusal moves the focus to the field that needs correcting.
  EXPECT_TRUE(r.dumps[2]["iptFileId"]["focused"].get<bool>());
  EXPECT_EQ(Events(r.dumps[3], "Editor_LoadScene"), 0);
  EXPECT_EQ(Events(r.dumps[3], "UI_CLOSE"), 0);

  EXPECT_TRUE(r.Logged("# Trace: 请输入场景数据文件名!"));
  EXPECT_TRUE(r.dumps[4]["shown"].get<bool>());
  EXPECT_TRUE(r.dumps[4]["iptFileName"]["focused"].get<bool>());

  // Scene entry 2 is the third sorted scene row (tmplId 3, level "nocam").
  const json& doc = r.dumps[5];
  // Option entries count from zero, so entries 0, 1 and 2 are "1-edit20x10", "2-edit40x20" and
  // "3-nocam".
  EXPECT_EQ(doc["tmplId"], 3);
  // The id and a hyphen are put before the typed name, so 3 and "forest" give "3-forest".
  EXPECT_EQ(doc["fileName"], "3-forest");
  EXPECT_EQ(doc["sceneConfigId"], 3);
  EXPECT_EQ(doc["sceneName"], "nocam");
  EXPECT_EQ(doc["width"], 20);
  EXPECT_EQ(doc["height"], 10);
  // The event name is tested before the payload is read. The events are const here, and reading a
  // missing key of a const JSON object with [] is not allowed, so the order matters for events
  // that have no resName.
  bool loadedNocam = false;
  for (const auto& e : r.dumps[6])
    loadedNocam =
        loadedNocam || (e["event"] == "Editor_LoadScene" && e["payload"]["resName"] == "nocam");
  EXPECT_TRUE(loadedNocam) << r.dumps[6];
  EXPECT_EQ(Events(r.dumps[6], "EDITOR_SCENE_LOADED"), 1);
  EXPECT_FALSE(r.dumps[7]["shown"].get<bool>());
}

TEST_F(DialogWindowsTest, NewDocumentWithoutSceneRowsRefusesItsConfirm) {
  // The test replaces a data table, so it works on its own copy of the project and leaves the
  // shared one as it is for other tests.
  const fs::path project = dir.path() / "project";
  fs::copy(Korvane::testing::MapEditorTestProject(), project, fs::copy_options::recursive);
  // The column titles stay and just the rows are missing, so the table still loads as a table with
  // nothing to choose from.
  Korvane::testing::WriteFile(project / "LuaProj/LuaScripts/config/dataConfig/tpl_scene_config.lua",
                              "config.dataConfig.tpl_scene_config = {\n"
                              "  __title = { tmplId = 1, resourceId = 2, width = 3, height = 4 },\n"
                              "  __container = { },\n}\n");
  // A file name is typed first, so that an empty name cannot be the reason for the refusal.
  EditorRun r = Tool("send UI_OPEN ui " + kNewDoc + "\ntext " + W(kNewDoc, "iptFileName") +
                         " forest\nclick " + W(kNewDoc, "btnConfirm") + "\ndialog show " + kNewDoc +
                         "\nshow doc\n",
                     project);
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 2u) << r.text;
  EXPECT_TRUE(r.Logged("# Trace: no scene rows in tpl_scene_config")) << r.text;
  EXPECT_EQ(r.dumps[0]["ddScene"]["options"], json::array());
  EXPECT_TRUE(r.dumps[0]["shown"].get<bool>());
  // A null dump means that no document was created.
  EXPECT_TRUE(r.dumps[1].is_null());
}

TEST_F(DialogWindowsTest, NewNodeProposesTheNextIdAndRestoresAnEmptiedName) {
  // Listed in ascending order, highest id 6: NodeCount is 7 after the load.
  StoreDocument("six", json::array({Node(2, "a", 2, 2), Node(6, "b", 2, 6)}));
  EditorRun r = Tool("open six\nframe 3\ndialog newnode 5 8\ndialog show " + kNewNode + "\ntext " +
                     W(kNewNode, "iptNodeName") + " \"\"\ndialog show " + kNewNode +
                     "\n"
                     // Shape entry 1 (pair), trigger entry 2 (row 1, id 4), towers, row 1 (id 5).
                     "choose " +
                     W(kNewNode, "ddNodeType") + " 1\nchoose " + W(kNewNode, "ddTriggerType") +
                     " 2\nchoose " + W(kNewNode, "ddObjectType") + " 7\ndialog show " + kNewNode +
                     "\nchoose " + W(kNewNode, "ddObjectId") + " 1\nclick " +
                     W(kNewNode, "btnConfirm") + "\nshow nodes\ndialog show " + kNewNode +
                     "\n"
                     // Without a cell there is nowhere to put a node.
                     "dialog newnode none\nclick " +
                     W(kNewNode, "btnConfirm") + "\nshow nodes\ndialog show " + kNewNode + "\n");
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 7u) << r.text;

  const json& opened = r.dumps[0];
  // Two nodes are stored, so 7 shows that the proposed id follows the highest id and not the
  // number of nodes.
  EXPECT_EQ(opened["nodeId"], 7);
  EXPECT_EQ(opened["iptNodeId"]["text"], "7");
  EXPECT_EQ(opened["iptNodeName"]["text"], "Node-7");
  EXPECT_EQ(opened["ddNodeType"]["options"], json({"1-Single", "2-Pair"}));
  // The trigger list starts with an empty entry for no trigger, so entry 2 is row 1, id 4. The
  // node type list has no such entry, and there entry 1 is id 2.
  EXPECT_EQ(opened["ddTriggerType"]["options"], json({"", "3-talk", "4-fight"}));
  EXPECT_EQ(opened["ddObjectType"]["options"].size(), 18u);
  EXPECT_EQ(opened["ddObjectType"]["value"], 0);
  // Object type 0 offers no objects. The list fills once a type with rows is chosen, as the dump
  // taken after choosing type 7 shows.
  EXPECT_EQ(opened["ddObjectId"]["options"], json::array());
  EXPECT_EQ(opened["grid"], json({5, 8}));

  // The emptied name is replaced by the proposed one and the field gets the focus, so the later
  // confirm has a name to use.
  EXPECT_EQ(r.dumps[1]["iptNodeName"]["text"], "Node-7");
  EXPECT_TRUE(r.dumps[1]["iptNodeName"]["focused"].get<bool>());
  EXPECT_TRUE(r.Logged("# Trace: 路点名称不能为空!!!"));
  EXPECT_EQ(r.dumps[2]["ddObjectId"]["options"], json({"3-watch", "5-beacon"}));

  // The cell given as row 5, column 8 becomes y 5 and x 8. The other values are the ids behind the
  // chosen entries, not their positions: object entry 1 is "5-beacon", so objectId is 5.
  const json& made = NodeOf(r.dumps[3], 7);
  EXPECT_EQ(made["name"], "Node-7");
  EXPECT_EQ(made["y"], 5);
  EXPECT_EQ(made["x"], 8);
  EXPECT_EQ(made["gridType"], 2);
  EXPECT_EQ(made["triggerId"], 4);
  EXPECT_EQ(made["objectType"], 7);
  EXPECT_EQ(made["objectId"], 5);
  // Three nodes exist now, yet the count is 8: it stays one past the highest id, 7.
  EXPECT_EQ(r.dumps[3]["NodeCount"], 8);
  EXPECT_FALSE(r.dumps[4]["shown"].get<bool>());

  // The confirm without a cell must leave the nodes exactly as they were after the first one, and
  // the window stays open.
  EXPECT_EQ(r.dumps[5]["nodes"], r.dumps[3]["nodes"]);
  EXPECT_TRUE(r.Logged("# Trace: a new node needs the cell it stands on"));
  EXPECT_TRUE(r.dumps[6]["grid"].is_null());
  EXPECT_TRUE(r.dumps[6]["shown"].get<bool>());
}

TEST_F(DialogWindowsTest, AlterNodeSetsTriggerTypeAndObjectAndRebuildsCellsOnlyForANewType) {
  // The values are chosen to have rows in the test project's tables, so each dropdown can show its
  // entry when the window opens.
  StoreDocument("alter", json::array({Node(1, "gate", 3, 4,
                                           {{"triggerId", 3},
                                            {"triggerArea", json::array({{4, 4}})},
                                            {"objectType", 7},
                                            {"objectId", 5}})}));
  // The path contains the node's name, so after the rename to "door" the same shape has to be
  // looked up under NodeLayer/door.
  const std::string shape = "dump object NodeLayer/gate/Shape\n";
  const std::string confirm = "click " + W(kAlter, "btnConfirm") + "\n";
  EditorRun r = Tool("open alter\nframe 3\ndialog alter 1\ndialog show " + kAlter + "\n" + shape +
                     // Trigger entry 2 is trigger row 1 (id 4); the type entry stays.
                     "choose " + W(kAlter, "ddTriggerType") + " 2\n" + confirm + "show nodes\n" +
                     shape + "dialog show " + kAlter +
                     "\n"
                     // Trigger entry 0 removes the trigger.
                     "dialog alter 1\nchoose " +
                     W(kAlter, "ddTriggerType") + " 0\n" + confirm +
                     "show nodes\n"
                     // A new name, a new type: the cells are rebuilt.
                     "dialog alter 1\ntext " +
                     W(kAlter, "iptNodeName") + " door\nchoose " + W(kAlter, "ddNodeType") +
                     " 1\n" + confirm + "show nodes\ndump object NodeLayer/door/Shape\n" +
                     // An emptied name is put back.
                     "dialog alter 1\ntext " + W(kAlter, "iptNodeName") + " \"\"\ndialog show " +
                     kAlter + "\n");
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 9u) << r.text;

  const json& opened = r.dumps[0];
  EXPECT_EQ(opened["node"], 1);
  EXPECT_EQ(opened["iptNodeId"]["text"], "1");
  EXPECT_EQ(opened["iptNodeName"]["text"], "gate");
  // The dropdown values are positions: grid type 1 is entry 0, trigger 3 is entry 1 behind the
  // empty entry, and object 5 is entry 1 of the two listed.
  EXPECT_EQ(opened["ddNodeType"]["value"], 0);
  EXPECT_EQ(opened["ddTriggerType"]["value"], 1);
  EXPECT_EQ(opened["ddObjectType"]["value"], 7);
  EXPECT_EQ(opened["ddObjectId"]["options"], json({"3-watch", "5-beacon"}));
  EXPECT_EQ(opened["ddObjectId"]["value"], 1);

  const json& first = NodeOf(r.dumps[2], 1);
  EXPECT_EQ(first["triggerId"], 4);
  EXPECT_EQ(first["trigger"]["id"], 4);
  // The trigger keeps its area when it takes another id.
  EXPECT_EQ(first["trigger"]["area"], json({{4, 4}}));
  EXPECT_EQ(first["gridType"], 1);
  EXPECT_EQ(first["objectType"], 7);
  EXPECT_EQ(first["objectId"], 5);
  // The same ids in the same order mean that a change of trigger left the cell objects alone.
  EXPECT_EQ(ChildIds(r.dumps[3]), ChildIds(r.dumps[1]));
  EXPECT_FALSE(r.dumps[4]["shown"].get<bool>());

  const json& removed = NodeOf(r.dumps[5], 1);
  // A removed trigger is stored as id -1, and the trigger member disappears with it.
  EXPECT_EQ(removed["triggerId"], -1);
  EXPECT_FALSE(removed.contains("trigger"));

  const json& retyped = NodeOf(r.dumps[6], 1);
  EXPECT_EQ(retyped["name"], "door");
  EXPECT_EQ(retyped["objectName"], "door");
  EXPECT_EQ(retyped["gridType"], 2);
  // Grid type 2 is the pair, so the node now covers two cells and its shape has two children.
  EXPECT_EQ(retyped["footprint"].size(), 2u);
  EXPECT_EQ(r.dumps[7]["children"].size(), 2u);
  // Each new id is compared with each old one. Comparing the two lists as a whole would also pass
  // if a single old cell had been reused.
  for (const auto& id : ChildIds(r.dumps[7]))
    for (const auto& old : ChildIds(r.dumps[1])) EXPECT_NE(id, old);

  EXPECT_TRUE(r.Logged("# Trace: 名字不能为空!!!"));
  // The name put back is the node's current one, "door", not "gate", which it had when the
  // document was opened.
  EXPECT_EQ(r.dumps[8]["iptNodeName"]["text"], "door");
}

TEST_F(DialogWindowsTest, AlterNodeKeepsValuesWithoutRowsAndDoesNothingWithoutANode) {
  // Grid type 99, trigger 9 and object 99 have no rows in the tables, while object type 7 does.
  // Node 2 is there to be deleted later while its window is open.
  StoreDocument(
      "lost",
      json::array({Node(1, "lost", 3, 4,
                        {{"gridType", 99}, {"triggerId", 9}, {"objectType", 7}, {"objectId", 99}}),
                   Node(2, "kept", 3, 8)}));
  const std::string confirm = "click " + W(kAlter, "btnConfirm") + "\n";
  EditorRun r =
      Tool("open lost\nframe 3\ndialog alter 1\ndialog show " + kAlter + "\n" + confirm +
           "show nodes\n"
           // A chosen object row replaces the missing one.
           "dialog alter 1\nchoose " +
           W(kAlter, "ddObjectId") + " 1\n" + confirm +
           "show nodes\n"
           // Opened without a node, as the alter menu event does: empty, confirm only closes.
           "send MENU_ALTER_MAP_NODE\ndialog show " +
           kAlter + "\ntext " + W(kAlter, "iptNodeName") + " other\n" + confirm +
           "show nodes\ndialog show " + kAlter +
           "\n"
           // A node deleted while its window is open is left alone.
           "dialog alter 2\nnode del 2\n" +
           confirm + "show nodes\n");
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 7u) << r.text;

  const json& opened = r.dumps[0];
  // A value without a row shows as entry 0. For the object list that entry is a real row, so
  // confirming an untouched window must not write what the dropdown shows. The checks on the kept
  // node test this.
  EXPECT_EQ(opened["ddNodeType"]["value"], 0);
  EXPECT_EQ(opened["ddTriggerType"]["value"], 0);
  EXPECT_EQ(opened["ddObjectType"]["value"], 7);
  EXPECT_EQ(opened["ddObjectId"]["value"], 0);
  const json& kept = NodeOf(r.dumps[1], 1);
  EXPECT_EQ(kept["gridType"], 99);
  EXPECT_EQ(kept["triggerId"], 9);
  EXPECT_EQ(kept["objectType"], 7);
  EXPECT_EQ(kept["objectId"], 99);
  // Choosing entry 1 replaces the missing object 99 with 5, while the grid type, which was not
  // touched, remains 99.
  EXPECT_EQ(NodeOf(r.dumps[2], 1)["objectId"], 5);
  EXPECT_EQ(NodeOf(r.dumps[2], 1)["gridType"], 99);

  const json& empty = r.dumps[3];
  EXPECT_TRUE(empty["node"].is_null());
  EXPECT_EQ(empty["iptNodeId"]["text"], "");
  EXPECT_EQ(empty["iptNodeName"]["text"], "");
  EXPECT_EQ(empty["ddNodeType"]["options"], json::array());
  // The name typed into the window without a node goes nowhere: the nodes equal those of the dump
  // before it was opened.
  EXPECT_EQ(r.dumps[4]["nodes"], r.dumps[2]["nodes"]);
  EXPECT_FALSE(r.dumps[5]["shown"].get<bool>());

  // Node 2 was deleted before the confirm, which must not bring it back, so one node is left.
  EXPECT_EQ(r.dumps[6]["nodes"].size(), 1u);
  EXPECT_TRUE(r.Logged("# Trace: the node of this window no longer exists"));
}

TEST_F(DialogWindowsTest, SaveAsThenImportGivesBackTheSameDocument) {
  // The document gets path cells, nodes and a named area before it is saved, so the comparison
  // covers more than its header. The second document replaces it in the editor, so what the last
  // dump shows must come from the file.
  EditorRun r = Tool(
      "new 9 0 forest\nframe 3\npath 1 1 on\npath 2 2 on\nnode create a 2 3 7 3 5 4\n"
      "node create b 1 0 0 0 6 9\narea create\narea add 2 3\narea name 1 north\n"
      "show collected\n"
      "send UI_OPEN ui " +
      kSave + "\ntext " + W(kSave, "iptFileName") + " kept\nclick " + W(kSave, "btnConfirm") +
      "\ndialog show " + kSave +
      "\n"
      // Another document, then the saved one imported by name.
      "new 10 1 other\nframe 3\nshow collected\nsend UI_OPEN ui " +
      kLoad + "\ndialog show " + kLoad + "\ntext " + W(kLoad, "iptFileName") + " kept\nclick " +
      W(kLoad, "btnConfirm") + "\nframe 3\nshow collected\ndialog show " + kLoad + "\n");
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 6u) << r.text;
  ASSERT_TRUE(fs::exists(Docs() / "kept.map.json"));
  EXPECT_FALSE(r.dumps[1]["shown"].get<bool>());

  json before = r.dumps[0];
  // The first dump was taken before the save, which renames the document to "kept". The expected
  // value takes the new name, and the rest must match unchanged.
  before["fileName"] = "kept";
  // Shows that the second document really differs. Without this, the equality below could hold
  // even if the import did nothing.
  EXPECT_NE(r.dumps[2], before);
  EXPECT_EQ(r.dumps[3]["iptFileName"]["text"], "");
  EXPECT_EQ(r.dumps[3]["ddScene"]["options"].size(), 5u);
  EXPECT_EQ(r.dumps[4], before);
  EXPECT_EQ(r.dumps[5]["nodefilePath"], (Docs() / "kept.map.json").string());
  EXPECT_FALSE(r.dumps[5]["shown"].get<bool>());
}

TEST_F(DialogWindowsTest, LoadAndSaveRefuseBadNamesAndStayOpen) {
  StoreDocument("good", json::array({Node(1, "g", 3, 4)}));
  // Makes sure that the folder exists before the broken file is written into it, and does nothing
  // if it is already there.
  fs::create_directories(Docs());
  Korvane::testing::WriteFile(Docs() / "broken.map.json", "{ not json");
  const std::string loadConfirm = "click " + W(kLoad, "btnConfirm") + "\n";
  const std::string saveConfirm = "click " + W(kSave, "btnConfirm") + "\n";
  // The save window is tried before a document exists, then the load window with four bad names
  // while "good" is open, and last the save window with two bad names. Each confirm is followed
  // later by a dump, which shows whether the window stayed open.
  EditorRun r = Tool(
      // Saving before any document exists writes nothing and keeps the window.
      "send UI_OPEN ui " + kSave + "\ntext " + W(kSave, "iptFileName") + " early\n" + saveConfirm +
      "dialog show " + kSave + "\nsend UI_CLOSE ui " + kSave +
      "\nopen good\nframe 3\nsend UI_OPEN ui " + kLoad + "\n" +
      // Missing, unparsable, unsafe and empty names: traced, open, document kept.
      "text " + W(kLoad, "iptFileName") + " missing\n" + loadConfirm + "text " +
      W(kLoad, "iptFileName") + " broken\n" + loadConfirm + "text " + W(kLoad, "iptFileName") +
      " ../good\n" + loadConfirm + "text " + W(kLoad, "iptFileName") + " \"\"\n" + loadConfirm +
      "dialog show " + kLoad + "\nshow doc\nclick " + W(kLoad, "btnSelectFile") + "\nclick " +
      W(kLoad, "btnClose") + "\ndialog show " + kLoad +
      "\n"
      // Empty and unsafe save names.
      "send UI_OPEN ui " +
      kSave + "\ntext " + W(kSave, "iptFileName") + " \"\"\n" + saveConfirm + "dialog show " +
      kSave + "\ntext " + W(kSave, "iptFileName") + " ../out\n" + saveConfirm + "dialog show " +
      kSave + "\nclick " + W(kSave, "btnClose") + "\ndialog show " + kSave + "\n");
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 7u) << r.text;

  // This trace says that there is no data to save and that it has to be created first.
  EXPECT_TRUE(r.Logged("# Trace: 没有可供保存的数据, 请先创建它!!!"));
  EXPECT_TRUE(r.Logged("# Trace: the document was not saved as early"));
  EXPECT_TRUE(r.dumps[0]["shown"].get<bool>());
  EXPECT_FALSE(fs::exists(Docs() / "early.map.json"));

  EXPECT_EQ(r.Count("# Trace: no document was read from "), 4) << r.text;
  EXPECT_TRUE(r.Logged("refused to open the document \"../good\""));
  EXPECT_TRUE(r.dumps[1]["shown"].get<bool>());
  EXPECT_TRUE(r.dumps[1]["iptFileName"]["focused"].get<bool>());
  // The failed loads leave the open document in place.
  EXPECT_EQ(r.dumps[2]["fileName"], "good");
  EXPECT_FALSE(r.dumps[3]["shown"].get<bool>());

  EXPECT_EQ(r.Count("# Trace: 文件名称不能为空!!!"), 2) << r.text;
  EXPECT_TRUE(r.dumps[4]["shown"].get<bool>());
  EXPECT_TRUE(r.dumps[4]["iptFileName"]["focused"].get<bool>());
  EXPECT_TRUE(r.Logged("refused to save under the name \"../out\""));
  EXPECT_TRUE(r.dumps[5]["shown"].get<bool>());
  // From the documents folder, "../out" would land beside it in the temporary directory, so that
  // is where the file must not appear.
  EXPECT_FALSE(fs::exists(dir.path() / "out.map.json"));
  EXPECT_FALSE(r.dumps[6]["shown"].get<bool>());
}

TEST_F(DialogWindowsTest, MapObjectWindowsOnlyClose) {
  std::string commands;
  // The loop variable is a std::string, not a character pointer, so that + joins it with the
  // literals. The events are cleared after the window opens, so the first event dump holds what
  // the confirm click caused.
  for (const std::string name : {"NewMapObjectWindow", "AlterMapObjectWindow"})
    commands += "send UI_OPEN ui " + name + "\nevents clear\nclick " + W(name, "btnConfirm") +
                "\ndump events\ndialog show " + name + "\nclick " + W(name, "btnClose") +
                "\ndump events\ndialog show " + name + "\n";
  EditorRun r = Tool(commands);
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 8u) << r.text;
  // Each window contributes four dumps: events after confirm, the window, events after close, and
  // the window again. The second window therefore starts at index 4.
  for (int i = 0; i < 8; i += 4) {
    // Confirm raises no event at all and the window stays open. The close button then raises
    // exactly one UI_CLOSE.
    EXPECT_EQ(r.dumps[i], json::array());
    EXPECT_TRUE(r.dumps[i + 1]["shown"].get<bool>());
    EXPECT_TRUE(r.dumps[i + 1]["btnConfirm"].get<bool>());
    EXPECT_EQ(Events(r.dumps[i + 2], "UI_CLOSE"), 1);
    EXPECT_FALSE(r.dumps[i + 3]["shown"].get<bool>());
  }
}

}  // namespace

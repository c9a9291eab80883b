// The map editor's model through the real tool: nodes, triggers, objects and
// areas edited by commands, and documents saved, reopened after a restart
// and exported; bad names and bad files.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/files.h"
#include "testing/lua_state.h"
#include "testing/map_editor.h"
#include "testing/temp_dir.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;
using Korvane::testing::ReadFile;
using Korvane::testing::WriteFile;

using ToolOutput = Korvane::testing::EditorRun;

// Drives the map editor as a user would: a test builds a string of commands, Tool runs the editor
// on it, and the test checks the exit status, the logged lines and the JSON dumps. Stored
// documents and exports sit in one temporary folder per test, so a later run can reopen what an
// earlier one saved. Dumps are read by index in the order of the show and dump commands, so adding
// such a command to a script shifts the indexes after it. Bad commands are expected in the log,
// with the status still 0.
class MapModelTest : public Korvane::testing::LuaTest {
 protected:
  fs::path Docs() const { return dir.path() / "docs"; }
  fs::path Exports() const { return dir.path() / "export"; }

  static fs::path SourceProject() { return Korvane::testing::MapEditorTestProject(); }

  // Passing {} for exports selects the default export folder, which lets a caller name another
  // project without choosing one. The counter gives run0.txt, then run1.txt, so two runs in a test
  // do not share that path.
  ToolOutput Tool(const std::string& commands, const fs::path& exports = {},
                  const fs::path& project = SourceProject()) {
    return Korvane::testing::RunMapEditor(dir.path() / ("run" + std::to_string(runs++) + ".txt"),
                                          commands,
                                          {"--documents", Docs().string(), "--export",
                                           (exports.empty() ? Exports() : exports).string()},
                                          project);
  }

  // A stored document over the 20 x 10 test level with these nodes and areas.
  void StoreDocument(const std::string& name, const json& extra, int width = 20, int height = 10) {
    // Works on a copy and fills in the size only where the caller gave none, so a width or height
    // inside extra wins over the parameters.
    json sized = extra;
    if (!sized.contains("width")) sized["width"] = width;
    if (!sized.contains("height")) sized["height"] = height;
    Korvane::testing::StoreTestLevelDocument(Docs(), name, sized);
  }

  // Takes row before column but stores column as x and row as y: NodeRecord(1, 5, 4) gives x 4, y
  // 5. Entries in more are written last, so they replace defaults such as gridType 1.
  static json NodeRecord(int id, int row, int col, json more = json::object()) {
    json n = {{"tmplId", id}, {"name", ""}, {"x", col}, {"y", row}, {"gridType", 1}};
    for (const auto& [k, v] : more.items()) n[k] = v;
    return n;
  }

  // Adds one per exact name match. Tests put "events clear" before the step they measure so that
  // earlier events stay out of the count.
  static int Events(const json& events, const std::string& name) {
    int n = 0;
    for (const auto& e : events) n += e["event"] == name;
    return n;
  }

  // Looks a node up by id, so a test need not know its place in the list. The result points into
  // the given dump, which must outlive it. A missing id throws, because a reference has no empty
  // value to return.
  static const json& NodeOf(const json& nodes, int id) {
    for (const auto& n : nodes["nodes"])
      if (n["tmplId"] == id) return n;
    throw std::runtime_error("no node " + std::to_string(id));
  }

  Korvane::testing::TempDir dir;
  int runs = 0;
};

// Shared by two tests, which append their own save, export and show commands. Cells are given as
// row, then column. After the name, "node create" takes grid type, trigger id, object type, object
// id, row and column, so gate has trigger 3 and stands at row 2, column 3. Later lines rely on ids
// counting up from 1 in a new document, and on a created area becoming the current one for "area
// add".
constexpr const char* kEdit =
    "new 9 0 forest\nframe 3\n"
    // Paths painted.
    "path 1 1 on\npath 1 2 on\npath 2 2 on\n"
    // Two areas with scopes, names, start cells, conditions and clouds.
    "area create\narea add 2 3\narea add 2 4\narea name 1 north\narea desc 1 \"the north\"\n"
    "area born 1 3 2\narea dir 1 45.5\narea condition 1 12\narea condition 1 13\n"
    "area cloud 1 0 1 2 3 0 90 0 1.5 1 1\n"
    "area create\narea add 7 7\narea add 7 8\narea name 2 south\narea cloud 2 1 -4 0 2.25 0 0 0 2 "
    "2 2\n"
    "area default 2 on\n"
    // Nodes with objects, triggers, shapes, directions and scales.
    "node create gate 1 3 0 0 2 3\nnode area 1 3 3\nnode area 1 2 4\n"
    "node create bell 2 4 11 7 7 7\nnode dir 2 90\nnode scale 2 1.5\n"
    "node create \"\" 1 0 0 0 10 20\n";

TEST_F(MapModelTest, NonFiniteNumbersAndSurplusArgumentsAreRefusedAndTheSavedDocumentStaysWhole) {
  // The first run supplies the files that the second must reproduce byte for byte after all its
  // refused commands.
  ToolOutput first = Tool(std::string(kEdit) + "save forest\nexport\n");
  ASSERT_EQ(first.status, 0) << first.text;
  const std::string saved = ReadFile(Docs() / "forest.map.json");
  const std::string lua = ReadFile(Exports() / "forest.lua");
  ASSERT_FALSE(saved.empty()) << first.text;

  struct Case {
    const char* command;
    const char* refusal;
  };
  // The spellings vary in case and length (nan, -INF, infinity), and a whole-number argument has
  // its own message. The surplus cases are complete commands with one word too many, so they fail
  // on the count and not on a bad value.
  const Case cases[] = {
      {"node height 1 nan", "! node: not a finite number: nan"},
      {"node scale 2 inf", "! node: not a finite number: inf"},
      {"node height 1 -INF", "! node: not a finite number: -INF"},
      {"area dir 1 nan", "! area: not a finite number: nan"},
      {"area born 1 inf 2", "! area: not a whole number: inf"},
      {"area cloud 1 0 1 2 nan 0 90 0 1.5 1 1", "! area: not a finite number: nan"},
      {"hub jump nan nan nan", "! hub: not a finite number: nan"},
      {"mouse 1 infinity", "! mouse: not a finite number: infinity"},
      {"node create extra 1 0 0 0 7 16 surplus",
       "! node: surplus argument \"surplus\" (usage: node create NAME"},
      {"path 1 1 on off", "! path: surplus argument \"off\""},
      {"export now", "! export: surplus argument \"now\""},
      {"frame 1 0.02 3", "! frame: surplus argument \"3\""},
      {"area show on off", "! area: surplus argument \"off\""},
  };
  // The two "show collected" commands enclose the refused ones, so comparing the first and last
  // dump shows any change. "dump hub" comes between them to expose the effect of the refused jump.
  std::string commands = "open forest\nframe 3\nshow collected\n";
  for (const Case& c : cases) commands += std::string(c.command) + "\n";
  commands += "dump hub\nshow collected\nsave forest\nexport\n";
  ToolOutput second = Tool(commands);
  ASSERT_EQ(second.status, 0) << second.text;
  for (const Case& c : cases) EXPECT_TRUE(second.Logged(c.refusal)) << c.command << "\n" << second.text;
  ASSERT_EQ(second.dumps.size(), 3u) << second.text;
  EXPECT_EQ(second.dumps[2], second.dumps[0]) << "no refused command changed the document";
  // JSON has no form for NaN or infinity and nlohmann prints them as null, so a null here would
  // mean that a non-finite number had reached the hub.
  EXPECT_EQ(second.dumps[1].dump().find("null"), std::string::npos) << second.dumps[1];
  EXPECT_EQ(second.Count("not a node"), 0) << "a node of a surplus create is not made";
  EXPECT_EQ(ReadFile(Docs() / "forest.map.json"), saved);
  EXPECT_EQ(ReadFile(Exports() / "forest.lua"), lua);
}

// The detailed checks read the first run's dump alone. They hold for the reloaded document too,
// because the two dumps are compared for equality first.
TEST_F(MapModelTest, AnEditedMapSurvivesSaveRestartAndLoadAndExportsTheSameScript) {
  ToolOutput first = Tool(std::string(kEdit) + "save forest\nexport\nshow collected\n");
  ASSERT_EQ(first.status, 0) << first.text;
  ASSERT_EQ(first.dumps.size(), 1u) << first.text;
  const std::string lua = ReadFile(Exports() / "forest.lua");
  const std::string server = ReadFile(Exports() / "forest.json");
  ASSERT_FALSE(lua.empty()) << first.text;
  ASSERT_TRUE(fs::exists(Docs() / "forest.map.json"));
  // The save goes through this temporary name, and none may be left behind after a success.
  EXPECT_FALSE(fs::exists(Docs() / "forest.map.json.tmp"));

  // A new tool process: open the saved file, export elsewhere.
  const fs::path again = dir.path() / "again";
  // A separate export folder keeps the first run's files from passing as the second's.
  ToolOutput second = Tool("open forest\nframe 3\nshow collected\nexport\n", again);
  ASSERT_EQ(second.status, 0) << second.text;
  ASSERT_EQ(second.dumps.size(), 1u) << second.text;
  EXPECT_EQ(second.dumps[0], first.dumps[0]);
  EXPECT_EQ(ReadFile(again / "forest.lua"), lua);
  EXPECT_EQ(ReadFile(again / "forest.json"), server);

  const json& doc = first.dumps[0];
  EXPECT_EQ(doc["fileName"], "forest");
  EXPECT_EQ(doc["tmplId"], 9);
  EXPECT_EQ(doc["rows"], 15);
  EXPECT_EQ(doc["cols"], 33);
  // The first area created becomes the default by itself, so 2 shows that "area default 2 on" took
  // effect.
  EXPECT_EQ(doc["defaultUnlockArea"], 2);
  // A painted path cell is stored as 0 and an unpainted one as 1.
  EXPECT_EQ(doc["paths"][1][1], 0);
  EXPECT_EQ(doc["paths"][2][2], 0);
  EXPECT_EQ(doc["paths"][0][0], 1);
  EXPECT_EQ(doc["areaShapes"][2][3], 1);
  EXPECT_EQ(doc["areaShapes"][7][8], 2);
  ASSERT_EQ(doc["areas"].size(), 2u);
  EXPECT_EQ(doc["areas"][0]["desc"], "the north");
  EXPECT_EQ(doc["areas"][0]["conditions"], json::array({12, 13}));
  EXPECT_EQ(doc["areas"][0]["born"], json::array({3, 2}));
  EXPECT_EQ(doc["areas"][1]["clouds"][0]["position"], json::array({-4.0, 0.0, 2.25}));
  ASSERT_EQ(doc["nodes"].size(), 3u);
  // The base cell (2, 3) counts as a trigger cell from the start; the two "node area" commands add
  // (3, 3) and (2, 4).
  EXPECT_EQ(doc["nodes"][0]["triggerArea"].size(), 3u);
  EXPECT_EQ(doc["nodes"][0]["area"], 1);  // its base cell (2, 3) lies in area 1
  // Grid type 2 covers two cells, which have eight neighbours between them; a single cell has six.
  EXPECT_EQ(doc["nodes"][1]["objArea"].size(), 8u);
  EXPECT_EQ(doc["nodes"][1]["forward"], 90);
  // Created with an empty name, so it gets one made from its id.
  EXPECT_EQ(doc["nodes"][2]["name"], "Node-3");

  // The client script runs and holds what was edited.
  Run("data = (function() " + lua + " end)()");
  // Lua counts from 1, so nodes[2] is bell and areaShapes[3][4] is the cell the JSON holds at
  // [2][3]. Areas are not a list here but sit under the keys k1 and k2.
  EXPECT_EQ(Eval<int>("#data.nodes"), 3);
  EXPECT_EQ(Eval<int>("data.nodes[2].objectType"), 11);
  EXPECT_EQ(Eval<int>("data.defaultUnlockArea"), 2);
  EXPECT_EQ(Eval<int>("data.areaShapes[3][4]"), 1);
  EXPECT_EQ(Eval<std::string>("data.areas.k1.desc"), "the north");
  EXPECT_EQ(Eval<int>("data.areas.k2.clouds[1].index"), 1);
  // The server JSON parses and carries the document under its file name.
  const json parsed = json::parse(server);
  EXPECT_EQ(parsed["name"], "forest");
  EXPECT_EQ(parsed["nodes"].size(), 3u);
  EXPECT_EQ(parsed["areas"].size(), 2u);
}

TEST_F(MapModelTest, NodeIdsCountsAndListUpdates) {
  // Node 5 is stored before node 2 on purpose: new ids continue from the last listed node, not
  // from the highest id.
  StoreDocument("ids", {{"nodes", {NodeRecord(5, 3, 3), NodeRecord(2, 4, 4)}}});
  ToolOutput r = Tool(
      "open ids\nframe 3\nshow nodes\nevents clear\nnode create a 1 0 0 0 6 6\ndump events\n"
      "node create b 1 0 0 0 6 8\nnode create c 1 0 0 0 6 10\nshow nodes\n");
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 3u) << r.text;
  // Not the number of nodes, which is two, but one past the last listed id 2: the id the next node
  // gets.
  EXPECT_EQ(r.dumps[0]["NodeCount"], 3);
  // The events were cleared just before, so both updates come from a single create.
  EXPECT_EQ(Events(r.dumps[1], "UI_NODE_LIST_UPDATE"), 2);
  std::vector<int> ids;
  for (const auto& n : r.dumps[2]["nodes"]) ids.push_back(n["tmplId"]);
  // 3 and 4 follow the last listed id; 5 is taken, so the third new node is 6.
  EXPECT_EQ(ids, (std::vector<int>{2, 3, 4, 5, 6}));
  EXPECT_EQ(NodeOf(r.dumps[2], 5)["x"], 3);  // the stored node 5 was not overwritten
}

TEST_F(MapModelTest, NodeDirectionHeightShapeObjectTriggerAndVisibility) {
  StoreDocument("n", {{"nodes",
                       {NodeRecord(1, 5, 4, {{"offsetY", 0.125}, {"forward", 350}}),
                        NodeRecord(2, 5, 3, {{"gridType", 2}, {"objectType", 11}, {"objectId", 7}}),
                        NodeRecord(3, 8, 8, {{"triggerId", 3}})}}});
  ToolOutput r = Tool(
      "open n\nframe 3\nshow nodes\n"
      "node rotate 1\nnode dir 3 355\nnode rotate 3\nnode models off\nnode models on\nshow nodes\n"
      "node object 2 11 7\nnode area 3 8 9\nnode trigger 3 4\nshow nodes\nshow collected\n");
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 4u) << r.text;
  const json& n1 = NodeOf(r.dumps[0], 1);
  // Heights are kept to two decimals, and 0.125 becomes 0.12, not 0.13. The collected document
  // below holds the same shortened value.
  EXPECT_FLOAT_EQ(n1["offsetY"].get<float>(), 0.12f);
  const json& n2 = NodeOf(r.dumps[0], 2);
  // An odd base column: the part at relative column 1 covers the cell a row lower.
  EXPECT_EQ(n2["occupy"], json::parse("[[3,5],[4,4]]"));
  EXPECT_EQ(n2["object"]["model"], "3DSound_7");
  EXPECT_EQ(n2["object"]["modelScale"], json::array({0.5, 0.5, 0.5}));
  EXPECT_FALSE(n2["flag"].get<bool>());
  EXPECT_EQ(n2["footprint"][0]["state"], 3);
  // No trigger area was stored, so the node's own base cell is used. Its key is 0 because keys are
  // offsets from the base.
  EXPECT_EQ(NodeOf(r.dumps[0], 3)["trigger"]["keys"], json::array({0}));

  // A rotation adds 10 degrees and wraps at 360: 350 becomes 0, and 355 becomes 5.
  EXPECT_EQ(NodeOf(r.dumps[1], 1)["forward"], 0);
  EXPECT_EQ(NodeOf(r.dumps[1], 3)["forward"], 5);
  EXPECT_TRUE(NodeOf(r.dumps[1], 1)["flag"].get<bool>() == false);  // flags follow the models
  EXPECT_FALSE(NodeOf(r.dumps[1], 2)["flag"].get<bool>());

  const json& remade = NodeOf(r.dumps[2], 2);
  // Setting the same type and id again still builds a new object, hence the different id.
  EXPECT_NE(remade["object"]["id"], n2["object"]["id"]);
  const json& n3 = NodeOf(r.dumps[2], 3);
  EXPECT_EQ(n3["trigger"]["id"], 4);
  EXPECT_EQ(n3["trigger"]["keys"], json::array({0, 1}));  // the new id kept its area
  const json& saved = r.dumps[3]["nodes"];
  EXPECT_FLOAT_EQ(saved[0]["offsetY"].get<float>(), 0.12f);
  EXPECT_EQ(saved[2]["triggerId"], 4);
}

TEST_F(MapModelTest, DeletedNodesLeaveAndDraggedNodesWriteTheirPlaces) {
  ToolOutput r = Tool(
      "new 9 0 drag\nframe 3\nnode create a 1 3 1 101 5 4\nnode create b 1 0 0 0 9 9\n"
      "dump object NodeLayer/b\nnode del 2\ndump object NodeLayer/b\nshow nodes\nnode create c 1 0 "
      "0 0 9 9\nshow nodes\n"
      "node move 1 6 6\nshow collected\nnode object 1 1 101\nshow collected\n");
  ASSERT_EQ(r.status, 0) << r.text;
  // The second "dump object" finds nothing and logs a line instead of a dump, so six dumping
  // commands give five dumps.
  ASSERT_EQ(r.dumps.size(), 5u) << r.text;
  // The deleted node's object leaves the scene at once, its footprint with it.
  EXPECT_EQ(r.dumps[0]["name"], "b");
  EXPECT_TRUE(r.Logged("no active object at NodeLayer/b"));
  // Drops the object dump, so from here index 0 is the first "show nodes".
  r.dumps.erase(r.dumps.begin());
  EXPECT_EQ(r.dumps[0]["nodes"].size(), 1u);
  // The freed cell takes a new node.
  EXPECT_EQ(r.dumps[1]["nodes"].size(), 2u);
  // The deleted id 2 is not handed out again: the new node in the same cell is 3.
  EXPECT_TRUE(NodeOf(r.dumps[1], 3)["baseNamesNode"].get<bool>());
  EXPECT_TRUE(r.Logged("无法加载资源, 交互物类型:1, 交互物id:101"));
  // Moved from (row 5, column 4) to (6, 6): the trigger goes along, the
  // close cells still name the old place until the object is set again.
  const json& moved = r.dumps[2]["nodes"][0];
  EXPECT_EQ(moved["x"], 6);
  EXPECT_EQ(moved["y"], 6);
  EXPECT_EQ(moved["triggerArea"], json::parse("[[6,6]]"));
  // The six neighbours of the old cell [4,5]. Setting the object again below replaces them with
  // those of [6,6].
  EXPECT_EQ(moved["objArea"], json::parse("[[4,6],[5,6],[5,5],[4,4],[3,5],[3,6]]"));
  EXPECT_EQ(r.dumps[3]["nodes"][0]["objArea"],
            json::parse("[[6,7],[7,7],[7,6],[6,5],[5,6],[5,7]]"));
}

TEST_F(MapModelTest, TriggerAreasToggleByRelativeKeys) {
  StoreDocument(
      "t",
      {{"nodes",
        {NodeRecord(1, 10, 4, {{"triggerId", 3}}),
         NodeRecord(2, 5, 5,
                    {{"triggerId", 3}, {"triggerArea", json::parse("[[5,5],[5,6],[5,5],[99,3]]")}}),
         NodeRecord(3, 2, 2,
                    {{"triggerId", 3}, {"triggerArea", json::parse("[[2,2],[2,3],[3,2]]")}})}}});
  // Clearing before "open" makes the first event dump cover the load itself.
  ToolOutput r = Tool(
      "events clear\nopen t\nframe 3\ndump events\nshow nodes\nevents clear\n"
      "node area 1 12 3\ndump events\nshow nodes\nnode area 1 12 3\nnode area 1 10 4\nshow nodes\n"
      "show collected\n");
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 6u) << r.text;
  // Node 3's three stored cells, node 2's four (its duplicate and the
  // outside cell too), node 1's own base cell.
  EXPECT_EQ(Events(r.dumps[0], "Map_Trigger_Update"), 3 + 4 + 1);
  // Stored cells are toggled one by one. [5,5] turns key 0 on and its duplicate turns it off
  // again, which leaves [5,6], one row down: key 10000. The outside cell gets no key.
  EXPECT_EQ(NodeOf(r.dumps[1], 2)["trigger"]["keys"], json::array({10000}));
  EXPECT_TRUE(r.Logged("is outside the grid; kept, not drawn"));
  EXPECT_EQ(Events(r.dumps[2], "Map_Trigger_Update"), 1);
  // A key is the row offset times 10000 plus the column offset. Cell (12, 3) seen from base (10,
  // 4) is 2 * 10000 - 1 = 19999.
  EXPECT_EQ(NodeOf(r.dumps[3], 1)["trigger"]["keys"], json::array({0, 19999}));
  // Both cells were toggled a second time. The base cell can be removed like the others, so a
  // trigger may end up with no area.
  EXPECT_EQ(NodeOf(r.dumps[4], 1)["trigger"]["keys"], json::array());
  EXPECT_EQ(NodeOf(r.dumps[4], 1)["trigger"]["area"], json::array());
  // The outside cell goes back out as it came.
  EXPECT_EQ(r.dumps[5]["nodes"][1]["triggerArea"], json::parse("[[5,6],[99,3]]"));
}

TEST_F(MapModelTest, CloseCellsRingTheFootprint) {
  ToolOutput r = Tool(
      "new 9 0 ring\nframe 3\nnode create even 1 0 7 3 5 4\nnode create odd 1 0 7 3 5 3\n"
      "node create pair 2 0 7 3 9 8\nnode create edge 1 0 7 3 0 0\nshow nodes\n");
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 1u) << r.text;
  const json& nodes = r.dumps[0];
  // Columns are staggered. Beside an even column the side neighbours lie in the same row and the
  // next, here rows 5 and 6; beside an odd one they lie in the same row and the one before, rows 4
  // and 5 in the next check.
  EXPECT_EQ(NodeOf(nodes, 1)["warn"], json::parse("[[4,6],[5,6],[5,5],[4,4],[3,5],[3,6]]"));
  EXPECT_EQ(NodeOf(nodes, 2)["warn"], json::parse("[[3,6],[4,5],[4,4],[3,4],[2,4],[2,5]]"));
  const json pair = NodeOf(nodes, 3)["warn"];
  // Two touching cells have six neighbours each. Less each other and the two they share, that
  // makes 12 - 2 - 2 = 8, and neither covered cell may be among them.
  EXPECT_EQ(pair.size(), 8u);
  for (const auto& c : pair) {
    EXPECT_NE(c, json::parse("[8,9]"));
    EXPECT_NE(c, json::parse("[9,9]"));
  }
  // A corner cell: neighbours with negative rows and columns are kept.
  EXPECT_EQ(NodeOf(nodes, 4)["warn"], json::parse("[[0,1],[1,1],[1,0],[0,-1],[-1,0],[-1,1]]"));
  EXPECT_EQ(NodeOf(nodes, 1)["object"]["name"], "7-3");
  EXPECT_EQ(NodeOf(nodes, 1)["object"]["close"][0]["state"], 4);
}

TEST_F(MapModelTest, AreasIdsScopesAndDefault) {
  StoreDocument("empty", json::object(), 10, 10);
  // Parentheses matter: this builds 15 copies of a row, while braces would make a two-element
  // list. -1 marks a cell of no area.
  json shape(15, json(std::vector<int>(17, -1)));
  shape[1][1] = 5;
  StoreDocument("dup", {{"areas", json::parse(R"([{"id":1},{"id":4}])")}, {"areaShapes", shape}},
                10, 10);
  json small(3, json(std::vector<int>(2, 7)));
  StoreDocument("small", {{"areaShapes", small}});
  // Area 3 takes (1, 1) and (1, 2), then area 1 is selected and tries to delete the first and add
  // the second. This sets up the two ownership checks on the third dump.
  ToolOutput r = Tool(
      "open empty\nframe 3\nshow areas\narea create\narea create\nshow areas\n"
      "area remove 2\narea create\narea select 3\narea add 1 1\narea add 1 2\narea select 1\n"
      "area del 1 1\narea add 1 2\narea default 3 off\narea default 1 off\nshow areas\n"
      "show areacell 1 2\nshow areacell 99 0\nshow areacell -1 3\n"
      "open dup\nframe 3\narea create\nshow areas\nopen small\nframe 3\nshow areas\n");
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 8u) << r.text;
  EXPECT_EQ(r.dumps[0]["rows"], 15);
  EXPECT_EQ(r.dumps[0]["cols"], 17);
  EXPECT_EQ(r.dumps[0]["shape"], json(15, json(std::vector<int>(17, -1))));
  EXPECT_EQ(r.dumps[1]["defaultUnlockArea"], 1);
  EXPECT_EQ(r.dumps[1]["areas"][1]["id"], 2);
  const json& after = r.dumps[2];
  // Id 2 was removed before this create and is not used again.
  EXPECT_EQ(after["areas"][1]["id"], 3);
  EXPECT_EQ(after["shape"][1][1], 3);  // another area's cell is not taken away
  EXPECT_EQ(after["shape"][1][2], 1);  // a cell of another area moves to the current one
  // 0 stands for no default area, reached once the default area 1 is switched off.
  EXPECT_EQ(after["defaultUnlockArea"], 0);
  EXPECT_EQ(r.dumps[3], json::parse(R"({"area":1,"value":"1"})"));
  // Cells outside the grid, beyond the last row or with a negative one, answer with area -1 and no
  // failure.
  EXPECT_EQ(r.dumps[4]["area"], -1);
  EXPECT_EQ(r.dumps[5]["area"], -1);
  EXPECT_TRUE(r.Logged("错误, 区域id重复!!!"));
  // The id for the new area was already listed, so the create is logged as a duplicate and the
  // list keeps its two areas.
  EXPECT_EQ(r.dumps[6]["areas"].size(), 2u);
  // A 3 x 2 matrix on a 15 x 33 grid: only the cells both share are laid.
  EXPECT_EQ(r.dumps[7]["shape"][2][1], 7);
  EXPECT_EQ(r.dumps[7]["shape"][2][2], -1);
  EXPECT_EQ(r.dumps[7]["shape"][3][0], -1);
}

TEST_F(MapModelTest, BadNamesAndBadFilesWriteNothingAndKeepTheDocument) {
  StoreDocument("kept", {{"nodes", json::parse(R"([
      {"tmplId": 1, "name": "", "x": 40, "y": 100, "gridType": 1, "area": 5,
       "objArea": [[1, 2]], "triggerId": 3, "triggerArea": [[100, 40]]},
      {"tmplId": 2, "name": "", "x": 4, "y": 4, "gridType": 99}])")}});
  // Three ways to fail a load: JSON cut off in the middle, text that is no JSON, and valid JSON
  // whose id has the wrong type.
  WriteFile(Docs() / "cut.map.json", R"({"tmplId": 4, "width": 20, "nodes": [{"tmplId")");
  WriteFile(Docs() / "text.map.json", "not json at all");
  WriteFile(Docs() / "kind.map.json", R"({"tmplId": 4, "nodes": [{"tmplId": "one"}]})");
  // The failed opens come after a good one, so "show doc" and "save back" show which document is
  // still held.
  ToolOutput r = Tool(
      "open kept\nframe 3\nsave ../x\nsave .\nsave a:b\nsave \"\"\nopen ../kept\n"
      "open cut\nopen text\nopen kind\nframe 3\nshow doc\nsave back\n");
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 1u) << r.text;
  // Where "../x" would have landed, one level above the documents folder. The name "." would
  // likewise have given "..map.json".
  EXPECT_FALSE(fs::exists(dir.path() / "x.map.json"));
  EXPECT_FALSE(fs::exists(Docs() / "..map.json"));
  EXPECT_FALSE(fs::exists(Docs() / "a:b.map.json"));
  EXPECT_TRUE(r.Logged("refused to save under the name \"../x\""));
  EXPECT_TRUE(r.Logged("refused to open the document \"../kept\""));
  EXPECT_EQ(r.dumps[0]["fileName"], "kept");
  // The node outside the grid goes back out unchanged.
  const json back = json::parse(ReadFile(Docs() / "back.map.json"));
  const json& node = back["nodes"][0];
  EXPECT_EQ(node["x"], 40);
  EXPECT_EQ(node["y"], 100);
  // No area 5 exists in this document, yet the stored number is kept, since the node has no cell
  // in the grid to take an area from.
  EXPECT_EQ(node["area"], 5);
  EXPECT_EQ(node["objArea"], json::parse("[[1,2]]"));
  EXPECT_EQ(node["triggerArea"], json::parse("[[100,40]]"));
  // An unknown cell shape: logged, only the base cell drawn, the id kept.
  EXPECT_TRUE(r.Logged("no cell shape 99"));
  EXPECT_EQ(back["nodes"][1]["gridType"], 99);
}

TEST_F(MapModelTest, AMissingNodeTemplateGetsAStandInWithMarkers) {
  const fs::path project = dir.path() / "project";
  // The prefab is deleted below, so the test works on its own copy and leaves the shared project
  // whole.
  fs::copy(SourceProject(), project, fs::copy_options::recursive);
  fs::remove(project / "Assets/Tools/AdventureMapEditor/Prefabs/AdventureMapNode.prefab");
  ToolOutput r = Tool(
      "new 9 0 bare\nframe 3\nnode create a 1 0 0 0 5 4\nnode dir 1 30\n"
      "node create b 1 0 11 7 5 6\nshow nodes\nsave bare\n",
      {}, project);
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 1u) << r.text;
  EXPECT_TRUE(r.Logged(
      "无法加载路点资源, 路径: Assets/Tools/AdventureMapEditor/Prefabs/AdventureMapNode.prefab"));
  const json& a = NodeOf(r.dumps[0], 1);
  // The flag marks a node that has no object; node 2 has one, so its flag is down.
  EXPECT_TRUE(a["flag"].get<bool>());
  EXPECT_NEAR(a["arrowAngles"][1].get<double>(), 30.0, 1e-4);
  EXPECT_FALSE(NodeOf(r.dumps[0], 2)["flag"].get<bool>());
  EXPECT_EQ(NodeOf(r.dumps[0], 2)["object"]["model"], "3DSound_7");
  EXPECT_TRUE(fs::exists(Docs() / "bare.map.json"));
}

TEST_F(MapModelTest, AFailedSaveIsReportedAndKeepsTheOldFile) {
  ToolOutput first = Tool("new 9 0 keep\nframe 3\nsave keep\n");
  ASSERT_EQ(first.status, 0) << first.text;
  const std::string before = ReadFile(Docs() / "keep.map.json");
  ASSERT_FALSE(before.empty());
  // A folder that takes no new file: read-only, and (for a user the mode
  // does not stop) the temporary file's name already taken by a folder.
  fs::create_directory(Docs() / "keep.map.json.tmp");
  // Must follow the creation of the blocking folder, which needs write access. The execute bit
  // stays on so that files inside can still be reached.
  fs::permissions(Docs(), fs::perms::owner_read | fs::perms::owner_exec);
  // The added node makes this document differ from the saved one, so an overwrite would show in
  // the comparison below.
  ToolOutput second = Tool("new 9 0 keep\nframe 3\nnode create n 1 0 0 0 3 3\nsave keep\n");
  // Restored before any assertion: a failing ASSERT returns at once and would leave the folder
  // read-only.
  fs::permissions(Docs(), fs::perms::owner_all);
  ASSERT_EQ(second.status, 0) << second.text;
  EXPECT_TRUE(second.Logged("the document keep was not saved"));
  EXPECT_EQ(ReadFile(Docs() / "keep.map.json"), before);
}

}  // namespace

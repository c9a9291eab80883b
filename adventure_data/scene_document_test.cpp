/*
 * Checks the scene document's exports and its Check step over a hub that reads a temporary copy of
 * the test project. Full and Empty build the sample documents, and Server turns one into the
 * server's form. Exports are compared with golden files, searched for fragments or run in a Lua
 * state, while the Check tests set old row and column counts by hand and compare cells with worked
 * values. Constructing a node queries the hub, so the fixture's SetUp has to come before any
 * sample with nodes.
 */
#include "adventure_data/scene_document.h"

#include <gtest/gtest.h>

#include <limits>

#include "adventure_data/hub_test_support.h"
#include "adventure_data/locale_test_support.h"
#include "binding/state.h"
#include "testing/files.h"

namespace com::korvane::tools {
namespace {

// Reads from the source tree and not from the temporary project, so the expected text does not
// depend on what a test does to its copy.
std::string Golden(const std::string& name) {
  return Korvane::testing::ReadFile(std::filesystem::path(VANTOR_SOURCE_DIR) /
                                    "adventure_data/testdata/golden" / name);
}

// Documents over the test project's tables (cell shape 1, triggers 1 and 2,
// creature 11).
class SceneDocumentTest : public TestProjectHub {
 protected:
  // The base class must run first: it releases the old hub and points projectFolder at the fresh
  // copy, which the call to I() then starts from.
  void SetUp() override {
    TestProjectHub::SetUp();
    DataManager::I();
  }

  // Width 40 and height 30 make Check arrive at 65 columns and 43 rows, the numbers used
  // throughout the tests below. The stored counts stay 0 and the optional lists unset.
  static tpl_adventure_point Empty() {
    tpl_adventure_point doc;
    doc.tmplId = 12;
    doc.fileName = "12-forest";
    doc.sceneName = "level3";
    doc.width = 40;
    doc.height = 30;
    return doc;
  }

  // The Part's node example, a hidden node with trigger cells, two grids,
  // the Part's area example and an area with quotes and two clouds.
  static tpl_adventure_point Full() {
    tpl_adventure_point doc = Empty();
    // These counts describe the small literal grids below, not what the width and height would
    // call for; the export writes them as they are.
    doc.rows = 2;
    doc.cols = 4;
    doc.defaultUnlockArea = 5;
    // The last two arguments are row 7 and column 10, so the node gets x = 10 and y = 7, the same
    // cell as the first entry of objArea.
    auto first = std::make_shared<MapNodeData>(3, "gate", 1, -1, 2, 2001, 7, 10);
    first->area = 1;
    first->objArea = std::vector<V2Int>{{10, 7}, {11, 7}};
    auto second = std::make_shared<MapNodeData>(4, "wolf", 1, 2, 1, 11, 2, 3);
    second->forward = 90;
    second->offsetY = -2.25f;
    second->area = 5;
    second->scale = 0.5f;
    second->isHidden = true;
    second->triggerArea = std::vector<V2Int>{{3, 2}, {4, 2}};
    doc.nodes = std::vector<std::shared_ptr<MapNodeData>>{first, second};
    // The -10 and 2 show that an export writes path values as stored; only Check reduces them to 0
    // and 1.
    doc.paths = Grid{{1, 0, 0, 1}, {0, -10, 1, 2}};
    auto lake = std::make_shared<MapAreaData>();
    lake->id = 5;
    lake->name = "Lake";
    lake->born = V2Int(3, 4);
    lake->dir = 90;
    lake->conditions = {1, 2};
    auto quoted = std::make_shared<MapAreaData>();
    quoted->id = 6;
    quoted->name = "Say \"hi\"";
    quoted->desc = "a\\b";
    // Small enough to be written with an exponent, as 1E-05, which Lua still reads as a number.
    quoted->dir = 0.00001f;
    MapAreaCloudData near;
    near.position = V3Float(1.5f, 0, -2.25f);
    near.rotation = V3Float(0, 90, 0);
    near.scale = V3Float(1, 1, 1);
    near.index = 0;
    MapAreaCloudData far;
    // 0.1875 has four decimals, and the script test below expects to read it back as 0.187.
    far.position = V3Float(0.1875f, 2, -0.0004f);
    far.scale = V3Float(2, 2, 2);
    far.index = 1;
    quoted->clouds = {near, far};
    doc.areas = std::vector<std::shared_ptr<MapAreaData>>{lake, quoted};
    doc.areaShapes = Grid{{-1, -1, 3, 3}, {5, 5, -1, 6}};
    return doc;
  }

  // The result shares the node and area objects with the document. defaultUnlockArea is fixed at
  // 5, also for Empty, whose own field is 0.
  static ServerSceneData Server(const tpl_adventure_point& doc) {
    ServerSceneData s;
    s.name = doc.sceneName;
    s.tmplId = doc.tmplId;
    s.defaultUnlockArea = 5;
    if (doc.nodes) s.nodes = *doc.nodes;
    if (doc.areas) s.areas = *doc.areas;
    return s;
  }
};

TEST_F(SceneDocumentTest, ExportsMatchTheGoldenFilesByteForByte) {
  EXPECT_EQ(Empty().ToLua(), Golden("empty_document.lua"));
  // Lists that are present but empty must export exactly like absent ones, hence the same golden
  // file.
  tpl_adventure_point noCells = Empty();
  noCells.nodes.emplace();
  noCells.paths.emplace();
  noCells.areas.emplace();
  noCells.areaShapes.emplace();
  EXPECT_EQ(noCells.ToLua(), Golden("empty_document.lua"));
  EXPECT_EQ(Full().ToLua(), Golden("full_document.lua"));
  EXPECT_EQ(Server(Empty()).ToJson(), Golden("empty_scene.json"));
  EXPECT_EQ(Server(Full()).ToJson(), Golden("full_scene.json"));
  EXPECT_EQ(MapAreaData().ToClientJson(), "");

  // The exports are repeated under a decimal comma only after they matched without it, so a
  // failure from here on points to the locale.
  CommaDecimalLocale comma;
  EXPECT_EQ(Full().ToLua(), Golden("full_document.lua"));
  EXPECT_EQ(Server(Full()).ToJson(), Golden("full_scene.json"));
}

// Singles keep seven significant digits: 12345678 becomes 1.234568E+07. Row -3 and column -7 also
// show that negative places come out as y and x.
TEST_F(SceneDocumentTest, NumbersInTheirGeneralForms) {
  const std::vector<std::pair<float, std::string>> cases = {{1.0f, "1"},
                                                            {0.5f, "0.5"},
                                                            {-2.25f, "-2.25"},
                                                            {0.00001f, "1E-05"},
                                                            {12345678.0f, "1.234568E+07"}};
  CommaDecimalLocale comma;
  for (const auto& [value, text] : cases) {
    MapNodeData node(1, "n", 0, 0, 0, 0, -3, -7);
    node.offsetY = value;
    // The comma closing the searched text matters: without it, the expected "1" would also match
    // the start of "1E-05".
    EXPECT_NE(node.ToLua().find(
                  "x=-7, y=-3, forward=0, gridType=0, objectType=0, objectId=0, triggerId=0, "
                  "triggerArea={  }, offsetY=" +
                  text + ","),
              std::string::npos)
        << node.ToLua();
    EXPECT_NE(node.ToJson().find("\"offsetY\":" + text + ",\r\n"), std::string::npos)
        << node.ToJson();
  }
}

TEST_F(SceneDocumentTest, ClientScriptRunsBackIntoTheDocument) {
  Korvane::Lua::State lua;
  // The script ends in "return data", so calling the loaded chunk hands back the table.
  auto data = lua.Load(Full().ToLua(), "=export").Call<Korvane::Lua::LuaTable>();
  lua.Set("data", data);
  EXPECT_EQ(lua.Get<int>("data.tmplId"), 12);
  EXPECT_EQ(lua.Get<int>("data.rows"), 2);
  EXPECT_EQ(lua.Get<int>("data.cols"), 4);
  EXPECT_EQ(lua.Get<std::string>("data.sceneName"), "level3");
  // Lua counts from 1, so triggerArea[2] is the cell {4, 2}. Areas are reached by key, k5 and k6,
  // while nodes, clouds and grid rows go by position.
  lua.DoString(
      "local d = data\n"
      "assert(#d.nodes == 2 and d.nodes[2].isHidden == true and d.nodes[2].triggerArea[2].x == 4)\n"
      "assert(d.nodes[1].objArea[2].x == 11 and d.nodes[1].offsetY == 0)\n"
      "assert(#d.paths == 2 and d.paths[2][2] == -10 and #d.areaShapes[1] == 4)\n"
      "assert(d.areas.k6.name == 'Say \"hi\"' and d.areas.k6.desc == 'a\\\\b')\n"
      "assert(#d.areas.k6.clouds == 2 and d.areas.k6.clouds[2].position.x == 0.187)\n"
      "assert(d.areas.k5.conditions[2] == 2 and d.areas.k5.born.y == 4)\n",
      "=check");
}

TEST_F(SceneDocumentTest, FileNameWithLineBreakIsRefused) {
  // A lone CR is refused as well as LF, since Lua ends a comment line at either.
  for (const char* name : {"12-a\nos.exit()", "12-a\rb"}) {
    tpl_adventure_point doc = Empty();
    doc.fileName = name;
    EXPECT_THROW(doc.ToLua(), std::invalid_argument) << name;
  }
  tpl_adventure_point doc = Empty();
  doc.sceneName = "a\"\r\nb";
  // In sceneName line breaks are allowed, because it is a quoted string; the quote, the CR and the
  // LF each carry their own backslash.
  EXPECT_NE(doc.ToLua().find("sceneName = \"a\\\"\\\r\\\nb\","), std::string::npos);
}

TEST_F(SceneDocumentTest, CheckFitsTheGridPitchAndStoresTheCounts) {
  tpl_adventure_point doc = Empty();
  doc.rows = 21;
  doc.cols = 33;
  doc.nodes.emplace();
  // Row 10 and column 16 put the node on the one path cell set to 0, so node and cell must still
  // agree after the rescale.
  auto node = std::make_shared<MapNodeData>(1, "n", 1, 2, 0, 0, 10, 16);
  node->triggerArea = std::vector<V2Int>{{16, 10}};
  node->objArea = std::vector<V2Int>{{16, 10}};
  doc.nodes->push_back(node);
  doc.paths = Grid(21, std::vector<std::int32_t>(33, 1));
  (*doc.paths)[10][16] = 0;
  doc.Check();
  EXPECT_EQ(doc.rows, 43);
  EXPECT_EQ(doc.cols, 65);
  ASSERT_EQ(doc.paths->size(), 43u);
  ASSERT_EQ(doc.paths->front().size(), 65u);
  // 43 / 21 and 65 / 33 in single precision.
  const std::int32_t r = static_cast<std::int32_t>(std::ceil((43.0f / 21.0f) * 10.0f));
  // The row is 20.48 rounded up to 21 and the column 31.52 rounded up to 32.
  const std::int32_t c = static_cast<std::int32_t>(std::ceil((65.0f / 33.0f) * 16.0f));
  EXPECT_EQ((*doc.paths)[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)], 0);
  EXPECT_EQ(node->y, r);
  EXPECT_EQ(node->x, c);
  EXPECT_EQ(node->triggerArea->front().x, c);
  EXPECT_EQ(node->objArea->front().x, 16);  // object cells stay

  // Scales of exactly 1: values other than 1 become 0, area shapes stay.
  doc.paths = Grid{{1, -10, 2, 0}};
  doc.areas.emplace();
  doc.areaShapes = Grid{{-1, 4, 7}};
  // The first call stored 43 and 65, so both scales are 1 now, although the new grids have a
  // single row; reading stops where a grid ends.
  doc.Check();
  EXPECT_EQ(*doc.paths, (Grid{{1, 0, 0, 0}}));
  EXPECT_EQ(*doc.areaShapes, (Grid{{-1, 4, 7}}));
}

TEST_F(SceneDocumentTest, ShrinkingDropsCellsOnTheNewEdge) {
  tpl_adventure_point doc = Empty();
  // 86 and 130 are twice the 43 and 65 that Check works out, so both scales are exactly 0.5.
  doc.rows = 86;
  doc.cols = 130;
  doc.nodes.emplace();
  doc.paths = Grid(86, std::vector<std::int32_t>(130, 1));
  (*doc.paths)[85][0] = 0;
  (*doc.paths)[2][4] = 0;
  auto area = std::make_shared<MapAreaData>();
  area->born = V2Int(9, 5);
  doc.areas = std::vector<std::shared_ptr<MapAreaData>>{area};
  doc.areaShapes = Grid(86, std::vector<std::int32_t>(130, -1));
  (*doc.areaShapes)[4][2] = 3;
  doc.Check();
  // Row 85 gives 42.5, rounded up to 43, one past the last new row, so the cell is logged and
  // dropped.
  EXPECT_TRUE(capture.Contains(
      "old pos => (85,0), new pos => (43, 0), scale => (0.5, 0.5), row,col => (43, 65)"));
  // Cell (2,4) halves to (1,2) and shape cell (4,2) to (2,1). The start cell rounds up on both
  // axes: 9 gives 4.5, then 5, and 5 gives 2.5, then 3.
  EXPECT_EQ((*doc.paths)[1][2], 0);
  EXPECT_EQ((*doc.areaShapes)[2][1], 3);
  EXPECT_EQ(area->born.x, 5);
  EXPECT_EQ(area->born.y, 3);
}

TEST_F(SceneDocumentTest, RescaledPlacesBeyondTheIntegerRangeAreHeldAtItsEnds) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  struct Case {
    std::int32_t x;
    std::int32_t expected;
    bool logged;
  };
  // A column scale of 5 (65 new columns over 13), rows unchanged.
  const Case cases[] = {
      {3, 15, false},          {-3, -15, false},
      {400000000, 2000000000, false},
      {kMax, kMax, true},      {500000000, kMax, true},
      {-500000000, kMin, true}, {kMin, kMin, true},
  };
  // 400000000 × 5 = 2000000000 still fits below 2147483647, while 500000000 × 5 does not and is
  // held at the maximum. The negative cases do the same at the minimum.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    // Clears the log of the case before, whose range message would otherwise count for this one.
    capture.Clear();
    tpl_adventure_point doc = Empty();
    // 43 rows already fit, so the row scale is 1 and y stays 4; the column scale of 5 alone is
    // enough to take the rescaling path.
    doc.rows = 43;
    doc.cols = 13;
    doc.nodes.emplace();
    auto node = std::make_shared<MapNodeData>(1, "n", 1, 2, 0, 0, 4, c.x);
    node->triggerArea = std::vector<V2Int>{{c.x, 4}};
    doc.nodes->push_back(node);
    auto area = std::make_shared<MapAreaData>();
    area->born = V2Int(c.x, 4);
    doc.areas = std::vector<std::shared_ptr<MapAreaData>>{area};
    doc.areaShapes = Grid(43, std::vector<std::int32_t>(13, -1));
    doc.paths = Grid(43, std::vector<std::int32_t>(13, 1));
    doc.Check();
    EXPECT_EQ(node->x, c.expected);
    EXPECT_EQ(node->y, 4);
    EXPECT_EQ(node->triggerArea->front().x, c.expected);
    EXPECT_EQ(area->born.x, c.expected);
    EXPECT_EQ(capture.Contains("is outside the 32-bit integer range"), c.logged);
  }
}

TEST_F(SceneDocumentTest, CheckWithoutCellsOrWithShortRowsStaysInside) {
  tpl_adventure_point none = Empty();
  none.nodes.emplace();
  none.paths.emplace();
  // Stored counts of 0 and an empty grid leave no old size, so Check only stores the new counts
  // and the grid stays empty.
  none.Check();
  EXPECT_EQ(none.rows, 43);
  EXPECT_TRUE(none.paths->empty());

  // Counts larger than the grids, and ragged rows: only existing cells are read.
  tpl_adventure_point ragged = Empty();
  // The 0 is replaced by the grid's three rows, but the 50 is positive and stands, although the
  // widest row holds two cells.
  ragged.rows = 0;
  ragged.cols = 50;
  ragged.nodes.emplace();
  ragged.paths = Grid{{0, 0}, {}, {0}};
  ragged.areas.emplace();
  ragged.areaShapes = Grid{{2}};
  ragged.Check();
  EXPECT_EQ(ragged.paths->size(), 43u);
  EXPECT_FALSE(ragged.ToLua().empty());

  tpl_adventure_point noNodes = Empty();
  noNodes.paths = Grid{{0}};
  // With nodes unset Check returns before it works out any counts, so rows is still 0.
  noNodes.Check();
  EXPECT_EQ(noNodes.rows, 0);
}

TEST_F(SceneDocumentTest, NodeLookupsAndTriggerChanges) {
  MapNodeData node(1, "n", 1, 2, 1, 11, 0, 0);
  ASSERT_NE(node.Cell(), nullptr);
  EXPECT_EQ(node.Cell()->tmplId, 1);
  ASSERT_NE(node.Obj(), nullptr);
  EXPECT_EQ(node.Obj()->tmplId, 11);
  ASSERT_NE(node.Trigger(), nullptr);
  // The same id again looks nothing up: the row stays though the table is gone.
  DataManager::I().triggers = XLuaTable<tpl_adventure_trigger>();
  // A lookup in the emptied table could not find the row, so a non-null result shows that the
  // early return was taken.
  node.SetTrigger(2);
  EXPECT_NE(node.Trigger(), nullptr);
  node.SetTrigger(-1);
  EXPECT_EQ(node.Trigger(), nullptr);
  // No object has id 404, and the failed lookup must replace the row of creature 11 with null
  // instead of keeping it.
  node.SetObject(3, 404);
  EXPECT_EQ(node.Obj(), nullptr);
  // Equality goes by tmplId alone; the name, types and place differ here on purpose.
  EXPECT_TRUE(node.Equal(MapNodeData(1, "other", 0, 0, 0, 0, 5, 5)));
}

TEST_F(SceneDocumentTest, HubMakesAndAnnouncesDocuments) {
  DataManager& hub = DataManager::I();
  auto doc = hub.NewNodeData(12, 0, "forest");
  EXPECT_EQ(doc->fileName, "12-forest");
  EXPECT_EQ(doc->sceneConfigId, 3);
  EXPECT_EQ(doc->sceneName, "level3");
  EXPECT_EQ(doc->width, 40);
  EXPECT_EQ(doc->height, 30);
  EXPECT_FALSE(doc->nodes || doc->paths || doc->areas || doc->areaShapes);
  // Making a document does not select it; that takes SetCurSceneNodeFile below.
  EXPECT_EQ(hub.curSceneNodeFile(), nullptr);
  EXPECT_THROW(hub.NewNodeData(1, 2, "x"), std::out_of_range);

  std::string loaded;
  // The listener has to be in place before the document is set, as the event is raised during that
  // call. It writes to a local by reference, and the fixture's TearDown releases the bus after the
  // test.
  EventManager::I().AddListener(Events::Editor_LoadScene,
                                [&](IEvent* e) { loaded = dynamic_cast<LoadEvent&>(*e).resName; });
  hub.SetCurSceneNodeFile(doc);
  EXPECT_EQ(hub.curSceneNodeFile(), doc);
  EXPECT_EQ(hub.scene()->xId, "3-level3");
  EXPECT_EQ(loaded, "level3");

  EXPECT_EQ((hub.GetObjectListByType<tpl_adventure_barracks>(3, 0))->xId, "5-Camp");
  // Types without a list, 0 and 18, and a position past the end give null, whereas asking for the
  // wrong row type throws std::bad_cast, for BTable too.
  EXPECT_EQ((hub.GetObjectListByType<tpl_adventure_barracks>(0, 0)), nullptr);
  EXPECT_EQ((hub.GetObjectListByType<tpl_adventure_barracks>(18, 0)), nullptr);
  EXPECT_EQ((hub.GetObjectListByType<tpl_adventure_barracks>(3, 1)), nullptr);
  EXPECT_THROW(hub.GetObjectListByType<BTable>(3, 0), std::bad_cast);
  EXPECT_THROW(hub.GetObjectListByType<tpl_adventure_tower>(3, 0), std::bad_cast);
}

}  // namespace
}  // namespace com::korvane::tools

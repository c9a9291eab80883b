/*
 * Tests the hub against a sample project on disk, from loading its tables to saving and exporting
 * a document. The first DataManager::I() in a test loads the project, so files and settings are
 * changed before that call, and log messages are checked through capture. Tests that expect a
 * failed start catch DataTableError and look for the culprit's name in its text. The hooks and
 * folders of the hub are static and outlive a test, so those that set hooks with captured locals
 * clear them at the end.
 */
#include "adventure_data/data_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include "adventure_data/hub_test_support.h"
#include "adventure_data/locale_test_support.h"
#include "binding/state.h"
#include "testing/files.h"
#include "testing/lua_state.h"

namespace com::korvane::tools {
namespace {

class DataHubTest : public TestProjectHub {};

TEST_F(DataHubTest, ProjectLoadsEveryTableWithItsLookups) {
  DataManager& hub = DataManager::I();
  // The leading blank is the "no choice" entry; the unlock list below has none.
  EXPECT_EQ(hub.triggerList, (std::vector<std::string>{"", "1-fight", "2-talk"}));
  EXPECT_EQ(hub.objTypeList, (std::vector<std::string>{"", "1Wolf"}));
  EXPECT_EQ(hub.unlockList, std::vector<std::string>{"1-key"});
  EXPECT_EQ(hub.GetObjectListByType(3), std::vector<std::string>{"5-Camp"});
  EXPECT_EQ(hub.GetObjectListByType(13), std::vector<std::string>{"5Shield"});
  // Kinds 0 and 18 have no table and give an empty list rather than an error.
  EXPECT_TRUE(hub.GetObjectListByType(0).empty());
  EXPECT_TRUE(hub.GetObjectListByType(18).empty());
  EXPECT_EQ(hub.GetObjectData(-1, 0), nullptr);
  // Kind 3 holds the single row "5-Camp", so position 1 is just past the end.
  EXPECT_EQ(hub.GetObjectData(3, 1), nullptr);
  EXPECT_EQ(hub.scenes.Get(0)->xId, "3-level3");

  // Creature through its plain view to the art's model; the line-up view keeps
  // its creatures (the number among them skipped); "Lineup" is no line-up.
  EXPECT_EQ(hub.GetResourcePath(1, 11), "Models/wolf");
  auto lineUp = hub.GetObjectDataByTmplId(1, 12);
  EXPECT_TRUE(lineUp->isMulti);
  EXPECT_EQ(lineUp->appearances.size(), 2u);
  EXPECT_FALSE(hub.GetObjectDataByTmplId(1, 13)->isMulti);
  EXPECT_EQ(hub.GetResourcePath(1, 13), "Models/guard");
  // Creature 14 has no usable world map appearance. It still becomes a row, and its path lookup
  // further down reports resource id 0.
  EXPECT_TRUE(capture.Contains("tpl_adventure_creature >> 无法获取世界地图外观数据, tmplid = 14"));
  EXPECT_EQ(hub.GetResourcePath(6, 21), "Models/wolf");
  EXPECT_TRUE(capture.Contains("找不到种族数据! 22"));
  // Collection: features of race 2, 1, 1 take the third.
  auto collection =
      std::dynamic_pointer_cast<const tpl_adventure_collection>(hub.GetObjectData(2, 0));
  ASSERT_NE(collection, nullptr);
  EXPECT_EQ(collection->quality(), 3);
  EXPECT_EQ(hub.GetResourcePath(2, 8), "Models/guard");
  // State and motion objects through their unit appearance.
  EXPECT_EQ(hub.GetResourcePath(15, 1), "Models/guard");
  EXPECT_EQ(hub.GetResourcePath(17, 1), "Models/guard");
  EXPECT_EQ(hub.cells.Get(0)->offsetList.at(1).name, "2-1:-1");

  // The row exists but its model does not, which gives the message for a missing resource; id 99
  // below has no row at all and gives the other one.
  EXPECT_EQ(hub.GetResourcePath(7, 3), "");
  EXPECT_TRUE(capture.Contains("建筑 - 找不到资源id为 177 的数据, type = 7, id = 3"));
  EXPECT_EQ(hub.GetResourcePath(1, 14), "");
  EXPECT_TRUE(capture.Contains("生物 - 找不到资源id为 0 的数据, type = 1, id = 14"));
  EXPECT_EQ(hub.GetResourcePath(2, 99), "");
  EXPECT_TRUE(capture.Contains("找不到交互物数据 type = 2, id = 99"));

  // The three keys end at different points: "n_forest" passes both tables, "n_gone" finds the text
  // id "s_gone" but no text for it, and "nokey" fails in the first table.
  EXPECT_EQ(hub.GetString("n_forest"), "Forest");
  EXPECT_EQ(hub.GetString("n_gone"), "");
  EXPECT_TRUE(capture.Contains("languageSingle不存在key值ks_gone"));
  EXPECT_EQ(hub.GetString("nokey"), "");
  EXPECT_TRUE(capture.Contains("language表中不存在key值，knokey"));
}

TEST_F(DataHubTest, TableByNameReadsTheLoadedGlobals) {
  // Called for its effect: it loads the globals that the tables built by name read.
  DataManager::I();
  Table t(TableNames::Tbl_Adventure_Trigger);
  EXPECT_EQ(t.name, "tpl_adventure_trigger");
  EXPECT_EQ(t.Count(), 2);
  // The title maps a column's name to its position in the row, here the fourth.
  EXPECT_EQ(t.title.at("limit"), 4);
  // Built from a name alone, the table can count its rows but fills neither keys nor values.
  EXPECT_TRUE(t.keys().empty());
  EXPECT_TRUE(t.values().empty());
  EXPECT_THROW(Table("tpl_not_loaded"), DataTableError);
}

TEST_F(DataHubTest, MissingLanguageTablesLeaveNamesEmpty) {
  // Removed before the hub exists, since the language files are read only while it starts.
  std::filesystem::remove(dir.path() /
                          "LuaProj/LuaScripts/config/languageConfig/tpl_language1.lua");
  DataManager& hub = DataManager::I();
  EXPECT_EQ(hub.language, nullptr);
  EXPECT_NE(hub.languageSingle, nullptr);
  EXPECT_EQ(hub.GetString("n_wolf"), "");
  EXPECT_TRUE(capture.Contains("language表未初始化"));
  // Without the language tables the row still loads, but its label "5Shield" shrinks to the bare
  // id.
  EXPECT_EQ(hub.GetObjectListByType(13), std::vector<std::string>{"5"});
}

TEST_F(DataHubTest, ScriptStateBindsFrameworkClassesButNoFilesOrSystem) {
  // Must come before the hub starts, because Init hands the list to the new script state.
  DataManager::SetBinders({&Korvane::testing::BindEngineBases});
  // Replaces the last start script, so the probes run inside the tools' own state before any data
  // loads. Each probe is true when the state behaves as wanted. The script also creates
  // config.dataConfig, the table under which GetTable looks for its results.
  Script("gamepackage.lua",
         "local rows = require('config.rowhelper') RowOf = rows.RowOf\n"
         "config = { dataConfig = {} }\n"
         "probe = { engine = engine ~= nil and engine.GameObject ~= nil, io = io == nil, os = os "
         "== nil,\n"
         "  dofile = dofile == nil, escape = not pcall(require, '..secret'),\n"
         "  bytecode = loadstring(string.dump(function() end)) == nil }\n");
  Script("../secret.lua", "return 1");
  DataManager::I();
  auto& state = DataManager::lua->state();
  for (const char* what : {"engine", "io", "os", "dofile", "escape", "bytecode"})
    EXPECT_TRUE(state.Get<bool>(std::string("probe.") + what)) << what;
}

TEST_F(DataHubTest, StartScriptsAreRequired) {
  // The second of the three start scripts; unlike a missing language file, its absence ends the
  // start with an exception.
  std::filesystem::remove(dir.path() / "LuaProj/LuaScripts/System/class.lua");
  try {
    DataManager::I();
    ADD_FAILURE() << "the hub started without System/class.lua";
  } catch (const DataTableError& e) {
    EXPECT_NE(std::string(e.what()).find("System/class.lua"), std::string::npos) << e.what();
  }
}

TEST_F(DataHubTest, EveryOccurrenceInTheDataPathIsReplaced) {
  // The project folder itself contains the word twice, and ScriptSearchPath appends a third
  // "Assets". All three are replaced, even the one inside "GameAssets". The double slashes come
  // from the replacement ending in a slash of its own.
  DataManager::projectFolder = dir.path() / "Assets" / "GameAssets";
  const std::string base = dir.path().string();
  EXPECT_EQ(DataManager::ScriptSearchPath(),
            base + "/LuaProj/LuaScripts//GameLuaProj/LuaScripts//LuaProj/LuaScripts/");
  // The existence checks find the scripts beside the assets, but the search
  // path no longer leads there: the start scripts fail to run.
  CopyProject(DataManager::projectFolder);
  try {
    DataManager::I();
    ADD_FAILURE() << "the hub started";
  } catch (const DataTableError& e) {
    // The broken folder name in the message shows that the scripts were sought along the search
    // path.
    EXPECT_NE(std::string(e.what()).find("GameLuaProj"), std::string::npos) << e.what();
  }
}

// Each case spoils one table and expects the error to name both that table and the detail at
// fault.
TEST_F(DataHubTest, BadTablesFailStartUpNamingTheTableAndLeaveNoHub) {
  struct Case {
    const char* table;
    std::string body;
    const char* fragment;
  };
  // In the duplicate case, two rows with id 3 and name "a" both form the key "3-a". The value
  // 4294967296 is 2 to the power of 32, too large for any 32-bit integer, and its error must name
  // the row k7.
  const std::vector<Case> cases = {
      {"tpl_adventure_tower", "{ __container = {} }", "\"__title\""},
      {"tpl_adventure_tower", "{ __title = { tmplId = 1 } }", "\"__container\""},
      {"tpl_adventure_tower", "{ __title = { tmplId = 1 }, __container = { [1] = 5 } }",
       "row 1 is a number"},
      {"tpl_adventure_tower",
       "{ __title = { tmplId = 1, name = 2 }, __container = { [1] = {3, 'a'}, [2] = {3, 'a'} } }",
       "has the key 3-a"},
      {"tpl_adventure_tower", "{ __title = { tmplId = 1 }, __container = { k7 = { 4294967296 } } }",
       "row k7"},
      {"tpl_adventure_cell", "{ __title = { tmplId = 1 }, __container = { [1] = { 'x' } } }",
       "tmplId"},
      // Two signs: one is dropped, the other must not be read as the number's.
      {"tpl_adventure_tower", "{ __title = { tmplId = 1 }, __container = { k5 = { '+-5' } } }",
       "row k5, column \"tmplId\": text \"+-5\" is not a 32-bit integer"},
  };
  for (const Case& c : cases) {
    Data(c.table, c.body);
    try {
      DataManager::I();
      ADD_FAILURE() << c.body << " loaded";
    } catch (const DataTableError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(std::string("data table ") + c.table), std::string::npos) << what;
      EXPECT_NE(what.find(c.fragment), std::string::npos) << what;
    }
    // Restores the sample project, so that the next case meets only its own broken table.
    CopyProject(dir.path());
  }
  // The slot was emptied: with the data mended the next I starts afresh.
  EXPECT_EQ(DataManager::I().towers.GetTmplId(0), 3);
}

TEST_F(DataHubTest, EqualTemplateIdsOrderByRowKey) {
  // All rows but one share the id 6, so their order rests on the row key. The expected order is
  // that of the keys compared as text: "10" comes before "9", and both before "alpha", "mid" and
  // "zeta".
  Data("tpl_adventure_sound3d",
       "{ __title = { tmplId = 1, name = 2 }, __container = { zeta = {6, 'z'}, alpha = {6, 'a'}, "
       "mid = {6, 'm'},"
       " [10] = {6, 'ten'}, [9] = {6, 'nine'}, first = {1, 'f'} } }");
  const std::vector<std::string> expected = {"1-f", "6-ten", "6-nine", "6-a", "6-m", "6-z"};
  // The hub is released and loaded again, as one pass could give the right order by chance: Lua
  // does not define the order in which a table is traversed.
  for (int run = 0; run < 2; ++run) {
    DataManager::Release();
    EXPECT_EQ(DataManager::I().GetObjectListByType(11), expected) << "run " << run;
    // Among equal ids, the lookup gives the first row of that order.
    EXPECT_EQ(DataManager::I().sound3ds.GetByTmplId(6)->xId, "6-ten");
  }
}

TEST_F(DataHubTest, CommaDecimalLocaleChangesNothing) {
  Data("tpl_adventure_state_object",
       "{ __title = { tmplId = 1, name = 2, appearance = 3, zoom = 4, bubbleDelay = 5 }, "
       "__container = {"
       " [1] = {1, 2.5, 701, '1.25', 0.5} } }");
  // Set before the hub starts, because numbers are both parsed and formatted during loading.
  CommaDecimalLocale comma;
  DataManager& hub = DataManager::I();
  auto row = std::dynamic_pointer_cast<const tpl_adventure_state_object>(hub.GetObjectData(15, 0));
  ASSERT_NE(row, nullptr);
  // The name is the number 2.5, so the key shows formatting: a locale-dependent one would give
  // "1-2,5".
  EXPECT_EQ(row->xId, "1-2.5");
  // The zoom is written as text in the data and so tests parsing; the delay below is a plain Lua
  // number.
  EXPECT_EQ(row->zoom, 1.25f);
  EXPECT_EQ(row->bubbleDelay, 0.5f);
  EXPECT_EQ(FormatGeneral(-1234.5), "-1234.5");
  // 0.1875 becomes 0.187, not 0.188, and -0.0004 becomes 0 without a minus sign.
  EXPECT_EQ(V3Float(0.1875f, 2, -0.0004f).ToLua(), "{x=0.187,y=2,z=0}");
  EXPECT_EQ(hub.scenes.Get(0)->edgeMinX, -5.0f);
  // Without an active comma locale the checks above would pass and prove nothing.
  EXPECT_TRUE(comma.Active()) << "no comma-decimal locale could be made";
}

TEST_F(DataHubTest, FilesRoundTripWithoutByteOrderMark) {
  const auto path = dir.path() / "out.txt";
  DataManager::SaveFile("grüße", path);
  EXPECT_EQ(DataManager::ReadFile(path), "grüße");
  // The hex escape ends before the "h", which is no hex digit, so the file holds the three mark
  // bytes and then "hi".
  dir.Write("bom.txt", "\xEF\xBB\xBFhi");
  EXPECT_EQ(DataManager::ReadFile(dir.path() / "bom.txt"), "hi");
  EXPECT_EQ(DataManager::ReadFile(dir.path() / "none.txt"), "");
  EXPECT_TRUE(capture.Contains("File not exist path is "));
}

TEST_F(DataHubTest, SaveAndExportNamesAreOneFileName) {
  // The last name is built with its length, as a plain literal would stop at the NUL and leave
  // "a", which is a valid name.
  for (const std::string& bad :
       {std::string(), std::string("."), std::string(".."), std::string("../x"), std::string("a/b"),
        std::string("a\\b"), std::string("c:x"), std::string("a\nb"), std::string("a\rb"),
        std::string("a\0b", 3)})
    EXPECT_FALSE(DataManager::IsSafeName(bad)) << bad;
  // Only the whole names "." and ".." are refused; dots within a longer name are allowed, and so
  // are characters outside ASCII.
  for (const char* good : {"forest", "12-forest", "..x", "a.b", "森林"})
    EXPECT_TRUE(DataManager::IsSafeName(good)) << good;
}

TEST_F(DataHubTest, SaveDataWritesTheStoredFormOrNothing) {
  auto& hub = DataManager::I();
  DataManager::documentFolder = dir.path() / "docs";
  DataManager::exportFolder = dir.path() / "out";
  // The stub writes the document's name into the text, so the saved file shows which name was set
  // at the moment it was made.
  DataManager::storedForm = [](const tpl_adventure_point& d) { return "doc " + d.fileName; };
  int collected = 0;
  DataManager::collectState = [&](tpl_adventure_point&) { ++collected; };
  EXPECT_FALSE(hub.SaveData("early"));  // no document yet
  hub.SetCurSceneNodeFile(hub.NewNodeData(12, 0, "forest"));
  EXPECT_FALSE(hub.SaveData("line\nfeed"));
  EXPECT_FALSE(hub.SaveData("../x"));
  // Neither the missing document nor the two bad names got as far as collecting state, creating
  // the folder or renaming the document.
  EXPECT_EQ(collected, 0);
  EXPECT_FALSE(std::filesystem::exists(DataManager::documentFolder));
  EXPECT_EQ(hub.curSceneNodeFile()->fileName, "12-forest");
  ASSERT_TRUE(hub.SaveData("kept"));
  EXPECT_EQ(collected, 1);
  EXPECT_EQ(Korvane::testing::ReadFile(DataManager::documentFolder / "kept.map.json"), "doc kept");
  // The export event writes the client script and the server JSON under fileName.
  EventManager::I().Dispatch(Events::Editor_Export_Data, nullptr);
  EXPECT_EQ(collected, 2);
  EXPECT_EQ(Korvane::testing::ReadFile(DataManager::exportFolder / "kept.lua"),
            hub.curSceneNodeFile()->ToLua());
  EXPECT_NE(
      Korvane::testing::ReadFile(DataManager::exportFolder / "kept.json").find("\"name\":\"kept\""),
      std::string::npos);
  DataManager::storedForm = nullptr;
  // The hook refers to a local counter and must not outlive this test.
  DataManager::collectState = nullptr;
}

TEST_F(DataHubTest, AStoredFormThatWouldNotReadBackIsRefusedAndThePreviousFilesStay) {
  auto& hub = DataManager::I();
  DataManager::documentFolder = dir.path() / "docs";
  DataManager::exportFolder = dir.path() / "out";
  // Switches the stored form between one that the reader below accepts, starting with "doc ", and
  // one that it rejects.
  bool faulty = false;
  DataManager::storedForm = [&](const tpl_adventure_point& d) {
    return (faulty ? "bad " : "doc ") + d.fileName;
  };
  DataManager::readBackProblem = [](const std::string& text) {
    return text.rfind("doc ", 0) == 0 ? std::string() : "type must be number, but is null";
  };
  hub.SetCurSceneNodeFile(hub.NewNodeData(12, 0, "forest"));
  ASSERT_TRUE(hub.SaveData("kept"));
  EventManager::I().Dispatch(Events::Editor_Export_Data, nullptr);
  const auto doc = DataManager::documentFolder / "kept.map.json";
  // Kept for comparison: the refused exports below must leave exactly this script in place.
  const std::string lua = Korvane::testing::ReadFile(DataManager::exportFolder / "kept.lua");
  ASSERT_FALSE(lua.empty());

  faulty = true;
  EXPECT_FALSE(hub.SaveData("kept"));
  EXPECT_EQ(Korvane::testing::ReadFile(doc), "doc kept");
  // The rejected text had already been written to the temporary file, so this shows that it was
  // removed again.
  EXPECT_FALSE(std::filesystem::exists(doc.string() + ".tmp"));
  EXPECT_TRUE(capture.Contains("which would not read back (type must be number, but is null); "
                               "the previous file is kept"));
  EXPECT_FALSE(hub.SaveData("fresh")) << "nor is a new file made";
  EXPECT_FALSE(std::filesystem::exists(DataManager::documentFolder / "fresh.map.json"));

  // Called directly rather than by the event, because the event does not pass on the result.
  EXPECT_FALSE(hub.ExportCurrent());
  EXPECT_TRUE(capture.Contains("refused to export kept: the document would not read back"));
  EXPECT_EQ(Korvane::testing::ReadFile(DataManager::exportFolder / "kept.lua"), lua);

  // A number that is not finite in a node: the server data would not be JSON.
  faulty = false;
  // Without this hook the check of the stored form is skipped, so the export reaches the separate
  // check of the server's JSON.
  DataManager::readBackProblem = nullptr;
  auto node = std::make_shared<MapNodeData>(3, "gate", 1, -1, 2, 2001, 7, 10);
  node->offsetY = std::numeric_limits<float>::quiet_NaN();
  // Puts a new list in place of any nodes the document had, with the faulty one as its only entry.
  hub.curSceneNodeFile()->nodes.emplace().push_back(node);
  EXPECT_FALSE(hub.ExportCurrent());
  EXPECT_TRUE(capture.Contains("refused to export kept: the server data is not JSON"));
  // The server text is checked before either file is written, so even the client script stays as
  // it was.
  EXPECT_EQ(Korvane::testing::ReadFile(DataManager::exportFolder / "kept.lua"), lua);
  DataManager::storedForm = nullptr;
}

}  // namespace
}  // namespace com::korvane::tools

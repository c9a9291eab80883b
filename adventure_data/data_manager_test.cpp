#include "adventure_data/data_manager.h"

#include <gtest/gtest.h>

#include "engine/runtime/log.h"
#include "testing/temp_dir.h"

namespace com::korvane::tools {
namespace {

using Korvane::testing::TempDir;

class DataHubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DataManager::Release();
    EventManager::Release();
    DataManager::projectFolder = dir.path();
  }
  void TearDown() override {
    DataManager::Release();
    EventManager::Release();
    DataManager::projectFolder = ".";
  }

  void Script(const std::string& relative, const std::string& text) {
    dir.Write("LuaProj/LuaScripts/" + relative, text);
  }
  void Data(const std::string& name, const std::vector<std::string>& columns, const std::string& rows) {
    std::string title;
    for (std::size_t i = 0; i < columns.size(); ++i) title += columns[i] + "=" + std::to_string(i + 1) + ",";
    Script("config/dataConfig/" + name + ".lua",
           "config = config or {}\nconfig.dataConfig = config.dataConfig or {}\n"
           "config.dataConfig." + name + " = { __title = {" + title + "}, __container = {" + rows + "} }\n");
  }
  void Languages() {
    Script("config/languageConfig/tpl_language1.lua",
           "config = config or {} config.dataConfig = config.dataConfig or {}\n"
           "config.dataConfig.tpl_language = { __container = { kname_camp = {'s1'}, kname_gone = {'s9'} } }");
    Script("config/data/language/Chinese/tpl_languageSingle1.lua",
           "config = config or {} config.dataConfig = config.dataConfig or {}\n"
           "config.dataConfig.tpl_languageSingle = { __container = { ks1 = {'Camp'} } }");
  }

  TempDir dir;
  engine::LogCapture capture;
};

TEST_F(DataHubTest, EmptyProjectLoadsEmptyTables) {
  DataManager& hub = DataManager::I();
  EXPECT_TRUE(hub.GetObjectListByType(0).empty());
  EXPECT_TRUE(hub.GetObjectListByType(18).empty());
  EXPECT_EQ(hub.GetObjectData(-1, 0), nullptr);
  EXPECT_EQ(hub.GetObjectData(1, 0), nullptr);
  EXPECT_EQ(hub.triggerList, std::vector<std::string>{""});
  EXPECT_TRUE(hub.unlockList.empty());
  EXPECT_EQ(hub.GetString("x"), "");
  EXPECT_TRUE(capture.Contains("language表未初始化"));
}

TEST_F(DataHubTest, LocalisedNamesAndLookups) {
  Languages();
  // Start scripts run before the tables, so tables may use what they define.
  Script("gamepackage.lua", "function Row(...) return {...} end");
  Data("tpl_adventure_obelisk", {"tmplId", "name"}, "[1]=Row(8,'ob')");
  Data("tpl_adventure_training_hall", {"tmplId", "name", "appearance"}, "[1]={5,'name_camp',9}");
  Data("tpl_adventure_trigger", {"tmplId", "name"}, "[1]={2,'b'}, [2]={1,'a'}");
  Data("ModelResource", {"type", "path", "name"}, "k9={1,'Models/camp','camp'}");
  Data("tpl_adventure_tower", {"tmplId", "appearance"}, "[1]={3,77}");
  Data("tpl_adventure_creature", {"tmplId", "wroldmapviewId"}, "[1]={4,0}");
  DataManager& hub = DataManager::I();
  EXPECT_EQ(hub.GetObjectListByType(5), std::vector<std::string>{"5-Camp"});
  EXPECT_EQ(hub.triggerList, (std::vector<std::string>{"", "1-a", "2-b"}));
  EXPECT_EQ(hub.GetObjectData(5, 0)->tmplId, 5);
  EXPECT_EQ(hub.GetObjectDataByTmplId(5, 5)->xId, "5-Camp");
  EXPECT_EQ(hub.GetObjectDataByTmplId(19, 5), nullptr);
  EXPECT_EQ(hub.GetResourcePath(5, 5), "Models/camp");
  EXPECT_EQ(hub.GetObjectListByType(12), std::vector<std::string>{"8ob"});

  EXPECT_EQ(hub.GetString("name_gone"), "");
  EXPECT_TRUE(capture.Contains("languageSingle不存在key值ks9"));
  EXPECT_EQ(hub.GetString("nokey"), "");
  EXPECT_TRUE(capture.Contains("language表中不存在key值，knokey"));

  EXPECT_EQ(hub.GetResourcePath(7, 3), "");
  EXPECT_TRUE(capture.Contains("建筑 - 找不到资源id为 77 的数据, type = 7, id = 3"));
  EXPECT_EQ(hub.GetResourcePath(1, 4), "");
  EXPECT_TRUE(capture.Contains("生物 - 找不到资源id为 0 的数据, type = 1, id = 4"));
  EXPECT_EQ(hub.GetResourcePath(2, 1), "");
  EXPECT_TRUE(capture.Contains("找不到交互物数据 type = 2, id = 1"));
}

TEST_F(DataHubTest, BrokenTableFailsStartUpAndLeavesNoHub) {
  Data("tpl_adventure_cell", {"tmplId"}, "[1]={'notanumber'}");
  EXPECT_THROW(DataManager::I(), DataTableError);
  // Nothing half-loaded is kept: fixing the data lets the next start-up succeed.
  Data("tpl_adventure_cell", {"tmplId"}, "[1]={4}");
  EXPECT_EQ(DataManager::I().cells.GetTmplId(0), 4);
}

TEST_F(DataHubTest, ProjectFolderNamedWithAssetsIsKeptIntact) {
  DataManager::projectFolder = dir.path() / "Assets" / "GameAssets";
  dir.Write("Assets/GameAssets/LuaProj/LuaScripts/config/dataConfig/tpl_adventure_sound3d.lua",
            "config={dataConfig={tpl_adventure_sound3d={__title={tmplId=1,name=2}, __container={[1]={6,'wind'}}}}}");
  EXPECT_EQ(DataManager::I().GetObjectListByType(11), std::vector<std::string>{"6-wind"});
}

TEST_F(DataHubTest, FilesRoundTripWithoutByteOrderMark) {
  const auto path = dir.path() / "out.txt";
  DataManager::SaveFile("grüße", path);
  EXPECT_EQ(DataManager::ReadFile(path), "grüße");
  dir.Write("bom.txt", "\xEF\xBB\xBFhi");
  EXPECT_EQ(DataManager::ReadFile(dir.path() / "bom.txt"), "hi");
  EXPECT_EQ(DataManager::ReadFile(dir.path() / "none.txt"), "");
  EXPECT_TRUE(capture.Contains("File not exist path is "));
}

}  // namespace
}  // namespace com::korvane::tools

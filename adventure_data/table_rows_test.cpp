/*
 * Exercises row building end to end: a test writes a small Lua table into a temporary directory,
 * loads it through XLuaTable and checks the resulting rows. The base fixture supplies the loader
 * and a two-entry text lookup, and the derived one also loads the art, view and unit tables that
 * object rows resolve their models through. The cases separate data that fails a whole load, such
 * as a malformed sub-record, from data that leaves a row in place with defaults.
 */
#include "adventure_data/table_rows.h"

#include <gtest/gtest.h>

#include <map>

#include "testing/temp_dir.h"

namespace com::korvane::tools {
namespace {

using Korvane::testing::TempDir;

class TableRowsTest : public ::testing::Test {
 protected:
  // Writes table `name` with the given columns (in column-number order) and rows.
  void Write(const std::string& name, const std::vector<std::string>& columns, const std::string& rows) {
    // Maps column names to Lua's 1-based positions: tmplId and name become "tmplId=1,name=2,". Lua
    // accepts the trailing comma.
    std::string title;
    for (std::size_t i = 0; i < columns.size(); ++i) title += columns[i] + "=" + std::to_string(i + 1) + ",";
    dir.Write("config/dataConfig/" + name + ".lua",
              "config = config or {}\nconfig.dataConfig = config.dataConfig or {}\n"
              "config.dataConfig." + name + " = { __title = {" + title + "}, __container = {" + rows + "} }\n");
  }

  // Has to be declared before loader, whose initialiser calls dir.path(). Members are destroyed in
  // reverse order, so the directory also outlives the loader.
  TempDir dir;
  DataScriptLoader loader{dir.path()};
  std::map<std::string, std::string> texts{{"n_shield", "Shield"}, {"n_wolf", "Wolf"}};
  // Sets getString only; the table pointers keep their null defaults. The lambda captures this and
  // reads texts at each call, and an unknown key gives an empty string.
  RowContext ctx{[this](const std::string& key) {
    auto it = texts.find(key);
    return it == texts.end() ? std::string() : it->second;
  }};
};

TEST_F(TableRowsTest, ModelResourceKeyGivesId) {
  Write("ModelResource", {"type", "path", "name"}, "k101={1,'Models/a','A'}");
  XLuaTable<::ModelResource> models(TableNames::ModelResource, loader, ctx);
  // ASSERT rather than EXPECT, so that a wrong count ends the test before Get(0) is dereferenced.
  ASSERT_EQ(models.values().size(), 1u);
  EXPECT_EQ(models.Get(0)->xId, "k101");
  EXPECT_EQ(models.Get(0)->tmplId, 101);
  EXPECT_EQ(models.Get(0)->path, "Models/a");
  // Replaces the table written above; the next XLuaTable built from the same loader has to read
  // the new contents.
  Write("ModelResource", {"type", "path", "name"}, "x12={1,'a','A'}");
  EXPECT_THROW(XLuaTable<::ModelResource>(TableNames::ModelResource, loader, ctx), DataTableError);
}

TEST_F(TableRowsTest, KeysJoinIdAndLocalisedName) {
  // The title omits columns such as radius and memo, and the rows still load: a missing column is
  // tolerated, unlike a missing key in a sub-record.
  Write("tpl_adventure_buff", {"tmplId", "name", "appearance"}, "[1]={5,'n_shield',77}, [2]={6,'missing',0}");
  XLuaTable<tpl_adventure_buff> buffs(TableNames::tpl_adventure_buff, loader, ctx);
  EXPECT_EQ(buffs.keys(), (std::vector<std::string>{"5Shield", "6"}));
  EXPECT_EQ(buffs.Get(0)->appearance, 77);

  // Barracks names are not localised; an absent name adds nothing.
  Write("tpl_adventure_barracks", {"tmplId", "name"}, "[1]={5,'Camp'}, [2]={6}");
  XLuaTable<tpl_adventure_barracks> barracks(TableNames::tpl_adventure_barracks, loader, ctx);
  EXPECT_EQ(barracks.keys(), (std::vector<std::string>{"5-Camp", "6-"}));
  EXPECT_EQ(barracks.Get(1)->name, std::nullopt);
}

TEST_F(TableRowsTest, CellShapePartsAndNonTableElements) {
  Write("tpl_adventure_cell", {"tmplId", "name", "centerX", "centerZ", "offsetList"},
        "[1]={3,'n_wolf',1,2,{ {index=2,offsetX=1,offsetZ=-1}, 42, {index=0,offsetX=0,offsetZ=0} }}");
  XLuaTable<tpl_adventure_cell> cells(TableNames::Tbl_Adventure_Cell, loader, ctx);
  const auto& row = *cells.Get(0);
  EXPECT_EQ(row.xId, "3-Wolf");
  // The 42 between the two parts is dropped without failing the load.
  ASSERT_EQ(row.offsetList.size(), 2u);
  EXPECT_EQ(row.offsetList[0].name, "2-1:-1");
  EXPECT_EQ(row.offsetList[1].name, "0-0:0");
}

TEST_F(TableRowsTest, BrokenSubRecordFailsTheLoad) {
  // In order: offsetZ missing, text that is not a number, and a table where a number belongs.
  const std::vector<std::string> bad = {"{ {index=2,offsetX=1} }", "{ {index=2,offsetX='x',offsetZ=0} }",
                                        "{ {index={},offsetX=1,offsetZ=0} }"};
  for (const auto& list : bad) {
    Write("tpl_adventure_cell", {"tmplId", "offsetList"}, "[1]={3," + list + "}");
    // Streaming the list shows which case failed, as all of them share this line.
    EXPECT_THROW(XLuaTable<tpl_adventure_cell>(TableNames::Tbl_Adventure_Cell, loader, ctx), DataTableError) << list;
  }
  Write("tpl_adventure_cell", {"tmplId", "offsetList"}, "[1]={3, 'notalist'}");
  EXPECT_THROW(XLuaTable<tpl_adventure_cell>(TableNames::Tbl_Adventure_Cell, loader, ctx), DataTableError);
}

TEST_F(TableRowsTest, CollectionMainFeatureIsLastOfRaceOne) {
  // Fills in the remaining required keys, so that the load cannot fail for a reason other than the
  // one under test.
  const std::string f = "environmentSoudId=0,pickupEffect=0,quality=0,radius=0,subType=0,visitSoudId=0";
  Write("tpl_adventure_collection", {"tmplId", "name", "featureList"},
        "[1]={8,'n_wolf',{ {race=2,appearance=1,rewardId=1," + f + "}, {race=1,appearance=2,rewardId=2," + f +
            "}, {race=1,appearance=3,rewardId=3," + f + "} }}, [2]={9,'x',{}}");
  XLuaTable<tpl_adventure_collection> rows(TableNames::tpl_adventure_collection, loader, ctx);
  const auto& main = *rows.GetByTmplId(8);
  EXPECT_EQ(main.rewardId(), 3);
  EXPECT_EQ(main.appearance, 3);
  // Without a race-1 feature the row stays, with defaults.
  const auto& none = *rows.GetByTmplId(9);
  EXPECT_FALSE(none.feature.has_value());
  EXPECT_EQ(none.rewardId(), 0);
}

class AppearanceTest : public TableRowsTest {
 protected:
  // Each context pointer is set before the next table is built, because views look up art during
  // construction. Building the views first would leave their art null.
  void SetUp() override {
    Write("tpl_creatures_art", {"tmplId", "name", "model3did"}, "[1]={100,'n_wolf',555}");
    const std::string c = "high=1,offsetX=0,offsetY=0,scale=1,shadeScale=1";
    // Views 1 and 2 differ only in the case of showType, view 3 names an art id that does not
    // exist, and view 4 has no creatures. The object tests below rely on these four cases.
    Write("tpl_wroldMapView", {"tmplId", "showType", "creatureList"},
          "[1]={1,'lineup',{ {unitAppearanceId=100," + c + "} }}, [2]={2,'Lineup',{ {unitAppearanceId=100," + c +
              "} }}, [3]={3,'single',{ {unitAppearanceId=999," + c + "} }}, [4]={4,'single',{}}");
    Write("tpl_tbs_appearance", {"tmplId", "name", "modelId"}, "[1]={40,'unit',321}");
    art = std::make_unique<XLuaTable<::tpl_creatures_art>>(TableNames::tpl_creatures_art, loader, ctx);
    ctx.creatureArt = art.get();
    views = std::make_unique<XLuaTable<tpl_wroldMapView>>(TableNames::tpl_wroldMapView, loader, ctx);
    ctx.worldView = views.get();
    units = std::make_unique<XLuaTable<tpl_tbs_appearance>>(TableNames::tpl_tbs_appearance, loader, ctx);
    ctx.tbsAppearance = units.get();
  }
  // The fixture owns the tables because ctx keeps plain pointers to them, so they must stay alive
  // while a test builds further rows.
  std::unique_ptr<XLuaTable<::tpl_creatures_art>> art;
  std::unique_ptr<XLuaTable<tpl_wroldMapView>> views;
  std::unique_ptr<XLuaTable<tpl_tbs_appearance>> units;
};

TEST_F(AppearanceTest, LineUpIsCaseSensitive) {
  EXPECT_TRUE(views->GetByTmplId(1)->isLineUp);
  EXPECT_FALSE(views->GetByTmplId(2)->isLineUp);
  EXPECT_EQ(views->GetByTmplId(1)->creatureList.front()->art->model3did, 555);
  // Id 999 has no art row, yet the creature record itself is still in the list.
  EXPECT_EQ(views->GetByTmplId(3)->creatureList.front()->art, nullptr);
}

TEST_F(AppearanceTest, CreatureAppearanceThroughItsView) {
  // Rows 1 to 4 use the view with their own number, and row 5 asks for view 99, which does not
  // exist.
  Write("tpl_adventure_creature", {"tmplId", "name", "wroldmapviewId"},
        "[1]={1,'a',1}, [2]={2,'b',2}, [3]={3,'c',3}, [4]={4,'d',4}, [5]={5,'e',99}");
  XLuaTable<tpl_adventure_creature> rows(TableNames::tpl_adventure_creature, loader, ctx);
  ASSERT_EQ(rows.values().size(), 5u);
  const auto& lineUp = *rows.GetByTmplId(1);
  EXPECT_TRUE(lineUp.isMulti);
  EXPECT_EQ(lineUp.appearances.size(), 1u);
  // A line-up puts its creature in appearances, so the single-model field stays 0.
  EXPECT_EQ(lineUp.appearance, 0);
  const auto& single = *rows.GetByTmplId(2);
  EXPECT_FALSE(single.isMulti);
  EXPECT_EQ(single.appearance, 555);
  // Missing art, empty list, unknown view: rows kept without a model.
  for (int id : {3, 4, 5}) {
    EXPECT_EQ(rows.GetByTmplId(id)->appearance, 0) << id;
    EXPECT_EQ(rows.GetByTmplId(id)->art, nullptr) << id;
  }
}

TEST_F(AppearanceTest, NpcAppearanceThroughMainFeature) {
  const std::string f = "environmentSoudId=0,radius=0,rewardId=0,visitSoudId=0";
  // The NPCs differ in race alone: both features name view 2, but only the race 1 feature is
  // followed to model 555.
  Write("tpl_adventure_npc", {"tmplId", "name", "featureList"},
        "[1]={1,'a',{ {race=1,appearance=2," + f + "} }}, [2]={2,'b',{ {race=2,appearance=2," + f + "} }}");
  XLuaTable<tpl_adventure_npc> rows(TableNames::tpl_adventure_npc, loader, ctx);
  EXPECT_EQ(rows.GetByTmplId(1)->wroldmapviewId, 2);
  EXPECT_EQ(rows.GetByTmplId(1)->appearance, 555);
  EXPECT_EQ(rows.GetByTmplId(2)->appearance, 0);
}

TEST_F(AppearanceTest, UnitAppearanceObjects) {
  // Unit 40 exists with modelId 321; unit 41 does not, so the second row loads with appearance 0.
  Write("tpl_adventure_state_object", {"tmplId", "name", "appearance"}, "[1]={1,'s',40}, [2]={2,'t',41}");
  XLuaTable<tpl_adventure_state_object> states(TableNames::tpl_adventure_state_object, loader, ctx);
  const auto& s = *states.GetByTmplId(1);
  EXPECT_EQ(s.tbsAppearanceId, 40);
  ASSERT_NE(s.tpl_tbs_appearance, nullptr);
  EXPECT_EQ(s.appearance, 321);
  EXPECT_EQ(states.GetByTmplId(2)->appearance, 0);

  // There is no name column here, so the key checked below is the bare tmplId.
  Write("tpl_adventure_motion_object", {"tmplId", "appearance", "params"},
        "[1]={7,40,{ {dataType='int',key='speed',value=3} }}");
  XLuaTable<tpl_adventure_motion_object> motions(TableNames::tpl_adventure_motion_object, loader, ctx);
  const auto& m = *motions.Get(0);
  EXPECT_EQ(m.xId, "7");
  EXPECT_EQ(m.appearance, 321);
  ASSERT_EQ(m.m_params.size(), 1u);
  EXPECT_EQ(m.m_params[0].value, "3");
}

}  // namespace
}  // namespace com::korvane::tools

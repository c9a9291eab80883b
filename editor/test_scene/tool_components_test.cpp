/*
 * Tests the tool components by building them from JSON templates, as the editor does, and by
 * adding them bare to new objects. The fixture registers the component types, Build turns a node
 * into an object and hands back the component asked for, and LogCapture counts what the code logs.
 * Within a test the steps build on each other: several expectations check that a later call kept
 * what an earlier one had set.
 */
#include "editor/test_scene/tool_components.h"

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "adventure_data/data_manager.h"
#include "editor/boot.h"
#include "editor/test_scene/test_scene.h"
#include "engine/graphics/graphics.h"
#include "engine/object/template.h"
#include "engine/object/transform.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "testing/map_editor.h"

namespace {

using nlohmann::json;

// A child whose one component is a TextMesh, so a field that names its path resolves to that text.
json Label(const std::string& name) {
  return {{"name", name}, {"components", {{{"type", "TextMesh"}}}}};
}

// The renderer sits on the cell itself and the text on a child, so "Cell0" serves as a renderer
// path and "Cell0/Label" as a text path.
json Cell(int i) {
  return {{"name", "Cell" + std::to_string(i)},
          {"components", {{{"type", "MeshRenderer"}}}},
          {"children", {Label("Label")}}};
}

class ToolComponentsTest : public ::testing::Test {
 protected:
  // Templates name components by their type string, so the types have to be registered before a
  // test calls Build.
  void SetUp() override {
    engine::RegisterRenderComponents();
    com::korvane::tools::RegisterTestSceneComponents();
  }

  template <class T>
  engine::Handle<T> Build(const json& node) {
    auto go = engine::BuildTemplateObject(node, "test");
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failed build is recorded
    // here and an empty handle goes back; the tests assert on that handle before they use it.
    EXPECT_TRUE(go);
    return go ? go->GetComponent<T>() : engine::Handle<T>{};
  }

  // An empty string stands for both a missing renderer and a renderer without a material, so a
  // failed comparison prints a name and does not crash.
  static std::string MaterialOf(const engine::Handle<engine::Renderer>& r) {
    return r && r->sharedMaterial() ? r->sharedMaterial()->name() : "";
  }

  // Declared before the log capture, so the loop is constructed first and destroyed last.
  engine::EngineLoop loop;
  engine::LogCapture log;
};

TEST_F(ToolComponentsTest, GridCellLabelsAndColour) {
  auto grid = Build<GridController>(
      {{"name", "Grid"},
       {"components",
        {{{"type", "MeshRenderer"}},
         {{"type", "GridController"},
          {"fields",
           {{"terrainText", "Terrain"},
            {"surfaceText", "Surface"},
            {"indexText", "Index"},
            {"materials", {"Grass", {{"name", "Rock"}, {"color", {0.5, 0.5, 0.5}}}}}}}}}},
       {"children", {Label("Terrain"), Label("Surface"), Label("Index")}}});
  ASSERT_TRUE(grid && grid->terrainText && grid->surfaceText && grid->indexText);
  ASSERT_EQ(grid->materials.size(), 2u);
  // The template gives three colour numbers; the alpha it leaves out becomes 1.
  EXPECT_EQ(grid->materials[1]->GetColor("_Color"), engine::Color(0.5f, 0.5f, 0.5f, 1));

  grid->SetIndex("12", true);
  EXPECT_EQ(grid->indexText->text, "12");
  EXPECT_EQ(grid->indexText->color, engine::Color(1, 0, 0, 1));
  grid->SetIndex("13", false);
  EXPECT_EQ(grid->indexText->color, engine::Color(0, 1, 0, 1));
  grid->SetTerrain("草地", engine::Color::blue);
  EXPECT_EQ(grid->terrainText->text, "地形:草地");
  EXPECT_EQ(grid->terrainText->color, engine::Color::blue);
  grid->SetSurface("石头", engine::Color::yellow);
  EXPECT_EQ(grid->surfaceText->text, "地表:石头");
  EXPECT_EQ(grid->surfaceText->color, engine::Color::yellow);

  auto renderer = grid->GetComponent<engine::Renderer>();
  // The order of the steps matters, since a refused index must keep the material of the step
  // before: 1 sets Rock, 2 equals the count and keeps it, 0 sets Grass, and -1 and 7 keep that.
  struct Step {
    int index;
    const char* expected;
  };
  // Indices outside the list, at its count, past it or negative, change nothing.
  for (const Step& s :
       {Step{1, "Rock"}, Step{2, "Rock"}, Step{0, "Grass"}, Step{-1, "Grass"}, Step{7, "Grass"}}) {
    SCOPED_TRACE(s.index);
    grid->SetColor(s.index);
    EXPECT_EQ(MaterialOf(renderer), s.expected);
  }

  // Without labels or a renderer the setters do nothing.
  auto bare = engine::GameObject::Create("bare")->AddComponent<GridController>();
  // With a material in the list, SetColor(0) passes the range check and gets as far as looking for
  // the renderer, which this object lacks.
  bare->materials.push_back(engine::Object::Create<engine::Material>("m"));
  bare->SetIndex("1", true);
  bare->SetTerrain("a", engine::Color::red);
  bare->SetSurface("b", engine::Color::red);
  bare->SetColor(0);
  EXPECT_EQ(log.Count(engine::LogType::Exception), 0);
}

TEST_F(ToolComponentsTest, SafeGridLabelsCellsWithTheirMaterials) {
  json textPaths = json::array(), rendererPaths = json::array(), cells = json::array();
  for (int i = 0; i < 4; ++i) {
    // The paths start below the root, so "Cell2/Label" is the text under the third cell.
    textPaths.push_back("Cell" + std::to_string(i) + "/Label");
    rendererPaths.push_back("Cell" + std::to_string(i));
    cells.push_back(Cell(i));
  }
  auto safe = Build<SafeGridController>({{"name", "Safe"},
                                         {"components",
                                          {{{"type", "SafeGridController"},
                                            {"fields",
                                             {{"materials", {"Buildable", "Blocked"}},
                                              {"textArray", textPaths},
                                              {"renderers", rendererPaths}}}}}},
                                         {"children", cells}});
  ASSERT_TRUE(safe);

  // The last cell has height 7 to show that the label ignores y, and the fractions show that
  // coordinates are not rounded.
  auto data = std::make_shared<SafeGridData>(
      std::vector<engine::Vector3>{{0, 0, 0}, {1.5f, 0, 2}, {3, 0, 5}, {-0.25f, 7, 100}},
      std::vector<bool>{true, false, false, true});
  safe->OnInit(data);
  EXPECT_EQ(safe->data, data);
  const char* labels[] = {"(x:0_y0)", "(x:1.5_y2)", "(x:3_y5)", "(x:-0.25_y100)"};
  const char* materials[] = {"Buildable", "Blocked", "Blocked", "Buildable"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(safe->textArray[i]->text, labels[i]);
    EXPECT_EQ(MaterialOf(safe->renderers[i]), materials[i]);
  }

  // Two cells only: the other two keep what they show.
  safe->OnInit(std::make_shared<SafeGridData>(std::vector<engine::Vector3>{{9, 0, 9}, {8, 0, 8}},
                                              std::vector<bool>{false}));
  // There are two positions but one flag, so cell 0 changes both label and material, cell 1 only
  // its label, and cells 2 and 3 nothing.
  EXPECT_EQ(safe->textArray[0]->text, "(x:9_y9)");
  EXPECT_EQ(safe->textArray[1]->text, "(x:8_y8)");
  EXPECT_EQ(safe->textArray[2]->text, "(x:3_y5)");
  EXPECT_EQ(MaterialOf(safe->renderers[0]), "Blocked");
  EXPECT_EQ(MaterialOf(safe->renderers[1]), "Blocked") << "no flag: unchanged";
  EXPECT_EQ(MaterialOf(safe->renderers[3]), "Buildable");

  // Null drops the record, yet the label from the call before stays.
  safe->OnInit(nullptr);
  EXPECT_FALSE(safe->data);
  EXPECT_EQ(safe->textArray[0]->text, "(x:9_y9)");
}

TEST_F(ToolComponentsTest, SafeGridWithShortArraysDoesWhatTheEntriesAllow) {
  // Fresh from construction: two empty material slots, four empty labels and renderers.
  auto fresh = engine::GameObject::Create("fresh")->AddComponent<SafeGridController>();
  EXPECT_EQ(fresh->materials.size(), 2u);
  EXPECT_EQ(fresh->textArray.size(), 4u);
  EXPECT_EQ(fresh->renderers.size(), 4u);
  // The slots exist but hold empty handles, so this call passes the size checks for cell 0 and has
  // to be stopped by the handle checks.
  fresh->OnInit(std::make_shared<SafeGridData>(std::vector<engine::Vector3>{{1, 0, 1}},
                                               std::vector<bool>{true}));

  // The template's arrays replace them: one label, two renderers, one material.
  auto safe = Build<SafeGridController>({{"name", "Safe"},
                                         {"components",
                                          {{{"type", "SafeGridController"},
                                            {"fields",
                                             {{"materials", {"Buildable"}},
                                              {"textArray", {"Cell0/Label"}},
                                              {"renderers", {"Cell0", "Cell1"}}}}}}},
                                         {"children", {Cell(0), Cell(1)}}});
  ASSERT_TRUE(safe);
  EXPECT_EQ(safe->textArray.size(), 1u);
  // Four positions and flags meet shorter component arrays. Cell 0 gets everything, cell 1 has a
  // renderer but no label, and cells 2 and 3 have neither.
  safe->OnInit(std::make_shared<SafeGridData>(
      std::vector<engine::Vector3>{{0, 0, 0}, {1.5f, 0, 2}, {2, 0, 2}, {3, 0, 3}},
      std::vector<bool>{true, false, true, true}));
  EXPECT_EQ(safe->textArray[0]->text, "(x:0_y0)");
  EXPECT_EQ(MaterialOf(safe->renderers[0]), "Buildable");
  // Cell 1 is not buildable and needs materials[1], which a list of one does not hold, so its
  // renderer is left without a material.
  EXPECT_EQ(MaterialOf(safe->renderers[1]), "") << "no blocked material to give";
  EXPECT_EQ(log.Count(engine::LogType::Exception), 0);
  EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

TEST_F(ToolComponentsTest, FormationValuesAndTheEmptyHook) {
  // The "obj" field names a prefab by project path, so the project folder has to point at the test
  // project before the template is built.
  com::korvane::tools::DataManager::projectFolder = Korvane::testing::MapEditorTestProject();
  auto soldiers = Build<SoldierToolData>(
      {{"name", "Soldiers"},
       {"components",
        {{{"type", "SoldierToolData"},
          {"fields",
           {{"hang", 3},
            {"lie", 4},
            {"sizeX", 1.5},
            {"sizeZ", 2},
            {"scale", 0.5},
            {"gapX", 0.25},
            {"gapZ", 0.75},
            {"obj", "Assets/Tools/AdventureMapEditor/Prefabs/Adventure_plane666.prefab"},
            {"objAni", {{"name", "Soldier"}, {"states", {{{"name", "idle"}}}}}}}}}}}});
  ASSERT_TRUE(soldiers);
  EXPECT_EQ(soldiers->hang, 3);
  EXPECT_EQ(soldiers->lie, 4);
  EXPECT_EQ(soldiers->sizeX, 1.5f);
  EXPECT_EQ(soldiers->sizeZ, 2.0f);
  EXPECT_EQ(soldiers->scale, 0.5f);
  EXPECT_EQ(soldiers->gapX, 0.25f);
  EXPECT_EQ(soldiers->gapZ, 0.75f);
  // A string field loaded the prefab, and the object written inline below became a controller of
  // its own.
  ASSERT_TRUE(soldiers->obj);
  EXPECT_EQ(soldiers->obj->name(), "Adventure_plane666");
  ASSERT_TRUE(soldiers->objAni);
  EXPECT_EQ(soldiers->objAni->name(), "Soldier");
  // The loader's contents and the folder are static state shared with other tests, so both are put
  // back before this one ends.
  com::korvane::tools::LoaderManager::Clear();
  com::korvane::tools::DataManager::projectFolder = ".";

  // The type can be made by its name, which is what a template needs.
  EXPECT_TRUE(engine::ComponentFactory::Make("MapObjectEvent"));
  auto hook = engine::GameObject::Create("hook")->AddComponent<MapObjectEvent>();
  // One frame runs the engine's callbacks on the hook, which must still be alive afterwards.
  loop.RunFrame(0.02f);
  EXPECT_TRUE(hook);
}

}  // namespace

// Waypoint nodes and the cells they stand on, through the real editor: a
// base cell holds one node whichever way a node is created, and a dragged
// node takes the terrain height under the cell it lands on.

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

const std::string kNewNode = "Launcher/Canvas/UIRoot/NewMapNodeWindow(Clone)";

class NodeCellsTest : public ::testing::Test {
 protected:
  fs::path Docs() const { return dir.path() / "docs"; }

  EditorRun Tool(const std::string& commands,
                 const fs::path& project = Korvane::testing::MapEditorTestProject()) {
    return Korvane::testing::RunMapEditor(dir.path() / ("run" + std::to_string(runs++) + ".txt"),
                                          commands, {"--documents", Docs().string()}, project);
  }

  // A stored document over the 20 x 10 test level holding these nodes.
  void StoreDocument(const std::string& name, const json& nodes) {
    Korvane::testing::StoreTestLevelDocument(Docs(), name, {{"nodes", nodes}});
  }

  static json Node(int id, int row, int col, int gridType = 1) {
    return {{"tmplId", id}, {"name", "n" + std::to_string(id)}, {"x", col}, {"y", row},
            {"gridType", gridType}};
  }

  static std::vector<int> Ids(const json& shown) {
    std::vector<int> ids;
    for (const auto& n : shown["nodes"]) ids.push_back(n["tmplId"].get<int>());
    return ids;
  }

  static const json& NodeOf(const json& shown, int id) {
    const json& n = Korvane::testing::NodeById(shown, id);
    if (n.is_null()) throw std::runtime_error("no node " + std::to_string(id));
    return n;
  }

  Korvane::testing::TempDir dir;
  int runs = 0;
};

TEST_F(NodeCellsTest, NoWayOfCreatingANodePutsASecondNodeOnABaseCell) {
  // Node 1 stands on (5, 5); node 2, a pair, also covers a cell beside its own.
  StoreDocument("base", json::array({Node(1, 5, 5), Node(2, 3, 10, 2)}));
  const EditorRun probe = Tool("open base\nframe 3\nshow nodes\n");
  ASSERT_EQ(probe.status, 0) << probe.text;
  ASSERT_EQ(probe.dumps.size(), 1u) << probe.text;
  const json occupy = NodeOf(probe.dumps[0], 2)["occupy"];
  ASSERT_EQ(occupy.size(), 2u) << occupy;
  // The pair's second cell (column, row): covered, but no node's base cell.
  const int coveredCol = occupy[1][0], coveredRow = occupy[1][1];

  EditorRun r = Tool(
      "open base\nframe 3\n"
      // The node command on the base cell: refused.
      "node create twin 1 0 0 0 5 5\nshow nodes\n"
      // The new-node window on the base cell: refused, the window stays.
      "dialog newnode 5 5\nclick " +
      kNewNode + "/btnConfirm\nshow nodes\ndialog show NewMapNodeWindow\n"
      // The window on a cell that another node only covers: made.
      "dialog newnode " +
      std::to_string(coveredRow) + " " + std::to_string(coveredCol) + "\nclick " + kNewNode +
      "/btnConfirm\nshow nodes\n"
      // Once node 1 is gone its cell takes a new node.
      "node del 1\nnode create again 1 0 0 0 5 5\nshow nodes\n");
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 5u) << r.text;

  EXPECT_EQ(Ids(r.dumps[0]), (std::vector<int>{1, 2})) << "node create made a node on a base cell";
  EXPECT_TRUE(NodeOf(r.dumps[0], 1)["baseNamesNode"].get<bool>());
  EXPECT_TRUE(r.Logged("is the base cell of node 1; nothing created")) << r.text;

  EXPECT_EQ(Ids(r.dumps[1]), (std::vector<int>{1, 2})) << "the window made a node on a base cell";
  EXPECT_TRUE(NodeOf(r.dumps[1], 1)["baseNamesNode"].get<bool>());
  EXPECT_TRUE(r.Logged("# Trace: cell (row 5, column 5) already holds a node")) << r.text;
  EXPECT_TRUE(r.dumps[2]["shown"].get<bool>());

  ASSERT_EQ(r.dumps[3]["nodes"].size(), 3u) << r.dumps[3];
  const json& made = r.dumps[3]["nodes"][2];
  EXPECT_EQ(made["x"], coveredCol);
  EXPECT_EQ(made["y"], coveredRow);
  EXPECT_TRUE(made["baseNamesNode"].get<bool>());
  EXPECT_TRUE(NodeOf(r.dumps[3], 2)["baseNamesNode"].get<bool>());

  const json& last = r.dumps[4];
  ASSERT_EQ(last["nodes"].size(), 3u) << last;
  const json& again = last["nodes"][2];
  EXPECT_EQ(again["name"], "again");
  EXPECT_EQ(again["x"], 5);
  EXPECT_EQ(again["y"], 5);
  EXPECT_TRUE(again["baseNamesNode"].get<bool>());
}

TEST_F(NodeCellsTest, ADraggedNodeTakesTheTerrainHeightUnderTheCellItLandsOn) {
  StoreDocument("hill", json::array({Node(1, 3, 3)}));
  // Where cell (6, 6) lies in the world.
  const EditorRun probe = Tool("open hill\nframe 3\ndump cell 6 6\n");
  ASSERT_EQ(probe.status, 0) << probe.text;
  ASSERT_EQ(probe.dumps.size(), 1u) << probe.text;
  const json raised = probe.dumps[0]["position"];

  // The level's cells lie 0.7 high. A copy of the project whose level has a
  // small hill, its top 1.5 high, under cell (6, 6) only.
  const fs::path project = dir.path() / "project";
  fs::copy(Korvane::testing::MapEditorTestProject(), project, fs::copy_options::recursive);
  const fs::path level = project / "Assets/Scenes/edit20x10.scene.json";
  json scene = json::parse(Korvane::testing::ReadFile(level));
  scene["roots"].push_back(
      {{"name", "Hill"},
       {"position", {raised[0], 1.4, raised[2]}},
       {"components",
        json::array({{{"type", "BoxCollider"}, {"fields", {{"size", {0.3, 0.2, 0.3}}}}}})}});
  Korvane::testing::WriteFile(level, scene.dump());

  EditorRun r = Tool(
      "open hill\nframe 3\n"
      "node move 1 6 6\nshow nodes\n"
      "node move 1 2 12\nshow nodes\n"
      // Made on the hill's cell and on a flat one, for comparison.
      "node create up 1 0 0 0 6 6\nnode create plain 1 0 0 0 2 11\nshow nodes\n",
      project);
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 3u) << r.text;
  const json& onHill = NodeOf(r.dumps[0], 1);
  EXPECT_EQ(onHill["y"], 6);
  EXPECT_EQ(onHill["x"], 6);
  EXPECT_FLOAT_EQ(onHill["offsetY"].get<float>(), 1.5f) << r.dumps[0];
  const float flatHeight = NodeOf(r.dumps[1], 1)["offsetY"].get<float>();
  EXPECT_FLOAT_EQ(flatHeight, 0.7f) << r.dumps[1];
  // A node dragged onto a cell stands as high as one made there.
  const json& last = r.dumps[2];
  EXPECT_FLOAT_EQ(NodeOf(last, 2)["offsetY"].get<float>(), 1.5f) << last;
  EXPECT_FLOAT_EQ(NodeOf(last, 3)["offsetY"].get<float>(), flatHeight) << last;
  EXPECT_FLOAT_EQ(NodeOf(last, 1)["offsetY"].get<float>(), flatHeight) << last;
}

}  // namespace

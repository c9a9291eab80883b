// Every component type that the editor's sources register makeable by name
// (the list is written from the sources at build time) is made by name in
// the real editor: a level names each one on an inactive object of its own,
// so that only making it from the level is tested, not what it does when it
// wakes.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/executables.h"
#include "testing/map_editor.h"
#include "testing/temp_dir.h"

namespace {

using nlohmann::json;

TEST(ComponentTypesEditorTest, EveryRegisteredTypeIsMadeByNameFromALevel) {
  const auto names = Korvane::testing::ComponentTypes("vantor-map-editor");
  for (const char* expected :
       {"VirEraZiduvo.a_AdditionalMapStream", "VirEraZiduvo.MapNode", "VirEraZiduvo.Player",
        "SpringManager", "UVAnimation", "com.korvane.tools.Launcher"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end())
        << expected << " is not in the generated list";
  }
  ASSERT_GT(names.size(), 100u);

  Korvane::testing::TempDir dir;
  const auto project = dir.path() / "project";
  std::filesystem::copy(Korvane::testing::MapEditorTestProject(), project,
                        std::filesystem::copy_options::recursive);
  json roots = json::array();
  for (const auto& name : names)
    roots.push_back({{"name", "holder of " + name},
                     {"active", false},
                     {"components", json::array({{{"type", name}}})}});
  roots.push_back({{"name", "holder of nothing"},
                   {"active", false},
                   {"components", json::array({{{"type", "NoSuchComponentType"}}})}});
  dir.Write("project/Assets/Scenes/AllComponents.scene.json", json{{"roots", roots}}.dump());

  Korvane::testing::EditorRun r = Korvane::testing::RunMapEditor(
      dir.path() / "commands.txt", "testscene load AllComponents\nframe 1\nquit\n", {}, project);
  ASSERT_EQ(r.status, 0) << r.text;
  EXPECT_EQ(r.Count("cannot make a component of type"), 1) << r.text;
  EXPECT_TRUE(r.Logged("cannot make a component of type NoSuchComponentType")) << r.text;
  EXPECT_FALSE(r.Logged("! testscene")) << r.text;
}

}  // namespace

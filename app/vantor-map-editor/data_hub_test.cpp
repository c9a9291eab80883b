// The editor's data hub as the editor starts it: the data scripts run in a
// state that holds the framework's script-facing classes.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "testing/files.h"
#include "testing/map_editor.h"
#include "testing/temp_dir.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

TEST(DataHubEditorTest, DataScriptsSeeTheFrameworkClasses) {
  Korvane::testing::TempDir dir;
  const fs::path project = dir.path() / "project";
  fs::copy(Korvane::testing::MapEditorTestProject(), project, fs::copy_options::recursive);
  // The trigger names say what the script saw: engine classes, a framework
  // class of the rendering layer, the tools' own file access (none).
  Korvane::testing::WriteFile(
      project / "LuaProj/LuaScripts/config/dataConfig/tpl_adventure_trigger.lua",
      R"lua(
local function kind(v) return type(v) end
local seen = kind(engine) .. "," .. kind(engine and engine.GameObject) .. "," ..
  kind(Korvane and Korvane.Quality and Korvane.Quality.Runtime.QualityManager) .. "," ..
  kind(Korvane and Korvane.Logman) .. "," .. kind(io)
config.dataConfig.tpl_adventure_trigger = {
  __title = { tmplId = 1, name = 2, description = 3, limit = 4, onlyClient = 5 },
  __container = { [1] = RowOf(3, seen, 'probe', 1, true) },
}
)lua");
  const Korvane::testing::EditorRun r = Korvane::testing::RunMapEditor(
      dir.path() / "commands.txt", "dialog newnode none\ndialog show NewMapNodeWindow\n", {},
      project);
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 1u) << r.text;
  EXPECT_EQ(r.dumps[0]["ddTriggerType"]["options"], json({"", "3-table,table,table,table,nil"}))
      << r.text;
}

}  // namespace

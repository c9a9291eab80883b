// The real client loads every fixture template of app/vantor/template_fields
// through the script host's asset loader, and copies it, without a field
// being lost on the way (no reader missing, no field refused, no reference
// left unset).

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "app/vantor/template_fields_support.h"
#include "assets/assets_test_support.h"
#include "testing/client.h"
#include "testing/temp_dir.h"

namespace Korvane {
namespace {

namespace fs = std::filesystem;

const fs::path kDemo = fs::path(VANTOR_SOURCE_DIR) / "demo";

// The demo package with the fixtures' content and a start script that loads
// each fixture template and copies it, run through the client's launch.
TEST(TemplateFieldsClientTest, TheClientLoadsAndCopiesEveryFixtureTemplateWithoutLosingAField) {
  testing::TempDir dir;
  const fs::path content = dir.path() / "content";
  fs::copy(kDemo / "content", content, fs::copy_options::recursive);
  std::string paths = "{";
  for (const auto& f : template_fields::LoadFixtures()) {
    template_fields::WriteContent(f, content);
    for (const auto& c : f.cases) paths += "\"" + c.path + "\",";
  }
  paths += "}";
  dir.Write("content/Assets/Lua/VantorStart.lua.bytes", R"(
local Logman = Korvane.Logman
local loader = Korvane.AssetsLoaderManager.Instance:GetLoader("template fields")
for _, path in ipairs()" + paths + R"() do
  local ok, err = pcall(function()
    local go = loader:LoadAssetSync(path, true)
    assert(go ~= nil, "nothing loaded")
    local copy = engine.Object.Instantiate(go)
    assert(copy ~= nil, "no copy")
  end)
  if ok then Logman.Log("loaded " .. path) else Logman.Log("failed " .. path .. ": " .. tostring(err)) end
end
Logman.Log("all loaded")
function Update() end
)");
  const auto packed = testing::PackFolder(content, dir.path() / "package" / "StreamingAssets");
  ASSERT_TRUE(packed.ok) << packed.error;
  fs::create_directories(dir.path() / "package" / "Resources");
  fs::create_directories(dir.path() / "data");
  fs::copy_file(kDemo / "config.json", dir.path() / "package" / "Resources" / "config");
  for (const auto& entry : fs::directory_iterator(kDemo / "resources"))
    fs::copy_file(entry.path(), dir.path() / "package" / "Resources" / entry.path().filename(),
                  fs::copy_options::overwrite_existing);
  ASSERT_EQ(testing::RunClient(dir.path(), "60", {"--answer", "ok"}), 0) << dir.Read("out.txt");
  const std::string log = dir.Read("client.log");
  ASSERT_NE(log.find("all loaded"), std::string::npos) << log;
  for (const auto& f : template_fields::LoadFixtures())
    for (const auto& c : f.cases)
      EXPECT_NE(log.find("[Log] loaded " + c.path + "\n"), std::string::npos) << c.name << "\n" << log;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);)
    for (const auto& text : template_fields::LostFieldTexts())
      EXPECT_EQ(line.find(text), std::string::npos) << line;
  EXPECT_EQ(log.find("[Exception]"), std::string::npos) << log;
}

}  // namespace
}  // namespace Korvane

// Every component type that the client's sources register makeable by name
// (the list is written from the sources at build time) is made by name in
// the real client: a start script adds each one to an inactive object of its
// own, so that only making and attaching it is tested, not what it does when
// it wakes.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/assets_test_support.h"
#include "assets/bundle_packer.h"
#include "testing/client.h"
#include "testing/executables.h"
#include "testing/temp_dir.h"

namespace Korvane {
namespace {

std::string LuaList(const std::vector<std::string>& names) {
  std::string out = "{";
  for (const auto& n : names) out += "\"" + n + "\",";
  return out + "}";
}

// The start script: one line "made NAME" or "missing NAME" per type, on an
// inactive object each; then the types named in `active` on one active
// object, where they wake and run their first frames.
std::string StartScript(const std::vector<std::string>& names,
                        const std::vector<std::string>& active) {
  return R"(
local Logman = Korvane.Logman
local function Add(go, name)
  local ok, c = pcall(function() return go:AddComponent(name) end)
  if ok and c ~= nil then
    Logman.Log("made " .. name)
  else
    Logman.Log("missing " .. name .. ": " .. tostring(c))
  end
end
for _, name in ipairs()" + LuaList(names) + R"() do
  local go = engine.GameObject.New("holder of " .. name)
  go:SetActive(false)
  Add(go, name)
end
local awake = engine.GameObject.New("awake holder")
for _, name in ipairs()" + LuaList(active) + R"() do
  Add(awake, name)
end
Logman.Log("all added")
function Update() end
)";
}

class ComponentTypesClientTest : public ::testing::Test {
 protected:
  ComponentTypesClientTest() {
    std::filesystem::create_directories(dir.path() / "package" / "Resources");
    std::filesystem::create_directories(dir.path() / "data");
  }

  std::string Run(const std::string& script) {
    dir.Write("content/Assets/Lua/VantorStart.lua.bytes", script);
    BundlePacker::Result r =
        testing::PackFolder(dir.path() / "content", dir.path() / "package" / "StreamingAssets");
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(testing::RunClient(dir.path(), "3", {"--start-script-host"}), 0)
        << dir.Read("out.txt");
    return dir.Read("client.log");
  }

  testing::TempDir dir;
};

TEST_F(ComponentTypesClientTest, EveryRegisteredTypeIsMadeByName) {
  const auto names = testing::ComponentTypes("vantor");
  // Types that nothing but a separate object file registers, which a
  // partial link used to leave out.
  for (const char* expected :
       {"SpringManager", "UVAnimation", "Korvane.UIFontGarbled", "Korvane.MapMesh",
        "Korvane.DeviceConsole", "Korvane.SocketLog", "Korvane.LockFrameRate",
        "VirEraZiduvo.a_AdditionalMapStream", "VirEraZiduvo.MapNode", "VirEraZiduvo.Player",
        "Korvane.LanguageText"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end())
        << expected << " is not in the generated list";
  }
  ASSERT_GT(names.size(), 150u);

  std::vector<std::string> asked = names;
  asked.push_back("NoSuchComponentType");
  const std::string log = Run(StartScript(
      asked, {"SpringManager", "UVAnimation", "Korvane.UIFontGarbled",
              "VirEraZiduvo.a_AdditionalMapStream"}));
  ASSERT_NE(log.find("all added"), std::string::npos) << log;
  for (const auto& name : names)
    EXPECT_NE(log.find("[Log] made " + name + "\n"), std::string::npos) << name;
  EXPECT_NE(log.find("[Log] missing NoSuchComponentType"), std::string::npos) << log;
  EXPECT_NE(log.find("unknown component type 'NoSuchComponentType'"), std::string::npos);
  for (const char* short_name :
       {"SpringManager", "UVAnimation", "Korvane.UIFontGarbled",
        "VirEraZiduvo.a_AdditionalMapStream"}) {
    std::size_t count = 0;
    for (auto at = log.find(std::string("[Log] made ") + short_name + "\n");
         at != std::string::npos;
         at = log.find(std::string("[Log] made ") + short_name + "\n", at + 1))
      ++count;
    EXPECT_EQ(count, 2u) << short_name << ": once inactive, once on the active object";
  }
  EXPECT_EQ(log.find("[Exception]"), std::string::npos) << log;
}

}  // namespace
}  // namespace Korvane

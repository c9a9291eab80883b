// The client started with --start-script-host on a package holding the demo's
// start script: the script runs, receives frames and quit, and the client
// exits cleanly.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "assets/assets_test_support.h"
#include "assets/bundle_packer.h"
#include "testing/client.h"
#include "testing/temp_dir.h"

namespace Korvane {
namespace {

// Runs the real client on a package built in a temporary folder and judges each run by its exit
// status, its log and its captured output. The fixture lays out the folders, and a test then
// supplies Lua content, packs it and starts the client, in that order, because the start script
// reaches the client through the packed bundles. Log and output are read from disk at each call,
// so they must be read after the run they describe.
const std::string kClient = testing::ClientExe();
const std::filesystem::path kDemoStart =
    std::filesystem::path(VANTOR_SOURCE_DIR) / "demo/content/Assets/Lua/VantorStart.lua.bytes";

// GoogleTest builds a new fixture for each test, so no package or saved data passes between tests,
// while several runs inside one test share the data folder.
class ScriptHostClientTest : public ::testing::Test {
 protected:
  ScriptHostClientTest() {
    // Resources stays empty: these tests expect the script host to start without a config file.
    std::filesystem::create_directories(dir.path() / "package" / "Resources");
    std::filesystem::create_directories(dir.path() / "data");
  }

  // Packs a content folder into the package, as vantor-pack --out PACKAGE/StreamingAssets does.
  void PackPackage(const std::filesystem::path& content) {
    BundlePacker::Result r =
        testing::PackFolder(content, dir.path() / "package" / "StreamingAssets");
    // A fatal assertion needs a void function, so the helper reports the packer's error here and
    // returns nothing.
    ASSERT_TRUE(r.ok) << r.error;
  }

  int RunClient(const std::string& frames) {
    return testing::RunClient(dir.path(), frames, {"--start-script-host"});
  }

  std::filesystem::path LogPath() const { return dir.path() / "client.log"; }
  std::string Log() const { return dir.Read("client.log"); }
  std::string Out() const { return dir.Read("out.txt"); }

  testing::TempDir dir;
};

TEST_F(ScriptHostClientTest, RunsTheDemoStartScriptAndExitsCleanly) {
  ASSERT_TRUE(std::filesystem::exists(kClient)) << kClient;
  ASSERT_TRUE(std::filesystem::exists(kDemoStart)) << kDemoStart;
  // Only the start script: the demo's other content is not this test's.
  const auto content = dir.path() / "content";
  std::filesystem::create_directories(content / "Assets" / "Lua");
  std::filesystem::copy_file(kDemoStart, content / "Assets" / "Lua" / "VantorStart.lua.bytes");
  PackPackage(content);
  // Checked before the launch, so that a packing failure is not mistaken for a client failure.
  ASSERT_TRUE(std::filesystem::exists(dir.path() /
                                      "package/StreamingAssets/AssetBundles/lua.pavrel.bytes"));

  EXPECT_EQ(RunClient("5"), 0) << Out();
  const std::string log = Log();
  // The "[Log]" prefix marks a line the script logged, as opposed to the script's own text, which
  // the log can also hold.
  EXPECT_NE(log.find("[Log] VantorStart: demo start script running"), std::string::npos) << log;
  EXPECT_NE(log.find("[Log] VantorStart: Update 1"), std::string::npos) << log;
  EXPECT_NE(log.find("[Log] VantorStart: Update 3"), std::string::npos) << log;
  // Updates 1 and 3 are logged but 4 is not, while Destroy still reports 5: the script keeps
  // counting frames after it stops logging them.
  EXPECT_EQ(log.find("VantorStart: Update 4"), std::string::npos) << log;
  EXPECT_NE(log.find("[Log] VantorStart: Destroy after 5 frames"), std::string::npos) << log;
  EXPECT_EQ(log.find("[Exception]"), std::string::npos) << log;
  EXPECT_NE(Out().find("vantor: ran 5 frames"), std::string::npos) << Out();
}

TEST_F(ScriptHostClientTest, APackageWithoutTheStartScriptFailsWithTheReason) {
  ASSERT_TRUE(std::filesystem::exists(kClient)) << kClient;
  // One unrelated script lets packing succeed, so the failure comes from the missing start script.
  dir.Write("content/Assets/Lua/Other.lua.bytes", "x = 1");
  PackPackage(dir.path() / "content");
  EXPECT_EQ(RunClient("3"), 1) << Out();
  const std::string log = Log();
  EXPECT_NE(log.find("无法加载VantorStart.lua"), std::string::npos) << log;
  EXPECT_NE(log.find("cannot open VantorStart.lua: No such file or directory"), std::string::npos)
      << log;
  EXPECT_NE(Out().find("the script host did not start"), std::string::npos) << Out();
}

// The engine's classes reach the scripts of the real client: a start script
// builds objects through their members and keeps a player preference.
TEST_F(ScriptHostClientTest, TheStartScriptReachesTheEngineClassesAndPlayerPreferences) {
  // The child is active itself, but its inactive root makes activeInHierarchy false. The missing
  // preference defaults to 0, so the first run logs "hi false run 1".
  dir.Write("content/Assets/Lua/VantorStart.lua.bytes", R"lua(
    local E = engine
    local root = E.GameObject.New("Root")
    local child = E.GameObject.New("Child")
    child.transform:SetParent(root.transform, false)
    child:AddComponent(typeof(E.UI.Text)).text = "hi"
    root:SetActive(false)
    local found = root.transform:Find("Child")
    local runs = E.PlayerPrefs.GetInt("runs", 0) + 1
    E.PlayerPrefs.SetInt("runs", runs)
    E.PlayerPrefs.Save()
    Korvane.Logman.Log("engine surface: " .. found:GetComponent(typeof(E.UI.Text)).text .. " " ..
                       tostring(child.activeInHierarchy) .. " run " .. runs)
  )lua");
  PackPackage(dir.path() / "content");
  ASSERT_EQ(RunClient("2"), 0) << Out();
  EXPECT_NE(Log().find("engine surface: hi false run 1"), std::string::npos) << Log();
  ASSERT_EQ(RunClient("2"), 0) << Out();
  // Only a count saved by the first run and read back gives 2; the first run's line cannot match.
  EXPECT_NE(Log().find("engine surface: hi false run 2"), std::string::npos) << Log();
  EXPECT_NE(dir.Read("data/PlayerPrefs.json").find("\"runs\""), std::string::npos);
}

}  // namespace
}  // namespace Korvane

// The real client against the real content server with a signed update of
// the demo content: launches cut short while the version query is in flight,
// installs that cannot write their bundles, the download question's text, an
// update installed during a later run of the launcher, and "HotUpdate" off.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/child_process.h"
#include "testing/client.h"
#include "testing/content_server.h"
#include "testing/files.h"
#include "testing/temp_dir.h"
#include "update/hot_update_test_support.h"

namespace Korvane {
namespace {

namespace fs = std::filesystem;
using hot_update_test::Ed25519Key;

const fs::path kDemo = fs::path(VANTOR_SOURCE_DIR) / "demo";
constexpr const char* kOldScript = "VantorStart: demo start script running";
constexpr const char* kNewScript = "VantorStart: updated start script running";

class HotUpdateClientTest : public ::testing::Test {
 protected:
  // The demo content 1.0.0 as the package, and 1.0.1 (another start script
  // and a changed launcher bundle) on the content server, signed.
  void SetUp() override {
    ASSERT_TRUE(fs::exists(testing::ClientExe())) << testing::ClientExe();
    const fs::path v1 = dir.path() / "v1";
    const fs::path v2 = dir.path() / "v2";
    fs::copy(kDemo / "content", v1, fs::copy_options::recursive);
    fs::copy(kDemo / "content", v2, fs::copy_options::recursive);
    const fs::path script = v2 / "Assets/Lua/VantorStart.lua.bytes";
    std::string text = testing::ReadFile(script);
    text.replace(text.find(kOldScript), std::string(kOldScript).size(), kNewScript);
    testing::WriteFile(script, text);
    testing::WriteFile(v2 / "Assets/DynLoad/Launcher/ContentVersion.txt", "1.0.1\n");
    key.WritePrivatePem(dir.path() / "key.pem");
    Pack(v1, dir.path() / "package/StreamingAssets", "1.0.0", false);
    Pack(v1, dir.path() / "server", "1.0.0", true);
    Pack(v2, dir.path() / "server", "1.0.1", true);
    fs::create_directories(dir.path() / "data");
    server = std::make_unique<testing::ContentServer>(dir.path() / "server");
    WriteConfig(true);
  }

  void Pack(const fs::path& src, const fs::path& out, const std::string& version, bool server) {
    std::vector<std::string> args{"--src",      src.string(), "--out",
                                  out.string(), "--version",  version};
    if (server)
      args.insert(args.end(), {"--server", "--sign-key", (dir.path() / "key.pem").string()});
    ASSERT_EQ(testing::RunProgram(testing::PackExe(), args).status, 0);
  }

  void WriteConfig(bool hotUpdate) {
    nlohmann::json config = nlohmann::json::parse(testing::ReadFile(kDemo / "config.json"));
    config["HotUpdate"] = hotUpdate ? "true" : "false";
    config["HotUpdateURL"] = server->Url("/version");
    config["HotUpdatePublicKey"] = key.PublicBase64();
    testing::WriteFile(dir.path() / "package/Resources/config", config.dump());
  }

  int Run(const std::string& frames, const std::string& answer) {
    fs::remove(dir.path() / "client.log");
    return testing::RunClient(dir.path(), frames, {"--answer", answer});
  }
  std::string Log() const {
    return fs::exists(dir.path() / "client.log") ? dir.Read("client.log") : "";
  }
  bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }
  // The log lines that contain the text.
  std::vector<std::string> LinesWith(const std::string& text) const {
    std::vector<std::string> lines;
    std::istringstream in(Log());
    for (std::string line; std::getline(in, line);)
      if (line.find(text) != std::string::npos) lines.push_back(line);
    return lines;
  }
  // The bundle files below the data folder's bundle folder.
  std::vector<std::string> InstalledFiles() const {
    std::vector<std::string> files;
    const fs::path bundles = dir.path() / "data/AssetBundles";
    if (!fs::exists(bundles)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(bundles))
      if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), bundles).string());
    return files;
  }

  testing::TempDir dir;
  Ed25519Key key;
  std::unique_ptr<testing::ContentServer> server;
};

// Every thread of the client ends before the process does: a quit while the
// version query waits for its (late) answer, or just after it, ends cleanly.
TEST_F(HotUpdateClientTest, LaunchesQuitInTheirFirstFramesEndWithStatusZero) {
  for (int i = 0; i < 60; ++i) {
    const bool late = i % 2 == 0;
    server->Fault(late ? "version-fault delay:300" : "");
    fs::remove_all(dir.path() / "data");
    fs::create_directories(dir.path() / "data");
    const std::string frames = std::to_string(1 + i % 20);
    SCOPED_TRACE("launch " + std::to_string(i) + ", " + frames + " frames" +
                 (late ? ", late answer" : ""));
    ASSERT_EQ(Run(frames, "none"), 0) << dir.Read("out.txt");
    EXPECT_NE(dir.Read("out.txt").find("vantor: ran " + frames + " frame"), std::string::npos)
        << dir.Read("out.txt");
  }
  EXPECT_GE(server->RequestsOf("/version"), 30);
}

// The tests run as root, so nothing can be made read-only: a file sits where
// the folder of the updated launcher bundle must go.
TEST_F(HotUpdateClientTest, AnInstallThatCannotWriteDoesNotRebootAndTheNextStartInstalls) {
  const fs::path blocker = dir.path() / "data/AssetBundles/dynload";
  testing::WriteFile(blocker, "in the way");

  ASSERT_EQ(Run("120", "ok"), 0) << dir.Read("out.txt");
  EXPECT_TRUE(Logged("could not be installed (cannot install dynload/launcher.pavrel.bytes"))
      << Log();
  EXPECT_FALSE(Logged("Game_End_Update"));
  EXPECT_FALSE(Logged("启动器开始重启")) << Log();
  EXPECT_TRUE(fs::exists(dir.path() / "data/HotUpdateInstall.json"));
  EXPECT_FALSE(fs::exists(dir.path() / "data/VersionInfos.vis"));

  // Still blocked, and the player goes on: the content that ran before runs.
  ASSERT_EQ(Run("120", "cancel"), 0) << dir.Read("out.txt");
  EXPECT_TRUE(Logged(kOldScript)) << Log();
  EXPECT_FALSE(Logged(kNewScript));

  // Unblocked: the next start completes the installation before anything
  // reads a bundle, and nothing is downloaded again.
  fs::remove_all(blocker);
  const int downloads = server->RequestsOf("/android/1.0.1/AssetBundles/lua.pavrel.bytes");
  ASSERT_EQ(Run("120", "ok"), 0) << dir.Read("out.txt");
  EXPECT_TRUE(Logged(kNewScript)) << Log();
  EXPECT_FALSE(fs::exists(dir.path() / "data/HotUpdateInstall.json"));
  EXPECT_EQ(server->RequestsOf("/android/1.0.1/AssetBundles/lua.pavrel.bytes"), downloads);
}

// An installation that fails after it has put most of the new files in
// place (here at the last one, the main bundle: a folder sits where the
// replaced file is kept) puts them all back: the old content runs whole at
// every start until the obstacle is gone, and then the update installs.
TEST_F(HotUpdateClientTest, AnInstallFailingHalfwayRunsTheOldContentWholeUntilItCanInstall) {
  const auto manifest = nlohmann::json::parse(dir.Read("server/android/1.0.1/VersionInfos.vis"));
  const std::string main = manifest.at("m_MainAssetBundle").at("m_ABPath").get<std::string>();
  const fs::path obstacle = dir.path() / "data/AssetBundles" / (main + ".replaced");
  fs::create_directories(obstacle / "in the way");

  ASSERT_EQ(Run("120", "ok"), 0) << dir.Read("out.txt");
  EXPECT_TRUE(Logged("could not be installed (cannot install " + main)) << Log();
  EXPECT_FALSE(Logged("启动器开始重启")) << Log();
  EXPECT_TRUE(InstalledFiles().empty()) << "every new bundle was taken back";
  EXPECT_TRUE(fs::exists(dir.path() / "data/HotUpdateInstall.json"));
  EXPECT_FALSE(fs::exists(dir.path() / "data/VersionInfos.vis"));

  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    ASSERT_EQ(Run("120", "cancel"), 0) << dir.Read("out.txt");
    EXPECT_TRUE(Logged("cannot be completed yet")) << Log();
    EXPECT_TRUE(Logged(kOldScript)) << Log();
    EXPECT_FALSE(Logged(kNewScript));
    EXPECT_TRUE(InstalledFiles().empty());
    EXPECT_TRUE(fs::exists(dir.path() / "data/HotUpdateInstall.json"));
  }

  fs::remove_all(obstacle);
  ASSERT_EQ(Run("120", "ok"), 0) << dir.Read("out.txt");
  EXPECT_TRUE(Logged(kNewScript)) << Log();
  EXPECT_FALSE(fs::exists(dir.path() / "data/HotUpdateInstall.json"));
  for (const std::string& file : InstalledFiles()) {
    EXPECT_FALSE(file.ends_with(".replaced")) << file;
    EXPECT_FALSE(file.ends_with(".installing")) << file;
  }
}

// The download question names the network and the size to download.
TEST_F(HotUpdateClientTest, TheDownloadQuestionShowsTheNetworkAndTheSize) {
  ASSERT_EQ(Run("120", "ok"), 0) << dir.Read("out.txt");
  const auto asks = LinesWith("[AutoAnswer] eConfirmPanel asks: ");
  ASSERT_FALSE(asks.empty()) << Log();
  const std::string& line = asks.front();
  const auto texts = nlohmann::json::parse(
      testing::ReadFile(kDemo / "content/Assets/DynLoad/Launcher/LauncherMultiLanguage.json"));
  bool network = false;
  for (const auto& [language, text] : texts.at("WIFI_NETWORK").items())
    network = network || line.find(text.get<std::string>()) != std::string::npos;
  EXPECT_TRUE(network) << line;
  EXPECT_TRUE(std::regex_search(line, std::regex(R"([0-9]+\.[0-9]{2} (Byte|K|M|G))"))) << line;
  EXPECT_EQ(line.find('{'), std::string::npos) << line;
}

// A script that runs the launcher again without logging out, while an
// update is announced: the update installs and the launcher reboots, and the
// panel the script had put on layer 1 is still there, on a layer the script
// can go on using.
TEST_F(HotUpdateClientTest, APanelOnAScriptLayerSurvivesARebootOfALaterLauncherRun) {
  const std::string script = R"lua(
local H = Korvane.LuaHelper
local Logman = Korvane.Logman
local frames = 0
panel = engine.GameObject.New('ScriptPanel')
H.AddChild(1, panel)
Logman.Log("VantorStart: demo start script running")
function Update()
  frames = frames + 1
  if frames == 20 then
    Logman.Log("Layers: running the launcher again")
    H.SetGameLogoutState(false)
    H.RunLauncher()
  end
end
function ReStart()
  local parent = panel and panel.transform.parent
  Logman.Log("Layers: after the restart the panel is on " .. (parent and parent.gameObject.name or "nothing"))
  local ok, err = pcall(H.AddChild, 1, engine.GameObject.New('LaterPanel'))
  Logman.Log("Layers: adding to layer 1 " .. (ok and "works" or ("fails: " .. tostring(err))))
end
)lua";
  const fs::path v1 = dir.path() / "v1";
  testing::WriteFile(v1 / "Assets/Lua/VantorStart.lua.bytes", script);
  fs::remove_all(dir.path() / "package/StreamingAssets");
  Pack(v1, dir.path() / "package/StreamingAssets", "1.0.0", false);
  // The first launch finds its own version; the later run finds the update.
  server->Fault("version-fault version:1.0.0*1");

  ASSERT_EQ(Run("600", "ok"), 0) << dir.Read("out.txt");
  EXPECT_TRUE(Logged("[Log] Layers: running the launcher again")) << Log();
  EXPECT_TRUE(Logged("Game_End_Update")) << Log();
  EXPECT_TRUE(Logged("启动器开始重启")) << Log();
  EXPECT_TRUE(Logged("Layers: after the restart the panel is on Layer1")) << Log();
  EXPECT_TRUE(Logged("Layers: adding to layer 1 works")) << Log();
  EXPECT_FALSE(Logged("has been destroyed")) << Log();
  // The log also holds the script's text: only logged lines count.
  EXPECT_EQ(LinesWith("[Log] VantorStart: demo start script running").size(), 1u);
}

TEST_F(HotUpdateClientTest, HotUpdateOffStillAsksTheVersionServerAndAnOldAppCanOnlyQuit) {
  WriteConfig(false);
  server->Fault("version-fault version:1.1.0");
  ASSERT_EQ(Run("200", "ok"), 0) << dir.Read("out.txt");
  EXPECT_EQ(server->RequestsOf("/version"), 1);
  // The application-too-old panel offers only quit, which the answer presses.
  EXPECT_TRUE(Logged("用户退出了游戏")) << Log();
  EXPECT_NE(dir.Read("out.txt").find("(quit by the application)"), std::string::npos);
  EXPECT_FALSE(Logged(kOldScript));
  EXPECT_EQ(server->RequestsOf("/android/1.1.0/VersionInfos.vis"), 0);

  // With the same version on the server and no newer content installed,
  // the launch goes on with the package's content.
  server->Fault("");
  ASSERT_EQ(Run("120", "ok"), 0) << dir.Read("out.txt");
  EXPECT_TRUE(Logged(kOldScript)) << Log();
  EXPECT_FALSE(fs::exists(dir.path() / "data/VersionInfos.vis"));
}

}  // namespace
}  // namespace Korvane

// The real client on a packed demo package: the default start goes through
// the launch agent and the eight steps to the start script; bad input ends
// the client with a clear line and a status that says what went wrong.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "assets/assets_test_support.h"
#include "assets/bundle_packer.h"
#include "testing/child_process.h"
#include "testing/client.h"
#include "testing/files.h"
#include "testing/temp_dir.h"
#include "testing/wait.h"

namespace Korvane {
namespace {

namespace fs = std::filesystem;

const std::string kClient = testing::ClientExe();
const fs::path kDemo = fs::path(VANTOR_SOURCE_DIR) / "demo";

class LauncherClientTest : public ::testing::Test {
 protected:
  // The demo content with the test's changes (path below the content folder
  // -> text; an empty text removes the file), packed as vantor-pack does, and
  // the demo's configuration unless the test brings its own.
  void MakePackage(const std::map<std::string, std::string>& files = {}) {
    const fs::path content = dir.path() / "content";
    fs::copy(kDemo / "content", content, fs::copy_options::recursive);
    testing::ApplyFiles(content, files);
    BundlePacker::Result r =
        testing::PackFolder(content, dir.path() / "package" / "StreamingAssets");
    ASSERT_TRUE(r.ok) << r.error;
    fs::create_directories(dir.path() / "package" / "Resources");
    fs::create_directories(dir.path() / "data");
    fs::copy_file(kDemo / "config.json", dir.path() / "package" / "Resources" / "config",
                  fs::copy_options::overwrite_existing);
    // The built-in resources, as scripts/demo ships them.
    for (const auto& entry : fs::directory_iterator(kDemo / "resources")) {
      fs::copy_file(entry.path(), dir.path() / "package" / "Resources" / entry.path().filename(),
                    fs::copy_options::overwrite_existing);
    }
  }

  int RunClient(const std::string& frames = "60") {
    return testing::RunClient(dir.path(), frames, {"--answer", "ok"});
  }

  std::string Log() const {
    return fs::exists(dir.path() / "client.log") ? dir.Read("client.log") : "";
  }
  std::string Out() const { return dir.Read("out.txt"); }

  testing::TempDir dir;
};

TEST_F(LauncherClientTest, TheDemoPackageRunsTheEightStepsAndTheStartScript) {
  ASSERT_TRUE(fs::exists(kClient)) << kClient;
  ASSERT_NO_FATAL_FAILURE(MakePackage());
  ASSERT_EQ(RunClient(), 0) << Out();
  const std::string log = Log();
  std::size_t at = 0;
  for (const char* step :
       {"初始化游戏环境", "打开UI", "Korvane.Core.Launch.Runtime.DeleteObsoleteAsset",
        "检查网络环境", "初始化SDK", "下载资源", "预热着色器", "启动游戏"}) {
    const std::size_t found =
        log.find(std::string("------------开始启动步骤 : ") + step + ", ", at);
    ASSERT_NE(found, std::string::npos) << step << "\n" << log;
    at = found;
  }
  EXPECT_NE(log.find("------------启动器开始启动 "), std::string::npos);
  EXPECT_NE(log.find("------------启动步骤 : 启动游戏 完成, "), std::string::npos);
  EXPECT_NE(log.find("[Log] VantorStart: demo start script running"), std::string::npos) << log;
  EXPECT_NE(log.find("[Log] VantorStart: Update 1"), std::string::npos) << log;
  EXPECT_EQ(log.find("[Exception]"), std::string::npos) << log;
  EXPECT_EQ(log.find("no layer is named"), std::string::npos)
      << "the package defines the layers the launcher uses";
  EXPECT_NE(dir.Read("data/PlayerPrefs.json").find("FIRST_LAUNCH_KEY"), std::string::npos);
  EXPECT_NE(Out().find("vantor: ran 60 frames"), std::string::npos) << Out();

  // The second launch of the installation runs the same road.
  fs::remove(dir.path() / "client.log");
  ASSERT_EQ(RunClient("10"), 0) << Out();
  EXPECT_NE(Log().find("[Log] VantorStart: demo start script running"), std::string::npos);
}

TEST_F(LauncherClientTest, TheUiRootBuiltInTheSecondStepMakesItsLanguageText) {
  // The UI root is built long before the last step sets up the localised
  // texts; its label's component is made all the same.
  const fs::path canvas = kDemo / "content/Assets/Prefabs/ui/start/Canvas.prefab.json";
  nlohmann::json root = nlohmann::json::parse(testing::ReadFile(canvas));
  root["components"].push_back(
      {{"type", "Korvane.LanguageText"}, {"fields", {{"type1", "LAUNCH"}, {"type2", "TITLE"}}}});
  ASSERT_NO_FATAL_FAILURE(
      MakePackage({{"Assets/Prefabs/ui/start/Canvas.prefab.json", root.dump()}}));
  ASSERT_EQ(RunClient("30"), 0) << Out();
  const std::string log = Log();
  EXPECT_NE(log.find("------------开始启动步骤 : 打开UI, "), std::string::npos) << log;
  EXPECT_EQ(log.find("cannot make a component"), std::string::npos) << log;
  EXPECT_EQ(log.find("no field reader for Korvane.LanguageText"), std::string::npos) << log;
}

TEST_F(LauncherClientTest, ABlurAskedForSoonAfterItsCameraStartsShowsAfterThatFramesRendering) {
  // The start script makes a main camera with its camera unit, then asks for
  // a blur a few frames later; the blur's callback says in which frame it
  // ran and whether that frame's late update had run before it.
  for (int after : {1, 2, 3, 4}) {
    SCOPED_TRACE(after);
    fs::remove_all(dir.path());
    fs::create_directories(dir.path());
    const std::string script = R"lua(
      local Logman = Korvane.Logman
      local frames, lateAt, askedAt = 0, -1, -1
      function Update()
        frames = frames + 1
        if frames == 2 then
          local go = engine.GameObject.New("BlurCamera")
          go.tag = "MainCamera"
          go:AddComponent(typeof(engine.Camera))
          Korvane.LuaUtil.AddCameraUnit(go)
        elseif frames == 2 + )lua" + std::to_string(after) + R"lua( then
          askedAt = frames
          local panel = engine.GameObject.New("BlurredPanel")
          Korvane.LuaHelper.ShowBlur(3, panel, false, function()
            Logman.Log("blur shown: asked " .. (askedAt - 2) .. ", in " .. (frames - askedAt) ..
                       ", late update " .. (lateAt == frames and "before" or "after"))
          end, false)
        end
      end
      function LateUpdate() lateAt = frames end
      function FixedUpdate() end
    )lua";
    ASSERT_NO_FATAL_FAILURE(MakePackage({{"Assets/Lua/VantorStart.lua.bytes", script}}));
    ASSERT_EQ(RunClient("40"), 0) << Out();
    const std::string log = Log();
    EXPECT_NE(log.find("blur shown: asked " + std::to_string(after) + ", in 0, late update before"),
              std::string::npos)
        << log;
    const std::size_t shown = log.find("[Log] blur shown");
    EXPECT_NE(shown, std::string::npos) << log;
    EXPECT_EQ(log.find("[Log] blur shown", shown + 1), std::string::npos) << "shown twice\n" << log;
  }
}

TEST_F(LauncherClientTest, BadInputEndsTheClientWithAClearReason) {
  ASSERT_TRUE(fs::exists(kClient)) << kClient;
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;
    const char* config;  // null: the demo's; empty: none
    int status;
    const char* said;
  };
  const Case cases[] = {
      {"no config", {}, "", 3, "config"},
      {"malformed config", {}, "{\"SDKType\": ", 3, "config"},
      {"config that is no object", {}, "[1, 2]", 3, "config"},
      {"no UI root template",
       {{"Assets/Prefabs/ui/start/Canvas.prefab.json", ""}},
       nullptr,
       1,
       "Prefabs/ui/start/Canvas.prefab"},
      {"failing start script",
       {{"Assets/Lua/VantorStart.lua.bytes", "error('start script broke')"}},
       nullptr,
       1,
       "start script"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir.path());
    fs::create_directories(dir.path());
    ASSERT_NO_FATAL_FAILURE(MakePackage(c.files));
    if (c.config != nullptr) {
      if (std::string(c.config).empty()) {
        fs::remove(dir.path() / "package" / "Resources" / "config");
      } else {
        dir.Write("package/Resources/config", c.config);
      }
    }
    EXPECT_EQ(RunClient("30"), c.status) << Out();
    EXPECT_NE(Out().find(c.said), std::string::npos) << Out();
    EXPECT_EQ(Log().find("VantorStart: Update"), std::string::npos);
  }
}

TEST_F(LauncherClientTest, AChannelBuildPassesTheSdkStepOnceThePackagesActivityAnswers) {
  ASSERT_NO_FATAL_FAILURE(MakePackage());
  dir.Write("package/Resources/config",
            R"({"SDKType":"channel","GroupId":"1","ChannelId":"demo","HotUpdate":"false",)"
            R"("HotUpdateURL":"","RecodePointURL":""})");
  dir.Write(
      "package/Resources/PlatformActivity",
      R"({"Android_InitSdk": {"message": "SDKInit", "frames": 5,)"
      R"( "payload": {"switchAccountType": "2", "userCenterType": "1", "logoutType": "2", "snid": ""}}})");
  // The SDK step asks the channel once more than 5 s of real time have
  // passed, so the client runs at its own pace until the start script ran.
  const fs::path logFile = dir.path() / "client.log";
  testing::ChildProcess client(
      kClient, {"--package", (dir.path() / "package").string(), "--data",
                (dir.path() / "data").string(), "--fps", "60", "--log", logFile.string()});
  const char* started = "VantorStart: demo start script running";
  const bool ran = testing::WaitUntil([&] { return Log().find(started) != std::string::npos; },
                                      std::chrono::seconds(30));
  client.Signal(SIGTERM);
  EXPECT_EQ(client.Wait(std::chrono::seconds(10)), 0);
  const std::string log = Log();
  ASSERT_TRUE(ran) << log;
  const std::size_t over = log.find("=========000000打点数据========Game_SDKLaunch_over");
  ASSERT_NE(over, std::string::npos) << log;
  EXPECT_EQ(log.find("=========000000打点数据========Game_SDKLaunch_over", over + 1),
            std::string::npos)
      << "the step passes once";
  EXPECT_LT(log.find("------------开始启动步骤 : 初始化SDK, "), log.find("=====初始化成功：===="));
  EXPECT_LT(log.find("=====初始化成功：===="), over);
  EXPECT_EQ(log.find("[Exception]"), std::string::npos) << log;
}

}  // namespace
}  // namespace Korvane

// LuaUtil's screen capture, files and device calls, called from scripts.

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/graphics/camera.h"
#include "engine/graphics/image.h"
#include "engine/runtime/application.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "platform/idle/standby_protection.h"
#include "script_api/bind.h"
#include "script_api/lua_util_capture.h"
#include "script_api/lua_util_test_support.h"
#include "script_host/bind.h"
#include "testing/files.h"
#include "testing/temp_dir.h"
#include "ui/bind.h"
#include "worldmap/bind.h"

namespace Korvane {
namespace {

namespace fs = std::filesystem;
using engine::GameObject;

// Gives each test its own persistent and cache folders and hands their paths to scripts as the
// globals `persistent` and `cache`. The tests act through script text, so the binding and argument
// conversion are exercised along with the C++ functions.
class LuaUtilCaptureTest : public testing::LuaUtilTest {
 protected:
  void SetUp() override {
    // Both roots are siblings under one temporary directory. The directory itself therefore lies
    // outside either root, which the path test uses.
    persistent = (temp.path() / "data").string();
    cache = (temp.path() / "cache").string();
    fs::create_directories(persistent);
    fs::create_directories(cache);
    // ResolveScriptPath asks the engine for its folders on each call, so a test can move a root
    // later by setting it again.
    engine::Application::SetPersistentDataPath(persistent);
    engine::Application::SetTemporaryCachePath(cache);
    LuaUtilTest::SetUp();
    state.Set("persistent", persistent);
    state.Set("cache", cache);
  }

  testing::TempDir temp;
  std::string persistent;
  std::string cache;
};

// The size comes from width and height times the ratios, 300 x 200 by 2 giving 600 x 400; the x
// and y of 7 and 9 must have no influence. A solid red background makes the expected pixel known
// without any scene.
TEST_F(LuaUtilCaptureTest, CaptureScreenshotWritesAPngOfTheScaledRectangle) {
  auto go = GameObject::Create("shot camera");
  auto cam = go->AddComponent<engine::Camera>();
  cam->clearFlags = engine::CameraClearFlags::SolidColor;
  cam->backgroundColor = engine::Color(1, 0, 0, 1);
  state.Set("cam", cam);
  Run(R"lua(
    written = U.CaptureScreenshot(persistent .. "/shot.png", {x = 7, y = 9, width = 300, height = 200}, cam, 2, 2)
  )lua");
  const std::string path = state.Get<std::string>("written");
  EXPECT_EQ(path, persistent + "/shot.png");
  EXPECT_TRUE(log.Contains(path)) << "the path goes to the engine log";

  // The file is decoded again rather than compared byte by byte, so the test does not depend on
  // how the encoder compresses.
  engine::PixelBuffer image;
  std::string error;
  ASSERT_TRUE(engine::DecodePNG(testing::ReadFile(path), image, &error)) << error;
  EXPECT_EQ(image.width(), 600);
  EXPECT_EQ(image.height(), 400);
  // The middle of the image. The capture buffer is RGB24 and stores no alpha, hence the expected
  // 255.
  EXPECT_EQ(image.GetPixel32(300, 200), engine::Color32(255, 0, 0, 255))
      << "the camera's whole view";
  // Both checks cover what the capture's scope object undoes on leaving.
  EXPECT_FALSE(cam->targetTexture()) << "the camera's target is cleared again";
  EXPECT_FALSE(engine::RenderTexture::active());

  // A second opinion from the `file` tool, which shares no code with the engine's decoder; where
  // the tool is not installed, this part is skipped without failing.
  if (std::system("command -v file >/dev/null 2>&1") == 0) {
    // The quotes keep a path with spaces in one piece, and pclose as deleter ends the process even
    // when an assertion leaves early.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("file '" + path + "'").c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    char buffer[512] = {};
    const std::string out(buffer, fread(buffer, 1, sizeof buffer - 1, pipe.get()));
    EXPECT_NE(out.find("PNG image data, 600 x 400"), std::string::npos) << out;
  }
}

// The first call must fail because the persistent folder has no "Android" part, which assumes that
// the temporary directory's own path has none either. The second moves the persistent folder below
// "storage/Android", so the default file lands in "storage".
TEST_F(LuaUtilCaptureTest, CaptureScreenshotWithoutAPathUsesTheStorageRootOrRefuses) {
  auto cam = GameObject::Create("cam")->AddComponent<engine::Camera>();
  state.Set("cam", cam);
  const std::string error = ErrorOf("U.CaptureScreenshot('', {width = 4, height = 4}, cam, 1, 1)");
  EXPECT_NE(error.find("Android"), std::string::npos) << error;

  const fs::path android = temp.path() / "storage" / "Android" / "data" / "game" / "files";
  fs::create_directories(android);
  engine::Application::SetPersistentDataPath(android.string());
  const std::string path =
      Eval<std::string>("U.CaptureScreenshot('', {width = 4, height = 4}, cam, 1, 1)");
  EXPECT_EQ(path, (temp.path() / "storage").string() + "/vantor.png");
  EXPECT_TRUE(fs::exists(path));
}

// Sends nine refused paths through three functions, 27 calls, then checks that both data folders
// do accept files.
TEST_F(LuaUtilCaptureTest, ScriptPathsStayInsideTheDataFolders) {
  auto cam = GameObject::Create("cam")->AddComponent<engine::Camera>();
  state.Set("cam", cam);
  // Its parent folder exists, so a capture wrongly let through would really create the file and
  // the check after the loop would see it.
  const std::string outside = (temp.path() / "outside.png").string();
  state.Set("outside", outside);
  // Each entry is a script expression, not a path: "outside" names the global set above, and the
  // doubled escapes leave one backslash or a NUL once both C++ and the script have read them.
  for (const char* path : {"outside", "persistent .. '/../x.png'", "persistent .. '/a/./x.png'",
                           "persistent .. '//x.png'", "'a\\\\b.png'", "'sub/../../x.png'",
                           "'/etc/x.png'", "persistent .. '/x\\0.png'", "'C:/x.png'"}) {
    for (const std::string& call :
         {std::string("U.CaptureScreenshot(") + path + ", {width = 2, height = 2}, cam, 1, 1)",
          std::string("U.DeleteFile(") + path + ")",
          std::string("U.DirectoryGetFiles(") + path + ", {})"}) {
      const std::string error = ErrorOf(call);
      EXPECT_FALSE(error.empty()) << call;
    }
  }
  EXPECT_FALSE(fs::exists(outside));
  // A relative path is taken inside the persistent folder, and the cache is a root too.
  Run("U.CaptureScreenshot('rel.png', {width = 2, height = 2}, cam, 1, 1)");
  Run("U.CaptureScreenshot(cache .. '/c.png', {width = 2, height = 2}, cam, 1, 1)");
  EXPECT_TRUE(fs::exists(fs::path(persistent) / "rel.png"));
  EXPECT_TRUE(fs::exists(fs::path(cache) / "c.png"));
  // A folder that does not exist fails after the capture, with the texture given back.
  const std::string error = ErrorOf(
      "U.CaptureScreenshot(persistent .. '/none/x.png', {width = 2, height = 2}, cam, 1, 1)");
  // The path itself is allowed, so the call gets as far as opening the file. That shows the
  // camera's target is cleared even when the capture ends in an error.
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
  EXPECT_FALSE(cam->targetTexture());
  // Without a camera the UI camera is used; without a UI root there is none.
  EXPECT_NE(ErrorOf("U.CaptureScreenshot('x.png', {width = 2, height = 2}, nil, 1, 1)")
                .find("CaptureScreenshot"),
            std::string::npos);
  // A width of 0 is a valid field for the rectangle, so it is the size check that refuses it,
  // before anything is rendered.
  EXPECT_NE(ErrorOf("U.CaptureScreenshot('x.png', {width = 0, height = 2}, cam, 1, 1)")
                .find("capture size"),
            std::string::npos);
}

TEST_F(LuaUtilCaptureTest, FilesAreListedFromKeyZeroAndDeleted) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"})
    temp.Write(std::string("data/list/") + name, "x");
  // The subfolder must not be listed: as a fourth entry it would take key 3 and overwrite the
  // "kept" value there.
  fs::create_directories(fs::path(persistent) / "list" / "sub");
  // Three files fill the keys 0 to 2. The names are gathered in a set before they are compared,
  // because a directory listing has no fixed order.
  Run(R"lua(
    files = {[3] = "kept", [10] = "kept"}
    U.DirectoryGetFiles(persistent .. "/list", files)
    assert(#files == 2 or #files == 3, "keys start at 0")
    local seen = {}
    for i = 0, 2 do seen[files[i]] = true end
    for _, n in ipairs({"a.txt", "b.txt", "c.txt"}) do assert(seen[persistent .. "/list/" .. n], n) end
    assert(files[3] == "kept" and files[10] == "kept", "keys from n upwards stay")
  )lua");
  EXPECT_NE(ErrorOf("U.DirectoryGetFiles(persistent .. '/missing', {})").find("DirectoryGetFiles"),
            std::string::npos);

  // The second name does not exist but its folder does, which must pass silently; a missing
  // folder, tried below, is an error.
  Run("U.DeleteFile(persistent .. '/list/a.txt'); U.DeleteFile(persistent .. '/list/none.txt')");
  EXPECT_FALSE(fs::exists(fs::path(persistent) / "list" / "a.txt"));
  EXPECT_NE(ErrorOf("U.DeleteFile(persistent .. '/nofolder/a.txt')").find("does not exist"),
            std::string::npos);
}

TEST_F(LuaUtilCaptureTest, FileGetCreateTimeCountsSecondsFromYearOneInLocalTime) {
  // Taken before the file is made, so the file's time should not be earlier. File stamps can lag
  // the clock a little, hence the -1 below, and 5 seconds leave room for a slow run.
  const std::time_t before = std::time(nullptr);
  temp.Write("data/made.txt", "x");
  const int ticks = Eval<int>("U.FileGetCreateTime(persistent .. '/made.txt')");
  // Works the value out again with the epoch written as a number, so a wrong constant in the
  // tested code would show.
  auto expected = [](long long unix_seconds) {
    std::tm local{};
    const std::time_t t = static_cast<std::time_t>(unix_seconds);
    localtime_r(&t, &local);
    const long long since_year_one = unix_seconds + local.tm_gmtoff + 62135596800LL;
    return static_cast<int>(static_cast<std::uint32_t>(since_year_one & 0xffffffffLL));
  };
  EXPECT_LE(static_cast<long long>(ticks) - expected(before), 5);
  EXPECT_GE(static_cast<long long>(ticks) - expected(before), -1);
  // 2025-01-01 00:00 local time is the example value of the tick count.
  std::tm newYear{};
  // tm_year counts from 1900, so 125 is 2025; the month stays 0 for January, and -1 lets mktime
  // decide about daylight saving.
  newYear.tm_year = 125;
  newYear.tm_mday = 1;
  newYear.tm_isdst = -1;
  // Holds in any time zone: mktime takes the local offset out and expected puts it back.
  EXPECT_EQ(expected(std::mktime(&newYear)), -553223040);
  // No file: 1601-01-01 00:00 UTC, in local time.
  EXPECT_EQ(Eval<int>("U.FileGetCreateTime(persistent .. '/none.txt')"), expected(-11644473600LL));
}

TEST_F(LuaUtilCaptureTest, Base64OrientationAndFlags) {
  struct Case {
    const char* bytes;
    const char* base64;
  };
  // The lengths cover no, one and two bytes left over, and the last case has a NUL, bytes above
  // 127 and both non-alphanumeric characters of the alphabet.
  for (const Case& c :
       {Case{"''", ""}, Case{"'f'", "Zg=="}, Case{"'fo'", "Zm8="}, Case{"'foo'", "Zm9v"},
        Case{"'foobar'", "Zm9vYmFy"}, Case{"'\\0\\255\\254'", "AP/+"}}) {
    EXPECT_EQ(Eval<std::string>(std::string("U.ConvertByteToBase64(") + c.bytes + ")"), c.base64)
        << c.bytes;
  }
  Run("U.SetScreenOrientation(1)");
  EXPECT_EQ(engine::Screen::orientation(), engine::ScreenOrientation::Portrait);
  // 9 lies above the accepted range of 1 to 5.
  EXPECT_NE(ErrorOf("U.SetScreenOrientation(9)").find("SetScreenOrientation"), std::string::npos);
  EXPECT_FALSE(Eval<bool>("U.PAVREL_EDITOR()"));
  EXPECT_EQ(Eval<bool>("U.isDebugBuild()"), engine::Application::isDebugBuild());
  EXPECT_EQ(Eval<float>("U.GetAxisScrollWheel()"), 0.0f);
}

TEST_F(LuaUtilCaptureTest, OpenStandbyProtectionReachesTheRunningSaver) {
  // No saver component has been added yet, so the call has to fail and name itself in the message.
  EXPECT_NE(ErrorOf("U.OpenStandbyProtection(true, 15, 0.2, 30)").find("OpenStandbyProtection"),
            std::string::npos);
  auto saver = GameObject::Create("Launcher")->AddComponent<StandbyProtection>();
  // The last three values all differ in kind or size, so swapped arguments would show up in the
  // fields below.
  Run("U.OpenStandbyProtection(true, 12, 0.25, 30)");
  EXPECT_TRUE(saver->isVaild);
  EXPECT_EQ(saver->protectFrame, 12);
  EXPECT_FLOAT_EQ(saver->protectBrightness, 0.25f);
  EXPECT_FLOAT_EQ(saver->MaxStandbyTime, 30.0f);
}

}  // namespace
}  // namespace Korvane

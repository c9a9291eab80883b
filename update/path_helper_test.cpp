/*
 * Checks the path rules (joining, URL encoding, bundle naming, the safe-path test, where a bundle
 * is read from) and the size, version and install-time helpers of CommTools. The pure text rules
 * run as tables of input and expected output, mostly with a trace so that a failure names its row.
 * Tests that need folders or stored values build an EngineWorld first, because the folder getters
 * keep what they first read until Reset. The BundleLocation tests share one manifest, installed as
 * the current source, and steer the result by writing files into the download folder.
 */
#include "update/path_helper.h"

#include <gtest/gtest.h>

#include <regex>

#include "engine/runtime/player_prefs.h"
#include "update/comm_tools.h"
#include "update/http_test_support.h"
#include "update/version_infos.h"

namespace Korvane {
namespace {

using namespace testing;

TEST(PathHelper, CombineDropsOneSlashEachSideAndLeavesEmptyPartsAlone) {
  struct Case {
    std::string a, b, want;
  };
  // In "a\" + "/b" the backslash becomes a slash, one slash goes from each side and the separator
  // is put back: "a/b". "x//" loses only one of its two slashes, so "x//y" keeps a double slash.
  // The first two rows keep their backslash, since an empty part returns the other one without any
  // conversion.
  for (const auto& c : std::vector<Case>{
           {"", "a\\b", "a\\b"},
           {"a\\b", "", "a\\b"},
           {"a\\", "/b", "a/b"},
           {"x//", "y", "x//y"},
           {"x", "//y", "x//y"},
           {"data/", "VersionInfos.vis", "data/VersionInfos.vis"},
           {"http://host/", "android", "http://host/android"},
       }) {
    SCOPED_TRACE(c.a + " + " + c.b);
    EXPECT_EQ(PathHelper::Combine(c.a, c.b), c.want);
  }
  EXPECT_EQ(PathHelper::ReplaceBackSlash("a\\b\\c"), "a/b/c");
}

TEST(PathHelper, UrlPathsEncodeEverySegmentAndKeepTheSlashes) {
  // The input is taken as plain text, so "%" is encoded as well: "c%3" becomes "c%253", and a path
  // that was already encoded would be encoded twice. Characters outside ASCII are encoded byte by
  // byte, so one three-byte UTF-8 character gives three escapes.
  for (const auto& [path, want] : std::vector<std::pair<std::string, std::string>>{
           {"standard assets/3rd/postprocessing.pavrel.bytes",
            "standard%20assets/3rd/postprocessing.pavrel.bytes"},
           {"a#1/b?2/c%3/d+e&f", "a%231/b%3F2/c%253/d%2Be%26f"},
           {"ui/\xE7\x95\x8C\xE9\x9D\xA2.pavrel.bytes", "ui/%E7%95%8C%E9%9D%A2.pavrel.bytes"},
           {"plain-name_1.2~x", "plain-name_1.2~x"},
       }) {
    EXPECT_EQ(PathHelper::EscapeUrlPath(path), want) << path;
  }
}

TEST(PathHelper, BundleNameOfAnAssetPath) {
  struct Case {
    std::string path;
    bool byFolder;
    std::string want;
  };
  // Only a dot in the last segment starts an extension, which is why "Res.v2" survives in the
  // third row. By folder, the whole file name is dropped, so "main.lua.bytes" and "Main.LUA" land
  // in the same bundle. "/root.png" has a slash but nothing before it, and counts as having no
  // folder.
  for (const auto& c : std::vector<Case>{
           {"Assets/Res/UI/Icon.png", false, "assets/res/ui/icon.pavrel.bytes"},
           {"Assets/Res/UI/Icon", false, "assets/res/ui/icon.pavrel.bytes"},
           {"Assets/Res.v2/UI/Icon", false, "assets/res.v2/ui/icon.pavrel.bytes"},
           {"Assets/Lua/game/main.lua.bytes", true, "assets/lua/game.pavrel.bytes"},
           {"Assets/Lua/Game/Main.LUA", true, "assets/lua/game.pavrel.bytes"},
           {"NoFolder.png", true, ""},
           {"/root.png", true, ""},
           {"", false, ""},
           {"", true, ""},
       }) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(PathHelper::GetBundleNameByAssetPath(c.path, c.byFolder), c.want);
  }
}

TEST(PathHelper, SafeRelativePaths) {
  // Dots are refused only as a whole segment, so "a..b" and ".hidden" pass.
  for (std::string_view ok : {"a", "assets/lua.pavrel.bytes", "a/b/c", "a..b/c", ".hidden/x"}) {
    SCOPED_TRACE(ok);
    EXPECT_TRUE(PathHelper::IsSafeRelativePath(ok));
  }
  // "a/" fails because the text after its last slash is an empty segment. The NUL case gives its
  // length of 3 explicitly: built from the bare literal, the view would stop at the NUL and hold
  // just "a", which passes.
  for (std::string_view bad : std::vector<std::string_view>{"", "/abs", "../x", "a/../b", "a/..", "./a", "a/./b", "a//b", "a/", "a\\b", "c:x",
        std::string_view("a\0b", 3), "..", "."}) {
    SCOPED_TRACE(std::string(bad));
    EXPECT_FALSE(PathHelper::IsSafeRelativePath(bad));
  }
}

TEST(PathHelper, FoldersComeFromTheEngine) {
  EngineWorld world;
  EXPECT_EQ(PathHelper::DataPath(), world.Data());
  EXPECT_EQ(PathHelper::P_AssetBundlePath(), world.Data() + "/AssetBundles");
  EXPECT_EQ(PathHelper::S_AssetBundlePath(),
            engine::Application::streamingAssetsPath() + "/AssetBundles");
  EXPECT_EQ(PathHelper::LuaDirPath(), engine::Application::dataPath() + "/../LuaProj/LuaScripts");

  // An empty persistent path selects the fallback built from the identifier. Reset has to come
  // after both setters and before the next read: DataPath was already read above and would still
  // return world.Data().
  engine::Application::SetPersistentDataPath("");
  engine::Application::SetIdentifier("com.example.game");
  PathHelper::Reset();
  EXPECT_EQ(PathHelper::DataPath(), "/data/data/com.example.game/files");
}

// A current manifest: "pkg" shipped, "dl" downloaded only, "merged" shipped
// then changed by a hot update (state 6), main bundle "AssetBundles" not in
// the record list.
class BundleLocation : public ::testing::Test {
 protected:
  void SetUp() override {
    manifest_ = std::make_shared<VersionInfos>();
    // Builds one listed record that differs from the others only in path and package state, the
    // two things the location rule depends on here.
    auto add = [&](const std::string& path, ABInPackageState state) {
      auto r = std::make_shared<ABRecord>(path, "h", std::string(32, 'a'), 10,
                                          std::vector<std::string>{"Default"});
      r->SetInPackage(state);
      manifest_->AddABRecord(r, false, false);
    };
    add("pkg.pavrel.bytes", ABInPackageState::InPackage);
    add("dl.pavrel.bytes", ABInPackageState::Add);
    // Two flags are combined, so a test for "shipped" has to look for the InPackage bit; comparing
    // the whole state with InPackage would miss this record.
    add("merged.pavrel.bytes", ABInPackageState::InPackage | ABInPackageState::Change);
    // The last argument is true only for this record, which makes it the main bundle instead of a
    // listed one. No package state is set on it.
    manifest_->AddABRecord(std::make_shared<ABRecord>("AssetBundles", "h", std::string(32, 'b'),
                                                      5, std::vector<std::string>{}),
                           false, true);
    // The lambda holds its own shared pointer, so the manifest stays alive for as long as the
    // source is installed, whatever happens to the fixture's member.
    PathHelper::SetCurrentVersionInfosSource([m = manifest_] { return m; });
  }

  // Members are built before SetUp runs, so the engine world already stands when the manifest
  // source is installed.
  EngineWorld world_;
  std::shared_ptr<VersionInfos> manifest_;
};

// Walks through the order of choice: first with no downloaded files, then with downloaded copies,
// then with the same copies during a cover install.
TEST_F(BundleLocation, DownloadedCopyWinsThenPackageThenNothing) {
  const std::string pkg = PathHelper::S_AssetBundlePath() + "/pkg.pavrel.bytes";
  EXPECT_EQ(PathHelper::GetBundlePathByBundleName("pkg.pavrel.bytes", true), pkg);
  EXPECT_EQ(PathHelper::GetBundlePathByBundleName("merged.pavrel.bytes", true),
            PathHelper::S_AssetBundlePath() + "/merged.pavrel.bytes");
  // The main bundle resolves to the package although no state marks it as shipped.
  EXPECT_EQ(PathHelper::GetBundlePathByBundleName("AssetBundles", true),
            PathHelper::S_AssetBundlePath() + "/AssetBundles");
  EXPECT_EQ(PathHelper::GetBundlePathByBundleName("dl.pavrel.bytes", false), "");

  // Only the disk changes here, not the manifest. The answers below change with it, so the
  // download folder is looked at again on a later call: "dl" goes from empty to a path.
  WriteFile(PathHelper::P_AssetBundlePath() + "/pkg.pavrel.bytes", "x");
  WriteFile(PathHelper::P_AssetBundlePath() + "/dl.pavrel.bytes", "x");
  EXPECT_EQ(PathHelper::GetBundlePathByBundleName("pkg.pavrel.bytes", true),
            PathHelper::P_AssetBundlePath() + "/pkg.pavrel.bytes");
  EXPECT_EQ(PathHelper::GetBundlePathByBundleName("dl.pavrel.bytes", true),
            PathHelper::P_AssetBundlePath() + "/dl.pavrel.bytes");

  // A cover install ignores downloaded copies.
  CommTools::SetIsCoverInstall(true);
  // Both downloaded files still exist. "pkg" falls back to its package copy, while "dl" was not
  // shipped and is left with no location.
  EXPECT_EQ(PathHelper::GetBundlePathByBundleName("pkg.pavrel.bytes", true), pkg);
  EXPECT_EQ(PathHelper::GetBundlePathByBundleName("dl.pavrel.bytes", false), "");
}

TEST_F(BundleLocation, MembershipErrorsAreLoggedOnlyWhenAsked) {
  engine::LogCapture log;
  EXPECT_FALSE(PathHelper::IsInPackage("dl.pavrel.bytes", false));
  EXPECT_FALSE(PathHelper::IsInPackage("none.pavrel.bytes", false));
  EXPECT_EQ(log.Entries().size(), 0u);

  // The two failures have different messages: "dl" has a record that is not marked as shipped,
  // "none" has no record at all.
  EXPECT_FALSE(PathHelper::IsInPackage("dl.pavrel.bytes", true));
  EXPECT_EQ(log.Count(engine::LogType::Error, "包名为 dl.pavrel.bytes 的资源未包含在首包内！"), 1);
  EXPECT_FALSE(PathHelper::IsInPackage("none.pavrel.bytes", true));
  EXPECT_EQ(log.Count(engine::LogType::Error, "未找到包名为 none.pavrel.bytes 的记录！"), 1);

  // A null source means there is no current manifest, so even "pkg", which was shipped according
  // to the fixture, is reported as not in the package.
  PathHelper::SetCurrentVersionInfosSource(nullptr);
  EXPECT_FALSE(PathHelper::IsInPackage("pkg.pavrel.bytes", true));
  EXPECT_EQ(log.Count(engine::LogType::Error, "版本信息为空！"), 1);
  EXPECT_EQ(PathHelper::GetBundlePathByBundleName("pkg.pavrel.bytes", false), "");
}

TEST_F(BundleLocation, NamesThatLeaveTheBundleFolderHaveNoLocation) {
  // A file just outside the download folder that a crafted name would reach.
  WriteFile(world_.Data() + "/secret.pavrel.bytes", "x");
  engine::LogCapture log;
  // One name for each way out: a parent segment, an absolute path, and parent segments written
  // with backslashes.
  for (std::string_view bad : {"../secret.pavrel.bytes", "/etc/passwd", "a\\..\\b"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(PathHelper::GetBundlePathByBundleName(bad, false), "");
  }
  // The calls pass errorLog as false, yet each refusal is logged, so three names give three
  // entries. The flag silences only a missing bundle.
  EXPECT_EQ(log.Count(engine::LogType::Error, "would leave the bundle folder"), 3);
}

TEST(CommTools, CountSize) {
  struct Case {
    std::int64_t size;
    std::string want;
  };
  // The unit is chosen before rounding: 1048575 is one byte short of 1 M, so it stays in K, and
  // 1023.999 is printed as "1024.00 K". G is the largest unit, so 5 * 2^40 bytes give 5120 G. A
  // negative size stays in bytes.
  for (const auto& c : std::vector<Case>{{0, "0.00 Byte"},
                                         {512, "512.00 Byte"},
                                         {1023, "1023.00 Byte"},
                                         {-5, "-5.00 Byte"},
                                         {1024, "1.00 K"},
                                         {1536, "1.50 K"},
                                         {1048575, "1024.00 K"},
                                         {1048576, "1.00 M"},
                                         {1073741823, "1024.00 M"},
                                         {1073741824, "1.00 G"},
                                         {5LL << 40, "5120.00 G"}}) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(CommTools::CountSize(c.size), c.want);
  }
}

TEST(CommTools, BaseVersionIsStoredOnFirstReadAndCached) {
  EngineWorld world;
  engine::Application::SetVersion("2.3.4");
  engine::LogCapture log;
  // Nothing is stored yet, so this read takes the application's version and writes it to the
  // preferences.
  EXPECT_EQ(CommTools::AppBaseVersion(), "2.3.4");
  EXPECT_EQ(engine::PlayerPrefs::GetString(CommTools::AppBaseVersionKey), "2.3.4");
  EXPECT_EQ(log.Count(engine::LogType::Log, "保存基础版本号 2.3.4"), 1);

  CommTools::SetAppBaseVersion("2.0.0");
  // Once a base version exists, a later change of the application's version no longer affects it.
  engine::Application::SetVersion("9.9.9");
  EXPECT_EQ(CommTools::AppBaseVersion(), "2.0.0");

  CommTools::Reset();  // a new process reads the stored value
  // The cached value is gone after Reset, so getting "2.0.0" shows that SetAppBaseVersion had also
  // written it to the preferences.
  EXPECT_EQ(CommTools::AppBaseVersion(), "2.0.0");
  EXPECT_EQ(log.Count(engine::LogType::Log, "存储基础版本为 : 2.0.0"), 1);
}

TEST(CommTools, VersionFollowsTheCurrentManifest) {
  EngineWorld world;
  engine::Application::SetVersion("1.2.0");
  // Without a manifest the application's own version is the answer.
  EXPECT_EQ(CommTools::Version(), "1.2.0");
  auto manifest = std::make_shared<VersionInfos>();
  manifest->m_Version = "1.2.7";
  PathHelper::SetCurrentVersionInfosSource([manifest] { return manifest; });
  EXPECT_EQ(CommTools::Version(), "1.2.7");
  // The call also leaves its result in mVersion.
  EXPECT_EQ(CommTools::mVersion, "1.2.7");
}

TEST(CommTools, InstallTimeIsAGeneralDateAndTime) {
  EngineWorld world;
  const std::string text = CommTools::GetGameAppInstallTime();
  // regex_match needs the whole text to fit, so extra characters at either end fail. Month, day
  // and hour may have one digit; minutes and seconds need two.
  EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d{4}/\d{1,2}/\d{1,2} \d{1,2}:\d{2}:\d{2})")))
      << text;
}

}  // namespace
}  // namespace Korvane

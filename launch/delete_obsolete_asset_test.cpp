// The first launch after an installation over an older application version
// deletes the downloaded bundles the new package makes obsolete, a batch per
// frame, and records the new base version; the next launch deletes nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/runtime/player_prefs.h"
#include "launch/launcher_test_support.h"
#include "launch/steps/early_steps.h"
#include "update/comm_tools.h"

namespace Korvane::testing {
namespace {

namespace fs = std::filesystem;
using Core::Launch::Runtime::DeleteObsoleteAsset;
using Core::Launch::Runtime::LauncherOperation;

std::string Record(const std::string& path) {
  return R"({"m_ABPath":")" + path +
         R"(","m_Hash":"h","m_MD5":"0123456789abcdef0123456789abcdef","m_AssetKinds":["Default"],"m_BundleSize":1,"m_InPackage":1})";
}

class DeleteObsoleteAssetTest : public LaunchTest {
 protected:
  // A downloaded manifest of `count` bundles that the package does not have,
  // of which those with `exists(i)` true are on disk, and an older base version.
  template <class Exists>
  void CoverInstall(int count, Exists exists) {
    std::string records;
    for (int i = 0; i < count; ++i) {
      const std::string path = "old/b" + std::to_string(i) + ".pavrel.bytes";
      records += (i ? "," : "") + Record(path);
      if (exists(i)) dir.Write("data/AssetBundles/" + path, "bundle");
    }
    dir.Write("data/VersionInfos.vis", R"({"m_Version":"0.9.0","m_Platform":"Android","m_ABRecords":[)" + records +
                                           R"(],"m_MainAssetBundle":)" + Record("old/main") + "}");
    engine::PlayerPrefs::SetString(CommTools::AppBaseVersionKey, "0.9.0");
    engine::PlayerPrefs::Save();
  }

  int Left(int count) const {
    int n = 0;
    for (int i = 0; i < count; ++i) n += fs::exists(dir.path() / ("data/AssetBundles/old/b" + std::to_string(i) + ".pavrel.bytes"));
    return n;
  }
};

TEST_F(DeleteObsoleteAssetTest, DeletesFiftyAFrameThenRecordsTheNewBaseVersion) {
  ASSERT_NO_FATAL_FAILURE(MakePackage());
  CoverInstall(120, [](int) { return true; });
  auto launcher = Launcher::Instance();
  launcher->Init();
  ASSERT_NE(launcher->CurrentStep(), nullptr);
  ASSERT_EQ(launcher->CurrentStep()->StepName(), "Korvane.Core.Launch.Runtime.DeleteObsoleteAsset");
  EXPECT_TRUE(launcher->ProgressUI());
  EXPECT_EQ(launcher->CurrentStep()->Total(), 121);  // the main bundle record comes last
  EXPECT_EQ(Left(120), 120);

  for (int left : {70, 20, 0}) {
    Frames(1);
    EXPECT_EQ(Left(120), left);
    ASSERT_NE(launcher->CurrentStep(), nullptr);
  }
  EXPECT_TRUE(fs::exists(dir.path() / "data/VersionInfos.vis"));
  Frames(1);  // the completion frame
  EXPECT_FALSE(fs::exists(dir.path() / "data/VersionInfos.vis"));
  EXPECT_EQ(CommTools::AppBaseVersion(), engine::Application::version());
  EXPECT_FALSE(CommTools::IsCoverInstall());
  EXPECT_EQ(Count("删除旧资源:"), 120);

  // The next launch: the base version is the application's, nothing goes.
  dir.Write("data/AssetBundles/old/b0.pavrel.bytes", "bundle");
  DeleteObsoleteAsset again;
  EXPECT_EQ(again.Init(false), LauncherOperation::NextStep);
  EXPECT_TRUE(fs::exists(dir.path() / "data/AssetBundles/old/b0.pavrel.bytes"));
}

TEST_F(DeleteObsoleteAssetTest, MissingFilesCostNoDeletionAndDoNotEndTheFrame) {
  ASSERT_NO_FATAL_FAILURE(MakePackage());
  CoverInstall(120, [](int i) { return i == 119; });
  auto launcher = Launcher::Instance();
  launcher->Init();
  ASSERT_EQ(launcher->CurrentStep()->StepName(), "Korvane.Core.Launch.Runtime.DeleteObsoleteAsset");
  Frames(1);
  // 119 missing files cost nothing; the one deletion after 120 entries ends
  // the frame, so the main bundle record waits for the next one.
  EXPECT_EQ(Left(120), 0);
  EXPECT_EQ(launcher->CurrentStep()->Current(), 120);
  EXPECT_EQ(Count("删除旧资源:"), 1);
  Frames(1);
  EXPECT_EQ(launcher->CurrentStep()->Current(), 121);
  Frames(1);  // the completion frame: the launch runs on to the scripts
  EXPECT_EQ(launcher->CurrentStep(), nullptr);
  EXPECT_EQ(Lines("VantorStart: demo start script running"), 1);
}

TEST_F(DeleteObsoleteAssetTest, AnUnreadableDownloadedManifestDropsTheWholeBundleFolder) {
  ASSERT_NO_FATAL_FAILURE(MakePackage());
  CoverInstall(3, [](int) { return true; });
  dir.Write("data/VersionInfos.vis", "not a manifest");
  auto launcher = Launcher::Instance();
  launcher->Init();
  EXPECT_FALSE(fs::exists(dir.path() / "data/AssetBundles"));
  EXPECT_EQ(CommTools::AppBaseVersion(), engine::Application::version());
  Frames(2);
  EXPECT_EQ(Lines("VantorStart: demo start script running"), 1);
}

}  // namespace
}  // namespace Korvane::testing

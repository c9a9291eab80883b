#include "update/hot_update/hot_update_install.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "update/hot_update_test_support.h"
#include "update/http_test_support.h"

namespace Korvane::hot_update_test {
namespace {

using Package::Runtime::HotUpdateInstall;

// Thrown by the observer where a real process would have been killed: the
// installation code has no handler that could tidy up after it.
struct Killed : std::runtime_error {
  Killed() : std::runtime_error("killed") {}
};

class HotUpdateInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bundles = fs::path(world.Data()) / "AssetBundles";
    staging = fs::path(HotUpdateInstall::StagingDir());
    // Old content in place; the new files staged under their MD5.
    WriteFile(bundles / "a.pavrel.bytes", "old a");
    WriteFile(bundles / "dir/b.pavrel.bytes", "old b");
    WriteFile(bundles / "gone.pavrel.bytes", "old gone");
    for (const std::string content : {"new a", "new b", "twin"})
      WriteFile(staging / Md5(content), content);
    plan.manifestText =
        MakeManifest("1.0.1", {{"a.pavrel.bytes", "new a"}}, "main", false)->ToJson();
    plan.files = {{"a.pavrel.bytes", Md5("new a"), false},
                  {"dir/b.pavrel.bytes", Md5("new b"), false},
                  {"gone.pavrel.bytes", "", true},
                  {"t1.pavrel.bytes", Md5("twin"), false},
                  {"deep/t2.pavrel.bytes", Md5("twin"), false}};
  }

  void ExpectInstalled() const {
    EXPECT_EQ(ReadFile(bundles / "a.pavrel.bytes"), "new a");
    EXPECT_EQ(ReadFile(bundles / "dir/b.pavrel.bytes"), "new b");
    EXPECT_FALSE(fs::exists(bundles / "gone.pavrel.bytes"));
    EXPECT_EQ(ReadFile(bundles / "t1.pavrel.bytes"), "twin");
    EXPECT_EQ(ReadFile(bundles / "deep/t2.pavrel.bytes"), "twin");
    EXPECT_EQ(ReadFile(fs::path(world.Data()) / "VersionInfos.vis"), plan.manifestText);
    EXPECT_FALSE(fs::exists(staging));
    EXPECT_FALSE(fs::exists(HotUpdateInstall::JournalPath()));
    ExpectNoSpareFiles();
  }

  // The content from before the installation, whole.
  void ExpectOld() const {
    EXPECT_EQ(ReadFile(bundles / "a.pavrel.bytes"), "old a");
    EXPECT_EQ(ReadFile(bundles / "dir/b.pavrel.bytes"), "old b");
    EXPECT_EQ(ReadFile(bundles / "gone.pavrel.bytes"), "old gone");
    EXPECT_FALSE(fs::exists(bundles / "t1.pavrel.bytes"));
    EXPECT_FALSE(fs::exists(bundles / "deep/t2.pavrel.bytes"));
    EXPECT_EQ(ReadFile(fs::path(world.Data()) / "VersionInfos.vis"), kOldManifest);
    EXPECT_FALSE(fs::exists(fs::path(world.Data()) / "VersionInfos.vis.writing"));
    EXPECT_TRUE(fs::exists(HotUpdateInstall::JournalPath()));
    ExpectNoSpareFiles();
  }

  void ExpectNoSpareFiles() const {
    for (const auto& entry : fs::recursive_directory_iterator(bundles)) {
      EXPECT_FALSE(entry.path().string().ends_with(".installing")) << entry.path();
      EXPECT_FALSE(entry.path().string().ends_with(".replaced")) << entry.path();
    }
  }

  static constexpr const char* kOldManifest = "the old manifest";

  testing::EngineWorld world;
  fs::path bundles;
  fs::path staging;
  HotUpdateInstall::Plan plan;
};

TEST_F(HotUpdateInstallTest, AnInstallationCutOffAnywhereIsCompletedByRecover) {
  std::vector<std::string> points = {"install:committed"};
  for (std::size_t i = 0; i < plan.files.size(); ++i)
    points.push_back("install:file:" + std::to_string(i));
  points.push_back("install:manifest");

  for (const std::string& stop : points) {
    SCOPED_TRACE(stop);
    SetUp();
    fs::remove(fs::path(world.Data()) / "VersionInfos.vis");
    const auto killAt = [&](std::string_view point) {
      if (point == stop) throw Killed();
    };
    ASSERT_TRUE(HotUpdateInstall::Commit(plan, nullptr));
    try {
      killAt("install:committed");
      HotUpdateInstall::Apply(plan, killAt);
      FAIL() << "not interrupted";
    } catch (const Killed&) {
    }
    EXPECT_TRUE(fs::exists(HotUpdateInstall::JournalPath()));

    // The next launch; a second one then finds nothing to do.
    EXPECT_TRUE(HotUpdateInstall::Recover(nullptr));
    ExpectInstalled();
    EXPECT_FALSE(HotUpdateInstall::Recover(nullptr));
    ExpectInstalled();
  }
}

TEST_F(HotUpdateInstallTest, RecoveryThatIsItselfCutOffIsCompletedByTheNextOne) {
  ASSERT_TRUE(HotUpdateInstall::Commit(plan, nullptr));
  EXPECT_THROW(HotUpdateInstall::Apply(plan,
                                       [](std::string_view p) {
                                         if (p == "install:file:1") throw Killed();
                                       }),
               Killed);
  EXPECT_THROW(HotUpdateInstall::Recover([](std::string_view p) {
                 if (p == "install:file:3") throw Killed();
               }),
               Killed);
  EXPECT_TRUE(HotUpdateInstall::Recover(nullptr));
  ExpectInstalled();
}

TEST_F(HotUpdateInstallTest, ANeverDownloadedFileLeavesNoOldContentUnderTheNewManifest) {
  fs::remove(staging / Md5("new b"));
  ASSERT_TRUE(HotUpdateInstall::Commit(plan, nullptr));
  EXPECT_TRUE(HotUpdateInstall::Apply(plan, nullptr));
  EXPECT_EQ(ReadFile(bundles / "a.pavrel.bytes"), "new a");
  // Old b would pass for new b in the next asset check: it goes, and the
  // check finds the bundle missing.
  EXPECT_FALSE(fs::exists(bundles / "dir/b.pavrel.bytes"));
}

TEST_F(HotUpdateInstallTest, AJournalThatCannotBeTrustedIsDroppedWithoutTouchingAnything) {
  const std::vector<std::string> journals = {
      "{not json",
      R"({"manifest":"{}","files":[{"path":"../../etc/x","md5":"0123456789abcdef0123456789abcdef","remove":false}]})",
      R"({"manifest":"not a manifest","files":[]})",
      R"({"manifest":"{}","files":[{"path":"a.pavrel.bytes","md5":"../x","remove":false}]})",
  };
  for (const auto& text : journals) {
    SCOPED_TRACE(text);
    WriteFile(HotUpdateInstall::JournalPath(), text);
    EXPECT_FALSE(HotUpdateInstall::Recover(nullptr));
    EXPECT_FALSE(fs::exists(HotUpdateInstall::JournalPath()));
    EXPECT_EQ(ReadFile(bundles / "a.pavrel.bytes"), "old a");
    EXPECT_TRUE(fs::exists(staging / Md5("new a")));
    EXPECT_FALSE(fs::exists(fs::path(world.Data()) / "VersionInfos.vis"));
  }
  // A journal write that never finished is not a commit.
  WriteFile(HotUpdateInstall::JournalPath() + ".writing", "{\"manifest\":");
  EXPECT_FALSE(HotUpdateInstall::Recover(nullptr));
  EXPECT_FALSE(fs::exists(HotUpdateInstall::JournalPath() + ".writing"));
  EXPECT_EQ(ReadFile(bundles / "a.pavrel.bytes"), "old a");
}

// A destination that cannot be written (a file where a bundle folder should
// be, a folder where a bundle file should be) stops the installation before
// anything that runs has changed; the journal stays for a later launch.
TEST_F(HotUpdateInstallTest, AnUnwritableDestinationChangesNothingAndALaterRecoverInstalls) {
  const std::vector<std::pair<std::string, bool>> blockers = {{"deep", false},
                                                              {"t1.pavrel.bytes", true}};
  for (const auto& [blocker, isFolder] : blockers) {
    SCOPED_TRACE(blocker);
    fs::remove_all(bundles);
    SetUp();
    fs::remove(fs::path(world.Data()) / "VersionInfos.vis");
    if (isFolder) {
      fs::create_directories(bundles / blocker / "x");
    } else {
      WriteFile(bundles / blocker, "in the way");
    }
    ASSERT_TRUE(HotUpdateInstall::Commit(plan, nullptr));
    std::vector<std::string> points;
    std::string why;
    EXPECT_FALSE(HotUpdateInstall::Apply(
        plan, [&](std::string_view p) { points.emplace_back(p); }, &why));
    EXPECT_NE(why.find(isFolder ? "t1.pavrel.bytes" : "deep/t2.pavrel.bytes"), std::string::npos)
        << why;
    EXPECT_TRUE(points.empty());
    EXPECT_EQ(ReadFile(bundles / "a.pavrel.bytes"), "old a");
    EXPECT_EQ(ReadFile(bundles / "dir/b.pavrel.bytes"), "old b");
    EXPECT_EQ(ReadFile(bundles / "gone.pavrel.bytes"), "old gone");
    EXPECT_FALSE(fs::exists(fs::path(world.Data()) / "VersionInfos.vis"));
    EXPECT_FALSE(fs::exists(fs::path(world.Data()) / "VersionInfos.vis.writing"));
    EXPECT_TRUE(fs::exists(HotUpdateInstall::JournalPath()));
    for (const auto& entry : fs::recursive_directory_iterator(bundles))
      EXPECT_FALSE(entry.path().string().ends_with(".installing")) << entry.path();

    // Still blocked at the next launch: kept again. Then unblocked.
    EXPECT_FALSE(HotUpdateInstall::Recover(nullptr));
    EXPECT_TRUE(fs::exists(HotUpdateInstall::JournalPath()));
    fs::remove_all(bundles / blocker);
    EXPECT_TRUE(HotUpdateInstall::Recover(nullptr));
    ExpectInstalled();
  }
}

// Something that makes one step of the second pass fail for real, planted
// just before that step runs.
struct Obstacle {
  std::string what;
  std::size_t file;  // the obstacle goes in before this file is replaced
  std::function<void(const fs::path& bundles, const fs::path& data)> plant;
};

std::vector<Obstacle> SecondPassObstacles() {
  const auto noPrepared = [](std::string path) {
    return [path](const fs::path& bundles, const fs::path&) {
      fs::remove(bundles / (path + ".installing"));
    };
  };
  const auto folderAtKept = [](std::string path) {
    return [path](const fs::path& bundles, const fs::path&) {
      fs::create_directories(bundles / (path + ".replaced") / "x");
    };
  };
  return {
      {"the first replace", 0, noPrepared("a.pavrel.bytes")},
      {"keeping the first old file", 0, folderAtKept("a.pavrel.bytes")},
      {"a replace after another", 1, noPrepared("dir/b.pavrel.bytes")},
      {"keeping a removed file", 2, folderAtKept("gone.pavrel.bytes")},
      {"a new file after a removal", 3, noPrepared("t1.pavrel.bytes")},
      {"the last file", 4, noPrepared("deep/t2.pavrel.bytes")},
      {"the manifest", 5,
       [](const fs::path&, const fs::path& data) { fs::remove(data / "VersionInfos.vis.writing"); }},
  };
}

void Unplant(const fs::path& bundles) {
  std::vector<fs::path> kept;
  for (const auto& entry : fs::recursive_directory_iterator(bundles))
    if (entry.path().string().ends_with(".replaced") && entry.is_directory()) kept.push_back(entry.path());
  for (const auto& p : kept) fs::remove_all(p);
}

// A failure at any step of the second pass puts every replaced or removed
// file back and takes the new ones away: the old set runs whole, with its
// manifest, and the journal stays for the next start, which installs.
TEST_F(HotUpdateInstallTest, AFailureAtAnyStepOfTheSecondPassPutsTheOldSetBack) {
  for (const Obstacle& o : SecondPassObstacles()) {
    SCOPED_TRACE(o.what);
    fs::remove_all(bundles);
    SetUp();
    WriteFile(fs::path(world.Data()) / "VersionInfos.vis", kOldManifest);
    ASSERT_TRUE(HotUpdateInstall::Commit(plan, nullptr));
    const std::string at = o.file < plan.files.size()
                               ? "install:replace:" + std::to_string(o.file)
                               : "install:file:" + std::to_string(plan.files.size() - 1);
    std::vector<std::string> points;
    std::string why;
    EXPECT_FALSE(HotUpdateInstall::Apply(
        plan,
        [&](std::string_view p) {
          points.emplace_back(p);
          if (p == at) o.plant(bundles, world.Data());
        },
        &why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(std::count(points.begin(), points.end(), "install:manifest"), 0);
    Unplant(bundles);
    ExpectOld();

    EXPECT_TRUE(HotUpdateInstall::Recover(nullptr));
    ExpectInstalled();
  }
}

// The same failure at every start: each start puts the old set back and
// keeps the journal, also when the first attempt was cut off halfway and had
// already replaced files; once the obstacle is gone the next start installs.
TEST_F(HotUpdateInstallTest, AFailureThatPersistsAcrossStartsRunsTheOldSetEachTime) {
  for (const bool cutOffFirst : {false, true}) {
    SCOPED_TRACE(cutOffFirst ? "first attempt cut off after two files" : "first attempt fails");
    fs::remove_all(bundles);
    SetUp();
    WriteFile(fs::path(world.Data()) / "VersionInfos.vis", kOldManifest);
    ASSERT_TRUE(HotUpdateInstall::Commit(plan, nullptr));
    const auto blocked = [&](std::string_view p) {
      if (p == "install:replace:3") fs::remove(bundles / "t1.pavrel.bytes.installing");
    };
    if (cutOffFirst) {
      EXPECT_THROW(HotUpdateInstall::Apply(plan,
                                           [](std::string_view p) {
                                             if (p == "install:file:2") throw Killed();
                                           }),
                   Killed);
      EXPECT_EQ(ReadFile(bundles / "a.pavrel.bytes"), "new a");
    } else {
      EXPECT_FALSE(HotUpdateInstall::Apply(plan, blocked));
      ExpectOld();
    }
    for (int start = 0; start < 2; ++start) {
      SCOPED_TRACE("start " + std::to_string(start));
      EXPECT_FALSE(HotUpdateInstall::Recover(blocked));
      ExpectOld();
    }
    EXPECT_TRUE(HotUpdateInstall::Recover(nullptr));
    ExpectInstalled();
  }
}

}  // namespace
}  // namespace Korvane::hot_update_test

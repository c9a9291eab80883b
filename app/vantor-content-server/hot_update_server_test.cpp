// The hot update end to end against the real vantor-content-server, with
// content packed and signed by the real vantor-pack.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <stdexcept>
#include <utility>

#include "app/vantor-content-server/content_server_test_support.h"
#include "engine/runtime/application.h"
#include "update/hot_update/hot_update_install.h"

namespace Korvane::hot_update_test {
namespace {

const std::string kV1 = "1.0.0";
const std::string kV2 = "1.0.1";
constexpr const char* kDriverEnv = "VANTOR_HOTUPDATE_DRIVER";

// Version 1 (the package's) and version 2: lua/game and ui changed, data is
// new, lua and config are the same.
void WriteSource(const fs::path& src, bool v2) {
  WriteFile(src / "Assets/Lua/VantorStart.lua.bytes", "print('start')\n");
  WriteFile(src / "Assets/Lua/game/main.lua.bytes",
            v2 ? "return { level = 2, name = 'second' }\n" : "return { level = 1 }\n");
  WriteFile(src / "Assets/UI/panel.json", v2 ? R"({"title":"Two","w":640})" : R"({"title":"One"})");
  WriteFile(src / "Assets/Config/base.txt", "base settings\n");
  if (v2) WriteFile(src / "Assets/Data/table.json", R"([{"id":1},{"id":2},{"id":3}])");
}

class HotUpdateServerTest : public ServedContentTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(PackExe())) << PackExe() << " is missing: build vantor-pack";
    WriteSource(dir.path() / "src1", false);
    WriteSource(dir.path() / "src2", true);
    key.WritePrivatePem(dir.path() / "key.pem");
    Pack("src1", package / "StreamingAssets", kV1, false);
    Pack("src1", root, kV1, true);
    Pack("src2", root, kV2, true);
    server = std::make_unique<ContentServer>(root);
    WriteConfig(package, Config());
    v2 =
        VersionInfos::GetVersionInfos((root / "android" / kV2 / "VersionInfos.vis").string(), true);
  }

  void Pack(const std::string& src, const fs::path& out, const std::string& version, bool server) {
    std::vector<std::string> args{
        "--src", (dir.path() / src).string(), "--out", out.string(), "--version", version};
    if (server) {
      args.push_back("--server");
      args.push_back("--sign-key");
      args.push_back((dir.path() / "key.pem").string());
    }
    ASSERT_EQ(RunProgram(PackExe(), args).status, 0);
  }

  static std::string BundleUrlPath(const std::string& version, const std::string& bundle) {
    return "/android/" + version + "/AssetBundles/" + bundle;
  }
  // What version 2 brings over version 1, main bundle last.
  std::vector<std::string> Changed() const {
    return {"data.pavrel.bytes", "lua/game.pavrel.bytes", "ui.pavrel.bytes", "AssetBundles"};
  }
  std::int64_t SizeOf(const std::vector<std::string>& bundles) const {
    std::int64_t total = 0;
    for (const auto& b : bundles) {
      const ABRecordPtr r = b == "AssetBundles" ? v2->MainAssetBundle() : v2->PathMap().Find(b);
      total += r->BundleSize();
    }
    return total;
  }
  std::string Md5Of(const std::string& bundle) const {
    return bundle == "AssetBundles" ? v2->MainAssetBundle()->MD5()
                                    : v2->PathMap().Find(bundle)->MD5();
  }

  // The data folder after a completed update: the local manifest is version
  // 2, every bundle is found with the MD5 its record names, nothing is left
  // staged or half installed.
  void ExpectUpdated(const fs::path& dataDir) const {
    auto local = VersionInfos::GetVersionInfos((dataDir / "VersionInfos.vis").string(), true);
    ASSERT_TRUE(local);
    EXPECT_EQ(local->Version(), kV2);
    std::vector<ABRecordPtr> records = local->ABRecords();
    records.push_back(local->MainAssetBundle());
    for (const auto& r : records) {
      const fs::path downloaded = dataDir / "AssetBundles" / r->ABPath();
      const fs::path shipped = package / "StreamingAssets/AssetBundles" / r->ABPath();
      const fs::path file = fs::exists(downloaded) ? downloaded : shipped;
      EXPECT_EQ(FileMd5(file), r->MD5()) << r->ABPath();
      EXPECT_EQ(FileMd5(file), Md5Of(r->ABPath())) << r->ABPath() << " is not version 2";
    }
    EXPECT_FALSE(fs::exists(dataDir / "DownloadAssetTemp"));
    EXPECT_FALSE(fs::exists(dataDir / "HotUpdateInstall.json"));
    for (const auto& entry : fs::recursive_directory_iterator(dataDir / "AssetBundles")) {
      EXPECT_FALSE(entry.path().string().ends_with(".installing")) << entry.path();
      EXPECT_FALSE(entry.path().string().ends_with(".replaced")) << entry.path();
    }
  }

  // Nothing of an update reached the data folder. A run that trusted the
  // newer manifest has written it as the hotfix manifest for the scripts.
  void ExpectNothingInstalled(const fs::path& dataDir, bool manifestTrusted = false) const {
    EXPECT_FALSE(fs::exists(dataDir / "VersionInfos.vis"));
    EXPECT_EQ(fs::exists(dataDir / "HotfixVersionInfos.vis"), manifestTrusted);
    std::error_code ec;
    EXPECT_TRUE(!fs::exists(dataDir / "AssetBundles") ||
                fs::is_empty(dataDir / "AssetBundles", ec));
  }

  int BundleRequests(const std::string& bundle) const {
    return server->RequestsOf(BundleUrlPath(kV2, bundle));
  }

  // Serves version 2's manifest as edit leaves it, signed with the good key;
  // answers the manifest text and signature that were served before.
  std::pair<std::string, std::string> ServeSignedManifest(
      const std::function<void(VersionInfos&)>& edit) {
    const fs::path base = root / "android" / kV2;
    std::pair<std::string, std::string> before{ReadFile(base / "VersionInfos.vis"),
                                               ReadFile(base / "VersionInfos.vis.sig")};
    auto manifest = VersionInfos::AnalysisVersionInfos(before.first, true);
    if (!manifest) throw std::runtime_error("version 2's manifest does not read");
    edit(*manifest);
    const std::string text = manifest->ToJson();
    WriteFile(base / "VersionInfos.vis", text);
    WriteFile(base / "VersionInfos.vis.sig", key.Sign(text));
    return before;
  }

  std::shared_ptr<VersionInfos> v2;
};

TEST_F(HotUpdateServerTest, ContentUpdateInstallsOnceAndTheNextLaunchFindsNothingToDo) {
  {
    auto w = World();
    w->Launch();
    ASSERT_TRUE(w->PumpToPanelOrEnd());
    const PanelMessage& ask = w->panels.back();
    EXPECT_EQ(ask.panelId, VersionControl::ConfirmPanelId);
    EXPECT_EQ(ask.content, "DOWNLOAD_TIPS WIFI_NETWORK " + CommTools::CountSize(SizeOf(Changed())));
    EXPECT_EQ(ask.ok, "UPDATE");
    EXPECT_EQ(ask.cancel, "QUIT");
    EXPECT_EQ(w->vc->CurrentStep(), EStep::Download);
    EXPECT_EQ(w->vc->CurrentProgress(), 0);
    EXPECT_EQ(w->vc->Total(), SizeOf(Changed()));

    w->Press();
    ASSERT_TRUE(w->PumpUntil([&] { return w->vc->CurrentStep() == EStep::Reboot; }))
        << w->LogText();
    EXPECT_EQ(w->panels.size(), 1u);
    EXPECT_EQ(w->CountPoints("Game_Start_Update"), 1);
    EXPECT_EQ(w->CountPoints("Game_End_Update"), 1);
    EXPECT_EQ(CommTools::Version(), kV2);
  }
  for (const auto& bundle : Changed()) EXPECT_EQ(BundleRequests(bundle), 1) << bundle;
  EXPECT_EQ(BundleRequests("lua.pavrel.bytes"), 0);
  EXPECT_EQ(BundleRequests("config.pavrel.bytes"), 0);
  ExpectUpdated(data);
  EXPECT_EQ(ReadFile(data / "HotfixVersionInfos.vis"),
            ReadFile(root / "android" / kV2 / "VersionInfos.vis"));

  // The next launch: one version query, one manifest (with its signature),
  // no download, no question.
  const auto before = server->Requests();
  {
    auto w = World();
    w->Launch();
    EXPECT_FALSE(w->PumpToPanelOrEnd());
    EXPECT_EQ(w->vc->CurrentStep(), EStep::Finish);
    EXPECT_EQ(w->vc->Total(), 0);
    EXPECT_EQ(CommTools::Version(), kV2);
    EXPECT_EQ(PathHelper::GetBundlePathByBundleName("ui.pavrel.bytes", false),
              PathHelper::P_AssetBundlePath() + "/ui.pavrel.bytes");
    EXPECT_EQ(PathHelper::GetBundlePathByBundleName("lua.pavrel.bytes", false),
              PathHelper::S_AssetBundlePath() + "/lua.pavrel.bytes");
  }
  std::map<std::string, int> delta;
  for (const auto& [path, n] : server->Requests()) {
    const int was = before.count(path) ? before.at(path) : 0;
    if (n != was) delta[path] = n - was;
  }
  const std::map<std::string, int> expected{{"/version", 1},
                                            {"/android/1.0.1/VersionInfos.vis", 1},
                                            {"/android/1.0.1/VersionInfos.vis.sig", 1}};
  EXPECT_EQ(delta, expected);
}

struct QueryFault {
  std::string fault;
  int code;
};

TEST_F(HotUpdateServerTest, VersionQueryFailuresOpenTheErrorPanelWithTheirCodeAndRetry) {
  const std::vector<QueryFault> cases = {
      {"version-fault error*1", 100003},
      {"version-fault not-json*1", 100002},
      {"version-fault no-cdnlist*1", 100004},
      {"version-fault version:1.0*1", 100005},
      {"version-fault version:1.x.1*1", 100006},
      {"version-fault version:1.0.x*1", 100006},
      // Every attempt of the query fails: 110000 + HttpError (7) + 10 x 500.
      {"version-fault status:500*3", 115007},
      // An empty answer is a failed attempt to the HTTP client: state
      // Successful (1) with status 200.
      {"version-fault empty*3", 112001},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    server->Fault(c.fault);
    const int queriesBefore = server->RequestsOf("/version");
    auto w = World(dir.path() /
                   ("data-" + std::to_string(c.code) + "-" + std::to_string(&c - cases.data())));
    w->Launch();
    ASSERT_TRUE(w->PumpToPanelOrEnd());
    EXPECT_EQ(w->panels.back().content, "GET_VERSION_FAILED\n" + std::to_string(c.code));
    EXPECT_EQ(w->panels.back().ok, "RETRY");
    EXPECT_EQ(w->panels.back().cancel, "QUIT");
    EXPECT_EQ(w->vc->CurrentStep(), EStep::GetVersion);

    // The fault is spent: the same query again goes on to the download.
    w->Press();
    ASSERT_TRUE(w->PumpToPanelOrEnd());
    EXPECT_TRUE(w->panels.back().content.starts_with("DOWNLOAD_TIPS")) << w->panels.back().content;
    EXPECT_EQ(w->CountPoints("Game_Check_Update", "GetVersion"), 2);
    EXPECT_GE(server->RequestsOf("/version") - queriesBefore, 2);
  }
}

TEST_F(HotUpdateServerTest, VersionComparisonDecidesBeforeAnyManifestIsFetched) {
  {
    // The application itself is too old: only quit is offered.
    server->Fault("version-fault version:1.1.0*1");
    auto w = World();
    w->Launch();
    ASSERT_TRUE(w->PumpToPanelOrEnd());
    EXPECT_EQ(w->panels.back().content, "UPDATE_APP");
    EXPECT_EQ(w->panels.back().ok, "QUIT");
    EXPECT_FALSE(w->panels.back().cancel);
    EXPECT_EQ(w->vc->CurrentStep(), EStep::GetVersion);
    w->Press();
    EXPECT_TRUE(engine::Application::QuitRequested());
  }
  {
    // The client is newer than the server.
    server->Fault("version-fault version:0.9.9*1");
    auto w = World();
    w->Launch();
    EXPECT_FALSE(w->PumpToPanelOrEnd());
    EXPECT_EQ(w->vc->CurrentStep(), EStep::Finish);
  }
  EXPECT_EQ(server->RequestsOf("/android/1.1.0/VersionInfos.vis"), 0);
  EXPECT_EQ(server->RequestsOf("/android/0.9.9/VersionInfos.vis"), 0);
  ExpectNothingInstalled(data);
}

TEST_F(HotUpdateServerTest, UnreachableVersionServerOpensThePanelWithTheClientsState) {
  nlohmann::json config = Config();
  config["HotUpdateURL"] = testing::DeadUrl("/version");
  WriteConfig(package, config);
  auto w = World();
  w->Launch();
  ASSERT_TRUE(w->PumpToPanelOrEnd());
  // The client reports a POST to a closed port as GetRequestStreamError (4).
  EXPECT_EQ(w->panels.back().content, "GET_VERSION_FAILED\n110004");
  EXPECT_EQ(w->CountPoints("Game_Check_Update", "GetVersionFailed"), 1);
  EXPECT_TRUE(w->Logged("获取最新版本号失败，4，"));
}

TEST_F(HotUpdateServerTest, ManifestFetchFailuresCarryStateAndHttpStatus) {
  const std::vector<QueryFault> cases = {
      {"status /android/1.0.1/VersionInfos.vis=404*3", 214047},
      {"status /android/1.0.1/VersionInfos.vis=500*3", 215007},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    server->Fault(c.fault);
    auto w = World(dir.path() / ("data-" + std::to_string(c.code)));
    w->Launch();
    ASSERT_TRUE(w->PumpToPanelOrEnd());
    EXPECT_EQ(w->panels.back().content, "GET_VERSIONINFOS_FAILED\n" + std::to_string(c.code));
    EXPECT_EQ(w->panels.back().ok, "RETRY");
    EXPECT_EQ(w->panels.back().cancel, "QUIT");
    EXPECT_EQ(w->vc->CurrentStep(), EStep::GetUpdateInfos);
    EXPECT_EQ(w->CountPoints("Game_Check_Update", "GetVersionInfoFailed"), 1);
    w->Press();
    ASSERT_TRUE(w->PumpToPanelOrEnd());
    EXPECT_TRUE(w->panels.back().content.starts_with("DOWNLOAD_TIPS"));
    EXPECT_EQ(w->CountPoints("Game_Check_Update", "GetVersionInfos"), 2);
  }
}

TEST_F(HotUpdateServerTest, CorruptedBundleIsOfferedAgainAndInstalledOnRetry) {
  const std::string ui = "ui.pavrel.bytes";
  server->Fault("corrupt " + BundleUrlPath(kV2, ui) + "*1");
  auto w = World();
  w->Launch();
  ASSERT_TRUE(w->PumpToPanelOrEnd());
  w->Press();
  ASSERT_TRUE(w->PumpToPanelOrEnd());
  EXPECT_EQ(w->panels.back().content,
            "REDOWNLOAD_TIPS 1 " + CommTools::CountSize(SizeOf({ui})) + " WIFI_NETWORK");
  EXPECT_EQ(w->panels.back().ok, "RETRY");
  EXPECT_EQ(w->vc->CurrentStep(), EStep::Download);
  EXPECT_TRUE(w->Logged("文件下载失败:" + Md5Of(ui) + ",错误码:Md5Error"));
  EXPECT_FALSE(fs::exists(data / "DownloadAssetTemp" / Md5Of(ui)));
  EXPECT_FALSE(fs::exists(data / "VersionInfos.vis"));

  w->Press();
  ASSERT_TRUE(w->PumpUntil([&] { return w->vc->CurrentStep() == EStep::Reboot; }));
  EXPECT_EQ(BundleRequests(ui), 2);
  for (const auto& bundle : Changed())
    if (bundle != ui) {
      EXPECT_EQ(BundleRequests(bundle), 1) << bundle;
    }
  ExpectUpdated(data);
}

TEST_F(HotUpdateServerTest, StagedFilesAreCheckedAndOnlyGoodOnesAreKept) {
  // A complete, good staged file and one whose content does not match its
  // name (left by a process killed before it checked it).
  WriteFile(data / "DownloadAssetTemp" / Md5Of("ui.pavrel.bytes"),
            ReadFile(root / "android" / kV2 / "AssetBundles/ui.pavrel.bytes"));
  WriteFile(data / "DownloadAssetTemp" / Md5Of("lua/game.pavrel.bytes"), "not the bundle");
  auto w = World();
  w->Launch();
  ASSERT_TRUE(w->PumpToPanelOrEnd());
  const std::vector<std::string> left = {"data.pavrel.bytes", "lua/game.pavrel.bytes",
                                         "AssetBundles"};
  EXPECT_EQ(w->panels.back().content,
            "DOWNLOAD_TIPS WIFI_NETWORK " + CommTools::CountSize(SizeOf(left)));
  w->Press();
  ASSERT_TRUE(w->PumpUntil([&] { return w->vc->CurrentStep() == EStep::Reboot; }));
  EXPECT_EQ(BundleRequests("ui.pavrel.bytes"), 0);
  for (const auto& bundle : left) EXPECT_EQ(BundleRequests(bundle), 1) << bundle;
  ExpectUpdated(data);
}

// Each way a manifest can fail to be trusted: nothing is installed, the log
// says why, and the player can go on with the content already there.
TEST_F(HotUpdateServerTest, UntrustedManifestInstallsNothingAndSaysWhy) {
  struct Case {
    std::string name;
    std::function<void(nlohmann::json& config)> prepare;
    int code;
    std::string logged;
  };
  const fs::path sig = root / "android" / kV2 / "VersionInfos.vis.sig";
  const std::string goodSig = ReadFile(sig);
  const std::vector<Case> cases = {
      {"no key", [](nlohmann::json& c) { c.erase("HotUpdatePublicKey"); }, 200004,
       "no public key is configured"},
      {"key that is not a key", [](nlohmann::json& c) { c["HotUpdatePublicKey"] = "c2hvcnQ="; },
       200004, "holds 5 bytes"},
      {"another key",
       [](nlohmann::json& c) { c["HotUpdatePublicKey"] = Ed25519Key().PublicBase64(); }, 200003,
       "failed its signature check"},
      {"no signature", [&](nlohmann::json&) { fs::remove(sig); }, 200003, "no signature for"},
      {"cut signature", [&](nlohmann::json&) { WriteFile(sig, goodSig.substr(0, 40)); }, 200003,
       "not 64"},
      {"corrupted manifest",
       [&](nlohmann::json&) { server->Fault("corrupt /android/1.0.1/VersionInfos.vis*3"); }, 200003,
       "failed its signature check"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    nlohmann::json config = Config();
    c.prepare(config);
    WriteConfig(package, config);
    const int manifestsBefore = server->RequestsOf("/android/1.0.1/VersionInfos.vis");
    const fs::path caseData = dir.path() / ("data-" + std::to_string(&c - cases.data()));
    auto w = World(caseData);
    w->Launch();
    ASSERT_TRUE(w->PumpToPanelOrEnd());
    EXPECT_EQ(w->panels.back().content, "GET_VERSIONINFOS_FAILED\n" + std::to_string(c.code));
    EXPECT_EQ(w->panels.back().ok, "RETRY");
    EXPECT_EQ(w->panels.back().cancel, "CANCEL");
    EXPECT_TRUE(w->Logged("Hot update refused")) << w->LogText();
    EXPECT_TRUE(w->Logged(c.logged)) << w->LogText();
    EXPECT_EQ(w->CountPoints("Game_Check_Update", "VersionInfosSignatureFailed"), 1);
    if (c.code == 200004) {
      EXPECT_EQ(server->RequestsOf("/android/1.0.1/VersionInfos.vis"), manifestsBefore);
    }

    // Cancel: the run ends and the package's own content is what runs.
    w->Press(false);
    EXPECT_EQ(w->vc->CurrentStep(), EStep::Finish);
    EXPECT_EQ(PathHelper::GetBundlePathByBundleName("ui.pavrel.bytes", false),
              PathHelper::S_AssetBundlePath() + "/ui.pavrel.bytes");
    EXPECT_EQ(CommTools::Version(), kV1);
    ExpectNothingInstalled(caseData);
    WriteFile(sig, goodSig);
    server->Fault("");
  }
}

TEST_F(HotUpdateServerTest, SignedManifestWithAPathLeavingItsFolderIsRefused) {
  ServeSignedManifest(
      [](VersionInfos& m) { m.m_ABRecords.front()->m_ABPath = "../../outside.pavrel.bytes"; });

  auto w = World();
  w->Launch();
  ASSERT_TRUE(w->PumpToPanelOrEnd());
  EXPECT_EQ(w->panels.back().content, "GET_VERSIONINFOS_FAILED\n200002");
  EXPECT_TRUE(w->Logged("VersionInfos refused")) << w->LogText();
  EXPECT_EQ(w->CountPoints("Game_Check_Update", "AnalysisVersionInfosFailed"), 1);
  ExpectNothingInstalled(data);
  EXPECT_FALSE(fs::exists(dir.path() / "outside.pavrel.bytes"));
}

// Bundle paths with blanks and marks a URL cannot carry as they are: each
// segment is percent-encoded on the way out and decoded by the server.
TEST_F(HotUpdateServerTest, BundlesWhosePathsNeedEncodingAreDownloadedAndInstalled) {
  const std::vector<std::string> odd = {"Assets/Standard Assets/3rd/PostProcessing/fx.txt",
                                        "Assets/Odd #1/100% sure?/a.txt"};
  for (const std::string& file : odd) {
    WriteFile(dir.path() / "src1" / file, "one");
    WriteFile(dir.path() / "src2" / file, "two");
  }
  fs::remove_all(package / "StreamingAssets");
  fs::remove_all(root);
  Pack("src1", package / "StreamingAssets", kV1, false);
  Pack("src1", root, kV1, true);
  Pack("src2", root, kV2, true);
  v2 = VersionInfos::GetVersionInfos((root / "android" / kV2 / "VersionInfos.vis").string(), true);
  const std::vector<std::string> bundles = {"standard assets/3rd/postprocessing.pavrel.bytes",
                                            "odd #1/100% sure?.pavrel.bytes"};
  for (const auto& b : bundles) ASSERT_TRUE(v2->PathMap().Find(b)) << b;

  auto w = World();
  w->Launch();
  ASSERT_TRUE(w->PumpToPanelOrEnd());
  w->Press();
  ASSERT_TRUE(w->PumpUntil([&] { return w->vc->CurrentStep() == EStep::Reboot; }))
      << w->LogText();
  for (const auto& b : bundles) EXPECT_EQ(BundleRequests(b), 1) << b;
  ExpectUpdated(data);
}

// A signed manifest is trusted only when it is the version the query
// announced: installed, any other would fail every later version comparison.
TEST_F(HotUpdateServerTest, SignedManifestOfAnotherVersionIsRefusedAndTheNextCleanUpdateInstalls) {
  const fs::path base = root / "android" / kV2;
  std::pair<std::string, std::string> good;
  for (const std::string version : {"1.0.x.9999999999999999999", "1.0.2", "1.0.1.0", ""}) {
    SCOPED_TRACE(version);
    const auto before = ServeSignedManifest([&](VersionInfos& m) { m.m_Version = version; });
    if (good.first.empty()) good = before;

    auto w = World();
    w->Launch();
    ASSERT_TRUE(w->PumpToPanelOrEnd());
    EXPECT_EQ(w->panels.back().content, "GET_VERSIONINFOS_FAILED\n200002");
    EXPECT_EQ(w->panels.back().cancel, "CANCEL");
    EXPECT_TRUE(w->Logged("not the announced 1.0.1")) << w->LogText();
    w->Press(false);
    EXPECT_EQ(w->vc->CurrentStep(), EStep::Finish);
    EXPECT_EQ(CommTools::Version(), kV1);
    ExpectNothingInstalled(data);
  }
  WriteFile(base / "VersionInfos.vis", good.first);
  WriteFile(base / "VersionInfos.vis.sig", good.second);
  auto w = World();
  w->Launch();
  ASSERT_TRUE(w->PumpToPanelOrEnd());
  w->Press();
  ASSERT_TRUE(w->PumpUntil([&] { return w->vc->CurrentStep() == EStep::Reboot; })) << w->LogText();
  ExpectUpdated(data);
}

TEST_F(HotUpdateServerTest, StoredManifestWhoseVersionCannotBeComparedGivesWayToThePackages) {
  auto local = VersionInfos::GetVersionInfos(
      (package / "StreamingAssets" / "VersionInfos.vis").string(), true);
  ASSERT_TRUE(local);
  local->m_Version = "1.0.x.9999999999999999999";
  fs::create_directories(data);
  ASSERT_TRUE(local->OutputVersionInfos((data / "VersionInfos.vis").string()));
  auto w = World();
  w->Launch();
  EXPECT_EQ(CommTools::Version(), kV1);
  EXPECT_TRUE(w->Logged("cannot be compared")) << w->LogText();
  ASSERT_TRUE(w->PumpToPanelOrEnd());
  EXPECT_TRUE(w->panels.back().content.starts_with("DOWNLOAD_TIPS")) << w->panels.back().content;
  w->Press();
  ASSERT_TRUE(w->PumpUntil([&] { return w->vc->CurrentStep() == EStep::Reboot; })) << w->LogText();
  ExpectUpdated(data);
}

// The tests run as root, so a folder cannot be made read-only: a file sits
// where the folder of a changed bundle (lua/game) must go.
TEST_F(HotUpdateServerTest, InstallThatCannotWriteItsBundlesDoesNotRebootAndTheNextLaunchInstalls) {
  WriteFile(data / "AssetBundles" / "lua", "in the way");
  {
    auto w = World();
    w->Launch();
    ASSERT_TRUE(w->PumpToPanelOrEnd());
    w->Press();
    ASSERT_TRUE(w->PumpToPanelOrEnd()) << w->LogText();
    EXPECT_EQ(w->panels.back().content, "INSTALL_FAILED\n300001");
    EXPECT_EQ(w->panels.back().ok, "RETRY");
    EXPECT_EQ(w->panels.back().cancel, "CANCEL");
    EXPECT_TRUE(w->Logged("could not be installed (cannot install lua/game.pavrel.bytes"))
        << w->LogText();
    EXPECT_EQ(w->CountPoints("Game_End_Update"), 0);
    EXPECT_NE(w->vc->CurrentStep(), EStep::Reboot);
    // The content that ran before is still what runs.
    EXPECT_EQ(CommTools::Version(), kV1);
    EXPECT_EQ(PathHelper::GetBundlePathByBundleName("ui.pavrel.bytes", false),
              PathHelper::S_AssetBundlePath() + "/ui.pavrel.bytes");
    EXPECT_FALSE(fs::exists(data / "VersionInfos.vis"));
    EXPECT_TRUE(fs::exists(data / "HotUpdateInstall.json"));

    // Retry fails the same way (at once); cancel goes on with the installed
    // content.
    const std::size_t asked = w->panels.size();
    w->Press();
    ASSERT_EQ(w->panels.size(), asked + 1);
    EXPECT_EQ(w->panels.back().content, "INSTALL_FAILED\n300001");
    w->Press(false);
    EXPECT_EQ(w->vc->CurrentStep(), EStep::Finish);
    EXPECT_EQ(CommTools::Version(), kV1);
  }
  // The next start, with the folder writable, completes it before any
  // manifest is read, and nothing is downloaded again.
  fs::remove(data / "AssetBundles" / "lua");
  const auto before = server->Requests();
  auto w = World();
  w->Launch();
  EXPECT_EQ(CommTools::Version(), kV2);
  EXPECT_FALSE(w->PumpToPanelOrEnd());
  EXPECT_EQ(w->vc->CurrentStep(), EStep::Finish);
  ExpectUpdated(data);
  for (const auto& bundle : Changed())
    EXPECT_EQ(BundleRequests(bundle), before.at(BundleUrlPath(kV2, bundle))) << bundle;
}

// Without its journal an installation cut off halfway could be neither
// completed nor undone: when the journal cannot be written (a folder where
// it is written) nothing is replaced, and a retry once it can be written
// installs.
TEST_F(HotUpdateServerTest, AJournalThatCannotBeWrittenInstallsNothingUntilItCan) {
  const fs::path obstacle = data / "HotUpdateInstall.json.writing";
  fs::create_directories(obstacle / "in the way");
  auto w = World();
  w->Launch();
  ASSERT_TRUE(w->PumpToPanelOrEnd());
  w->Press();
  ASSERT_TRUE(w->PumpToPanelOrEnd()) << w->LogText();
  EXPECT_EQ(w->panels.back().content, "INSTALL_FAILED\n300001");
  EXPECT_TRUE(w->Logged("the install journal cannot be written")) << w->LogText();
  EXPECT_EQ(w->CountPoints("Game_End_Update"), 0);
  EXPECT_EQ(CommTools::Version(), kV1);
  EXPECT_FALSE(fs::exists(data / "VersionInfos.vis"));
  EXPECT_FALSE(fs::exists(data / "HotUpdateInstall.json"));
  for (const auto& bundle : Changed())
    EXPECT_FALSE(fs::exists(data / "AssetBundles" / bundle)) << bundle;

  fs::remove_all(obstacle);
  w->Press();  // retry
  ASSERT_TRUE(w->PumpUntil([&] { return w->vc->CurrentStep() == EStep::Reboot; })) << w->LogText();
  ExpectUpdated(data);
}

// ---- interrupted runs: a child process killed with SIGKILL ----

// One launch in a child process over the folders the parent names, stopped
// (asleep) at an observer point for the parent to kill. Runs only when the
// parent starts it.
TEST(HotUpdateDriver, DISABLED_RunUntilStopPoint) {
  const char* request = std::getenv(kDriverEnv);
  if (request == nullptr) GTEST_SKIP() << "started only by the interruption tests";
  const std::string text = request;
  const auto bar = text.find('|');
  const fs::path work = text.substr(0, bar);
  const std::string stop = text.substr(bar + 1);
  HotUpdateWorld w(work / "package", work / "data", {5000ms, 10000ms});
  int finished = 0;
  VersionControl::InstallObserver = [&](std::string_view point) {
    bool now = point == stop;
    if (stop.starts_with("download:") && point.starts_with("download:finished:"))
      now = ++finished == std::stoi(stop.substr(9));
    if (!now) return;
    std::printf("STOP %.*s\n", static_cast<int>(point.size()), point.data());
    std::fflush(stdout);
    std::this_thread::sleep_for(60s);
  };
  w.Launch();
  const auto end = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < end) {
    if (w.PumpToPanelOrEnd(30s)) {
      w.Press();
      continue;
    }
    break;
  }
  std::printf("END %d\n", static_cast<int>(w.vc->CurrentStep()));
  std::fflush(stdout);
}

class HotUpdateInterruptTest : public HotUpdateServerTest {
 protected:
  // Runs a launch in a child over package and dataDir and kills it with
  // SIGKILL once it reports the stop point.
  void RunChildUntilKilled(const fs::path& dataDir, const std::string& stop) {
    // The child needs the package and data side by side.
    const fs::path work = dataDir.parent_path() / ("work-" + dataDir.filename().string());
    fs::create_directories(work);
    fs::create_directory_symlink(package, work / "package");
    fs::create_directory_symlink(dataDir, work / "data");
    fs::create_directories(dataDir);
    ChildProcess child(
        "/proc/self/exe",
        {"--gtest_filter=HotUpdateDriver.DISABLED_RunUntilStopPoint",
         "--gtest_also_run_disabled_tests"},
        testing::ChildOptions{{std::string(kDriverEnv) + "=" + work.string() + "|" + stop},
                              testing::ErrorOutput::File,
                              (dir.path() / "child.log").string()});
    bool stopped = false;
    while (auto line = child.ReadLine(30s)) {
      if (line->starts_with("STOP ")) {
        stopped = true;
        break;
      }
      ASSERT_FALSE(line->starts_with("END ")) << "the child ended without reaching " << stop;
    }
    ASSERT_TRUE(stopped) << "the child never reached " << stop << "\n"
                         << ReadFile(dir.path() / "child.log");
    child.Signal(SIGKILL);
    EXPECT_EQ(child.Wait(10s), 128 + SIGKILL);
  }
};

TEST_F(HotUpdateInterruptTest, KilledDuringTheDownloadsTheNextLaunchFetchesOnlyWhatIsLeft) {
  // data stalls; lua/game and ui (same batch) arrive and are confirmed, then
  // the process dies.
  server->Fault("stall " + BundleUrlPath(kV2, "data.pavrel.bytes"));
  ASSERT_NO_FATAL_FAILURE(RunChildUntilKilled(data, "download:2"));
  EXPECT_TRUE(fs::exists(data / "DownloadAssetTemp" / Md5Of("ui.pavrel.bytes")));
  EXPECT_TRUE(fs::exists(data / "DownloadAssetTemp" / Md5Of("lua/game.pavrel.bytes")));
  ExpectNothingInstalled(data, true);

  server->Fault("");
  auto w = World();
  w->Launch();
  ASSERT_TRUE(w->PumpToPanelOrEnd());
  const std::vector<std::string> left = {"data.pavrel.bytes", "AssetBundles"};
  EXPECT_EQ(w->panels.back().content,
            "DOWNLOAD_TIPS WIFI_NETWORK " + CommTools::CountSize(SizeOf(left)));
  w->Press();
  ASSERT_TRUE(w->PumpUntil([&] { return w->vc->CurrentStep() == EStep::Reboot; })) << w->LogText();
  EXPECT_EQ(BundleRequests("ui.pavrel.bytes"), 1);
  EXPECT_EQ(BundleRequests("lua/game.pavrel.bytes"), 1);
  ExpectUpdated(data);
}

TEST_F(HotUpdateInterruptTest, KilledDuringTheInstallTheNextLaunchCompletesIt) {
  const std::vector<std::string> stops = {"install:begin", "install:committed", "install:file:0",
                                          "install:file:2", "install:manifest"};
  for (const auto& stop : stops) {
    SCOPED_TRACE(stop);
    const fs::path caseData = dir.path() / ("data-" + std::to_string(&stop - stops.data()));
    ASSERT_NO_FATAL_FAILURE(RunChildUntilKilled(caseData, stop));
    const auto requestsAfterChild = server->Requests();
    const bool committed = stop != "install:begin";
    EXPECT_EQ(fs::exists(caseData / "HotUpdateInstall.json"), committed);
    if (!committed) {
      // Nothing is in place yet: the package's content still runs.
      ExpectNothingInstalled(caseData, true);
    }

    auto w = World(caseData);
    w->vc->Initialize(false);
    if (committed) {
      // The launch completes the installation before it uses any manifest.
      ExpectUpdated(caseData);
      EXPECT_EQ(CommTools::Version(), kV2);
    }
    w->vc->Run(ERunType::Launcher);
    // Nothing to ask: either everything is staged already, or installed.
    EXPECT_FALSE(w->PumpToPanelOrEnd());
    EXPECT_EQ(w->vc->CurrentStep(), committed ? EStep::Finish : EStep::Reboot);
    ExpectUpdated(caseData);
    for (const auto& bundle : Changed())
      EXPECT_EQ(BundleRequests(bundle), requestsAfterChild.count(BundleUrlPath(kV2, bundle))
                                            ? requestsAfterChild.at(BundleUrlPath(kV2, bundle))
                                            : 0)
          << bundle << " was fetched again";
  }
}

}  // namespace
}  // namespace Korvane::hot_update_test

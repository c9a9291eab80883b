// VersionControl's decisions on hand-made content served by the real content
// server: wanted kinds, the query form, repair runs, missing bundles, deleted
// and identical bundles.

#include "update/hot_update/version_control.h"

#include <gtest/gtest.h>

#include "app/vantor-content-server/content_server_test_support.h"
#include "engine/runtime/player_prefs.h"

namespace Korvane::hot_update_test {
namespace {

// Each test lays out content under package, root and data, starts the server if it needs one,
// writes the configuration, and then drives one launch frame by frame through a World. StartServer
// comes before WriteConfig wherever the server is used. The first test leaves it out, and that is
// what makes its version query fail.
class VersionControlTest : public ServedContentTest {
 protected:
  void StartServer() { server = std::make_unique<ContentServer>(root); }

  // For "1.0.0" and "b07.pavrel.bytes" this gives "/android/1.0.0/AssetBundles/b07.pavrel.bytes".
  // The repair test expects one request for that path and none for its neighbour b08, so a wrong
  // path form could not pass as "not requested".
  static std::string Path(const std::string& version, const std::string& bundle) {
    return "/android/" + version + "/AssetBundles/" + bundle;
  }
};

TEST_F(VersionControlTest, SecondRunIsRefusedAndFetchTasksAddWantedKinds) {
  WritePackageContent(package, "1.0.0", {{"core.pavrel.bytes", "core"}}, "main");
  WriteConfig(package, Config());  // no server: the query fails
  auto w = World();
  Package::Runtime::HotUpdateServices::SetLanguageProvider([] { return std::string("English"); });
  // Entries in state 6 and 7 (pack1, pack3) become wanted kinds, while 5 and 10 (pack2, pack4) do
  // not. The entry without a packName and the bare number 7 must be skipped without losing the
  // valid entries before them.
  engine::PlayerPrefs::SetString(
      "QMTR_FetchAssetTask",
      R"([{"packName":"pack1","state":"6"},{"packName":"pack2","state":"5"},)"
      R"({"packName":"pack3","state":"7"},{"packName":"pack4","state":"10"},{"state":"9"},7])");
  w->Launch();
  // The vectors are compared whole, so order counts: three fixed kinds, then the language from the
  // provider, then the packs in stored order.
  const std::vector<std::string> wanted = {"Default", "Launcher", "Static",
                                           "English", "pack1",    "pack3"};
  EXPECT_EQ(VersionControl::m_NecessaryKinds, wanted);

  // The launcher run is still under way because no frame has been pumped since Launch. The refusal
  // must come before any state changes: the run type stays Launcher, the wanted kinds are not
  // added twice, and no second GetVersion point is reported.
  w->vc->Run(ERunType::Repair);
  EXPECT_TRUE(w->Logged("版本控制当前正在工作，请等待工作结束！"));
  EXPECT_EQ(w->vc->CurrentRunType(), ERunType::Launcher);
  EXPECT_EQ(VersionControl::m_NecessaryKinds, wanted);
  EXPECT_EQ(w->CountPoints("Game_Check_Update", "GetVersion"), 1);

  ASSERT_TRUE(w->PumpToPanelOrEnd());
  EXPECT_EQ(w->panels.back().content, "GET_VERSION_FAILED\n110004");
  // Declining the error panel of a launcher run quits the application. Declining the panel of a
  // repair run, tested further down, just ends that run.
  w->Press(false);
  EXPECT_TRUE(engine::Application::QuitRequested());
  EXPECT_TRUE(w->Logged("用户退出了游戏"));
}

TEST_F(VersionControlTest, QueryFormCarriesTheChannelAndAnUpToDateBaseSkipsTheManifest) {
  WritePackageContent(package, "1.0.0", {{"core.pavrel.bytes", "core"}}, "main");
  testing::Loopback versionServer;
  std::vector<std::string> bodies;
  std::mutex mutex;
  // The handler runs on a thread of the HTTP server, so bodies is shared with the test thread and
  // needs the mutex.
  versionServer.server().Post("/version", [&](const httplib::Request& req, httplib::Response& res) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      bodies.push_back(req.body);
    }
    // The version equals the packaged 1.0.0, which lets the run go straight to the asset check.
    // The CDN address is compared as text below, and no manifest query is made.
    res.set_content(R"({"op":0,"err":0,"version":"1.0.0","cdnlist":["http://127.0.0.1:1/"]})",
                    "application/json");
  });
  versionServer.Start();
  nlohmann::json config = Config();
  config["HotUpdateURL"] = versionServer.Url("/version");
  WriteConfig(package, config);

  // An empty channel leaves "demo" in the form, while a set one replaces it. "ch&1 2" must arrive
  // as "ch%261%202": a raw & would start a new form field, and the space is sent as %20, not as a
  // plus sign.
  for (const std::string channel : {"", "ch&1 2"}) {
    auto w = World();
    // The channel has to be set before Launch, since the query form is built from it.
    w->vc->ChannelId = channel;
    w->Launch();
    // The server's version is the base version: the check runs at once.
    EXPECT_FALSE(w->PumpToPanelOrEnd());
    EXPECT_EQ(w->vc->CurrentStep(), EStep::Finish);
    EXPECT_EQ(w->CountPoints("Game_Check_Update", "GetVersionInfos"), 0);
    EXPECT_EQ(w->CountPoints("Game_Check_Update", "CheckAssets"), 1);
    EXPECT_EQ(w->vc->m_CDNList, std::vector<std::string>{"http://127.0.0.1:1/"});
  }
  std::lock_guard<std::mutex> lock(mutex);
  // Two bodies for two launches also show that neither run repeated its query.
  EXPECT_EQ(bodies, (std::vector<std::string>{"channelId=demo&groupId=7&AppVersion=1.0.0",
                                              "channelId=ch%261%202&groupId=7&AppVersion=1.0.0"}));
}

// With 45 bundles and 20 checked per frame, progress goes 20, 40, and the last 5 are done in the
// third frame, which also opens the panel.
TEST_F(VersionControlTest, RepairChecksTwentyBundlesAFrameAndFetchesTheBrokenOnes) {
  std::vector<Bundle> bundles;
  for (int i = 0; i < 45; ++i) {
    // Zero padding keeps the names at two digits, so bundles[7] is the one called b07.
    const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
    bundles.push_back({"b" + n + ".pavrel.bytes", "content of bundle " + n});
  }
  WritePackageContent(package, "1.0.0", bundles, "main");
  // Package and server hold the same version and bundles, so the damaged local file is the sole
  // reason for a download.
  WriteServerContent(root, "1.0.0", bundles, "main", &key);
  // A downloaded copy gone bad and one that is fine.
  WriteFile(data / "AssetBundles/b07.pavrel.bytes", "damaged");
  WriteFile(data / "AssetBundles/b08.pavrel.bytes", "content of bundle 08");
  StartServer();
  WriteConfig(package, Config());

  auto w = World();
  w->Launch(ERunType::Repair);
  // The first batch runs in the same frame that enters CheckAssets, so progress is already 20 when
  // the pump stops.
  ASSERT_TRUE(w->PumpUntil([&] { return w->vc->CurrentStep() == EStep::CheckAssets; }));
  EXPECT_EQ(w->vc->CurrentProgress(), 20);
  EXPECT_EQ(w->vc->Total(), 45);
  w->Frame();
  EXPECT_EQ(w->vc->CurrentProgress(), 40);
  EXPECT_TRUE(w->panels.empty());
  w->Frame();
  ASSERT_EQ(w->panels.size(), 1u);
  EXPECT_EQ(w->vc->CurrentStep(), EStep::Download);
  ASSERT_EQ(w->vc->MissingAssets().size(), 1u);
  EXPECT_EQ(w->vc->MissingAssets()[0]->ABPath(), "b07.pavrel.bytes");
  // The text carries the number of broken bundles, 1, and their size, here the 20 bytes of
  // "content of bundle 07" as listed, not the 7 bytes of the damaged file.
  EXPECT_EQ(
      w->panels.back().content,
      "REPAIR_ASSETS_TIPS 1 " + CommTools::CountSize(bundles[7].content.size()) + " WIFI_NETWORK");
  EXPECT_EQ(w->panels.back().cancel, "CANCEL");

  // Cancel ends the run; another repair can start.
  w->Press(false);
  EXPECT_EQ(w->vc->CurrentRunType(), ERunType::None);
  EXPECT_EQ(w->vc->CurrentStep(), EStep::None);
  // This run is accepted because the cancel put the run type back to None. It checks everything
  // again and finds b07 still damaged.
  w->vc->Run(ERunType::Repair);
  ASSERT_TRUE(w->PumpToPanelOrEnd());
  w->Press();
  ASSERT_TRUE(w->PumpUntil([&] { return w->vc->CurrentStep() == EStep::Finish; }));
  EXPECT_EQ(ReadFile(data / "AssetBundles/b07.pavrel.bytes"), bundles[7].content);
  // A single request over both runs shows that the cancelled one downloaded nothing. The intact
  // b08 is left alone.
  EXPECT_EQ(server->RequestsOf(Path("1.0.0", "b07.pavrel.bytes")), 1);
  EXPECT_EQ(server->RequestsOf(Path("1.0.0", "b08.pavrel.bytes")), 0);
  // The repaired manifest is the package's.
  EXPECT_EQ(ReadFile(data / "VersionInfos.vis"),
            ReadFile(package / "StreamingAssets/VersionInfos.vis"));
}

TEST_F(VersionControlTest, RepairWhoseManifestCannotBeWrittenAsksInsteadOfFinishing) {
  const std::vector<Bundle> bundles = {{"a.pavrel.bytes", "bundle a"}, {"b.pavrel.bytes", "b"}};
  WritePackageContent(package, "1.0.0", bundles, "main");
  WriteServerContent(root, "1.0.0", bundles, "main", &key);
  WriteFile(data / "AssetBundles/a.pavrel.bytes", "damaged");
  // A folder where the local manifest goes: its write fails.
  fs::create_directories(data / "VersionInfos.vis/in the way");
  StartServer();
  WriteConfig(package, Config());

  auto w = World();
  w->Launch(ERunType::Repair);
  ASSERT_TRUE(w->PumpToPanelOrEnd());
  // The first panel asks to download the broken bundle. Accepting it leads to the second panel,
  // raised when the manifest cannot be written.
  w->Press();
  ASSERT_TRUE(w->PumpToPanelOrEnd());
  EXPECT_EQ(w->panels.back().content, "INSTALL_FAILED\n300001");
  EXPECT_NE(w->vc->CurrentStep(), EStep::Finish);
  EXPECT_TRUE(w->Logged("输出版本信息文件"));

  // The obstacle has to go before the button is pressed, or the retry would fail in the same way.
  fs::remove_all(data / "VersionInfos.vis");
  w->Press();
  // The test pumps no frames here: the retry writes the manifest and reaches Finish within the
  // press.
  EXPECT_EQ(w->vc->CurrentStep(), EStep::Finish);
  EXPECT_EQ(ReadFile(data / "VersionInfos.vis"),
            ReadFile(package / "StreamingAssets/VersionInfos.vis"));
  EXPECT_EQ(ReadFile(data / "AssetBundles/a.pavrel.bytes"), "bundle a");
}

TEST_F(VersionControlTest, OnlyMissingBundlesAreFetchedIntoPlaceWithoutAReboot) {
  // "extra" is missing and of the wanted kind Default, so it is fetched. "optional" is missing
  // too, but pack9 is not a wanted kind in this run.
  const std::vector<Bundle> bundles = {
      {"core.pavrel.bytes", "core"},
      {"extra.pavrel.bytes", "extra bundle", {"Default"}, {}, false},
      {"optional.pavrel.bytes", "optional", {"pack9"}, {}, false}};
  WritePackageContent(package, "1.0.0", bundles, "main");
  WriteServerContent(root, "1.0.0", bundles, "main", &key);
  StartServer();
  WriteConfig(package, Config());

  auto w = World();
  w->Launch();
  ASSERT_TRUE(w->PumpToPanelOrEnd());
  // The 12 bytes are "extra bundle" alone; the 8 bytes of "optional" are not counted.
  EXPECT_EQ(w->panels.back().content, "DOWNLOAD_TIPS WIFI_NETWORK " + CommTools::CountSize(12));
  w->Press();
  ASSERT_TRUE(w->PumpUntil([&] { return w->vc->CurrentStep() == EStep::Finish; }));
  EXPECT_EQ(ReadFile(data / "AssetBundles/extra.pavrel.bytes"), "extra bundle");
  EXPECT_EQ(server->RequestsOf(Path("1.0.0", "optional.pavrel.bytes")), 0);
  // The version stays at the packaged one, so no local manifest is written, and the run ends in
  // Finish rather than Reboot.
  EXPECT_FALSE(fs::exists(data / "VersionInfos.vis"));
  EXPECT_EQ(w->CountPoints("Game_End_Update"), 0);
}

// Without new content to install (hot update off, or after a logout), a
// missing bundle comes from the newest version's folder when the newest
// manifest lists it, else from the base version's folder.
TEST_F(VersionControlTest, MissingBundlesComeFromTheNewestFolderThatListsThem) {
  const std::vector<Bundle> v1 = {{"core.pavrel.bytes", "core"},
                                  {"extra.pavrel.bytes", "extra one", {"Default"}, {}, false},
                                  {"extra2.pavrel.bytes", "extra two", {"Default"}, {}, false}};
  // Version 1.0.1 changes "core", lists "extra" with newer content and leaves out "extra2". So
  // "extra" must come from the 1.0.1 folder and "extra2" from the 1.0.0 folder.
  const std::vector<Bundle> v2 = {{"core.pavrel.bytes", "core changed"},
                                  {"extra.pavrel.bytes", "extra one, newer"}};
  WritePackageContent(package, "1.0.0", v1, "main");
  WriteServerContent(root, "1.0.0", v1, "main", &key);
  WriteServerContent(root, "1.0.1", v2, "main 2", &key);
  StartServer();

  struct Case {
    bool hotUpdate;
    ERunType run;
  };
  for (const Case& c :
       {Case{false, ERunType::Launcher}, Case{true, ERunType::LauncherWithLogout}}) {
    SCOPED_TRACE(static_cast<int>(c.run));
    nlohmann::json config = Config();
    config["HotUpdate"] = c.hotUpdate;
    WriteConfig(package, config);
    // Each case gets its own data folder. With a shared one, the second case would find the
    // bundles of the first and have nothing to download.
    const fs::path caseData = dir.path() / ("data-" + std::to_string(static_cast<int>(c.run)));
    auto w = World(caseData);
    w->Launch(c.run);
    ASSERT_TRUE(w->PumpToPanelOrEnd());
    // The newer manifest is used to locate missing bundles, not to install an update, so the
    // changed "core" must not show up as an increase.
    EXPECT_TRUE(w->vc->IncreasedAssets().empty());
    w->Press();
    ASSERT_TRUE(w->PumpUntil([&] { return w->vc->CurrentStep() == EStep::Finish; }));
    EXPECT_EQ(ReadFile(caseData / "AssetBundles/extra.pavrel.bytes"), "extra one, newer");
    EXPECT_EQ(ReadFile(caseData / "AssetBundles/extra2.pavrel.bytes"), "extra two");
    EXPECT_FALSE(fs::exists(caseData / "AssetBundles/core.pavrel.bytes"));
    // The newest manifest is kept under a separate name, and the installed version stays as it
    // was.
    EXPECT_FALSE(fs::exists(caseData / "VersionInfos.vis"));
    EXPECT_TRUE(fs::exists(caseData / "HotfixVersionInfos.vis"));
  }
  // The server lives across both cases, so 2 means one request per case.
  EXPECT_EQ(server->RequestsOf(Path("1.0.1", "extra.pavrel.bytes")), 2);
  EXPECT_EQ(server->RequestsOf(Path("1.0.0", "extra2.pavrel.bytes")), 2);
  EXPECT_EQ(server->RequestsOf(Path("1.0.0", "extra.pavrel.bytes")), 0);
  EXPECT_EQ(server->RequestsOf(Path("1.0.1", "core.pavrel.bytes")), 0);
}

TEST_F(VersionControlTest, DeletedStaleAndIdenticalBundlesAreInstalledRight) {
  const std::vector<Bundle> packaged = {{"core.pavrel.bytes", "core"}};
  WritePackageContent(package, "1.0.0", packaged, "main");
  // The local manifest of an earlier hot update: "gone" and "stale" came
  // with it.
  auto local = MakeManifest("1.0.0", packaged, "main", true);
  for (const std::string name : {"gone.pavrel.bytes", "stale.pavrel.bytes"}) {
    // Each file written below contains its own name, so its content matches the Md5 in the record.
    auto r = std::make_shared<ABRecord>(name, "h-" + name, Md5(name), 4,
                                        std::vector<std::string>{"Default"});
    r->SetInPackage(ABInPackageState::Add);
    local->m_ABRecords.push_back(r);
    WriteFile(data / "AssetBundles" / name, name);
  }
  WriteFile(data / "VersionInfos.vis", local->ToJson());
  // Version 2 deletes "gone", no longer lists "stale", and brings two new
  // bundles with the same content.
  const std::vector<Bundle> v2 = {{"core.pavrel.bytes", "core"},
                                  {"gone.pavrel.bytes", "", {"Default"}, 0},
                                  {"twin1.pavrel.bytes", "same bytes"},
                                  {"twin2.pavrel.bytes", "same bytes"}};
  WriteServerContent(root, "1.0.1", v2, "main 2", &key);
  StartServer();
  WriteConfig(package, Config());

  auto w = World();
  w->Launch();
  ASSERT_TRUE(w->PumpToPanelOrEnd());
  // One twin download and the main bundle.
  EXPECT_EQ(w->panels.back().content, "DOWNLOAD_TIPS WIFI_NETWORK " + CommTools::CountSize(10 + 6));
  w->Press();
  ASSERT_TRUE(w->PumpUntil([&] { return w->vc->CurrentStep() == EStep::Reboot; })) << w->LogText();

  // The sum leaves open which twin is fetched. One download has to supply both files, whose
  // contents are checked below.
  EXPECT_EQ(server->RequestsOf(Path("1.0.1", "twin1.pavrel.bytes")) +
                server->RequestsOf(Path("1.0.1", "twin2.pavrel.bytes")),
            1);
  EXPECT_EQ(server->RequestsOf(Path("1.0.1", "gone.pavrel.bytes")), 0);
  EXPECT_EQ(ReadFile(data / "AssetBundles/twin1.pavrel.bytes"), "same bytes");
  EXPECT_EQ(ReadFile(data / "AssetBundles/twin2.pavrel.bytes"), "same bytes");
  EXPECT_FALSE(fs::exists(data / "AssetBundles/gone.pavrel.bytes"));
  EXPECT_FALSE(fs::exists(data / "AssetBundles/stale.pavrel.bytes"));

  // The manifest is read back from disk, so these checks cover what the next launch will load.
  auto installed = VersionInfos::GetVersionInfos((data / "VersionInfos.vis").string(), true);
  ASSERT_TRUE(installed);
  EXPECT_EQ(installed->Version(), "1.0.1");
  ASSERT_TRUE(installed->PathMap().Find("gone.pavrel.bytes"));
  // The deleted bundle keeps a record, marked with 16 on top of the 8 that the new twin2 has.
  // "stale", which version 2 does not list, loses both its file and its record.
  EXPECT_EQ(static_cast<int>(installed->PathMap().Find("gone.pavrel.bytes")->InPackage()), 8 | 16);
  EXPECT_FALSE(installed->PathMap().Find("stale.pavrel.bytes"));
  EXPECT_EQ(static_cast<int>(installed->PathMap().Find("twin2.pavrel.bytes")->InPackage()), 8);
  EXPECT_EQ(static_cast<int>(installed->PathMap().Find("core.pavrel.bytes")->InPackage()), 2 | 4);

  // The next launch does not count the deleted bundle as missing.
  w.reset();
  // The new World works on the same data folder, so it starts from the manifest just installed.
  // The server still offers 1.0.1, and the run ends without a panel.
  auto next = World();
  next->Launch();
  EXPECT_FALSE(next->PumpToPanelOrEnd());
  EXPECT_EQ(next->vc->CurrentStep(), EStep::Finish);
}

}  // namespace
}  // namespace Korvane::hot_update_test

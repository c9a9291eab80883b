/*
 * Exercises the manifest code through its public methods: reading, merging, comparing, editing,
 * writing and checking a bundle folder. Most tests build small manifests in memory with Record and
 * Manifest, run one operation, and compare the resulting paths, states or log lines. Those about
 * the file form start from the literal kFile or from short JSON texts. An EngineWorld stands first
 * in each test and supplies the data folder, and a LogCapture has to exist before the calls whose
 * messages are counted.
 */
#include "update/version_infos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "update/encrypt_util.h"
#include "update/http_test_support.h"
#include "update/path_helper.h"

namespace Korvane {
namespace {

using namespace testing;

// Well-formed but not the MD5 of any file here. Manifests written with it can be read back, since
// ReadRecord refuses a malformed one; the folder check passes a real MD5 instead.
const std::string kMd5A = "0123456789abcdef0123456789abcdef";
const std::string kMd5B = "fedcba9876543210fedcba9876543210";

ABRecordPtr Record(const std::string& path, const std::string& hash, std::int64_t size,
                   std::vector<std::string> kinds = {"Default"},
                   ABInPackageState state = ABInPackageState::None,
                   const std::string& md5 = kMd5A) {
  auto r = std::make_shared<ABRecord>(path, hash, md5, size, std::move(kinds));
  r->SetInPackage(state);
  return r;
}

// Calls Init, so the path lookups of the comparisons work at once. The version goes into the main
// bundle's hash, which lets a test see whose main bundle a merge has left in place.
std::shared_ptr<VersionInfos> Manifest(const std::string& version,
                                       const std::vector<ABRecordPtr>& records) {
  auto m = std::make_shared<VersionInfos>();
  m->m_Version = version;
  m->m_Platform = "Android";
  m->m_ABRecords = records;
  m->m_MainAssetBundle = Record("AssetBundles", "main-" + version, 77, {});
  m->Init();
  return m;
}

// No value and an empty list both give an empty set, and order and repeats are lost. Tests that
// depend on one of these check the list itself.
std::set<std::string> Paths(const std::optional<ABRecordList>& list) {
  std::set<std::string> out;
  if (list)
    for (const auto& r : *list) out.insert(r->ABPath());
  return out;
}

// A manifest as the content build writes it: compact, keys in order.
const std::string kFile =
    R"({"m_Version":"1.0.3","m_Platform":"Android","m_ABRecords":[)"
    R"({"m_ABPath":"assets/lua.pavrel.bytes","m_Hash":"9f86d081884c7d65","m_MD5":"0123456789abcdef0123456789abcdef","m_AssetKinds":["Default","Launcher"],"m_BundleSize":123456789012,"m_InPackage":2},)"
    R"({"m_ABPath":"assets/res/ui/界面.pavrel.bytes","m_Hash":"h2","m_MD5":"fedcba9876543210fedcba9876543210","m_AssetKinds":[],"m_BundleSize":0,"m_InPackage":18},)"
    R"({"m_ABPath":"assets/static.pavrel.bytes","m_Hash":"h \"q\" \\","m_MD5":"00000000000000000000000000000000","m_AssetKinds":["Static"],"m_BundleSize":-1,"m_InPackage":1})"
    R"(],"m_MainAssetBundle":{"m_ABPath":"AssetBundles","m_Hash":"mh","m_MD5":"11111111111111111111111111111111","m_AssetKinds":[],"m_BundleSize":42,"m_InPackage":2}})";

TEST(VersionInfos, FileRoundTripsThroughReadMergeAndWriteByteForByte) {
  EngineWorld world;
  const std::string in = world.Data() + "/in.vis";
  const std::string out = world.Data() + "/out.vis";
  WriteFile(in, kFile);

  auto m = VersionInfos::GetVersionInfos(in, true);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Version(), "1.0.3");
  ASSERT_EQ(m->ABRecords().size(), 3u);
  EXPECT_EQ(m->ABRecords()[0]->BundleSize(), 123456789012);
  EXPECT_EQ(m->ABRecords()[1]->InPackage(), static_cast<ABInPackageState>(18));
  EXPECT_EQ(m->MainAssetBundle()->ABPath(), "AssetBundles");
  m->OutputVersionInfos(out);
  // Nothing has been edited, so m_ABRecords is written as read. Equal bytes show that key order,
  // the unescaped UTF-8 path, the escaped quotes and backslash, and a size beyond 32 bits all
  // survive.
  EXPECT_EQ(ReadFile(out), kFile);

  // Merging in a manifest that brings nothing new (same records, same
  // version) marks them changed but keeps their order and every other byte.
  auto same = VersionInfos::AnalysisVersionInfos(kFile, true);
  ASSERT_TRUE(same);
  m->UpdateVersionInfos(same.get());
  EXPECT_TRUE(m->Dirty());
  m->OutputVersionInfos(out);
  EXPECT_FALSE(m->Dirty());
  auto back = VersionInfos::GetVersionInfos(out, true);
  ASSERT_TRUE(back);
  std::string expected = kFile;
  // Expected states after the merge: 2 with Change 4 is 6; 18 already has Delete 16, and size 0
  // adds it again without effect; 1 with Delete 16 for size -1 is 17. The punctuation after each
  // number picks the intended record, as the main bundle also has state 2 but is followed by two
  // closing braces.
  for (auto [from, to] : {std::pair<std::string, std::string>{R"("m_InPackage":2},{)",
                                                              R"("m_InPackage":6},{)"},
                          {R"("m_InPackage":18},{)", R"("m_InPackage":18},{)"},
                          {R"("m_InPackage":1}])", R"("m_InPackage":17}])"}}) {
    expected.replace(expected.find(from), from.size(), to);
  }
  EXPECT_EQ(ReadFile(out), expected);
  EXPECT_EQ(back->ToJson(), expected);
}

TEST(VersionInfos, MergeSetsStateBits) {
  EngineWorld world;
  auto local = Manifest("1.0.0", {
                                     Record("pkg_changed", "a", 10, {"Default"}, ABInPackageState::InPackage),
                                     Record("pkg_deleted", "a", 10, {"Default"}, ABInPackageState::InPackage),
                                     Record("dl_changed", "a", 10, {"Default"}, ABInPackageState::Add),
                                     Record("untouched", "a", 10, {"Default"}, ABInPackageState::InPackage),
                                 });
  auto server = Manifest("1.0.5", {
                                      Record("pkg_changed", "b", 12),
                                      Record("pkg_deleted", "a", 0),
                                      Record("dl_changed", "b", 12),
                                      Record("new_file", "n", 5),
                                      Record("new_deleted", "n", -3),
                                  });
  local->UpdateVersionInfos(server.get());

  struct Case {
    std::string path;
    int state;
  };
  // From the states above: shipped 2 with Change 4 is 6, shipped 2 with Delete 16 is 18,
  // downloaded 8 with Change 4 is 12. The two paths new to local get a bare Add 8 or Delete 16.
  // The server does not mention untouched, so it keeps its 2.
  for (const auto& c : std::vector<Case>{{"pkg_changed", 6},
                                         {"pkg_deleted", 18},
                                         {"dl_changed", 12},
                                         {"new_file", 8},
                                         {"new_deleted", 16},
                                         {"untouched", 2}}) {
    SCOPED_TRACE(c.path);
    auto r = local->PathMap().Find(c.path);
    ASSERT_TRUE(r);
    EXPECT_EQ(static_cast<int>(r->InPackage()), c.state);
  }
  // The merged records are the server's own objects; platform stays.
  EXPECT_EQ(local->PathMap().Find("pkg_changed"), server->PathMap().Find("pkg_changed"));
  // Version and main bundle come from the server even though neither is part of the path map.
  EXPECT_EQ(local->Version(), "1.0.5");
  EXPECT_EQ(local->MainAssetBundle()->Hash(), "main-1.0.5");
  // A deleted bundle that shipped in the package still counts as shipped.
  EXPECT_TRUE(PathHelper::IsInPackage(local.get(), "pkg_deleted", false));
  EXPECT_TRUE(PathHelper::IsInPackage(local.get(), "pkg_changed", false));

  // Written and read back: same records (order aside), versions and states.
  const std::string path = world.Data() + "/VersionInfos.vis";
  // The reader below takes no path, so the file must carry the name it looks for in the data
  // folder.
  local->OutputVersionInfos(path);
  auto back = VersionInfos::GetVersionInfosFromPersistentData(true);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Version(), "1.0.5");
  // Four local records and two new ones. Deleted bundles are counted too, since a merge marks them
  // and keeps them.
  EXPECT_EQ(back->PathMap().size(), 6u);
  for (const auto& r : local->PathMap().Records()) {
    auto b = back->PathMap().Find(r->ABPath());
    ASSERT_TRUE(b) << r->ABPath();
    EXPECT_EQ(b->InPackage(), r->InPackage());
    EXPECT_EQ(b->Hash(), r->Hash());
    EXPECT_EQ(b->BundleSize(), r->BundleSize());
  }
}

TEST(VersionInfos, CompareAndHotCompare) {
  EngineWorld world;
  auto local = Manifest("1.0.0", {
                                     Record("same", "a", 10, {"Default"}, ABInPackageState::InPackage),
                                     Record("changed", "a", 10),
                                     Record("deleted", "a", 10),
                                     Record("lost_download", "a", 10, {"Default"}, ABInPackageState::Add),
                                     Record("kept_download", "a", 10, {"Default"}, ABInPackageState::Add),
                                     Record("static_only", "a", 10, {"Static"}),
                                     Record("static_too", "a", 10, {"Static", "Default"}),
                                 });
  // Of the two downloaded bundles just this one gets a file; that is the whole difference between
  // it and lost_download.
  WriteFile(world.Data() + "/AssetBundles/kept_download", "x");
  auto server = Manifest("1.0.1", {
                                      Record("same", "a", 10),
                                      Record("changed", "b", 10),
                                      Record("deleted", "a", 0),
                                      Record("lost_download", "a", 10),
                                      Record("kept_download", "a", 10),
                                      Record("static_only", "b", 10, {"Static"}),
                                      Record("static_too", "b", 10, {"Static", "Default"}),
                                      Record("new_lang", "n", 10, {"en"}),
                                  });
  // changed and static_too differ in hash, deleted has size 0 despite an equal hash, and new_lang
  // is unknown locally. static_only differs as well, but without a kind list a record that is only
  // Static is passed over.
  const std::set<std::string> base = {"changed", "deleted", "static_too", "new_lang"};
  EXPECT_EQ(Paths(local->Compare(server.get(), nullptr)), base);
  auto hot = base;
  // Its hash is equal, but its state 8 lacks the InPackage bit and its file is missing. The record
  // same has no file either and stays out because it is shipped.
  hot.insert("lost_download");
  EXPECT_EQ(Paths(local->HotCompare(server.get(), nullptr)), hot);

  // Naming Static lets static_only in. lost_download drops out because its kind Default is not
  // wanted, and so do changed and deleted.
  const std::vector<std::string> wanted = {"Static", "en"};
  EXPECT_EQ(Paths(local->HotCompare(server.get(), &wanted)),
            (std::set<std::string>{"static_only", "static_too", "new_lang"}));
  EXPECT_EQ(Paths(local->GetAddAssets(server.get())), (std::set<std::string>{"new_lang"}));

  engine::LogCapture log;
  EXPECT_FALSE(local->Compare(nullptr, nullptr));
  EXPECT_FALSE(local->GetAddAssets(nullptr));
  // One line from each of the two calls above.
  EXPECT_EQ(log.Count(engine::LogType::Log, "服务器版本信息为空！"), 2);
}

TEST(VersionInfos, ObsoleteAssetsAgainstTheCurrentManifest) {
  EngineWorld world;
  auto local = Manifest("1.0.0", {Record("same", "a", 1), Record("now_shipped", "a", 1),
                                  Record("changed", "a", 1), Record("gone", "a", 1)});
  auto current = Manifest("1.1.0", {Record("same", "a", 1),
                                    Record("now_shipped", "a", 1, {"Default"}, ABInPackageState::InPackage),
                                    Record("changed", "b", 1)});
  // same is kept because the current manifest has it with an equal hash and without the InPackage
  // bit. now_shipped has an equal hash too, but the package now carries it; changed differs in
  // hash, and gone is not listed any more.
  EXPECT_EQ(Paths(VersionInfos::ObsoleteAssetCompare(local.get(), current.get())),
            (std::set<std::string>{"now_shipped", "changed", "gone"}));
  EXPECT_FALSE(VersionInfos::ObsoleteAssetCompare(nullptr, current.get()));
}

TEST(VersionInfos, IndexesEditsAndDuplicates) {
  EngineWorld world;
  engine::LogCapture log;
  auto first = Record("dup", "first", 1, {"Default", "Default"});
  auto m = Manifest("1.0.0", {first, Record("dup", "second", 1), Record("nokind", "x", 1, {})});
  // Init reports the second dup as an error with its path, and the first record stays filed.
  // AddABRecord below uses the same text without the path and as a plain log line.
  EXPECT_EQ(log.Count(engine::LogType::Error, "存在相同路径的AB包！dup"), 1);
  EXPECT_EQ(m->PathMap().Find("dup"), first);
  EXPECT_EQ(m->KindMap().at("Default").size(), 2u);  // a kind listed twice files twice
  EXPECT_EQ(m->KindMap().at("").size(), 1u);
  // Not dirty: the written file still holds both records.
  EXPECT_NE(m->ToJson().find("\"second\""), std::string::npos);

  // Without force a known path keeps its record, and the manifest does not become dirty.
  m->AddABRecord(Record("dup", "third", 1), false, false);
  EXPECT_EQ(log.Count(engine::LogType::Log, "存在相同路径的AB包！"), 1);
  EXPECT_EQ(m->PathMap().Find("dup"), first);
  EXPECT_FALSE(m->Dirty());

  auto third = Record("dup", "third", 1, {"Launcher"});
  m->AddABRecord(third, true, false);
  EXPECT_EQ(m->PathMap().Find("dup"), third);
  // Both entries of the first record are gone, as they are erased by pointer. The emptied list
  // remains in the map, so at does not throw.
  EXPECT_EQ(m->KindMap().at("Default").size(), 0u);
  EXPECT_EQ(m->KindMap().at("Launcher").size(), 1u);
  EXPECT_TRUE(m->Dirty());

  m->DeleteABRecord("nokind");
  // Deleting an unknown path does nothing.
  m->DeleteABRecord("unknown");
  EXPECT_FALSE(m->PathMap().Contains("nokind"));
  EXPECT_EQ(m->KindMap().at("").size(), 0u);

  m->AddABRecord(nullptr, true, false);
  EXPECT_EQ(log.Count(engine::LogType::Error, "ABRecord 为空!"), 1);
  m->OutputVersionInfos(world.Data() + "/v.vis");
  auto back = VersionInfos::GetVersionInfos(world.Data() + "/v.vis", true);
  ASSERT_TRUE(back);
  // The edits made the manifest dirty, so the list was rebuilt from the path map: nokind was
  // deleted, and the second dup, which was never indexed, is dropped as well.
  ASSERT_EQ(back->ABRecords().size(), 1u);
  EXPECT_EQ(back->ABRecords()[0]->Hash(), "third");
}

TEST(VersionInfos, MissingBundlesOfKinds) {
  EngineWorld world;
  auto m = Manifest("1.0.0", {Record("here", "a", 1, {"Default", "en"}),
                              Record("missing", "a", 1, {"Default", "en"}),
                              Record("shipped", "a", 1, {"en"}, ABInPackageState::InPackage)});
  // Whether a bundle has a local copy is answered by PathHelper, so it is given this manifest as
  // the current one. That way shipped can count as present although no file is written for it.
  PathHelper::SetCurrentVersionInfosSource([m] { return m; });
  WriteFile(PathHelper::P_AssetBundlePath() + "/here", "x");

  const std::vector<std::string> kinds = {"Default", "en"};
  EXPECT_EQ(Paths(m->GetMissingAssetsByKinds(&kinds)), (std::set<std::string>{"missing"}));
  EXPECT_EQ(m->GetMissingAssetsByKinds(&kinds)->size(), 1u);  // collected once
  EXPECT_EQ(Paths(m->GetMissingAssetsByKind("en")), (std::set<std::string>{"missing"}));

  WriteFile(PathHelper::P_AssetBundlePath() + "/missing", "x");
  EXPECT_FALSE(m->GetMissingAssetsByKind("en"));  // nothing missing: null, not empty

  engine::LogCapture log;
  // No record was filed under fr, so this is logged as an unknown kind, unlike en above, whose
  // bundles are merely all present.
  EXPECT_FALSE(m->GetMissingAssetsByKind("fr"));
  EXPECT_FALSE(m->GetMissingAssetsByKinds(nullptr));
  EXPECT_EQ(log.Count(engine::LogType::Error, "未找到 fr 种类资源"), 1);
  EXPECT_EQ(log.Count(engine::LogType::Error, "资源种类为空！"), 1);
}

std::string WithRecord(const std::string& path, const std::string& md5) {
  // Going through the JSON library escapes backslashes and NUL, so the text is valid JSON and a
  // refusal comes from the record checks, not from the parser.
  nlohmann::json r = {{"m_ABPath", path},   {"m_Hash", "h"},      {"m_MD5", md5},
                      {"m_AssetKinds", {}}, {"m_BundleSize", 1}, {"m_InPackage", 1}};
  nlohmann::json doc = {{"m_Version", "1.0.0"}, {"m_ABRecords", {r}}};
  return doc.dump();
}

TEST(VersionInfos, UnsafePathOrBadMd5RefusesTheWholeManifest) {
  EngineWorld world;
  struct Case {
    std::string path;
    std::string md5;
    std::string reason;
  };
  // One fault per case: a bad path goes with a good MD5, and the reverse. The NUL case needs the
  // explicit length 3, or the string would end after its first letter.
  const std::vector<Case> cases = {
      {"../outside.pavrel.bytes", kMd5A, "would leave the bundle folder"},
      {"a/../../b", kMd5A, "would leave the bundle folder"},
      {"/etc/passwd", kMd5A, "would leave the bundle folder"},
      {"a//b", kMd5A, "would leave the bundle folder"},
      {"./a", kMd5A, "would leave the bundle folder"},
      {"a\\b", kMd5A, "would leave the bundle folder"},
      {"c:x", kMd5A, "would leave the bundle folder"},
      {std::string("a\0b", 3), kMd5A, "would leave the bundle folder"},
      {"", kMd5A, "would leave the bundle folder"},
      {"ok.pavrel.bytes", "0123456789ABCDEF0123456789ABCDEF", "is not 32 lower-case hexadecimal"},
      {"ok.pavrel.bytes", "0123", "is not 32 lower-case hexadecimal"},
      {"ok.pavrel.bytes", "", "is not 32 lower-case hexadecimal"},
      {"ok.pavrel.bytes", "0123456789abcdef0123456789abcdeg", "is not 32 lower-case hexadecimal"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " / " + c.md5);
    engine::LogCapture log;
    std::string error;
    EXPECT_FALSE(VersionInfos::AnalysisVersionInfos(WithRecord(c.path, c.md5), true, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    // The reason must also name the position of the record, here the first and only one.
    EXPECT_NE(error.find("m_ABRecords[0]"), std::string::npos) << error;
    EXPECT_EQ(log.Count(engine::LogType::Error, c.reason), 1);
  }

  // The main bundle is held to the same rules, and a file reader names the file.
  std::string bad_main = kFile;
  // 25 is the length of the text replaced: 10 for the quoted key, 1 for the colon and 14 for the
  // quoted value.
  bad_main.replace(bad_main.find(R"("m_ABPath":"AssetBundles")"), 25, R"("m_ABPath":"../AssetBundles")");
  WriteFile(world.Data() + "/VersionInfos.vis", bad_main);
  engine::LogCapture log;
  EXPECT_FALSE(VersionInfos::GetVersionInfosFromPersistentData(true));
  // Two lines are expected: the reason, which names the main bundle, and the reader's own line,
  // which names the file.
  EXPECT_EQ(log.Count(engine::LogType::Error, "m_MainAssetBundle"), 1);
  EXPECT_EQ(log.Count(engine::LogType::Error, "解析VersionInfos失败 " + world.Data()), 1);
}

TEST(VersionInfos, ReadersAnswerBadInputWithNullAndOneReason) {
  EngineWorld world;
  struct Case {
    std::string text;
    std::string message;
  };
  // The empty text has its own message; the others share one. They cover broken JSON, an array at
  // the top, a number as version, an object in place of the record list, and a size given as text
  // or as a fraction. The last state, 99999999999, is above the int limit of 2147483647.
  for (const auto& c : std::vector<Case>{
           {"", "Json为空!"},
           {"not json", "转换失败!"},
           {"[1,2]", "转换失败!"},
           {R"({"m_Version":3})", "转换失败!"},
           {R"({"m_ABRecords":{}})", "转换失败!"},
           {R"({"m_ABRecords":[{"m_ABPath":"a","m_MD5":")" + kMd5A + R"(","m_BundleSize":"1"}]})",
            "转换失败!"},
           {R"({"m_ABRecords":[{"m_ABPath":"a","m_MD5":")" + kMd5A + R"(","m_BundleSize":1.5}]})",
            "转换失败!"},
           {R"({"m_ABRecords":[{"m_ABPath":"a","m_MD5":")" + kMd5A + R"(","m_InPackage":99999999999}]})",
            "转换失败!"},
       }) {
    SCOPED_TRACE(c.text);
    engine::LogCapture log;
    EXPECT_FALSE(VersionInfos::AnalysisVersionInfos(c.text, true));
    EXPECT_EQ(log.Count(engine::LogType::Error, c.message), 1);
    // The text is parsed directly, so no file reader adds a second line.
    EXPECT_EQ(log.Entries().size(), 1u);
  }

  // Unknown keys are ignored; missing ones take the defaults.
  auto lenient = VersionInfos::AnalysisVersionInfos(
      R"({"extra":[1],"m_ABRecords":[{"m_ABPath":"a","m_MD5":")" + kMd5A + R"("}]})", true);
  ASSERT_TRUE(lenient);
  EXPECT_EQ(lenient->Version(), "1.0.0");
  EXPECT_EQ(lenient->ABRecords()[0]->InPackage(), ABInPackageState::None);

  engine::LogCapture log;
  EXPECT_FALSE(VersionInfos::GetHotfixVersionInfosFromPersistentData(true));
  EXPECT_EQ(log.Entries().size(), 0u);  // absent local files are no error
  const std::string missing = world.Data() + "/nope.vis";
  // Unlike the fixed local files, a path given by the caller is expected to exist, and its absence
  // is an error.
  EXPECT_FALSE(VersionInfos::GetVersionInfos(missing, true));
  EXPECT_EQ(log.Count(engine::LogType::Error, missing + " 文件不存在！"), 1);

  // The package manifest.
  EXPECT_FALSE(VersionInfos::GetVersionInfosFromStreamingAssets(true));
  // For the package manifest, too, a missing file is an error and not an ordinary answer.
  EXPECT_EQ(log.Count(engine::LogType::Error, "加载VersionInfos失败 "), 1);
  WriteFile(PathHelper::StreamingPath() + "/VersionInfos.vis", kFile);
  auto package = VersionInfos::GetVersionInfosFromStreamingAssets(true);
  ASSERT_TRUE(package);
  EXPECT_EQ(package->PathMap().size(), 3u);
}

TEST(VersionInfos, FailedWriteLeavesTheOldFileAndSaysWhy) {
  EngineWorld world;
  auto m = Manifest("1.0.0", {Record("a", "h", 1)});
  engine::LogCapture log;
  // The parent folders do not exist, so opening the temporary file fails before any rename is
  // tried.
  const std::string nowhere = world.Data() + "/no/such/folder/VersionInfos.vis";
  EXPECT_FALSE(m->OutputVersionInfos(nowhere));
  EXPECT_EQ(log.Count(engine::LogType::Error, "输出版本信息文件" + nowhere + "失败，"), 1);
  EXPECT_FALSE(std::filesystem::exists(nowhere));

  // A manifest in place is replaced whole, never left half-written.
  const std::string path = world.Data() + "/VersionInfos.vis";
  WriteFile(path, kFile);
  EXPECT_TRUE(m->OutputVersionInfos(path));
  // The longer kFile was there before; equal text shows that nothing of it is left behind.
  EXPECT_EQ(ReadFile(path), m->ToJson());
  EXPECT_FALSE(std::filesystem::exists(path + ".writing"));
}

TEST(VersionInfos, ManifestWithoutAMainBundleReadsBackWithoutOne) {
  EngineWorld world;
  auto m = Manifest("1.0.2", {Record("a.pavrel.bytes", "h", 1)});
  m->m_MainAssetBundle.reset();
  const std::string path = world.Data() + "/VersionInfos.vis";
  ASSERT_TRUE(m->OutputVersionInfos(path));
  auto back = VersionInfos::GetVersionInfos(path, true);
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->MainAssetBundle());
  EXPECT_EQ(back->Version(), "1.0.2");
  ASSERT_EQ(back->ABRecords().size(), 1u);
  // Both sides write an absent main bundle as the same empty record, so the round trip is stable.
  EXPECT_EQ(back->ToJson(), m->ToJson());
}

TEST(VersionInfos, BaseVersionFolderCheck) {
  EngineWorld world;
  const std::string folder = world.Data() + "/base";
  const std::string body = "bundle bytes";
  const std::vector<std::uint8_t> bytes(body.begin(), body.end());
  // The real MD5 of the body. Both files below get this same body, so the one value serves the
  // record and the main bundle.
  const std::string md5 = EncryptUtil::CalculateMD5(std::span<const std::uint8_t>(bytes));
  auto m = Manifest("1.0.0", {Record("x/a.pavrel.bytes", "h", 1, {"Default"},
                                     ABInPackageState::None, md5)});
  m->m_MainAssetBundle = Record("AssetBundles", "h", 1, {}, ABInPackageState::None, md5);

  engine::LogCapture log;
  EXPECT_FALSE(m->VerifyBaseVersionAB("", false));
  EXPECT_EQ(log.Count(engine::LogType::Error, "AB包路径为空"), 1);
  EXPECT_FALSE(m->VerifyBaseVersionAB(folder, false));
  EXPECT_EQ(log.Count(engine::LogType::Error, "基础版本AB包目录 " + folder + " 不存在"), 1);

  WriteFile(folder + "/AssetBundles", body);
  // The main bundle is now in place, but the file of the record is still missing.
  EXPECT_FALSE(m->VerifyBaseVersionAB(folder, false));
  WriteFile(folder + "/x/a.pavrel.bytes", body);
  EXPECT_TRUE(m->VerifyBaseVersionAB(folder, true));
  WriteFile(folder + "/x/a.pavrel.bytes", "tampered");
  // Without verifyMD5 the existence of the files is enough, so the altered content is noticed just
  // by the call after this one.
  EXPECT_TRUE(m->VerifyBaseVersionAB(folder, false));
  EXPECT_FALSE(m->VerifyBaseVersionAB(folder, true));
}

}  // namespace
}  // namespace Korvane

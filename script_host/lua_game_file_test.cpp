// The scripts' view of the manifests and the bundle folder: record tables,
// the hot-fix merge, content servers, and the batch move on its own thread.

#include "script_host/lua_game_file.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <string>

#include "engine/runtime/application.h"
#include "script_host/bind.h"
#include "script_host/host_holder_test_support.h"
#include "testing/wait.h"
#include "update/comm_tools.h"
#include "update/path_helper.h"
#include "update/hot_update/version_control.h"

namespace Korvane {
namespace {

namespace fs = std::filesystem;
using Package::Runtime::VersionControl;

// The tests only compare this text with what comes back; it is not the digest of any file written
// here.
const char* const kMd5 = "0123456789abcdef0123456789abcdef";

// Builds one manifest record as JSON. In these tests an inPackage of 2 marks a bundle that ships
// in the package and 1 one that does not, which decides whether the update list leaves it out.
nlohmann::json Record(const std::string& path, long long size, int inPackage, const std::string& kind) {
  return {{"m_ABPath", path}, {"m_Hash", "h-" + path}, {"m_MD5", kMd5}, {"m_AssetKinds", {kind}},
          {"m_BundleSize", size}, {"m_InPackage", inPackage}};
}

// Wraps records in a complete manifest. The main bundle has the kind Default, so it does not show
// up when a test asks for fonts.
std::string Manifest(const std::string& version, const nlohmann::json& records) {
  return nlohmann::json{{"m_Version", version},
                        {"m_Platform", "Android"},
                        {"m_ABRecords", records},
                        {"m_MainAssetBundle", Record("AssetBundles", 1, 2, "Default")}}
      .dump();
}

// Gives each test a data folder with a local manifest and a Lua state with the helpers below. The
// hot-fix manifest is left out until a test calls WriteHotfix, so both situations can be tested.
class LuaGameFileTest : public testing::HostHolderTest {
 protected:
  void SetUp() override {
    HostHolderTest::SetUp();
    CommTools::Reset();
    // This version goes into the realUrl of local records and is the right-hand side of the
    // version comparison.
    CommTools::SetAppBaseVersion("1.3.0");
    // The font records are deliberately not in path order (b, a, c), so a test can tell manifest
    // order from sorted order.
    dir.Write("data/VersionInfos.vis",
              Manifest("1.3.0", {Record("fonts/b.pavrel.bytes", 10, 1, "fonts"),
                                 Record("fonts/a.pavrel.bytes", 20, 2, "fonts"),
                                 Record("fonts/c.pavrel.bytes", 30, 1, "fonts"),
                                 Record("ui/main.pavrel.bytes", 40, 1, "Default")}));
    // Lets a script choose the new version itself. The bound GetUpdateAbRecordList would take it
    // from VersionControl, which these tests leave alone.
    state.registry().Function("Test.UpdateList", [](std::string kind, const Lua::LuaTable& t, std::string newVersion) {
      LuaGameFile::GetUpdateAbRecordList(kind, t, LuaGameFile::HotUpdateView{std::nullopt, std::move(newVersion)});
    });
    state.Set("data", (dir.path() / "data").string());
    Run(R"lua(
      F = Korvane.LuaGameFile
      -- "1" -> "abPath realUrl", joined by ";"
      function listed(t)
        local out = {}
        local i = 1
        while t[tostring(i)] do
          local r = t[tostring(i)]
          out[#out + 1] = r.abPath .. ' ' .. r.realUrl
          i = i + 1
        end
        assert(t[1] == nil, 'text keys, not numbers')
        return table.concat(out, ';')
      end
    )lua");
  }
  // The base version and the paths are process-wide, so they are reset to keep one test from
  // leaking into the next.
  void TearDown() override {
    HostHolderTest::TearDown();
    CommTools::Reset();
    PathHelper::Reset();
  }

  // Each record covers one merge case: c is newer than a local download, a replaces a packaged
  // bundle, and d has a negative size and must be skipped.
  void WriteHotfix() {
    dir.Write("data/HotfixVersionInfos.vis",
              Manifest("1.2.9", {Record("fonts/c.pavrel.bytes", 31, 1, "fonts"),
                                 Record("fonts/a.pavrel.bytes", 21, 1, "fonts"),
                                 Record("fonts/d.pavrel.bytes", -1, 1, "fonts")}));
  }

  // Tests the condition first, then runs frames of 0.05 s until it holds or ten seconds have
  // passed. The frames are what drives the waiting routine, which sleeps 0.1 s between reports, so
  // about two frames pass per report.
  bool PumpUntil(const std::string& condition) {
    const auto holds = [&] { return Eval<bool>(condition); };
    return holds() || testing::WaitUntil(holds, std::chrono::seconds(10), [this] { Frame(0.05f); });
  }

};

TEST_F(LuaGameFileTest, VersionsCompareGreaterPartByPart) {
  const struct {
    const char* newVersion;
    const char* base;
    bool greater;
  } cases[] = {
      {"1.2.9", "1.3.0", true},   // a greater part after a smaller one still counts
      {"1.2.0", "1.3.5", false},  {"2.0.0", "1.9.9", true}, {"1.3.0", "1.3.0", false},
      {"1.3", "1.3.0", false},    {"", "1.0.0", false},     {"1.x.0", "1.0.0", false},
  };
  for (const auto& c : cases) {
    // Calls the overload with explicit versions, so neither VersionControl nor the base version
    // from SetUp plays a part.
    EXPECT_EQ(LuaGameFile::NewVersionGTLocalVersion(c.newVersion, c.base), c.greater)
        << c.newVersion << " against " << c.base;
  }
  EXPECT_EQ(capture.Count(engine::LogType::Error, "1.x.0"), 1) << "an unreadable part is reported";
}

TEST_F(LuaGameFileTest, UpdateListMergesNewerHotfixRecordsInPathOrder) {
  WriteHotfix();
  // 1.2.9 passes against 1.3.0 through its last part, 9 over 0, so the hot-fix records are merged.
  Run("merged = {keep = 'me'} Test.UpdateList('fonts', merged, '1.2.9')");
  // a and c carry the hot-fix version in their address and b the base version. d is missing
  // because of its size of -1, and the order is that of the paths although the manifests list b
  // and c first.
  EXPECT_EQ(Eval<std::string>("listed(merged)"),
            "fonts/a.pavrel.bytes android/1.2.9/AssetBundles/fonts/a.pavrel.bytes;"
            "fonts/b.pavrel.bytes android/1.3.0/AssetBundles/fonts/b.pavrel.bytes;"
            "fonts/c.pavrel.bytes android/1.2.9/AssetBundles/fonts/c.pavrel.bytes");
  EXPECT_EQ(Eval<std::string>("merged.keep"), "me") << "other keys stay";
  // 31 is the hot-fix size of c; the local record has 30.
  EXPECT_EQ(Eval<int>("merged['3'].bundleSize"), 31);
  EXPECT_TRUE(Eval<bool>("merged['1'].kinds.fonts == true and merged['1'].md5 == '" + std::string(kMd5) + "'"));

  const struct {
    const char* newVersion;
    // The hot-fix manifest is present in all three cases and is kept out by the version alone: no
    // greater part, a different number of parts, and an empty version.
    const char* base;
  } unmerged[] = {{"1.2.0", "1.3.5"}, {"1.3", "1.3.0"}, {"", "1.3.0"}};
  for (const auto& u : unmerged) {
    CommTools::SetAppBaseVersion(u.base);
    Run(std::string("plain = {} Test.UpdateList('fonts', plain, '") + u.newVersion + "')");
    const std::string base = u.base;
    EXPECT_EQ(Eval<std::string>("listed(plain)"), "fonts/b.pavrel.bytes android/" + base +
                                                      "/AssetBundles/fonts/b.pavrel.bytes;fonts/c.pavrel.bytes android/" +
                                                      base + "/AssetBundles/fonts/c.pavrel.bytes")
        << u.newVersion << " against " << u.base << ": the packaged record stays out, nothing merged";
  }

  CommTools::SetAppBaseVersion("1.3.0");
  // The unknown kind is asked for with a version that allows merging, so both manifests are
  // searched and each reports its own miss.
  Run("other = {} Test.UpdateList('nope', other, '1.2.9') all = {} Test.UpdateList('', all, '')");
  EXPECT_EQ(Eval<std::string>("listed(other)"), "");
  EXPECT_EQ(capture.Count(engine::LogType::Log, "[Dyndownload] nope not in KindMap"), 1);
  EXPECT_EQ(capture.Count(engine::LogType::Log, "[DynGetABList] Not Kind HotFix nope"), 1);
  EXPECT_EQ(capture.Count(engine::LogType::Log, "Default fonts "), 1) << "the local kinds, each with a blank";
  EXPECT_EQ(Eval<int>("#listed(all) > 0 and 1 or 0"), 1);
  // One merged call, three unmerged ones and the last two make six timed calls.
  EXPECT_EQ(capture.Count(engine::LogType::Log, "[DynSpeed] GetUpdateAbRecordList "), 6);
}

TEST_F(LuaGameFileTest, ManifestTablesAndTheBundleFolder) {
  // The list follows the manifest's order (b, a, c) and includes the packaged a, unlike the update
  // list. The record under ui has another kind, so there is no fourth entry. Without a hot-fix
  // manifest the call returns false and h gets no version.
  Run(R"lua(
    local t = {}
    F.GetLocalVersionInfo('fonts', t)
    assert(t.version == '1.3.0' and t.platform == 'Android')
    assert(t.list['1'].abPath == 'fonts/b.pavrel.bytes' and t.list['3'].abPath == 'fonts/c.pavrel.bytes')
    assert(t.list['2'].inPackage == 2 and t.list['4'] == nil)
    local u = {}
    F.GetLocalVersionInfo('nope', u)
    assert(u.version == '1.3.0' and next(u.list) == nil)
    local h = {untouched = true}
    assert(not F.GetHotfixVersionInfo('fonts', h) and h.version == nil)
    assert(F.PAssetBundlePath() == data .. '/AssetBundles')
    assert(F.EditorAssetBundleMode() == false)
  )lua");
  WriteHotfix();
  // A nil kind means all records, and the third is d with its size of -1, which shows that only
  // the update list filters by size.
  Run(R"lua(
    local h = {}
    assert(F.GetHotfixVersionInfo(nil, h) and h.version == '1.2.9' and h.list['3'].bundleSize == -1)
  )lua");
}

TEST_F(LuaGameFileTest, ContentServersOfTheLastVersionQuery) {
  // With no servers known the call logs and returns, so the table keeps its key and gains no
  // entry.
  Run("none = {keep = true} F.GetDownloadCDNList(none)");
  EXPECT_EQ(capture.Count(engine::LogType::Log, "[Dyndownload] m_CDNList == null"), 1);
  EXPECT_TRUE(Eval<bool>("none.keep and none[1] == nil"));

  // One address lacks the final slash and one has it, so the test sees that a slash is added only
  // where needed.
  VersionControl::Instance()->m_CDNList = {"http://a.test", "http://b.test/"};
  Run("hosts = {} F.GetDownloadCDNList(hosts)");
  EXPECT_EQ(Eval<std::string>("table.concat(hosts, ' ')"), "http://a.test/ http://b.test/");
  EXPECT_EQ(capture.Count(engine::LogType::Log, "[Dyndownload] m_CDNList[1] = http://a.test/"), 1);
  EXPECT_EQ(capture.Count(engine::LogType::Log, "[Dyndownload] m_CDNList[2] = http://b.test/"), 1);
}

TEST_F(LuaGameFileTest, ABatchMoveReportsProgressThenItsEndOnce) {
  for (const char* name : {"a", "b", "c"}) dir.Write(std::string("data/HttpDownTmp/fonts/") + name, name);
  // An old file at one target shows that a move replaces what is already there.
  dir.Write("data/AssetBundles/fonts/b.pavrel.bytes", "old");
  // `first` is read right after the call, before any frame has run, so it can only hold a report
  // made inside FileBatchMove itself.
  Run(R"lua(
    calls = {}
    local src, dst = {}, {}
    for i, name in ipairs({'a', 'b', 'c'}) do
      src[i] = data .. '/HttpDownTmp/fonts/' .. name
      dst[i] = F.PAssetBundlePath() .. '/fonts/' .. name .. '.pavrel.bytes'
    end
    F.FileBatchMove(src, dst, function(done, value) calls[#calls + 1] = tostring(done) .. ':' .. tostring(value) end)
    first = calls[1]
  )lua");
  EXPECT_EQ(Eval<std::string>("first"), "false:0") << "the first report comes before the thread runs";
  ASSERT_TRUE(PumpUntil("calls[#calls] == 'true:true'"));
  // Further frames give a routine that failed to stop the chance to report again.
  Frames(5);
  const std::string calls = Eval<std::string>("table.concat(calls, ',')");
  // The text "true:" occurs only in a final report, so finding the same place from both ends
  // proves there is just one.
  EXPECT_EQ(calls.find("true:"), calls.rfind("true:")) << "the end is reported once: " << calls;
  for (const char* name : {"a", "b", "c"}) {
    EXPECT_EQ(dir.Read(std::string("data/AssetBundles/fonts/") + name + ".pavrel.bytes"), name);
    EXPECT_FALSE(fs::exists(dir.path() / "data/HttpDownTmp/fonts" / name));
  }
  EXPECT_EQ(Held(), 0) << "the function is released after the end";
}

TEST_F(LuaGameFileTest, AFailedMoveStopsTheBatchAndEmptyOrUnsafeListsAreHandledAtOnce) {
  dir.Write("data/t/one", "1");
  dir.Write("data/t/three", "3");
  // t/two was never written, so the second of three moves fails. The first must stay done and the
  // third must not be tried.
  Run(R"lua(
    result = nil
    F.FileBatchMove({data .. '/t/one', data .. '/t/two', data .. '/t/three'},
                    {data .. '/m/one', data .. '/m/two', data .. '/m/three'},
                    function(done, value) if done then result = value end end)
  )lua");
  ASSERT_TRUE(PumpUntil("result ~= nil"));
  EXPECT_FALSE(Eval<bool>("result"));
  EXPECT_TRUE(fs::exists(dir.path() / "data/m/one"));
  EXPECT_TRUE(fs::exists(dir.path() / "data/t/three")) << "the moves after the failure are not tried";
  EXPECT_FALSE(fs::exists(dir.path() / "data/m/three"));

  Run("empty = {} F.FileBatchMove({}, {}, function(...) empty[#empty + 1] = table.concat({tostring(select(1, ...)), tostring(select(2, ...))}, ':') end)");
  // The empty batch has already reported by the time the call returns, so no frames are needed.
  EXPECT_EQ(Eval<std::string>("table.concat(empty, ',')"), "true:true");

  const struct {
    std::string src;
    std::string dst;
    // The cases are a missing destination, an absolute path elsewhere, an absolute source with a
    // ".." segment, and a relative destination that climbs out after an acceptable relative
    // source.
    const char* message;
  } refused[] = {
      {"{data .. '/t/three'}", "{}", "destination entry 1 is nil"},
      {"{data .. '/t/three'}", "{'/etc/passwd'}", "/etc/passwd is outside the data folder"},
      {"{data .. '/../outside'}", "{data .. '/m/x'}", "is outside the data folder"},
      {"{'t/three'}", "{'../x'}", "../x is outside the data folder"},
  };
  for (const auto& r : refused) {
    const std::string error = ErrorOf("F.FileBatchMove(" + r.src + ", " + r.dst + ", function() end)");
    EXPECT_NE(error.find(r.message), std::string::npos) << r.src << " -> " << r.dst << ": " << error;
  }
  EXPECT_TRUE(fs::exists(dir.path() / "data/t/three")) << "a refused call moves nothing";
  // Neither the finished batch nor the refused calls may leave a script function held.
  EXPECT_EQ(Held(), 0);
}

}  // namespace
}  // namespace Korvane

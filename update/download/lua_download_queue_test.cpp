// Script download queues against a loopback content server: the script
// tables in and out, the three registrations per key, and the neutral
// answers for keys without a queue.

#include "update/download/lua_download_queue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/runtime/application.h"
#include "testing/script_holders.h"
#include "testing/temp_dir.h"
#include "update/bind.h"
#include "update/download/download_queue_callbacks.h"
#include "update/download/download_queue_manager.h"
#include "update/download_queue_test_support.h"
#include "update/encrypt_util.h"
#include "update/path_helper.h"

namespace Korvane {
namespace {

namespace fs = std::filesystem;
using testing::Md5;

const testing::FileServer::Files kFiles = {
    {"fonts/a.bytes", "alpha"},
    {"fonts/b.bytes", "bravo bravo"},
    {"fonts/c.bytes", "charlie charlie charlie"},
};

// Each test gets its own loopback server, temporary data folder and script state. RunUntil drives
// the frames from which the callbacks run, and TearDown empties the shared queue manager so that
// keys such as 'fonts' are free for the next test.
class LuaDownloadQueueTest : public testing::HolderTest {
 protected:
  std::vector<Lua::BindFunction> Binders() const override {
    return {&testing::BindEngineBases, &BindUpdate};
  }
  void SetUp() override {
    HolderTest::SetUp();
    engine::Application::SetPersistentDataPath(dir.str());
    PathHelper::Reset();
    state.Set("host", server.Host());
    // "fonts/" is six characters long, so index 6 of "fonts/a.bytes" is the a, and the script
    // global becomes md5_a.
    for (const auto& [path, content] : kFiles) state.Set("md5_" + path.substr(6, 1), Md5(content));
    // onFile records whether the MD5 is one of the known three rather than its text, so an
    // expected line reads file|owner|true|fonts/a.bytes|true|nil: object, ok, path, known MD5,
    // error. Progress is kept apart in lastProgress.
    Run(R"lua(
      Q = Korvane.LuaDownloadQueue
      owner = watched({name = 'owner'})
      files = {
        {path = 'fonts/a.bytes', md5 = md5_a},
        {path = 'fonts/b.bytes', md5 = md5_b},
        {path = 'fonts/c.bytes', md5 = md5_c},
      }
      ended = 0
      onEnd = {func = function(obj, ok) ended = ended + 1 record('end', obj, ok) end, object = owner}
      onFile = {func = function(obj, ok, progress, path, md5, err)
        record('file', obj, ok, path, md5 == md5_a or md5 == md5_b or md5 == md5_c, err)
        lastProgress = progress
      end, object = owner}
    )lua");
  }
  void TearDown() override {
    // Queues and registrations go before the base tears down, because the registrations refer to
    // tables of the script state.
    LuaDownloadQueue::RemoveAllQueue();
    Frame();
    HolderTest::TearDown();
    PathHelper::Reset();
  }

  bool RunUntil(const std::string& condition) {
    // Callbacks run from the per-frame update, so waiting without frames would never see one; the
    // condition is evaluated after each frame.
    return testing::WaitFor([&] {
      Frame(0.016f);
      return Eval<bool>(condition);
    });
  }
  DownloadQueue* Queue(const std::string& key) {
    return DownloadQueueManager::Inst()->GetQueue(key);
  }

  testing::TempDir dir;
  testing::FileServer server{kFiles};
};

TEST_F(LuaDownloadQueueTest, KeysWithoutAQueueGiveNeutralAnswers) {
  // Registering a table for an unknown key fails, yet dropping with nil or with no argument
  // answers true, since the state asked for already holds.
  Run(R"lua(
    local t = {untouched = true}
    assert(Q.StartQueue('none') == 2)
    assert(Q.GetQueueSuccCount('none') == -1 and Q.GetQueueMaxCount('none') == -1)
    assert(Q.GetQueueDownloadSize('none') == nil and Q.GetQueueSpeed('none') == 0)
    assert(not Q.GetQueueIsPause('none') and not Q.GetQueueIsInDownload('none') and not Q.GetQueueIsInRecover('none'))
    assert(not Q.InitQueue('none', files) and not Q.RecoverQueue('none') and not Q.QueuePause('none', true))
    assert(not Q.ClearQueue('none') and not Q.Remove('none') and not Q.IsInCache('none'))
    assert(not Q.SetQueueEndCallback('none', onEnd) and not Q.SetQueueUrlFuncCallBack('none', onFile))
    assert(not Q.SetQueueRecoverEndCallBack('none', onEnd))
    assert(Q.SetQueueEndCallback('none', nil) and Q.SetQueueUrlFuncCallBack('none'))
    Q.GetQueueSuccessFile('none', t)
    assert(t.untouched and t.Count == nil)
  )lua");
  // The refused onEnd and onFile tables must not stay referenced.
  EXPECT_EQ(Held(), 0);
  EXPECT_EQ(capture.Count(engine::LogType::Log, "[DynDownload] StartQueue none"), 1);
}

TEST_F(LuaDownloadQueueTest, CreateRefusesATakenKeyAnUnsafeFolderAndBadAddresses) {
  Run(R"lua(
    assert(Q.Create('fonts', 'fonts', 2, {host}) == 'fonts')
    assert(Q.Create('fonts', 'other', 2, {host}) == '', 'a taken key')
    assert(Q.Create('escape', '../outside', 2, {host}) == '', 'a folder outside the download folder')
    assert(Q.IsInCache('fonts') and not Q.IsInCache('escape'))
  )lua");
  EXPECT_NE(Queue("fonts")->TempPath().find("HttpDownTmp"), std::string::npos);
  // The 5 fails the address check before any queue is created, so the key stays unknown.
  EXPECT_NE(ErrorOf("Q.Create('bad', 'bad', 1, {host, 5})").find("Create"), std::string::npos);
  EXPECT_FALSE(Eval<bool>("Q.IsInCache('bad')"));
}

TEST_F(LuaDownloadQueueTest, InitQueueReadsTheScriptsFileList) {
  // Odd entries have no md5 and even ones have md5_a, which gives zero-based index 0 the empty
  // text and index 1 the MD5 of alpha.
  Run(R"lua(
    Q.Create('many', 'many', 1, {host})
    local list = {}
    for i = 1, 25 do list[i] = {path = 'p' .. i .. '.bytes', md5 = (i % 2 == 0) and md5_a or nil} end
    assert(Q.InitQueue('many', list))
    assert(Q.GetQueueMaxCount('many') == 25 and Q.GetQueueSuccCount('many') == 0)
  )lua");
  // There are 25 entries, but InitQueue logs only the first ten paths.
  EXPECT_EQ(capture.Count(engine::LogType::Log, "[DynDownload] path: "), 10);
  EXPECT_EQ(capture.Count(engine::LogType::Log, "[DynDownload] InitQueue many"), 1);
  ASSERT_EQ(Queue("many")->InitUrlList().size(), 25u);
  EXPECT_EQ(Queue("many")->InitUrlList()[0].Md5, "") << "an entry without md5 has the empty text";
  EXPECT_EQ(Queue("many")->InitUrlList()[1].Md5, Md5("alpha"));

  // One list per refusal. In the first, entry 1 is valid and entry 2 is not, so it also shows that
  // positions count from one and that no part of a list is taken.
  const struct {
    const char* list;
    const char* message;
  } bad[] = {
      {"{{path = 'x'}, 5}", "entry 2 is a number, not a table"},
      {"{{md5 = md5_a}}", "entry 1 has no \"path\""},
      {"{{path = 7}}", "\"path\" of entry 1 is a number, not a text"},
      {"{{path = 'x', md5 = true}}", "\"md5\" of entry 1 is a boolean, not a text"},
  };
  for (const auto& b : bad) {
    EXPECT_NE(ErrorOf(std::string("Q.InitQueue('many', ") + b.list + ")").find(b.message),
              std::string::npos)
        << b.list;
  }
  EXPECT_EQ(Eval<int>("Q.GetQueueMaxCount('many')"), 25) << "a refused list changes nothing";
}

TEST_F(LuaDownloadQueueTest, ADownloadCallsBackPerFileAndAtTheEndAndListsTheFiles) {
  // Registering twice for the same key and event replaces the first function, so 'replaced' must
  // not be recorded.
  Run(R"lua(
    Q.Create('fonts', 'fonts', 2, {host})
    assert(Q.InitQueue('fonts', files))
    assert(Q.SetQueueUrlFuncCallBack('fonts', {func = function() record('replaced') end}))
    assert(Q.SetQueueUrlFuncCallBack('fonts', onFile))
    assert(Q.SetQueueEndCallback('fonts', onEnd))
    assert(Q.StartQueue('fonts') == 0)
  )lua");
  ASSERT_TRUE(RunUntil("ended == 1"));
  const std::string log = Log();
  // Two workers share three files, so the order of completion is not fixed and each line is
  // searched for separately.
  for (const char* f :
       {"file|owner|true|fonts/a.bytes|true|nil", "file|owner|true|fonts/b.bytes|true|nil",
        "file|owner|true|fonts/c.bytes|true|nil"}) {
    EXPECT_NE(log.find(f), std::string::npos) << f << " in " << log;
  }
  EXPECT_NE(log.find("end|owner|true"), std::string::npos) << log;
  EXPECT_EQ(log.find("replaced"), std::string::npos) << "only the second registration is called";
  EXPECT_DOUBLE_EQ(Eval<double>("lastProgress"), 1.0);

  // got starts with stale values to show that Count and list are overwritten, not extended.
  Run(R"lua(
    got = {Count = 'stale', list = {'stale'}}
    Q.GetQueueSuccessFile('fonts', got)
    assert(got.Count == 3 and #got.list == 3 and #got.hashList == 3 and #got.md5List == 3)
    assert(Q.GetQueueSuccCount('fonts') == 3 and tonumber(Q.GetQueueDownloadSize('fonts')) > 0)
  )lua");
  // The lists run in parallel: hashList[i] is the file's name inside tempPath, md5List[i] its MD5,
  // and list[i] the path that hashes to that name. Script arrays start at 1.
  for (int i = 1; i <= 3; ++i) {
    const std::string at = "[" + std::to_string(i) + "]";
    const fs::path file =
        fs::path(Eval<std::string>("got.tempPath")) / Eval<std::string>("got.hashList" + at);
    ASSERT_TRUE(fs::exists(file)) << file;
    EXPECT_EQ(EncryptUtil::CalculateMD5(file.string()).value_or(""),
              Eval<std::string>("got.md5List" + at));
    EXPECT_EQ(UrlInfo::HashName(Eval<std::string>("got.list" + at)),
              Eval<std::string>("got.hashList" + at));
  }
}

TEST_F(LuaDownloadQueueTest, RecoveryEndsWithItsOwnCallbackAndNilRegistrationsSilenceAKey) {
  Run(R"lua(
    Q.Create('fonts', 'fonts', 2, {host})
    Q.InitQueue('fonts', files)
    Q.SetQueueEndCallback('fonts', onEnd)
    Q.SetQueueUrlFuncCallBack('fonts', onFile)
    assert(Q.SetQueueUrlFuncCallBack('fonts', nil), 'dropping answers true')
    Q.StartQueue('fonts')
  )lua");
  ASSERT_TRUE(RunUntil("ended == 1"));
  // Compared whole, unlike in the test above: any per-file line would make it fail.
  EXPECT_EQ(Log(), "end|owner|true") << "the dropped per-file registration is silent";

  // ClearQueue empties the list but leaves the downloaded files in the temporary folder, where the
  // recovery pass finds them by MD5. No StartQueue follows, so the count of 3 comes from recovery
  // alone.
  Run(R"lua(
    assert(Q.ClearQueue('fonts') and Q.IsInCache('fonts'))
    assert(Q.GetQueueMaxCount('fonts') == 0)
    recovered = 0
    Q.InitQueue('fonts', files)
    assert(Q.SetQueueRecoverEndCallBack('fonts', {func = function(...) recovered = recovered + 1 record('recovered', select('#', ...), ...) end, object = owner}))
    Q.RecoverQueue('fonts')
  )lua");
  ASSERT_TRUE(RunUntil("recovered == 1"));
  // The 1 is the argument count: the object and nothing else.
  EXPECT_NE(Log().find("recovered|1|owner"), std::string::npos) << Log();
  EXPECT_EQ(Eval<int>("Q.GetQueueSuccCount('fonts')"), 3)
      << "the files of the earlier run count as done";
  EXPECT_EQ(Eval<int>("ended"), 1) << "ClearQueue dropped the end registration";

  Run(R"lua(
    assert(Q.Remove('fonts'))
    assert(Q.SetQueueRecoverEndCallBack('fonts', nil), 'also after the queue went')
  )lua");
  Frame();
  EXPECT_FALSE(Eval<bool>("Q.IsInCache('fonts')"));
  // No registration may survive the removal, and with none left the watched owner is no longer
  // held.
  EXPECT_FALSE(DownloadQueueCallbacks::Instance().HasAny("fonts"));
  EXPECT_EQ(Held(), 0);
}

}  // namespace
}  // namespace Korvane

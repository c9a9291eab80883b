/*
 * Checks the registrations against a real manager, engine loop and local file server. The first
 * test covers when setting and dropping are accepted; the second follows one queue through a
 * download, a recovery pass and its removal. Queue events arrive while frames run, so each wait
 * keeps stepping the loop until the awaited callback has changed a local variable.
 */
#include "update/download/download_queue_callbacks.h"

#include <gtest/gtest.h>

#include "engine/runtime/application.h"
#include "engine/runtime/engine_loop.h"
#include "update/download/download_queue_manager.h"
#include "update/download_queue_test_support.h"
#include "update/encrypt_util.h"
#include "update/path_helper.h"

namespace Korvane {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Points the persistent data path at a temporary folder, so queue folders are created there. The
// registrations live in a singleton shared between tests.
class DownloadQueueCallbacksTest : public ::testing::Test {
 protected:
  DownloadQueueCallbacksTest() {
    engine::Application::SetPersistentDataPath(dir.str());
    PathHelper::Reset();
  }
  ~DownloadQueueCallbacksTest() override {
    // The callables registered by a test capture its locals by reference, so they must be gone
    // before the next test uses the same singleton.
    cb.DropAll();
    PathHelper::Reset();
  }
  bool RunUntil(const std::function<bool()>& done) {
    return WaitFor([&] {
      loop.RunFrame(0.016f);
      return done();
    });
  }

  TempDir dir;
  // Declared after dir and so destroyed before it: the engine world goes while its folder still
  // exists.
  engine::EngineLoop loop;
  DownloadQueueCallbacks& cb = DownloadQueueCallbacks::Instance();
};

TEST_F(DownloadQueueCallbacksTest, RegistrationsNeedAQueueOnlyToBeSet) {
  auto noop = [](bool) {};
  EXPECT_FALSE(cb.SetQueueEndCallback("none", noop));
  EXPECT_FALSE(cb.SetQueueRecoverEndCallBack("none", [] {}));
  EXPECT_FALSE(cb.HasAny("none"));
  EXPECT_TRUE(cb.SetQueueEndCallback("none", {}));  // dropping always answers true

  DownloadQueue* q = DownloadQueueManager::Inst()->CreateQueue("k", {}, 1, "k");
  ASSERT_NE(q, nullptr);
  EXPECT_TRUE(cb.SetQueueEndCallback("k", noop));
  EXPECT_TRUE(q->OnQueueEnd);
  EXPECT_TRUE(cb.SetQueueEndCallback("k", {}));
  EXPECT_TRUE(q->OnQueueEnd);  // the hook stays; with no registration it is silent
  EXPECT_FALSE(cb.HasAny("k"));
}

TEST_F(DownloadQueueCallbacksTest, FilesEndAndRecoveryReachTheirRegistrations) {
  std::map<std::string, std::string> files = {
      {"a.bytes", "alpha"}, {"b.bytes", "bravo"}, {"bundle", "negative hash name"}};
  FileServer server(files);
  auto mgr = DownloadQueueManager::Inst();
  DownloadQueue* q = mgr->CreateQueue("kind", {server.Host()}, 2, "kind");
  std::vector<UrlInfo> list;
  // Each file carries its true MD5, which the per-file callable later compares with the value it
  // receives.
  for (auto& [path, content] : files) list.emplace_back(path, Md5(content));
  q->Init(list);

  std::vector<std::string> first, second;
  ASSERT_TRUE(cb.SetQueueUrlFuncCallBack(
      "kind", [&](bool, float, const std::string& path, const std::string&,
                  const std::optional<std::string>&) { first.push_back(path); }));
  std::vector<float> progress;
  // A second registration for the same key and kind, made before the run starts; it must receive
  // all three files and the first one none.
  ASSERT_TRUE(cb.SetQueueUrlFuncCallBack(
      "kind", [&](bool ok, float p, const std::string& path, const std::string& md5,
                  const std::optional<std::string>& error) {
        EXPECT_TRUE(ok);
        EXPECT_FALSE(error);
        EXPECT_EQ(md5, Md5(files[path]));
        second.push_back(path);
        progress.push_back(p);
      }));
  std::optional<bool> ended;
  ASSERT_TRUE(cb.SetQueueEndCallback("kind", [&](bool ok) { ended = ok; }));
  ASSERT_EQ(q->Start(), StartResult::Success);
  ASSERT_TRUE(RunUntil([&] { return ended.has_value(); }));

  EXPECT_TRUE(*ended);
  EXPECT_TRUE(first.empty());  // replaced by the second registration
  EXPECT_EQ(second.size(), 3u);
  // Progress already includes the file being reported, so three files give 1/3, 2/3 and 1, not 0
  // first.
  EXPECT_EQ(progress, (std::vector<float>{1.0f / 3, 2.0f / 3, 1.0f}));

  QueueSuccessFiles done = GetQueueSuccessFiles(*q);
  EXPECT_EQ(done.tempPath, dir.str() + "/HttpDownTmp/kind");
  ASSERT_EQ(done.Count(), 3);
  EXPECT_EQ(done.list, second);
  for (int i = 0; i < done.Count(); ++i) {
    // Joining the folder with a temporary name must lead to the finished file, whose hash is then
    // recomputed from disk.
    const std::string file = PathHelper::Combine(done.tempPath, done.hashList[i]);
    EXPECT_EQ(EncryptUtil::CalculateMD5(file), done.md5List[i]) << done.list[i];
  }
  EXPECT_NE(std::find(done.hashList.begin(), done.hashList.end(), "-1377881982"),
            done.hashList.end());

  // A recovery pass reports its end with or without a per-file registration.
  ASSERT_TRUE(cb.SetQueueUrlFuncCallBack("kind", {}));
  int recovered = 0;
  ASSERT_TRUE(cb.SetQueueRecoverEndCallBack("kind", [&] { ++recovered; }));
  q->StartRecover();
  ASSERT_TRUE(RunUntil([&] { return recovered == 1; }));
  EXPECT_EQ(q->SuccNumber(), 3);
  // The recovery confirmed three files, but with the per-file registration dropped the list keeps
  // its three entries from the download.
  EXPECT_EQ(second.size(), 3u);

  // After removal the key's registrations can still be dropped.
  cb.Drop("kind");
  EXPECT_TRUE(mgr->RemoveQueue("kind"));
  // This frame's update pass takes the removed queue out of the registry, so the two calls below
  // meet an unknown key: dropping succeeds, setting is refused.
  loop.RunFrame(0.016f);
  EXPECT_TRUE(cb.SetQueueUrlFuncCallBack("kind", {}));
  EXPECT_FALSE(cb.SetQueueEndCallback("kind", [](bool) {}));
}

}  // namespace
}  // namespace Korvane

/*
 * Tests the manager's lifetime, its folder rules and the order of work within a frame. Most cases
 * put messages straight into a queue's mailbox, so no network or worker thread is involved and one
 * frame gives an exact result. The last case runs real downloads from a local server and then
 * quits the engine in the middle of a transfer.
 */
#include "update/download/download_queue_manager.h"

#include <gtest/gtest.h>

#include "engine/object/scene.h"
#include "engine/runtime/application.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "update/download_queue_test_support.h"
#include "update/path_helper.h"

namespace Korvane {
namespace {

using namespace testing;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A fresh engine world whose persistent folder is a temporary folder.
class DownloadQueueManagerTest : public ::testing::Test {
 protected:
  DownloadQueueManagerTest() {
    engine::Application::SetPersistentDataPath(dir.str());
    PathHelper::Reset();
  }
  // Resets the path helper so that the next test does not start from this test's folder.
  ~DownloadQueueManagerTest() override { PathHelper::Reset(); }

  void Frame() { loop.RunFrame(0.016f); }

  TempDir dir;
  // Destroyed before dir, because members go in reverse order of declaration.
  engine::EngineLoop loop;
};

TEST_F(DownloadQueueManagerTest, IsCreatedOnFirstUseOnAKeptObject) {
  auto mgr = DownloadQueueManager::Inst();
  ASSERT_TRUE(mgr);
  EXPECT_EQ(DownloadQueueManager::DownloadTempPath(), dir.str() + "/HttpDownTmp/");
  EXPECT_TRUE(fs::is_directory(dir / "HttpDownTmp"));
  auto go = mgr->gameObject();
  EXPECT_EQ(go->name(), "DownloadQueueManager");
  EXPECT_EQ(go->scene().name(), "DontDestroyOnLoad");
  EXPECT_EQ(DownloadQueueManager::Inst(), mgr);
  // Destroying the object makes the existing handle false, which is what Inst tests before it
  // creates a new manager.
  engine::Object::DestroyImmediate(go);
  EXPECT_FALSE(mgr);
  EXPECT_TRUE(DownloadQueueManager::Inst());  // made again
}

TEST_F(DownloadQueueManagerTest, QueueFoldersStayUnderTheDownloadRoot) {
  auto mgr = DownloadQueueManager::Inst();
  DownloadQueue* kind = mgr->CreateQueue("kind", {"http://127.0.0.1:9"}, 2, "kind");
  ASSERT_NE(kind, nullptr);
  EXPECT_EQ(kind->TempPath(), dir.str() + "/HttpDownTmp/kind");
  EXPECT_EQ(mgr->CreateQueue("kind", {}, 1, "other"), nullptr);  // name taken
  EXPECT_EQ(mgr->GetQueue("kind"), kind);
  // An empty folder means the root itself, so this path keeps the root's trailing slash, while
  // "a/b/" below loses its own.
  DownloadQueue* root = mgr->CreateQueue("root", {}, 1, "");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->TempPath(), dir.str() + "/HttpDownTmp/");
  ASSERT_NE(mgr->CreateQueue("nested", {}, 1, "a/b/"), nullptr);
  EXPECT_EQ(mgr->GetQueue("nested")->TempPath(), dir.str() + "/HttpDownTmp/a/b");

  engine::LogCapture log;
  // Eight ways out of the root or around a plain relative path: parent parts, an absolute path, a
  // backslash, a colon, an empty part and "." parts. Each must log one error.
  for (const char* bad : {"../x", "/abs", "a/../b", "a\\b", "C:x", "a//b", ".", "x/./y"}) {
    EXPECT_EQ(mgr->CreateQueue(std::string("bad ") + bad, {}, 1, bad), nullptr) << bad;
  }
  EXPECT_EQ(log.Count(engine::LogType::Error, "refused folder"), 8);
  // The refused calls registered nothing, so "kind", "root" and "nested" are the three queues
  // left.
  EXPECT_EQ(mgr->AllQueues().size(), 3u);
}

TEST_F(DownloadQueueManagerTest, ARemovedQueueIsClearedAtOnceAndGoneAfterThePass) {
  auto mgr = DownloadQueueManager::Inst();
  DownloadQueue* q = mgr->CreateQueue("q", {"http://127.0.0.1:9/"}, 1, "q");
  q->Init({UrlInfo("a"), UrlInfo("b")});
  EXPECT_FALSE(mgr->RemoveQueue("unknown"));
  EXPECT_TRUE(mgr->RemoveQueue("q"));
  EXPECT_EQ(q->MaxNumber(), 0);  // cleared
  // The queue is still registered until the next frame, so its pointer remains usable and its name
  // can't be taken again yet.
  EXPECT_EQ(mgr->GetQueue("q"), q);
  EXPECT_EQ(mgr->CreateQueue("q", {}, 1, "q"), nullptr);
  Frame();
  EXPECT_EQ(mgr->GetQueue("q"), nullptr);
  EXPECT_NE(mgr->CreateQueue("q", {}, 1, "q"), nullptr);
}

TEST_F(DownloadQueueManagerTest, CallbacksMayRemoveAndCreateQueuesDuringThePass) {
  auto mgr = DownloadQueueManager::Inst();
  DownloadQueue* a = mgr->CreateQueue("a", {}, 1, "a");
  DownloadQueue* b = mgr->CreateQueue("b", {}, 1, "b");
  bool sawBothDuringPass = false;
  int lateCalls = 0;
  // Runs inside the manager's update pass, while a is being stepped. It removes both queues,
  // checks that they can still be found, and adds a third one with a message already waiting.
  a->OnUrlFunc = [&](DownloadQueue&, bool, const UrlInfo&, const std::optional<std::string>&) {
    mgr->RemoveAllQueue();
    sawBothDuringPass = mgr->GetQueue("a") != nullptr && mgr->GetQueue("b") != nullptr;
    DownloadQueue* late = mgr->CreateQueue("late", {}, 1, "late");
    ASSERT_NE(late, nullptr);
    late->OnUrlFunc = [&](DownloadQueue&, bool, const UrlInfo&, const std::optional<std::string>&) {
      ++lateCalls;
    };
    late->PushMessage(WorkerMsg::Error(UrlInfo("x"), "e"));
  };
  int bCalls = 0;
  b->OnUrlFunc = [&](DownloadQueue&, bool, const UrlInfo&, const std::optional<std::string>&) {
    ++bCalls;
  };
  a->PushMessage(WorkerMsg::Error(UrlInfo("x"), "e"));
  // b has a message waiting too. Since a was created first it is stepped first, and its callback
  // clears b before b's turn.
  b->PushMessage(WorkerMsg::Error(UrlInfo("y"), "e"));
  Frame();
  EXPECT_TRUE(sawBothDuringPass);
  EXPECT_EQ(bCalls, 0);  // cleared before its turn: its report was dropped
  EXPECT_EQ(mgr->GetQueue("a"), nullptr);
  EXPECT_EQ(mgr->GetQueue("b"), nullptr);
  ASSERT_NE(mgr->GetQueue("late"), nullptr);
  // The pass works on a list of pointers copied before it began, so "late" was not in it. It also
  // survived the sweep, because its name was not among those marked.
  EXPECT_EQ(lateCalls, 0);  // first updated in the next frame
  Frame();
  EXPECT_EQ(lateCalls, 1);
}

TEST_F(DownloadQueueManagerTest, FramesDrainElevenMessagesEach) {
  auto mgr = DownloadQueueManager::Inst();
  DownloadQueue* q = mgr->CreateQueue("mail", {}, 1, "mail");
  int calls = 0;
  q->OnUrlFunc = [&](DownloadQueue&, bool, const UrlInfo&, const std::optional<std::string>&) {
    ++calls;
  };
  for (int i = 0; i < 30; ++i) q->PushMessage(WorkerMsg::Error(UrlInfo("p"), "e"));
  std::vector<int> perFrame;
  for (int f = 0; f < 4; ++f) {
    int before = calls;
    Frame();
    perFrame.push_back(calls - before);
  }
  // Thirty messages at eleven a frame: 11 + 11 leaves 8 for the third frame and none for the
  // fourth.
  EXPECT_EQ(perFrame, (std::vector<int>{11, 11, 8, 0}));
}

TEST_F(DownloadQueueManagerTest, FramesDriveADownloadAndQuitEndsItsThreads) {
  std::map<std::string, std::string> files;
  // Each file has its own length, 20000 to 20011, and its own letter, 'a' to 'l', so swapped or
  // cut files would show up in the comparison.
  for (int i = 0; i < 12; ++i) files["k/" + std::to_string(i)] = std::string(20000 + i, 'a' + i);
  FileServer server(files, [](const std::string& path, int, httplib::Response& res) {
    if (path != "k/slow") return false;
    // 1 MiB in pieces of 1024 bytes is 1024 pieces; at 20 ms each the transfer would take about 20
    // seconds, far longer than the test lets the quit take.
    testing::StreamSlowly(res, std::string(1 << 20, 's'), 1024, 20ms);
    return true;
  });
  // Counted after the server is built but before any queue exists, so the difference seen later
  // comes from the queue's threads.
  const int baseline = ThreadCount();
  auto mgr = DownloadQueueManager::Inst();
  DownloadQueue* q = mgr->CreateQueue("kind", {server.Host()}, 3, "kind");
  std::vector<UrlInfo> list;
  for (auto& [path, content] : files) list.emplace_back(path);
  q->Init(list);
  std::optional<bool> ended;
  q->OnQueueEnd = [&](const std::string& name, bool ok) {
    EXPECT_EQ(name, "kind");
    ended = ok;
  };
  ASSERT_EQ(q->Start(), StartResult::Success);
  ASSERT_TRUE(WaitFor([&] {
    Frame();
    return ended.has_value();
  }));
  EXPECT_TRUE(*ended);
  for (const UrlInfo& u : q->SuccessList()) {
    EXPECT_EQ(testing::ReadFile(dir / "HttpDownTmp/kind" / u.TempName()), files[u.Path]);
  }

  // A run still busy when the application quits: the manager's object goes,
  // its queues are cleared and their threads end with them.
  q->Init({UrlInfo("k/slow")});
  ASSERT_EQ(q->Start(), StartResult::Success);
  // Waits for the request to reach the server, so the worker is inside a transfer when the engine
  // quits. The variable ended is of no use here, as it still holds the first run's result.
  ASSERT_TRUE(WaitFor([&] {
    Frame();
    return server.Count("k/slow") == 1;
  }));
  EXPECT_GT(ThreadCount(), baseline);
  const auto quitAt = std::chrono::steady_clock::now();
  loop.Quit();
  // The full transfer needs about 20 seconds, so finishing within one shows that the quit cuts it
  // short instead of waiting for it.
  EXPECT_LT(std::chrono::steady_clock::now() - quitAt, 1s);
  EXPECT_EQ(ThreadCount(), baseline);  // joined, not left running
}

}  // namespace
}  // namespace Korvane

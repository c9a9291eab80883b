/*
 * Tests a single queue without its manager, against local servers that can fail, stall or refuse.
 * Worker threads do the transfers and post messages; callbacks run when the test calls Update, so
 * waiting for anything means pumping the queue. The usual order is to attach a recorder, call Init
 * with the list, call Start, then pump until the end is reported. Request counts on the server
 * show how often a file was really fetched, which the callbacks alone can't tell.
 */
#include "update/download/download_queue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "core/logman.h"
#include "engine/runtime/log.h"
#include "update/download_queue_test_support.h"
#include "update/http_test_support.h"
#include "update/encrypt_util.h"

namespace Korvane {
namespace {

using namespace testing;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Repeats the path and cuts it to size, so files differ by content as well as by length.
// Content("ab", 7) builds "ab;ab;ab;" and returns "ab;ab;a". The separator makes the loop end even
// for an empty path.
std::string Content(const std::string& path, std::size_t size = 3000) {
  std::string s;
  while (s.size() < size) s += path + ";";
  s.resize(size);
  return s;
}

// What a queue reported through its callbacks, in order.
struct Recorder {
  struct File {
    bool ok;
    std::string path;
    std::optional<std::string> error;
    float progress;
  };
  std::vector<File> files;
  std::optional<bool> ended;
  int endCalls = 0;
  int recoverEnds = 0;

  // The hooks keep a pointer to this recorder, so it must outlive each Update that may call them,
  // or another recorder must be attached first.
  void Attach(DownloadQueue& q) {
    q.OnUrlFunc = [this](DownloadQueue& queue, bool ok, const UrlInfo& u,
                         const std::optional<std::string>& err) {
      // Progress is read inside the callback, so each entry holds the value at the moment of its
      // report.
      files.push_back({ok, u.Path, err, queue.Progress()});
    };
    // Counts the calls as well as keeping the result, so a test can tell one end report from
    // several.
    q.OnQueueEnd = [this](const std::string&, bool ok) {
      ended = ok;
      ++endCalls;
    };
    q.OnRecoverEnd = [this](DownloadQueue&) { ++recoverEnds; };
  }
  std::vector<bool> Outcomes(const std::string& path) const {
    std::vector<bool> out;
    for (const File& f : files)
      if (f.path == path) out.push_back(f.ok);
    return out;
  }
};

// Runs the queue's per-frame step until the condition holds (bounded).
bool Pump(DownloadQueue& q, const std::function<bool()>& done,
          std::chrono::milliseconds limit = 30s) {
  return WaitFor(
      [&] {
        // The step comes before the test of the condition, so done sees whatever this step's
        // callbacks recorded.
        q.Update();
        return done();
      },
      limit);
}

// File i has 500 + 37 * i bytes, so 25 files range from 500 to 1388. The map sorts paths as text,
// so "f/10.bytes" comes before "f/2.bytes"; position and number agree only up to ten files.
std::map<std::string, std::string> MakeFiles(int count, const std::string& prefix = "f") {
  std::map<std::string, std::string> files;
  for (int i = 0; i < count; ++i) {
    std::string path = prefix + "/" + std::to_string(i) + ".bytes";
    files[path] = Content(path, 500 + i * 37);
  }
  return files;
}

TEST(DownloadQueueTest, DownloadsEveryFileAndEndsAfterEachWorker) {
  TempDir dir;
  auto files = MakeFiles(25);
  FileServer server(files);
  engine::LogCapture log;
  // The host is passed without its closing slash, and the queue must add it, as the next check
  // shows.
  DownloadQueue q("all", {server.Host(false)}, 3, (dir / "q").string());
  EXPECT_EQ(q.Hosts(), std::vector<std::string>{server.Host()});
  EXPECT_TRUE(log.Contains("[DynDownload] NewQueue all " + (dir / "q").string()));

  Recorder rec;
  rec.Attach(q);
  std::vector<UrlInfo> list;
  int i = 0;
  std::int64_t total = 0;
  for (auto& [path, content] : files) {
    // Even positions go without an MD5 and odd ones with it: 13 unchecked files and 12 checked
    // ones.
    list.emplace_back(path, i++ % 2 ? Md5(content) : "");  // with and without a check
    total += static_cast<std::int64_t>(content.size());
  }
  q.Init(list);
  ASSERT_EQ(q.Start(), StartResult::Success);
  EXPECT_TRUE(q.IsInDownload());
  EXPECT_TRUE(log.Contains("[DynDownload] Start :25"));
  ASSERT_TRUE(Pump(q, [&] { return rec.ended.has_value(); }));

  EXPECT_TRUE(*rec.ended);
  EXPECT_EQ(rec.endCalls, 1);
  EXPECT_FALSE(q.IsInDownload());
  EXPECT_EQ(q.SuccNumber(), 25);
  EXPECT_EQ(q.MaxNumber(), 25);
  EXPECT_EQ(q.AllDownSize(), total);
  EXPECT_EQ(q.SuccessList().size(), 25u);
  EXPECT_EQ(rec.files.size(), 25u);
  EXPECT_FLOAT_EQ(rec.files.back().progress, 1.0f);
  // One line per worker: the run's end is reported once, but each of the three threads logs its
  // own.
  EXPECT_EQ(log.Count(engine::LogType::Log, "[DynDownload] End"), 3);
  for (const UrlInfo& u : q.SuccessList()) {
    EXPECT_EQ(ReadFile(u.JoinPath(q.TempPath())), files[u.Path]) << u.Path;
    // Exactly one request per file: no two workers took the same entry, and nothing was fetched
    // again in a second pass.
    EXPECT_EQ(server.Count(u.Path), 1) << u.Path;
  }
}

TEST(DownloadQueueTest, HostsAreTriedInTurnThreeTimesOver) {
  TempDir dir;
  // Host A fails everything; host B has only "good.txt".
  FileServer a({}, [](const std::string&, int, httplib::Response& res) {
    res.status = 500;
    return true;
  });
  FileServer b(FileServer::Files{{"good.txt", "good"}});
  DownloadQueue q("rot", {a.Host(), b.Host()}, 1, (dir / "q").string());
  Recorder rec;
  rec.Attach(q);

  q.Init({UrlInfo("good.txt")});
  ASSERT_EQ(q.Start(), StartResult::Success);
  ASSERT_TRUE(Pump(q, [&] { return rec.ended.has_value(); }));
  EXPECT_TRUE(*rec.ended);
  // One failure on A moves straight on to B. If A's three tries came first, it would show three
  // requests.
  EXPECT_EQ(a.Count("good.txt"), 1);
  EXPECT_EQ(b.Count("good.txt"), 1);
}

TEST(DownloadQueueTest, RequestOrderAlternatesBetweenHosts) {
  TempDir dir;
  std::mutex m;
  std::vector<char> order;
  auto failAs = [&](char who) {
    return [&, who](const std::string&, int, httplib::Response& res) {
      // The handlers run on the servers' threads and share the list, so every access takes the
      // lock, including the final read.
      std::lock_guard<std::mutex> lock(m);
      order.push_back(who);
      res.status = 503;
      return true;
    };
  };
  FileServer a({}, failAs('a'));
  FileServer b({}, failAs('b'));
  DownloadQueue q("order", {a.Host(), b.Host()}, 1, (dir / "q").string());
  Recorder rec;
  rec.Attach(q);
  q.Init({UrlInfo("x.txt")});
  ASSERT_EQ(q.Start(), StartResult::Success);
  // Waits for the file's first report, which comes after all tries of the first pass have failed.
  ASSERT_TRUE(Pump(q, [&] { return !rec.files.empty(); }));
  q.Clear();  // the retry pass is not under test here
  ASSERT_EQ(rec.files.size(), 1u);
  EXPECT_FALSE(rec.files[0].ok);
  EXPECT_NE(rec.files[0].error->find("503"), std::string::npos) << *rec.files[0].error;
  std::lock_guard<std::mutex> lock(m);
  // Two hosts, three rounds: six requests for one failure report, changing host after each try.
  EXPECT_EQ(std::string(order.begin(), order.end()), "ababab");
}

TEST(DownloadQueueTest, WithoutHostsEveryFileFailsWithoutARequest) {
  TempDir dir;
  engine::LogCapture log;
  DownloadQueue q("nohost", {}, 2, (dir / "q").string());
  // The constructor logs the missing hosts, before Init or Start is called.
  EXPECT_EQ(log.Count(engine::LogType::Error, "[DynDownload] Hosts Is Empty"), 1);
  Recorder rec;
  rec.Attach(q);
  q.Init({UrlInfo("a"), UrlInfo("b")});
  // Missing hosts do not stop the run from starting; the failure is reported file by file instead.
  // Two files in two passes make the four reports checked below.
  ASSERT_EQ(q.Start(), StartResult::Success);
  ASSERT_TRUE(Pump(q, [&] { return rec.ended.has_value(); }));
  EXPECT_FALSE(*rec.ended);
  ASSERT_EQ(rec.files.size(), 4u);  // both passes
  for (auto& f : rec.files) EXPECT_EQ(f.error, "[DynDownload] Hosts Is Empty");
}

TEST(DownloadQueueTest, AFileFailedInTheFirstPassSucceedsInTheRetry) {
  TempDir dir;
  auto files = MakeFiles(3);
  files["flaky.txt"] = "flaky content";
  // One host, three cycles: the first three requests fail, the retry pass works.
  FileServer server(files, [](const std::string& path, int before, httplib::Response& res) {
    // The number passed in is how many requests for the path came earlier, so requests 0, 1 and 2
    // fail and the fourth is served.
    if (path != "flaky.txt" || before >= 3) return false;
    res.status = 500;
    return true;
  });
  DownloadQueue q("retry", {server.Host()}, 2, (dir / "q").string());
  Recorder rec;
  rec.Attach(q);
  std::vector<UrlInfo> list;
  for (auto& [path, content] : files) list.emplace_back(path, Md5(content));
  q.Init(list);
  ASSERT_EQ(q.Start(), StartResult::Success);
  ASSERT_TRUE(Pump(q, [&] { return rec.ended.has_value(); }));

  EXPECT_EQ(rec.Outcomes("flaky.txt"), (std::vector<bool>{false, true}));
  // Three failed tries in the first pass and one good request in the retry.
  EXPECT_EQ(server.Count("flaky.txt"), 4);
  EXPECT_EQ(q.SuccNumber(), q.MaxNumber());
  EXPECT_FALSE(*rec.ended);  // a run that needed a retry never ends as a success
  // The entry stays in the failure list although the file arrived later, while the success count
  // still reaches the full number.
  ASSERT_EQ(q.FailList().size(), 1u);
  EXPECT_EQ(q.FailList()[0].urlInfo.Path, "flaky.txt");
  // The last entry is "flaky.txt", because the map sorts the "f/" paths before it.
  EXPECT_EQ(ReadFile(list.back().JoinPath(q.TempPath())), "flaky content");
}

TEST(DownloadQueueTest, AChecksumMismatchFailsAtOnceAndKeepsTheFile) {
  TempDir dir;
  FileServer server(FileServer::Files{{"bad.txt", "not what was promised"}});
  DownloadQueue q("md5", {server.Host()}, 1, (dir / "q").string());
  Recorder rec;
  rec.Attach(q);
  const UrlInfo bad("bad.txt", Md5("something else"));
  q.Init({bad});
  ASSERT_EQ(q.Start(), StartResult::Success);
  ASSERT_TRUE(Pump(q, [&] { return rec.ended.has_value(); }));
  EXPECT_FALSE(*rec.ended);
  EXPECT_EQ(server.Count("bad.txt"), 2);  // once per pass, no retry within a pass
  ASSERT_EQ(rec.files.size(), 2u);
  // Searching backwards from position 0 can match only at the start, so this checks the error's
  // beginning and leaves the rest free.
  EXPECT_EQ(rec.files[0].error->rfind("md5 checkError fileMd5:" + Md5("not what was promised"), 0),
            0u)
      << *rec.files[0].error;
  EXPECT_EQ(ReadFile(bad.JoinPath(q.TempPath())), "not what was promised");
}

TEST(DownloadQueueTest, AFileAlreadyCompleteIsNotFetched) {
  TempDir dir;
  FileServer server(FileServer::Files{{"have.txt", "have"}, {"nomd5.txt", "fresh"}});
  DownloadQueue q("skip", {server.Host()}, 1, (dir / "q").string());
  Recorder rec;
  rec.Attach(q);
  const UrlInfo have("have.txt", Md5("have"));
  const UrlInfo nomd5("nomd5.txt");
  // Both copies are put in place under their temporary names before the run. The first matches its
  // MD5; the second has no MD5 to be checked against.
  WriteFile(have.JoinPath(q.TempPath()), "have");
  WriteFile(nomd5.JoinPath(q.TempPath()), "stale copy");
  q.Init({have, nomd5});
  ASSERT_EQ(q.Start(), StartResult::Success);
  ASSERT_TRUE(Pump(q, [&] { return rec.ended.has_value(); }));
  EXPECT_TRUE(*rec.ended);
  EXPECT_EQ(server.Count("have.txt"), 0);
  EXPECT_EQ(server.Count("nomd5.txt"), 1);  // without a checksum a copy is never trusted
  EXPECT_EQ(ReadFile(nomd5.JoinPath(q.TempPath())), "fresh");
  // The skipped copy counts for the speed as well as the bytes read.
  EXPECT_EQ(q.SpeedDownSize(), 4 + 5);
  // Four bytes of "have" found on disk plus five bytes of "fresh" from the server.
  EXPECT_EQ(q.AllDownSize(), 9);
}

TEST(DownloadQueueTest, PausingDropsThePartialFileAndStartsItAgain) {
  TempDir dir;
  const std::string big = Content("slow.bin", 64 * 1024);
  FileServer server({}, [&](const std::string& path, int, httplib::Response& res) {
    if (path != "slow.bin") return false;
    // 64 KiB in pieces of 4096 bytes is 16 pieces, about 640 ms at 40 ms each, which leaves time
    // to pause during the transfer.
    StreamSlowly(res, big, 4096, 40ms);
    return true;
  });
  DownloadQueue q("pause", {server.Host()}, 1, (dir / "q").string());
  q.Pause();  // outside a run: nothing
  EXPECT_FALSE(q.IsPause());
  Recorder rec;
  rec.Attach(q);
  const UrlInfo slow("slow.bin", Md5(big));
  const std::string temp = slow.JoinPath((dir / "q").string());
  q.Init({slow});
  ASSERT_EQ(q.Start(), StartResult::Success);
  std::error_code ec;
  // Pauses only once some bytes are on disk, so there is a partial file to be dropped.
  ASSERT_TRUE(Pump(q, [&] { return fs::exists(temp, ec) && fs::file_size(temp, ec) > 0; }));
  q.Pause();
  EXPECT_TRUE(q.IsPause());
  // Pause returns before the worker has reacted, so the removal of the partial file has to be
  // awaited.
  ASSERT_TRUE(Pump(
      q, [&] { return !fs::exists(temp, ec); }, 5s));
  // Held while paused: no new request goes out.
  std::this_thread::sleep_for(200ms);
  // Handles anything the worker posted during the wait, so a wrong end report would be seen by the
  // check below.
  q.Update();
  EXPECT_EQ(server.Count("slow.bin"), 1);
  EXPECT_FALSE(rec.ended);
  q.CancelPause();
  EXPECT_FALSE(q.IsPause());
  ASSERT_TRUE(Pump(q, [&] { return rec.ended.has_value(); }));
  EXPECT_TRUE(*rec.ended);
  // The second request starts from the beginning; the bytes received before the pause are not
  // reused.
  EXPECT_EQ(server.Count("slow.bin"), 2);
  EXPECT_EQ(ReadFile(temp), big);
}

TEST(DownloadQueueTest, RecoveryAfterARestartConfirmsOnlyMatchingFiles) {
  TempDir dir;
  auto files = MakeFiles(10);
  std::vector<UrlInfo> list;
  for (auto& [path, content] : files) list.emplace_back(path, Md5(content));
  list[9].Md5.clear();  // checked by existence only
  // The folder outlives the first queue, so the second queue finds its files as it would after a
  // restart.
  const std::string folder = (dir / "q").string();
  {
    FileServer server(files);
    DownloadQueue first("recover", {server.Host()}, 3, folder);
    Recorder rec;
    rec.Attach(first);
    first.Init(list);
    ASSERT_EQ(first.Start(), StartResult::Success);
    ASSERT_TRUE(Pump(first, [&] { return rec.ended.has_value(); }));
    ASSERT_TRUE(*rec.ended);
  }
  // Since the last run: two copies damaged, four gone; 0-2 and 9 are intact.
  for (int i : {3, 4}) WriteFile(list[i].JoinPath(folder), "damaged");
  for (int i : {5, 6, 7, 8}) fs::remove(list[i].JoinPath(folder));

  FileServer server(files);
  DownloadQueue q("recover", {server.Host()}, 3, folder);
  Recorder rec;
  rec.Attach(q);
  q.Init(list);
  EXPECT_FALSE(q.StartRecover());  // false also when the pass starts
  EXPECT_TRUE(q.IsInRecover());
  // A run can't start during a recovery pass, and the refused call leaves the queue outside a
  // download.
  EXPECT_EQ(q.Start(), StartResult::Error);
  EXPECT_FALSE(q.IsInDownload());
  ASSERT_TRUE(Pump(q, [&] { return rec.recoverEnds == 1; }));
  EXPECT_FALSE(q.IsInRecover());
  // Files 0, 1 and 2 match their MD5 and file 9 merely exists. The two damaged and four missing
  // ones are not counted.
  EXPECT_EQ(q.SuccNumber(), 4);
  ASSERT_TRUE(q.RecoverSet().has_value());
  EXPECT_EQ(q.RecoverSet()->size(), 4u);
  for (int i : {0, 1, 2, 9}) EXPECT_TRUE(q.RecoverSet()->contains(list[i])) << i;
  EXPECT_EQ(q.SuccessList().size(), 4u);

  ASSERT_EQ(q.Start(), StartResult::Success);
  // Start keeps the four recovered files in the count, so progress goes on from 4 of 10.
  EXPECT_EQ(q.SuccNumber(), 4);
  // The reverse rule: a recovery pass can't begin while a run is in progress.
  EXPECT_FALSE(q.StartRecover());
  EXPECT_FALSE(q.IsInRecover());
  ASSERT_TRUE(Pump(q, [&] { return rec.ended.has_value(); }));
  EXPECT_TRUE(*rec.ended);
  // Ten files less the four confirmed leaves six requests: two for damaged copies and four for
  // missing ones.
  EXPECT_EQ(server.Total(), 6);
  for (int i : {0, 1, 2, 9}) EXPECT_EQ(server.Count(list[i].Path), 0) << i;
  EXPECT_EQ(q.SuccNumber(), 10);
  EXPECT_EQ(q.SuccessList().size(), 10u);
}

TEST(DownloadQueueTest, TheMailboxDrainsElevenTriesAFrame) {
  TempDir dir;
  engine::LogCapture log;
  DownloadQueue q("mail", {"http://127.0.0.1:9/"}, 1, (dir / "q").string());
  Recorder rec;
  rec.Attach(q);
  // The messages go directly into the mailbox with no run started, so no thread can add others and
  // the counts are exact.
  for (int i = 0; i < 30; ++i)
    q.PushMessage(WorkerMsg::Error(UrlInfo("p" + std::to_string(i)), "e"));
  std::vector<std::size_t> perFrame;
  for (int frame = 0; frame < 4; ++frame) {
    std::size_t before = rec.files.size();
    q.Update();
    perFrame.push_back(rec.files.size() - before);
  }
  // The third frame takes the 8 that remain of 30, then finds the mailbox empty and stops early.
  EXPECT_EQ(perFrame, (std::vector<std::size_t>{11, 11, 8, 0}));
  EXPECT_EQ(rec.files[29].path, "p29");  // in order
  // Messages outside a run are still handled, and flagged.
  EXPECT_EQ(log.Count(engine::LogType::Error, "[DynDownload] ErrorMessage!!!!!!!!!!"), 30);
}

TEST(DownloadQueueTest, SizesAreReportedAboutEveryEightTenthsOfASecond) {
  TempDir dir;
  const std::string body = Content("timed.bin", 100 * 1024);
  // About two seconds: 25 pieces of 4 KiB, one every 80 ms.
  FileServer server({}, [&](const std::string&, int, httplib::Response& res) {
    StreamSlowly(res, body, 4096, 80ms);
    return true;
  });
  engine::LogCapture log;
  DownloadQueue q("timed", {server.Host()}, 1, (dir / "q").string());
  Recorder rec;
  rec.Attach(q);
  q.Init({UrlInfo("timed.bin")});
  ASSERT_EQ(q.Start(), StartResult::Success);
  float topSpeed = 0;
  ASSERT_TRUE(Pump(q, [&] {
    // Sampled on every step and kept as a maximum, because the test needs to see a speed at some
    // moment of the run, not at its end.
    topSpeed = std::max(topSpeed, q.Speed());
    return rec.ended.has_value();
  }));
  EXPECT_TRUE(*rec.ended);
  const int reports = log.Count(engine::LogType::Log, "[DynDownload] UpdateSize");
  // About 2 seconds at one report per 0.8 seconds gives 2.5 intervals, so two or three reports
  // fit, depending on timing.
  EXPECT_GE(reports, 2);
  EXPECT_LE(reports, 3);
  EXPECT_EQ(log.Count(engine::LogType::Log, "[DynDownload] FileSuccess"), 1);
  EXPECT_EQ(q.SpeedDownSize(), static_cast<std::int64_t>(body.size()));
  EXPECT_GT(topSpeed, 0.0f);
}

TEST(DownloadQueueTest, ClearStopsTheThreadsAndDropsTheirReports) {
  TempDir dir;
  const std::string body = Content("long.bin", 200 * 1024);
  FileServer server({}, [&](const std::string&, int, httplib::Response& res) {
    // 200 KiB in pieces of 2048 bytes is 100 pieces, about 5 seconds at 50 ms each, so no transfer
    // can finish before the queue is cleared.
    StreamSlowly(res, body, 2048, 50ms);
    return true;
  });
  DownloadQueue q("stop", {server.Host()}, 3, (dir / "q").string());
  const int baseline = ThreadCount();
  Recorder rec;
  rec.Attach(q);
  int recoverEnds = 0;
  // Replaces the recorder's handler for this event; the test needs it set so that it can check
  // what Clear leaves in place.
  q.OnRecoverEnd = [&](DownloadQueue&) { ++recoverEnds; };
  q.Init({UrlInfo("long.bin"), UrlInfo("a/long.bin"), UrlInfo("b/long.bin")});
  ASSERT_EQ(q.Start(), StartResult::Success);
  // Three requests for three workers: every thread is inside a transfer when Clear is called.
  ASSERT_TRUE(Pump(q, [&] { return server.Total() == 3; }));
  EXPECT_GE(ThreadCount(), baseline + 3);

  q.Clear();
  EXPECT_FALSE(q.IsInDownload());
  EXPECT_EQ(q.MaxNumber(), 0);
  EXPECT_FALSE(q.OnUrlFunc);
  EXPECT_FALSE(q.OnQueueEnd);
  EXPECT_TRUE(q.OnRecoverEnd);               // kept
  EXPECT_EQ(q.Start(), StartResult::Error);  // needs Init again
  const auto stopped = std::chrono::steady_clock::now();
  EXPECT_TRUE(WaitFor([&] { return ThreadCount() <= baseline; }, 3s));
  // The transfers had seconds left to run, so ending within one second means they were broken off.
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, 1s);
  // Twenty steps over about 100 ms give late messages from the stopped threads a chance to be
  // delivered.
  for (int i = 0; i < 20; ++i) {
    q.Update();
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_TRUE(rec.files.empty());
  EXPECT_FALSE(rec.ended);
  // The partial files of the stopped downloads are gone.
  EXPECT_TRUE(fs::is_empty(dir / "q"));
}

TEST(DownloadQueueTest, PathsJoinHostsWithOneSlashAndAreEncoded) {
  TempDir dir;
  FileServer server(FileServer::Files{{"base/sub/x.txt", "x"}, {"base/with space.txt", "s"}});
  DownloadQueue q("join", {server.Host(false) + "/base"}, 1, (dir / "q").string());
  // A host may include a folder. The missing closing slash is added here, so "/base" becomes
  // "base/" after the host.
  EXPECT_EQ(q.Hosts()[0], server.Host() + "base/");
  Recorder rec;
  rec.Attach(q);
  // The first path brings its own leading slash, which must not double the host's. The second has
  // a space, which is encoded for the request and reaches the server as the plain name.
  q.Init({UrlInfo("/sub/x.txt"), UrlInfo("with space.txt")});
  ASSERT_EQ(q.Start(), StartResult::Success);
  ASSERT_TRUE(Pump(q, [&] { return rec.ended.has_value(); }));
  EXPECT_TRUE(*rec.ended);
  EXPECT_EQ(server.Count("base/sub/x.txt"), 1);
  EXPECT_EQ(server.Count("base/with space.txt"), 1);
}

TEST(DownloadQueueTest, PathsWithTheSameHashGetTheirOwnTemporaryFiles) {
  TempDir dir;
  // "Aa" and "BB" share the text hash 2112.
  ASSERT_EQ(UrlInfo::HashName("Aa"), UrlInfo::HashName("BB"));
  FileServer server(FileServer::Files{{"Aa", "first"}, {"BB", "second"}});
  DownloadQueue q("collide", {server.Host()}, 2, (dir / "q").string());
  Recorder rec;
  rec.Attach(q);
  q.Init({UrlInfo("BB", Md5("second")), UrlInfo("Aa", Md5("first"))});
  // Both hash to 2112: 65 * 31 + 97 for "Aa" and 66 * 31 + 66 for "BB". The suffix does not follow
  // the list, since "BB" comes first and still gets "_1". Without it, two workers would write to
  // one file.
  EXPECT_EQ(q.InitUrlList()[0].TempName(), "2112_1");
  EXPECT_EQ(q.InitUrlList()[1].TempName(), "2112");
  ASSERT_EQ(q.Start(), StartResult::Success);
  ASSERT_TRUE(Pump(q, [&] { return rec.ended.has_value(); }));
  EXPECT_TRUE(*rec.ended);
  EXPECT_EQ(ReadFile(dir / "q/2112"), "first");
  EXPECT_EQ(ReadFile(dir / "q/2112_1"), "second");
  for (const UrlInfo& u : q.SuccessList()) EXPECT_FALSE(u.TempName().empty());
}

TEST(DownloadQueueTest, TemporaryNamesAreTheTextHash) {
  struct Case {
    const char* path;
    const char* name;
  };
  // The hash multiplies by 31 and adds each character: "abc" gives 97 * 961 + 98 * 31 + 99 =
  // 96354. For "bundle" the sum reaches 2917085314, which as a signed 32-bit number is
  // -1377881982, so a name can begin with a minus.
  for (Case c : {Case{"abc", "96354"}, Case{"bundle", "-1377881982"}, Case{"", "0"}}) {
    EXPECT_EQ(UrlInfo(c.path).TempName(), c.name) << c.path;
  }
  // A folder that already ends in a slash gets no second one.
  EXPECT_EQ(UrlInfo("abc").JoinPath("/tmp/q/"), "/tmp/q/96354");
}

TEST(DownloadQueueTest, StartIsRefusedWhenItCannotRun) {
  TempDir dir;
  FileServer server(MakeFiles(2));
  DownloadQueue q("refuse", {server.Host()}, 2, (dir / "q").string());
  EXPECT_EQ(q.Start(), StartResult::Error);  // never initialised
  // Nothing is listed yet, so progress is 0 / 0. Code that shows it must be ready for a value that
  // is not a number.
  EXPECT_TRUE(std::isnan(q.Progress()));

  // Without workers no file could be taken from the list, so Start refuses instead of beginning a
  // run that can't end.
  DownloadQueue none("zero", {server.Host()}, 0, (dir / "z").string());
  none.Init({UrlInfo("f/0.bytes")});
  EXPECT_EQ(none.Start(), StartResult::Error);
  EXPECT_FALSE(none.IsInDownload());

  // A plain file stands where the queue's parent folder should be, so the folder can't be created
  // and Start has to report that.
  WriteFile(dir / "blocker", "a file where the folder should be");
  DownloadQueue blocked("blocked", {server.Host()}, 1, (dir / "blocker/q").string());
  blocked.Init({UrlInfo("f/0.bytes")});
  EXPECT_EQ(blocked.Start(), StartResult::Error);

  Recorder rec;
  rec.Attach(q);
  q.Init({UrlInfo("f/0.bytes"), UrlInfo("f/1.bytes")});
  ASSERT_EQ(q.Start(), StartResult::Success);
  // The refused second call does not disturb the run, which still reaches its end below.
  EXPECT_EQ(q.Start(), StartResult::Error);  // a run is in progress
  ASSERT_TRUE(Pump(q, [&] { return rec.ended.has_value(); }));
}

TEST(DownloadQueueTest, ProgressIsDoneOverListed) {
  TempDir dir;
  DownloadQueue q("progress", {"http://127.0.0.1:9/"}, 1, (dir / "q").string());
  q.Init({UrlInfo("a"), UrlInfo("b"), UrlInfo("c"), UrlInfo("d")});
  // Success messages posted by hand count like those of workers: 3 of 4 files done, and 3 * 10
  // bytes in all.
  for (const char* p : {"a", "b", "c"}) q.PushMessage(WorkerMsg::Success(UrlInfo(p), 10, false));
  q.Update();
  EXPECT_FLOAT_EQ(q.Progress(), 0.75f);
  EXPECT_EQ(q.AllDownSize(), 30);
  q.Init({});
  // The result is 0 / 0 and not 3 / 0, which would be infinite: Init also resets the number of
  // finished files.
  EXPECT_TRUE(std::isnan(q.Progress()));
}

TEST(DownloadQueueTest, ARepeatedRunListsEachFileOnce) {
  TempDir dir;
  auto files = MakeFiles(3);
  FileServer server(files);
  DownloadQueue q("again", {server.Host()}, 2, (dir / "q").string());
  std::vector<UrlInfo> list;
  for (auto& [path, content] : files) list.emplace_back(path, Md5(content));
  q.Init(list);
  for (int run = 0; run < 2; ++run) {
    // A new recorder for each run, so its end flag starts empty. It is attached before the next
    // Update, which replaces the hooks to the recorder of the previous round.
    Recorder rec;
    rec.Attach(q);
    ASSERT_EQ(q.Start(), StartResult::Success);
    ASSERT_TRUE(Pump(q, [&] { return rec.ended.has_value(); }));
    // Start sets the count back for a repeated run; carried over, it would reach 6.
    EXPECT_EQ(q.SuccNumber(), 3);
  }
  EXPECT_EQ(q.SuccessList().size(), 3u);
  EXPECT_EQ(server.Total(), 3);  // the second run found every copy complete
}

// Several workers take files while another thread keeps adding to the URL
// queue, so the lock-free paths run under contention (meant for ThreadSanitizer).
TEST(DownloadQueueTest, WorkersShareTheQueueWithAConcurrentProducer) {
  TempDir dir;
  auto files = MakeFiles(160, "c");
  FileServer server(files);
  DownloadQueue q("busy", {server.Host()}, 4, (dir / "q").string());
  Recorder rec;
  rec.Attach(q);
  std::vector<UrlInfo> first, later;
  int i = 0;
  // The first 40 paths go to Init and the other 120 are left for the producer thread.
  for (auto& [path, content] : files) (i++ < 40 ? first : later).emplace_back(path, Md5(content));
  q.Init(first);
  ASSERT_EQ(q.Start(), StartResult::Success);
  q.Pause();  // paused workers wait instead of ending on an empty queue
  // The URL queue is fetched here on the main thread and captured by value, so the producer uses
  // that handle and not the DownloadQueue itself.
  std::thread producer([&, urls = q.CurrentUrlQueue()] {
    for (const UrlInfo& u : later) {
      urls->enqueue(u);
      if (u.Path.size() % 3 == 0) std::this_thread::yield();
    }
  });
  // Keeps stepping the queue for about 50 ms while the producer is adding, so both sides are
  // active at once.
  for (int k = 0; k < 50; ++k) {
    q.Update();
    std::this_thread::sleep_for(1ms);
  }
  // All URLs must be in the queue before the pause ends, or the workers could find it empty and
  // finish the run early.
  producer.join();
  q.CancelPause();
  ASSERT_TRUE(Pump(
      q, [&] { return rec.ended.has_value(); }, 60s));
  EXPECT_TRUE(*rec.ended);
  std::set<std::string> done;
  for (const auto& f : rec.files) {
    EXPECT_TRUE(f.ok) << f.path;
    // Inserting a path a second time returns false, which exposes a file taken by two workers.
    EXPECT_TRUE(done.insert(f.path).second) << "reported twice: " << f.path;
  }
  EXPECT_EQ(done.size(), files.size());
  // A file taken just before the pause is fetched again after it.
  for (auto& [path, content] : files) EXPECT_GE(server.Count(path), 1) << path;
  // Each of the four workers can lose at most one transfer to the pause, so four extra requests
  // are allowed.
  EXPECT_LE(server.Total(), static_cast<int>(files.size()) + 4);
}

TEST(DownloadQueueTest, ASelfSignedHttpsHostIsRefused) {
  TempDir dir;
  testing::SelfSignedCert cert;
  testing::BasicLoopback<httplib::SSLServer> srv(cert.cert.get(), cert.key.get());
  // Raised on the server's thread and read here, hence atomic.
  std::atomic<int> hits{0};
  srv.server().Get("/a.txt", [&](const httplib::Request&, httplib::Response& res) {
    ++hits;
    res.set_content("secret", "text/plain");
  });
  srv.Start();
  DownloadQueue q("tls", {srv.Url("/", "https")}, 1, (dir / "q").string());
  Recorder rec;
  rec.Attach(q);
  const UrlInfo file("a.txt", Md5("secret"));
  q.Init({file});
  ASSERT_EQ(q.Start(), StartResult::Success);
  // Waits for the first report and not for the end of the run, which would also include the second
  // pass.
  ASSERT_TRUE(Pump(q, [&] { return !rec.files.empty(); }, 20s));
  ASSERT_EQ(rec.files.size(), 1u);
  EXPECT_FALSE(rec.files[0].ok);
  ASSERT_TRUE(rec.files[0].error);
  // The certificate is refused ("SSL certificate problem: ..."); on a loaded
  // machine the handshake may time out first ("SSL connection timeout").
  // Either way no request went through.
  EXPECT_NE(rec.files[0].error->find("SSL"), std::string::npos) << *rec.files[0].error;
  EXPECT_EQ(hits, 0);
  EXPECT_FALSE(fs::exists(file.JoinPath((dir / "q").string())));
}

}  // namespace
}  // namespace Korvane

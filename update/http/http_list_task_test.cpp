/*
 * Drives HttpListTask against loopback servers and checks batching, MD5 results, failures, byte
 * totals and abort. A test typically builds cells whose handlers write into one Outcome, hands
 * them to Create and pumps the world until the expected state shows up. Server lambdas run beside
 * the test body, so the flags and counters they share with it are atomic. Outcome has no lock and
 * relies on the handlers running while the test pumps. It is declared before the list because the
 * handlers and the final callback hold references to it.
 */
#include "update/http/http_list_task.h"

#include <gtest/gtest.h>

#include "update/encrypt_util.h"
#include "update/http/http_task.h"
#include "update/http/thread_pool.h"
#include "update/http_test_support.h"

namespace Korvane::Core::Runtime::Http {
namespace {

using namespace std::chrono_literals;
using namespace testing;
using FinishState = HttpListTask::FinishState;
namespace fs = std::filesystem;

// Cuts the request target out of the first line of a request. For "GET /f0 HTTP/1.1" the spaces
// are at 3 and 7, so substr(4, 3) gives "/f0". A head without a space, even an empty one, comes
// back whole, because npos + 1 wraps to 0.
std::string PathOf(const std::string& head) {
  const auto a = head.find(' ');
  const auto b = head.find(' ', a + 1);
  return head.substr(a + 1, b - a - 1);
}

// Content-Length is taken from the body, so the client can tell a complete answer from one that
// was cut short.
std::string Response(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Keyed by save path because several cells may share a URL but each has its own target file. A
// repeated handler call would overwrite its entry unnoticed; only the final callback is counted.
struct Outcome {
  std::map<std::string, FinishState> finished;  // by save path
  std::map<std::string, std::pair<HTTPStates, int>> failed;
  int all_finished = 0;
};

// The handlers keep a reference to out, so it has to outlive every download of the cell. Without
// an md5 the cell ends in FinishState::None whatever its content, as the unchecked file below
// shows.
std::shared_ptr<HttpTaskCell> Cell(Outcome& out, const std::string& url, const std::string& save,
                                   const std::string& md5 = "") {
  auto cell = std::make_shared<HttpTaskCell>();
  cell->UrlList = {url};
  cell->SavePath = save;
  cell->MD5 = md5;
  cell->FinishedHandler = [&out](HttpTaskCell& c, FinishState r) { out.finished[c.SavePath] = r; };
  cell->ErrorHandler = [&out](HttpTaskCell& c, HTTPStates s, const std::string&, int code) {
    out.failed[c.SavePath] = {s, code};
  };
  return cell;
}

// Seven cells on three workers make batches of 3, 3 and 1. The server holds each answer back, so
// the test decides when a batch may end.
TEST(HttpListTask, SevenCellsRunThreeThenThreeThenOneWithOneFinalCall) {
  EngineWorld world;
  std::atomic<int> arrived{0};
  std::atomic<int> released{0};
  RawServer srv([&](int fd, std::stop_token stop) {
    const std::string head = RawServer::ReadHead(fd, stop);
    // The arrival number starts at 0 and a request is answered once released exceeds it: with
    // released at 2, arrivals 0 and 1 are answered and arrival 2 keeps waiting. The stop token
    // ends the wait if the server shuts down first.
    const int order = arrived++;
    while (released <= order && !stop.stop_requested()) std::this_thread::sleep_for(2ms);
    RawServer::Send(fd, Response("body of " + PathOf(head)));
  });

  Outcome out;
  auto cells = std::make_shared<HttpListTask::CellList>();
  for (int i = 0; i < 7; ++i) {
    const std::string name = "/f" + std::to_string(i);
    cells->push_back(Cell(out, srv.Url(name), world.Data() + name, Md5("body of " + name)));
  }
  auto list = HttpListTask::Create(cells, [&] { ++out.all_finished; });
  EXPECT_EQ(ThreadPool::Instance().MaxThreadCount(), 3);

  // Waiting for the count alone would miss a batch that starts too early. The extra 100 ms gives
  // such a request time to arrive and push the counter past count.
  const auto batch_waits = [&](int count) {
    EXPECT_TRUE(world.PumpUntil([&] { return arrived == count; })) << count;
    world.PumpFor(100ms);
    EXPECT_EQ(arrived, count);  // nothing of the next batch yet
  };
  batch_waits(3);
  EXPECT_EQ(list->ActiveTaskList().size(), 3u);
  released = 2;  // two of three done: the batch still holds
  EXPECT_TRUE(world.PumpUntil([&] { return out.finished.size() == 2; }));
  // Two workers are idle now, yet the fourth cell must not start: a batch begins only when the
  // whole previous one is done.
  batch_waits(3);
  released = 3;
  batch_waits(6);
  released = 6;
  batch_waits(7);
  // The seventh request has arrived but is still held, so the final callback must not have run.
  EXPECT_EQ(out.all_finished, 0);
  released = 7;
  EXPECT_TRUE(world.PumpUntil([&] { return out.all_finished > 0; }));
  // Time for a second final call to show up, which the check for exactly one would then catch.
  world.PumpFor(50ms);
  EXPECT_EQ(out.all_finished, 1);
  EXPECT_EQ(out.finished.size(), 7u);
  for (const auto& [path, state] : out.finished) EXPECT_EQ(state, FinishState::None) << path;
  EXPECT_EQ(list->TotalTask(), 7);
  EXPECT_TRUE(cells->empty());  // the caller's own list
  EXPECT_TRUE(list->ActiveTaskList().empty());
}

// A wrong checksum still counts as finished, not failed: the cell gets its FinishedHandler with
// Md5Error, and the list goes on to its final callback.
TEST(HttpListTask, Md5MismatchIsReportedAndTheFileLeftInPlace) {
  EngineWorld world;
  RawServer srv([](int fd, std::stop_token stop) {
    // The body depends on the path: "/bad" loses its slash and is answered with "content bad",
    // which is the text the expected checksums are computed from.
    RawServer::Send(fd, Response("content " + PathOf(RawServer::ReadHead(fd, stop)).substr(1)));
  });

  Outcome out;
  const std::string wrong = std::string(32, '0');
  const std::string bad = world.Data() + "/bad.bin";
  const std::string unchecked = world.Data() + "/unchecked.bin";
  const std::string good = world.Data() + "/good.bin";
  auto cells = std::make_shared<HttpListTask::CellList>(HttpListTask::CellList{
      Cell(out, srv.Url("/bad"), bad, wrong), Cell(out, srv.Url("/unchecked"), unchecked),
      Cell(out, srv.Url("/good"), good, Md5("content good"))});
  engine::LogCapture log;
  auto list = HttpListTask::Create(cells, [&] { ++out.all_finished; });
  ASSERT_TRUE(world.PumpUntil([&] { return out.all_finished == 1; }));

  EXPECT_EQ(out.finished[bad], FinishState::Md5Error);
  EXPECT_EQ(out.finished[unchecked], FinishState::None);
  EXPECT_EQ(out.finished[good], FinishState::None);
  EXPECT_EQ(ReadFile(bad), "content bad");  // the caller decides what to do with it
  // The computed value comes first.
  EXPECT_EQ(log.Count(engine::LogType::Error, "文件校验失败" + Md5("content bad") + " != " + wrong),
            1);
  // The mismatched cell is included in the count.
  EXPECT_EQ(list->TotalTask(), 3);
}

// Two good cells, two that answer 404 and a null entry. A failed cell has to count as done for its
// batch, or the cells after it would never start and the final callback would not come.
TEST(HttpListTask, FailedCellsReleaseTheirBatchAndTheFinalCallStillComes) {
  EngineWorld world;
  std::atomic<int> hits{0};
  Loopback srv;
  srv.server().Get("/ok", [&](const httplib::Request&, httplib::Response& res) {
    ++hits;
    res.set_content("fine", "application/octet-stream");
  });
  srv.server().Get("/missing", [&](const httplib::Request&, httplib::Response& res) {
    ++hits;
    res.status = 404;
  });
  srv.Start();

  Outcome out;
  auto cells = std::make_shared<HttpListTask::CellList>(
      HttpListTask::CellList{Cell(out, srv.Url("/ok"), world.Data() + "/1"), nullptr,
                             Cell(out, srv.Url("/missing"), world.Data() + "/2"),
                             Cell(out, srv.Url("/ok"), world.Data() + "/3"),
                             Cell(out, srv.Url("/missing"), world.Data() + "/4")});
  engine::LogCapture log;
  auto list = HttpListTask::Create(cells, [&] { ++out.all_finished; });
  ASSERT_TRUE(world.PumpUntil([&] { return out.all_finished == 1; }));
  world.PumpFor(50ms);
  EXPECT_EQ(out.all_finished, 1);

  EXPECT_EQ(out.finished.size(), 2u);
  ASSERT_EQ(out.failed.size(), 2u);
  for (const auto& [path, failure] : out.failed) {
    EXPECT_EQ(failure.first, HTTPStates::HttpError) << path;
    EXPECT_EQ(failure.second, 404) << path;
  }
  // Each good cell takes one request and each missing one uses up all its MAX_RETRY_TIME attempts
  // before its ErrorHandler is called once.
  EXPECT_EQ(hits, 2 + 2 * HttpListTask::MAX_RETRY_TIME);
  // Only the two successful cells are counted here, unlike a checksum mismatch, which is counted
  // too.
  EXPECT_EQ(list->TotalTask(), 2);
  EXPECT_EQ(log.Count(engine::LogType::Warning, "下载发生错误===="), 2);
  ASSERT_EQ(cells->size(), 1u);  // only the missing entry stays
  EXPECT_EQ((*cells)[0], nullptr);
}

// The final callback is driven by cells ending, so a list without cells never makes it. A caller
// that waits for the callback has to handle the empty list itself.
TEST(HttpListTask, EmptyListStartsNothingAndNeverFinishes) {
  EngineWorld world;
  int all = 0;
  auto list = HttpListTask::Create(std::make_shared<HttpListTask::CellList>(), [&] { ++all; });
  world.PumpFor(50ms);
  EXPECT_EQ(all, 0);
  EXPECT_EQ(list->TotalSize(), 0);
}

// Three downloads are stopped at known byte counts, so that each value of TotalSize can be worked
// out by hand while one finishes, one fails and one keeps running.
TEST(HttpListTask, TotalSizeMovesPartialBytesIntoTheTotalAndDropsThemOnFailure) {
  EngineWorld world;
  std::atomic<bool> a_go{false};
  std::atomic<bool> b_more{false};
  std::atomic<bool> c_go{false};
  std::atomic<int> b_connections{0};
  RawServer srv([&](int fd, std::stop_token stop) {
    const std::string path = PathOf(RawServer::ReadHead(fd, stop));
    auto wait = [&](std::atomic<bool>& flag) {
      while (!flag && !stop.stop_requested()) std::this_thread::sleep_for(2ms);
    };
    if (path == "/a") {
      wait(a_go);
      RawServer::Send(fd, Response(std::string(1000, 'a')));
    } else if (path == "/b") {
      // Only the first connection delivers bytes. Retries get an empty 404, so they add nothing to
      // the sums and the cell ends as failed.
      if (b_connections++ > 0) {
        RawServer::Send(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        return;
      }
      RawServer::Send(fd,
                      "HTTP/1.1 200 OK\r\nContent-Length: 2000\r\n\r\n" + std::string(500, 'b'));
      wait(b_more);
      // This makes 600 of the 2000 bytes announced, so the early close cannot pass for a complete
      // body.
      RawServer::Send(fd, std::string(100, 'b'));  // then the connection closes early
    } else {
      RawServer::Send(fd,
                      "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(500, 'c'));
      wait(c_go);
      RawServer::Send(fd, std::string(500, 'c'));
    }
  });

  Outcome out;
  auto cells = std::make_shared<HttpListTask::CellList>(HttpListTask::CellList{
      Cell(out, srv.Url("/a"), world.Data() + "/a"), Cell(out, srv.Url("/b"), world.Data() + "/b"),
      Cell(out, srv.Url("/c"), world.Data() + "/c")});
  auto list = HttpListTask::Create(cells, [&] { ++out.all_finished; });

  // /a has sent nothing yet; the 1000 are the first 500 bytes of /b and of /c.
  ASSERT_TRUE(world.PumpUntil([&] { return list->TotalSize() == 1000; }));
  a_go = true;
  ASSERT_TRUE(world.PumpUntil([&] { return out.finished.size() == 1; }));
  EXPECT_EQ(list->TotalSize(), 2000);  // 1000 finished + 500 + 500 partial
  b_more = true;
  // 2100 is the 2000 from before plus the 100 new bytes of /b. The failure can follow so quickly
  // that no pump sees this value, so a recorded failure ends the wait as well.
  ASSERT_TRUE(world.PumpUntil([&] { return list->TotalSize() == 2100 || !out.failed.empty(); }));
  ASSERT_TRUE(world.PumpUntil([&] { return !out.failed.empty(); }));
  // The 500 + 500 partial bytes joined the total when /a finished and stay in it; what goes is the
  // 100 bytes that /b received afterwards.
  EXPECT_EQ(list->TotalSize(), 2000);  // the running tasks' bytes are dropped
  c_go = true;
  ASSERT_TRUE(world.PumpUntil([&] { return out.all_finished == 1; }));
  // The kept 2000 plus the last 500 bytes of /c.
  EXPECT_EQ(list->TotalSize(), 2500);
  EXPECT_EQ(list->TotalTask(), 2);
}

// The pool is shared, so abort has to pick out the list's own running and queued downloads and
// leave a foreign request alone.
TEST(HttpListTask, AbortCancelsOnlyItsOwnDownloads) {
  EngineWorld world;
  RawServer stalling([](int fd, std::stop_token stop) {
    RawServer::ReadHead(fd, stop);
    RawServer::Send(fd,
                    "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(100, 'x'));
    // The connection stays open for up to 10 s, longer than the 3 s the test later allows for the
    // workers to come free, so it is the abort that frees them and not the end of the answer.
    RawServer::Hold(stop, 10s);
  });
  std::atomic<bool> other_go{false};
  RawServer other([&](int fd, std::stop_token stop) {
    RawServer::ReadHead(fd, stop);
    while (!other_go && !stop.stop_requested()) std::this_thread::sleep_for(2ms);
    RawServer::Send(fd, Response("other caller's answer"));
  });

  // Somebody else's request in the shared pool.
  std::string other_answer;
  auto task = std::make_shared<HttpTask>();
  task->UrlList = {other.Url("/")};
  task->FinishedHandler = [&](HttpTask&, HTTPStates, const std::string& text, int) {
    other_answer = text;
    return true;
  };
  // Added before the list, so this request takes one of the three workers and leaves two for the
  // downloads.
  ThreadPool::Instance().AddTask(task);

  Outcome out;
  auto cells = std::make_shared<HttpListTask::CellList>();
  for (int i = 0; i < 4; ++i)
    cells->push_back(Cell(out, stalling.Url("/"), world.Data() + "/s" + std::to_string(i)));
  auto list = HttpListTask::Create(cells, [&] { ++out.all_finished; });
  // Three busy workers at most: the other request and two of the list's
  // downloads run, the list's third waits in the queue.
  ASSERT_TRUE(
      world.PumpUntil([&] { return list->TotalSize() == 200 && other.Connections() == 1; }));

  engine::LogCapture log;
  list->abort();
  // A second abort finds nothing left to clear and must not log again.
  list->abort();
  EXPECT_EQ(log.Count(engine::LogType::Warning, "=============清除所有数据====================="),
            1);
  EXPECT_TRUE(cells->empty());
  EXPECT_TRUE(list->ActiveTaskList().empty());
  // The list's workers come free, its queued download never starts, and the
  // other caller's request runs on.
  ASSERT_TRUE(
      world.PumpUntil([&] { return ThreadPool::Instance().CurAictiveThreadCount() == 1; }, 3s));
  // Released only now, so the one worker still counted as busy above was the one serving this
  // request.
  other_go = true;
  ASSERT_TRUE(world.PumpUntil([&] { return !other_answer.empty(); }));
  EXPECT_EQ(other_answer, "other caller's answer");
  // Gives late handlers of the cancelled downloads a chance to run, so that the empty results
  // below mean something.
  world.PumpFor(50ms);
  EXPECT_TRUE(out.finished.empty());
  EXPECT_TRUE(out.failed.empty());
  EXPECT_EQ(out.all_finished, 0);
  // The two that had each received 100 bytes; the queued third and the fourth cell never
  // connected.
  EXPECT_EQ(stalling.Connections(), 2);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(fs::exists(world.Data() + "/s" + std::to_string(i)));
}

}  // namespace
}  // namespace Korvane::Core::Runtime::Http

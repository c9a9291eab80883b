#pragma once
// DownloadWorker: one lowest-priority download thread of a DownloadQueue. It
// takes paths from the queue's lock-free URL queue one at a time, skips a file
// whose temporary copy already has the expected MD5, otherwise fetches it
// from the queue's hosts (each host in turn, three cycles over all of them),
// appending the body to the file's temporary name, checks the MD5 and posts
// every outcome, and the bytes read, to the mailbox of its run. A small state
// machine polled in a loop, so pause requests and the stop flag are seen
// between steps. It never touches the queue's lists or counters.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "update/download/download_queue.h"

namespace Korvane {

enum class WorkerState : int {
  None = 0,
  TakePath = 1,
  CreateRequest = 2,
  WaitRequest = 3,
  ReadStream = 4,
  End = 5,
};

namespace detail {
class HttpGet;
class HttpSession;
// Lowers the calling thread to the lowest scheduling priority it may take.
void LowerCurrentThreadPriority();
}  // namespace detail

class DownloadWorker {
 public:
  static constexpr int MaxTryCount = 3;
  static constexpr std::size_t ReadBufferSize = 12288;
  static constexpr std::int64_t SizeReportTicks = 8'000'000;  // 0.8 s in 100 ns ticks

  explicit DownloadWorker(DownloadQueue& queue);
  ~DownloadWorker();  // stops the thread and waits for it
  DownloadWorker(const DownloadWorker&) = delete;
  DownloadWorker& operator=(const DownloadWorker&) = delete;

  // Main thread. Starts a new thread from the first state on the queue's
  // current URL queue and mailbox; an earlier thread of this worker (which
  // has ended itself) is joined first. False when no thread could start.
  bool Start();
  // Any thread: the loop ends at its next check.
  void Stop();
  bool IsRun() const { return isRun.load() == 1; }
  // True once the thread of the last start has left its loop (or none ran).
  bool Finished() const { return finished.load(); }
  void ReSetReTryCount();

 private:
  void Run();
  void Step();
  void TakePath();
  void CreateRequest();
  void WaitRequest();
  void ReadStream();
  void ErrorStep(const std::string& failure);
  void Release();
  void Post(WorkerMsg msg);
  bool Paused() const;
  // Sleeps, waking early when the worker is told to stop.
  void Nap(int ms);
  // The MD5 of the temporary copy against the expected one.
  bool LocalCheck(std::int64_t& length, std::string& error) const;

  DownloadQueue& downloadQueue;
  std::thread thread;
  std::atomic<int> isRun{1};
  std::atomic<bool> finished{true};
  WorkerState state = WorkerState::None;
  int curTryCount = 0;
  int hostIndex = 0;
  std::vector<char> readBuffer;
  UrlInfo curUrlInfo;
  std::string tempFile;
  // The run's shares of the queue, taken on the main thread at Start.
  std::shared_ptr<DownloadQueue::UrlQueue> urlQueue;
  std::shared_ptr<DownloadQueue::Mailbox> mailbox;
  std::unique_ptr<detail::HttpSession> session;  // connection cache of one thread
  std::unique_ptr<detail::HttpGet> httpReq;
};

}  // namespace Korvane

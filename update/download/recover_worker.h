#pragma once
// RecoverWorker: one lowest-priority thread that checks which files of a
// queue's list are already complete in its temporary folder (from an earlier
// run): a file without MD5 when it exists, a file with one when its MD5
// matches. Each complete file is posted as RecoverStep, the end as RecoverEnd.
// A stopped pass posts nothing more.

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "update/download/download_queue.h"

namespace Korvane {

class RecoverWorker {
 public:
  explicit RecoverWorker(DownloadQueue& queue);
  ~RecoverWorker();  // stops the thread and waits for it
  RecoverWorker(const RecoverWorker&) = delete;
  RecoverWorker& operator=(const RecoverWorker&) = delete;

  // Main thread. False (after an error line) when the thread cannot start.
  bool Start(std::vector<UrlInfo> urlList);
  void Stop();
  bool IsRun() const { return isRun.load() == 1; }
  bool Finished() const { return finished.load(); }

 private:
  void Run();

  DownloadQueue& queue;
  std::thread thread;
  std::atomic<int> isRun{1};
  std::atomic<bool> finished{true};
  std::vector<UrlInfo> checkUrlList;
  std::size_t processIndex = 0;
  std::string tempPath;
  std::shared_ptr<DownloadQueue::Mailbox> mailbox;
};

}  // namespace Korvane

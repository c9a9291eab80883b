/*
 * Walks a list of files on a background thread and reports the complete ones to the mailbox of the
 * queue. Start sets the list, folder and mailbox before the thread exists, so Run works on them
 * without a lock. isRun asks the loop to stop and finished reports that it has; both are atomic
 * since two threads use them.
 */
#include "update/download/recover_worker.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "core/logman.h"
#include "update/download/download_worker.h"
#include "update/encrypt_util.h"

namespace Korvane {

RecoverWorker::RecoverWorker(DownloadQueue& owner) : queue(owner) {}

RecoverWorker::~RecoverWorker() {
  Stop();
  if (thread.joinable()) thread.join();
}

bool RecoverWorker::Start(std::vector<UrlInfo> urlList) {
  // Assigning to a std::thread that is still joinable terminates the program, so an earlier one is
  // joined first.
  if (thread.joinable()) thread.join();
  checkUrlList = std::move(urlList);
  processIndex = 0;
  tempPath = queue.TempPath();
  mailbox = queue.CurrentMailbox();
  isRun.store(1);
  finished.store(false);
  try {
    thread = std::thread([this] { Run(); });
  } catch (const std::system_error& e) {
    isRun.store(0);
    finished.store(true);
    Logman::LogError(std::string("[DynDownload] RecoverError ") + e.what() + " (" +
                     e.code().message() + ")");
    return false;
  }
  return true;
}

void RecoverWorker::Stop() { isRun.store(0); }

void RecoverWorker::Run() {
  detail::LowerCurrentThreadPriority();
  try {
    while (isRun.load() == 1) {
      // True only for an empty list, which still has to post RecoverEnd; otherwise the check after
      // the increment ends the loop.
      if (processIndex >= checkUrlList.size()) {
        mailbox->enqueue(WorkerMsg::RecoverEnd());
        break;
      }
      const UrlInfo& url = checkUrlList[processIndex];
      const std::string file = url.JoinPath(tempPath);
      bool complete = false;
      if (url.Md5.empty()) {
        std::error_code ec;
        complete = std::filesystem::exists(file, ec);
      } else {
        try {
          std::optional<std::string> md5 = EncryptUtil::CalculateMD5(file);
          complete = md5 && *md5 == url.Md5;
        } catch (const std::exception&) {
          complete = false;  // unreadable counts as not complete; the download fetches it again
        }
      }
      // Hashing a large file takes time, so the stop flag is read again before posting.
      if (complete && isRun.load() == 1) mailbox->enqueue(WorkerMsg::RecoverStep(url));
      ++processIndex;
      if (processIndex >= checkUrlList.size()) {
        if (isRun.load() == 1) mailbox->enqueue(WorkerMsg::RecoverEnd());
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  } catch (const std::exception& e) {
    // The queue stays in recovery until RecoverEnd: never end without it.
    Logman::LogException(e);
    if (isRun.load() == 1) mailbox->enqueue(WorkerMsg::RecoverEnd());
  }
  isRun.store(0);
  finished.store(true);
}

}  // namespace Korvane

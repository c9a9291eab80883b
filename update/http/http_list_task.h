#pragma once
// Downloads a list of files, each described by an HttpTaskCell, in batches of
// up to three on the worker pool. Each saved file is checked against its MD5
// on the main thread and reported to the cell's own handlers; one all-finished
// call follows when no cell is left to start. A batch is released only when
// every cell of it has finished or failed.
//
//   auto cells = std::make_shared<HttpListTask::CellList>();
//   cells->push_back(cell);                          // std::shared_ptr<HttpTaskCell>
//   auto list = HttpListTask::Create(cells, [] { /* all done */ });
//   ... list->TotalSize() every frame; list->abort() to give up.
//
// The caller keeps the list task while it runs; dropping it cancels its
// downloads. Everything but the progress count runs on the main thread.

#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "update/http/http.h"

namespace Korvane::Core::Runtime::Http {

class HttpTask;
struct HttpTaskCell;

class HttpListTask : public std::enable_shared_from_this<HttpListTask> {
  struct Key {};  // construction goes through Create

 public:
  enum class FinishState : int {
    None = 0,           // saved and, when an MD5 was given, verified
    ContentIsNull = 1,  // no content came back
    Md5Error = 2,       // the saved file's MD5 differs
  };

  using CellList = std::vector<std::shared_ptr<HttpTaskCell>>;
  using AllFinishedCallback = std::function<void()>;

  // Attempts per URL of every task the list makes.
  static constexpr std::uint8_t MAX_RETRY_TIME = 2;

  // Takes the caller's own list (finished and failed cells are removed from
  // it) and starts the first batch. Handlers run in later frames, so the
  // caller's bookkeeping right after this call comes first.
  static std::shared_ptr<HttpListTask> Create(std::shared_ptr<CellList> lists,
                                              AllFinishedCallback finished);
  HttpListTask(Key key, std::shared_ptr<CellList> lists, AllFinishedCallback finished);
  ~HttpListTask();
  HttpListTask(const HttpListTask&) = delete;
  HttpListTask& operator=(const HttpListTask&) = delete;

  // Cells that finished (failed ones not counted).
  std::int64_t TotalTask() const { return mTotalTask; }
  // Bytes downloaded so far: finished cells plus the running ones' progress.
  std::int64_t TotalSize() const;

  // Stops this list: its queued and running downloads are cancelled (other
  // callers' work in the shared pool goes on), its lists are emptied, and no
  // handler of the list or its cells is called afterwards. A second call does
  // nothing.
  void abort();

  // Cells per batch.
  int MaxThreadCount = 3;

  const CellList& TaskList() const { return *mTaskList; }
  const CellList& ActiveTaskList() const { return mActiveTaskList; }
  bool IsAborted() const { return mIsAbort; }

 private:
  struct Running {
    std::shared_ptr<HttpTask> task;
    std::shared_ptr<HttpTaskCell> cell;
  };

  bool StartBatch();
  bool OnTaskFinished(HttpTask& task, HTTPStates status, const std::string& content,
                      int statusCode);
  void OnTaskError(HttpTask& task, HTTPStates status, const std::string& message, int statusCode);
  void Forget(HttpTask& task, const std::shared_ptr<HttpTaskCell>& cell);
  void NextBatchOrFinish();

  std::shared_ptr<CellList> mTaskList;
  CellList mActiveTaskList;
  std::map<const HttpTask*, Running> mDicAllTask;
  bool mIsAbort = false;
  AllFinishedCallback mAllFinishedHandler;
  std::int64_t mTotalCompSize = 0;
  std::int64_t mTotalTask = 0;
  // Written by the download threads; exchanged with 0 when a cell ends.
  std::shared_ptr<std::atomic<std::int64_t>> mCurrTaskSize =
      std::make_shared<std::atomic<std::int64_t>>(0);
};

// One file of a list download.
struct HttpTaskCell {
  using ErrorCallback = std::function<void(HttpTaskCell& cell, HTTPStates status,
                                           const std::string& message, int statusCode)>;
  using FinishedCallback =
      std::function<void(HttpTaskCell& cell, HttpListTask::FinishState result)>;

  // Where the file is saved.
  std::string SavePath;
  // Alternatives tried in order.
  std::vector<std::string> UrlList;
  // Not used by the list task (its tasks always get two attempts per URL).
  int RetryMax = 3;
  ErrorCallback ErrorHandler;
  FinishedCallback FinishedHandler;
  // The expected MD5 as 32 lower-case hexadecimal digits; empty: no check.
  std::string MD5;
  // The caller's own (the hot update keeps the manifest record here).
  std::any Param;
};

}  // namespace Korvane::Core::Runtime::Http

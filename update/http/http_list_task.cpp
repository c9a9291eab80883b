/*
 * Turns a caller's cell list into pool tasks and drives it from the callbacks those tasks make.
 * StartBatch wraps cells in HttpTask objects, and OnTaskFinished or OnTaskError later settles each
 * one, removes it through Forget and lets NextBatchOrFinish decide whether to start more. A cell
 * stays in the list while it downloads, so Forget must run before the next StartBatch or the cell
 * would be started again. mIsAbort is tested again after each cell handler, because a handler may
 * call abort.
 */
#include "update/http/http_list_task.h"

#include <algorithm>
#include <exception>

#include "core/text_format.h"
#include "engine/runtime/log.h"
#include "update/encrypt_util.h"
#include "update/http/http_task.h"
#include "update/http/thread_pool.h"

namespace Korvane::Core::Runtime::Http {

std::shared_ptr<HttpListTask> HttpListTask::Create(std::shared_ptr<CellList> lists,
                                                   AllFinishedCallback finished) {
  // The batch starts here and not in the constructor because weak_from_this yields an empty
  // pointer until a shared_ptr owns the object.
  auto list = std::make_shared<HttpListTask>(Key{}, std::move(lists), std::move(finished));
  ThreadPool::Instance().SetMaxThreadCount(3);
  list->StartBatch();
  return list;
}

// A null list becomes an empty one, so the other methods can dereference mTaskList unchecked.
HttpListTask::HttpListTask(Key /*key*/, std::shared_ptr<CellList> lists,
                           AllFinishedCallback finished)
    : mTaskList(lists ? std::move(lists) : std::make_shared<CellList>()),
      mAllFinishedHandler(std::move(finished)) {}

HttpListTask::~HttpListTask() {
  // Nobody is left to hear about these downloads.
  for (auto& [key, running] : mDicAllTask) running.task->Cancel();
}

std::int64_t HttpListTask::TotalSize() const { return mTotalCompSize + mCurrTaskSize->load(); }

bool HttpListTask::StartBatch() {
  std::weak_ptr<HttpListTask> weak = weak_from_this();
  int started = 0;
  for (const auto& cell : *mTaskList) {
    if (!cell) continue;
    auto task = std::make_shared<HttpTask>();
    task->UrlList = cell->UrlList;
    task->SavePath = cell->SavePath;
    task->RetryMax = MAX_RETRY_TIME;
    // The weak pointer avoids a cycle: the list owns the task, and the task owns this handler.
    task->FinishedHandler = [weak](HttpTask& t, HTTPStates status, const std::string& content,
                                   int code) {
      auto self = weak.lock();
      return self ? self->OnTaskFinished(t, status, content, code) : true;
    };
    task->ErrorHandler = [weak](HttpTask& t, HTTPStates status, const std::string& message,
                                int code) {
      if (auto self = weak.lock()) self->OnTaskError(t, status, message, code);
    };
    // Captures the counter and not the list, so a download thread can still add bytes after the
    // list is gone.
    task->RunCallBack = [counter = mCurrTaskSize](std::int64_t bytes) {
      counter->fetch_add(bytes);
    };
    mDicAllTask[task.get()] = Running{task, cell};
    mActiveTaskList.push_back(cell);
    ThreadPool::Instance().AddTask(task);
    // With the limit at 3, seven cells run as batches of 3, 3 and 1.
    if (++started >= MaxThreadCount) break;
  }
  return started > 0;
}

// The cell must be the caller's own copy, since a reference into mDicAllTask would dangle after
// the erase. One occurrence is removed per call, so a cell listed twice is settled once per task.
void HttpListTask::Forget(HttpTask& task, const std::shared_ptr<HttpTaskCell>& cell) {
  if (auto it = std::find(mTaskList->begin(), mTaskList->end(), cell); it != mTaskList->end())
    mTaskList->erase(it);
  mDicAllTask.erase(&task);
  if (auto it = std::find(mActiveTaskList.begin(), mActiveTaskList.end(), cell);
      it != mActiveTaskList.end())
    mActiveTaskList.erase(it);
}

void HttpListTask::NextBatchOrFinish() {
  if (mIsAbort || !mActiveTaskList.empty()) return;
  if (!StartBatch() && mAllFinishedHandler) mAllFinishedHandler();
}

bool HttpListTask::OnTaskFinished(HttpTask& task, HTTPStates /*status*/, const std::string& content,
                                  int /*statusCode*/) {
  auto keep = shared_from_this();  // a handler may drop the caller's last reference
  auto it = mDicAllTask.find(&task);
  if (mIsAbort || it == mDicAllTask.end()) return true;
  // Copied because abort, called from the handler, clears the map entry.
  const std::shared_ptr<HttpTaskCell> cell = it->second.cell;

  FinishState result = FinishState::None;
  if (content.empty()) {
    engine::Debug::LogWarning("下载文件失败！");
    result = FinishState::ContentIsNull;
  } else if (!cell->SavePath.empty() && !cell->MD5.empty()) {
    // An unreadable file cannot match; it must not stall the list either.
    std::string computed;
    try {
      computed = EncryptUtil::CalculateMD5(cell->SavePath).value_or("");
    } catch (const std::exception&) {
      computed.clear();
    }
    if (computed != cell->MD5) {
      engine::Debug::LogError(FormatComposite("文件校验失败{0} != {1}", {computed, cell->MD5}));
      result = FinishState::Md5Error;
    }
  }

  ++mTotalTask;
  // Moves the whole shared counter, including bytes of cells still running, so TotalSize does not
  // jump. With 100 bytes from this cell and 40 from another, 140 move over and the other continues
  // from 0.
  mTotalCompSize += mCurrTaskSize->exchange(0);

  // The list's bookkeeping completes even when the cell's handler throws, so
  // one failing handler cannot hold back the rest of the list.
  std::exception_ptr failure;
  if (cell->FinishedHandler) {
    try {
      cell->FinishedHandler(*cell, result);
    } catch (const std::exception&) {
      failure = std::current_exception();
    }
  }
  if (!mIsAbort) {
    Forget(task, cell);
    NextBatchOrFinish();
  }
  if (failure) std::rethrow_exception(failure);
  return true;
}

void HttpListTask::OnTaskError(HttpTask& task, HTTPStates status, const std::string& message,
                               int statusCode) {
  auto keep = shared_from_this();
  if (mIsAbort) return;
  engine::Debug::LogWarning("下载发生错误====" + message);
  mCurrTaskSize->store(0);
  auto it = mDicAllTask.find(&task);
  std::exception_ptr failure;
  if (it != mDicAllTask.end()) {
    const std::shared_ptr<HttpTaskCell> cell = it->second.cell;
    if (cell->ErrorHandler) {
      try {
        cell->ErrorHandler(*cell, status, message, statusCode);
      } catch (const std::exception&) {
        failure = std::current_exception();
      }
    }
    if (!mIsAbort) Forget(task, cell);
  }
  // Needs no abort test here, as NextBatchOrFinish makes its own.
  NextBatchOrFinish();
  if (failure) std::rethrow_exception(failure);
}

void HttpListTask::abort() {
  if (mIsAbort) return;
  // Set before the cancels, so a handler that still arrives returns early.
  mIsAbort = true;
  for (auto& [key, running] : mDicAllTask) running.task->Cancel();
  engine::Debug::LogWarning("=============清除所有数据=====================");
  mDicAllTask.clear();
  mTaskList->clear();
  mActiveTaskList.clear();
}

}  // namespace Korvane::Core::Runtime::Http

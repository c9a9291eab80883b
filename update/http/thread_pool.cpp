#include "update/http/thread_pool.h"

#include <algorithm>
#include <exception>
#include <string>

#include "core/logman.h"
#include "engine/runtime/dispatcher.h"
#include "engine/runtime/log.h"

namespace Korvane {
namespace {

// What the current worker thread is running; empty on every other thread.
thread_local std::stop_token tls_stop;
thread_local Task* tls_task = nullptr;

struct CurrentItem {
  CurrentItem(Task* task, const std::stop_token& stop) {
    tls_task = task;
    tls_stop = stop;
  }
  ~CurrentItem() {
    tls_task = nullptr;
    tls_stop = {};
  }
  CurrentItem(const CurrentItem&) = delete;
  CurrentItem& operator=(const CurrentItem&) = delete;
};

// One hand-off of work to the main thread and its answer back.
struct Rendezvous {
  std::mutex mutex;
  std::condition_variable_any cv;
  bool done = false;
  bool ran = false;
  bool answer = false;
  std::exception_ptr error;
  std::atomic<bool> abandoned{false};

  void Finish(bool did_run) {
    std::lock_guard<std::mutex> lock(mutex);
    if (done) return;
    done = true;
    ran = did_run;
    cv.notify_all();
  }
};

// Releases the waiting worker when the dispatcher drops the posted work
// without running it.
class DropGuard {
 public:
  explicit DropGuard(std::shared_ptr<Rendezvous> rendezvous) : rendezvous_(std::move(rendezvous)) {}
  ~DropGuard() { rendezvous_->Finish(false); }
  DropGuard(const DropGuard&) = delete;
  DropGuard& operator=(const DropGuard&) = delete;

 private:
  std::shared_ptr<Rendezvous> rendezvous_;
};

}  // namespace

// ---- Task ----

bool Task::AbandonRequested() {
  if (tls_stop.stop_requested()) return true;
  return tls_task != nullptr && tls_task->IsCancelled();
}

void Task::ThrowIfAbandoned() {
  if (tls_stop.stop_requested()) throw TaskAbandoned("the worker was stopped");
  if (tls_task != nullptr && tls_task->IsCancelled()) throw TaskAbandoned("the task was cancelled");
}

std::function<bool()> Task::AbandonProbe() {
  std::weak_ptr<Task> item;
  if (tls_task != nullptr) item = tls_task->weak_from_this();
  return [stop = tls_stop, item]() {
    if (stop.stop_requested()) return true;
    const auto task = item.lock();
    return task && task->IsCancelled();
  };
}

bool Task::WaitOnMainThread(std::function<bool()> work) {
  if (engine::MainThreadDispatcher::IsMainThread()) return work();
  ThrowIfAbandoned();

  auto rendezvous = std::make_shared<Rendezvous>();
  auto guard = std::make_shared<DropGuard>(rendezvous);
  engine::MainThreadDispatcher::Post(
      [rendezvous, guard, abandoned = AbandonProbe(), work = std::move(work)]() {
        // A cancel or stop that came first means the item delivers nothing more.
        if (rendezvous->abandoned.load() || abandoned()) {
          rendezvous->Finish(false);
          return;
        }
        try {
          rendezvous->answer = work();
        } catch (const std::exception&) {
          rendezvous->error = std::current_exception();
        }
        rendezvous->Finish(true);
      });
  guard.reset();

  std::unique_lock<std::mutex> lock(rendezvous->mutex);
  rendezvous->cv.wait(lock, tls_stop, [&] { return rendezvous->done; });
  // A stop during the wait ends the item even when the answer made it back:
  // nothing of a stopped item runs after the stop.
  if (!rendezvous->done || tls_stop.stop_requested()) {
    rendezvous->abandoned.store(true);
    throw TaskAbandoned("the worker was stopped");
  }
  if (!rendezvous->ran) throw TaskAbandoned("the main thread did not run the handler");
  if (rendezvous->error) std::rethrow_exception(rendezvous->error);
  return rendezvous->answer;
}

// ---- Worker ----

Worker::Worker(ThreadPool& pool)
    : pool_(pool), thread_([this](std::stop_token stop) { Loop(std::move(stop)); }) {}

Worker::~Worker() { Dispose(false); }

void Worker::ExecTask(std::shared_ptr<Task> task) {
  std::lock_guard<std::mutex> lock(mutex_);
  task_ = std::move(task);
  signalled_ = true;
  mre_.notify_all();
}

void Worker::Dispose(bool /*disposing*/) {
  if (disposed_.exchange(true)) return;
  // Wakes the event wait and every stop-aware wait of the running item.
  thread_.request_stop();
}

void Worker::Loop(std::stop_token stop) {
  while (!stop.stop_requested()) {
    std::shared_ptr<Task> task;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      mre_.wait(lock, stop, [&] { return signalled_; });
      if (stop.stop_requested()) break;
      signalled_ = false;
      task = task_;
    }
    if (task && !task->IsCancelled()) Run(task, stop);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      task_.reset();
    }
    task.reset();
    if (stop.stop_requested()) break;  // a stopped worker does not come back
    pool_.OnWorkFinished(this);
  }
  exited_.store(true, std::memory_order_release);
}

void Worker::Run(const std::shared_ptr<Task>& task, const std::stop_token& stop) {
  CurrentItem current(task.get(), stop);
  try {
    task->WorkStart();
    Task::ThrowIfAbandoned();
    task->WorkRun();
    Task::ThrowIfAbandoned();
    task->WorkFinished();
  } catch (const TaskAbandoned& e) {
    if (stop.stop_requested())
      Logman::LogError(std::string("Task::::ThreadFunc:::ThreadAbortException::") + e.what());
  } catch (const std::exception& e) {
    Logman::LogError(std::string("Task::::ThreadFunc:::") + e.what());
  } catch (...) {
    // No script code runs on a worker; anything else must not end the process.
    Logman::LogError("Task::::ThreadFunc:::unknown failure");
  }
}

// ---- ThreadPool ----

ThreadPool::ThreadPool() {
  // The engine's dispatcher and log are used by workers until they are
  // joined; making sure they exist first makes them outlive a static pool.
  engine::MainThreadDispatcher::Pending();
  engine::Debug::Echo();
}

ThreadPool::~ThreadPool() {
  std::vector<std::unique_ptr<Worker>> all;
  {
    std::lock_guard<std::mutex> lock(locker_);
    for (auto* list : {&workersPool_, &activeWorkers_, &retired_})
      for (auto& w : *list) all.push_back(std::move(w));
    workersPool_.clear();
    activeWorkers_.clear();
    retired_.clear();
    disposed_ = true;
  }
  for (auto& w : all) w->Dispose();
  all.clear();  // joins
}

ThreadPool& ThreadPool::Instance() {
  static ThreadPool pool;
  return pool;
}

void ThreadPool::SetMaxThreadCount(int count) {
  maxThreadCount_.store(count < 1 ? 1 : count, std::memory_order_relaxed);
}

int ThreadPool::CurAictiveThreadCount() const {
  std::lock_guard<std::mutex> lock(locker_);
  return static_cast<int>(activeWorkers_.size());
}

int ThreadPool::AllThreadCount() const {
  std::lock_guard<std::mutex> lock(locker_);
  return static_cast<int>(activeWorkers_.size() + workersPool_.size());
}

int ThreadPool::CurQueuingWorkCount() const {
  std::lock_guard<std::mutex> lock(locker_);
  return static_cast<int>(tasks_.size());
}

void ThreadPool::AddTask(std::shared_ptr<Task> work) {
  if (!work) return;
  std::lock_guard<std::mutex> lock(locker_);
  if (shutDown_) return;
  ReapExited();
  tasks_.push_back(std::move(work));
  HandOver();
}

void ThreadPool::AddTask(const std::vector<std::shared_ptr<Task>>& ls) {
  std::lock_guard<std::mutex> lock(locker_);
  if (shutDown_) return;
  ReapExited();
  for (const auto& t : ls)
    if (t) tasks_.push_back(t);
  const int busy = static_cast<int>(activeWorkers_.size());
  for (int i = busy; i < MaxThreadCount(); ++i) HandOver();
}

void ThreadPool::ClearWork() {
  std::deque<std::shared_ptr<Task>> dropped;
  {
    std::lock_guard<std::mutex> lock(locker_);
    dropped.swap(tasks_);
  }
}

void ThreadPool::OnWorkFinished(Worker* worker) {
  std::lock_guard<std::mutex> lock(locker_);
  auto it = std::find_if(activeWorkers_.begin(), activeWorkers_.end(),
                         [&](const std::unique_ptr<Worker>& w) { return w.get() == worker; });
  if (it == activeWorkers_.end() || worker->IsDisposed()) return;
  workersPool_.push_back(std::move(*it));
  activeWorkers_.erase(it);
  HandOver();
  ReapExited();
}

void ThreadPool::Shutdown() {
  std::vector<std::unique_ptr<Worker>> all;
  std::deque<std::shared_ptr<Task>> dropped;
  {
    std::lock_guard<std::mutex> lock(locker_);
    shutDown_ = true;
    dropped.swap(tasks_);
    for (auto* list : {&workersPool_, &activeWorkers_, &retired_})
      for (auto& w : *list) all.push_back(std::move(w));
    workersPool_.clear();
    activeWorkers_.clear();
    retired_.clear();
  }
  // Outside the lock: a worker that finishes meanwhile reports to the pool.
  for (auto& w : all) w->Dispose();
  all.clear();  // joins
}

bool ThreadPool::IsShutDown() const {
  std::lock_guard<std::mutex> lock(locker_);
  return shutDown_;
}

std::unique_ptr<Worker> ThreadPool::AddWorker() { return std::make_unique<Worker>(*this); }

void ThreadPool::Dispose(bool disposing) {
  std::deque<std::shared_ptr<Task>> dropped;
  std::lock_guard<std::mutex> lock(locker_);
  if (disposed_) return;
  if (disposing) dropped.swap(tasks_);
  for (auto* list : {&workersPool_, &activeWorkers_}) {
    for (auto& w : *list) {
      w->Dispose();
      retired_.push_back(std::move(w));
    }
    list->clear();
  }
  disposed_ = true;
  ReapExited();
  // `dropped` is destroyed after the lock is released (declared before it).
}

void ThreadPool::HandOver() {
  std::shared_ptr<Task> task;
  std::unique_ptr<Worker> worker;
  if (!workersPool_.empty() && !tasks_.empty()) {
    task = std::move(tasks_.front());
    tasks_.pop_front();
    worker = std::move(workersPool_.front());
    workersPool_.erase(workersPool_.begin());
  } else if (!workersPool_.empty()) {
    return;
  } else {
    if (static_cast<int>(activeWorkers_.size()) >= MaxThreadCount() || tasks_.empty()) return;
    task = std::move(tasks_.front());
    tasks_.pop_front();
    worker = AddWorker();
  }
  Worker* w = worker.get();
  activeWorkers_.push_back(std::move(worker));
  w->ExecTask(std::move(task));
}

void ThreadPool::ReapExited() {
  // An exited worker's thread has returned from its loop, so joining it here
  // does not wait.
  std::erase_if(retired_, [](const std::unique_ptr<Worker>& w) { return w->HasExited(); });
}

}  // namespace Korvane
